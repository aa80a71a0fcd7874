#pragma once
// The Prompter that shows real Qt dialogs, modal over the active window. It
// is the desktop's prompter (setDesktopPrompter) as soon as lh_ui is loaded.

#include "platform/ui/prompter.h"

namespace lh {

class QtPrompter : public Prompter {
protected:
    int showMessage(const MessageRequest& request) override;
    std::optional<QString> showInput(const InputRequest& request) override;
    FileDialogAnswer showFileDialog(const FileDialogRequest& request) override;
    // A window over the active one: the text, the wait cursor and Cancel.
    int showWait(const WaitRequest& request, const std::function<bool()>& again) override;
    QVariant showColor(const QVariant& initial, const QString& title) override;
    QVariant showFont(const QVariant& initial, const QString& title) override;
};

// Makes the desktop's boxes and dialogs the prompter in use (unless a test
// installed its own). Loading lh_ui does it too, but a program that calls
// nothing else of lh_ui is linked without it (--as-needed): such a program
// (the updater, the test main()) calls this after creating its application
// object. lh::GuardedApplication calls it.
void installDesktopPrompter();

// From now on the desktop's boxes of this process stand above every other
// window of the desktop (a plug-in's boxes over the caller's screen, which
// waits for the plug-in and takes no input: a box behind it would leave the
// clerk before a screen that seems not to answer). Off by default.
void KeepBoxesAbove(bool on);
bool BoxesKeptAbove();

} // namespace lh
