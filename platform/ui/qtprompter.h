#pragma once
// The Prompter that shows real Qt dialogs, modal over the active window.

#include "platform/ui/prompter.h"

namespace lh {

class QtPrompter : public Prompter {
protected:
    int showMessage(const MessageRequest& request) override;
    std::optional<QString> showInput(const InputRequest& request) override;
    FileDialogAnswer showFileDialog(const FileDialogRequest& request) override;
    std::optional<QColor> showColor(const QColor& initial, const QString& title) override;
    std::optional<QFont> showFont(const QFont& initial, const QString& title) override;
};

} // namespace lh
