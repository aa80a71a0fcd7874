#pragma once
// A Prompter for tests: answers from lists the test fills, in order, and
// records every question. It installs itself while it lives.
//
// When a list runs dry a message box gets its default button, and input,
// file and other dialogs count as cancelled; each such case is counted in
// `unanswered`, so a test can assert that nothing was asked unexpectedly.
//
// A question asked while a database transaction is open is refused, as the
// program refuses it (the asker gets lh::Error 5), recorded in `refused`,
// and fails the running test unless the test set `expectRefusals`.

#include "platform/ui/prompter.h"

#include <QList>
#include <deque>
#include <functional>

namespace lh::test {

struct Asked {
    QString kind;  // "msgbox", "input", "file", "color", "font"
    QString text;  // message text, input prompt or dialog title
    int style = 0; // message-box style bits
    QString title;
    FileDialogRequest file; // for "file"
};

class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    ScriptedPrompter& answer(int button);
    ScriptedPrompter& answerInput(std::optional<QString> text);
    ScriptedPrompter& answerFile(const QStringList& files); // empty: cancelled
    ScriptedPrompter& answerFile(const QString& file) { return answerFile(QStringList{file}); }
    // A QColor or QFont (they convert to QVariant); QVariant() cancels.
    ScriptedPrompter& answerColor(const QVariant& c);
    ScriptedPrompter& answerFont(const QVariant& f);
    ScriptedPrompter& answerColor(std::nullopt_t) { return answerColor(QVariant()); }
    ScriptedPrompter& answerFont(std::nullopt_t) { return answerFont(QVariant()); }

    // Called for every message box before the lists; return 0 to fall back
    // to the lists. Lets a test look at the program's state mid-question.
    std::function<int(const MessageRequest&)> onMessage;
    // Called after every question has been answered, as when a real box or
    // dialog closes (the window manager stand-in hooks in here).
    std::function<void(const Asked&)> afterAnswer;
    // The waits shown (kind "wait", their text and title), apart from the
    // questions: a wait is no box the clerk answers. Each is played by
    // onWait when set (it may try `again` as often as it likes, let another
    // workstation go first, and answers vbOK, vbCancel or vbIgnore);
    // otherwise `again` is tried once and the time counts as run out when
    // that fails, so a held file comes to the runner's box at once.
    std::function<int(const WaitRequest&, const std::function<bool()>& again)> onWait;
    // For onWait: the wait played as the program's window plays it, `again`
    // tried every request.everyMs until it goes through (vbOK) or
    // request.forMs has passed (vbIgnore).
    int waitAsTheWindow(const WaitRequest& request, const std::function<bool()>& again)
    {
        return Prompter::showWait(request, again);
    }
    QList<Asked> waits;

    QList<Asked> asked;
    int unanswered = 0;
    QList<Asked> refused;         // asked while a transaction was open
    bool expectRefusals = false;  // a test that provokes them on purpose

    // The message boxes asked, texts only.
    QStringList messages() const;
    const Asked* lastMessage() const;

protected:
    [[noreturn]] void refuseInTransaction(const QString& kind, const QString& text) override;
    int showMessage(const MessageRequest& request) override;
    std::optional<QString> showInput(const InputRequest& request) override;
    FileDialogAnswer showFileDialog(const FileDialogRequest& request) override;
    QVariant showColor(const QVariant& initial, const QString& title) override;
    QVariant showFont(const QVariant& initial, const QString& title) override;
    int showWait(const WaitRequest& request, const std::function<bool()>& again) override;

private:
    std::deque<int> buttons_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QStringList> files_;
    std::deque<QVariant> colors_;
    std::deque<QVariant> fonts_;
};

} // namespace lh::test
