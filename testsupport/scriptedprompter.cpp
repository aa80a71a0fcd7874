/*
 * Answers each kind of question from its own queue, front first, and records the question in
 * `asked` before answering. Construction installs this object as the prompter and destruction
 * clears it. Each dialog method opens with a Closed guard, so afterAnswer sees the newest Asked
 * entry however the method returns. Waits go to `waits` and call afterAnswer themselves. An empty
 * queue adds one to `unanswered` and gives the default or cancelled answer.
 */
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

namespace lh::test {

namespace {
// Tells the hook, when the answer has been given, that the question closed.
struct Closed {
    const ScriptedPrompter& p;
    // Runs as the enclosing show method returns, on every path including the early ones, so the
    // hook fires only after the answer was chosen; asked.last() is the entry that method appended.
    ~Closed()
    {
        if (p.afterAnswer && !p.asked.isEmpty())
            p.afterAnswer(p.asked.last());
    }
};
} // namespace

ScriptedPrompter::ScriptedPrompter() { setPrompter(this); }
ScriptedPrompter::~ScriptedPrompter() { setPrompter(nullptr); }

// Each answer function appends to the back of its queue and returns *this, so calls chain:
// answer(1).answer(2) gives 1 to the first box asked and 2 to the second.
ScriptedPrompter& ScriptedPrompter::answer(int button) { buttons_.push_back(button); return *this; }
ScriptedPrompter& ScriptedPrompter::answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); return *this; }
ScriptedPrompter& ScriptedPrompter::answerFile(const QStringList& files) { files_.push_back(files); return *this; }
ScriptedPrompter& ScriptedPrompter::answerColor(const QVariant& c) { colors_.push_back(c); return *this; }
ScriptedPrompter& ScriptedPrompter::answerFont(const QVariant& f) { fonts_.push_back(f); return *this; }

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Asked& a : asked)
        if (a.kind == QLatin1String("msgbox"))
            out << a.text;
    return out;
}

// Scans from the back, so the newest message box is found, or nullptr when none was asked; the
// pointer points into `asked` and goes stale once that list changes.
const Asked* ScriptedPrompter::lastMessage() const
{
    for (auto it = asked.crbegin(); it != asked.crend(); ++it)
        if (it->kind == QLatin1String("msgbox"))
            return &*it;
    return nullptr;
}

void ScriptedPrompter::refuseInTransaction(const QString& kind, const QString& text)
{
    refused.append({kind, text, 0, QString(), {}});
    if (!expectRefusals)
        ADD_FAILURE() << "asked while a database transaction is open (" << kind.toStdString() << "): " << text.toStdString();
    // The base function is declared [[noreturn]], so the refusal is recorded and the test failure
    // added before control leaves here.
    Prompter::refuseInTransaction(kind, text);
}

int ScriptedPrompter::showMessage(const MessageRequest& request)
{
    Closed closed{*this};
    // Recorded before onMessage runs, so the hook already finds this question in `asked`.
    asked.append({QStringLiteral("msgbox"), request.text, request.style, request.title, {}});
    if (onMessage) {
        const int b = onMessage(request);
        // A hook result of 0 falls through to the queue; a nonzero result leaves the queued
        // buttons untouched.
        if (b != 0)
            return b;
    }
    if (buttons_.empty()) {
        ++unanswered;
        // With no scripted button, the box gets its style's default button and counts as
        // unanswered.
        return defaultButtonOf(request.style);
    }
    const int b = buttons_.front();
    buttons_.pop_front();
    return b;
}

int ScriptedPrompter::showWait(const WaitRequest& request, const std::function<bool()>& again)
{
    const Asked wait{QStringLiteral("wait"), request.text, 0, request.title, {}};
    waits.append(wait);
    // Without onWait, `again` runs once: true gives vbOK and false gives vbIgnore.
    const int answer = onWait ? onWait(request, again) : (again() ? vbOK : vbIgnore);
    // No Closed guard here because the wait is kept in `waits`, not `asked`, so the hook is called
    // with this entry directly.
    if (afterAnswer)
        afterAnswer(wait);
    return answer;
}

std::optional<QString> ScriptedPrompter::showInput(const InputRequest& request)
{
    Closed closed{*this};
    asked.append({QStringLiteral("input"), request.prompt, 0, request.title, {}});
    if (inputs_.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    // A queued nullopt is a scripted cancel: it is consumed and returns nullopt, the same result
    // an empty queue gives, but only the empty queue counts as unanswered.
    const bool cancelled = !inputs_.front().has_value();
    const QString text = inputs_.front().value_or(QString());
    inputs_.pop_front();
    if (cancelled)
        return std::nullopt;
    return text;
}

FileDialogAnswer ScriptedPrompter::showFileDialog(const FileDialogRequest& request)
{
    Closed closed{*this};
    // The whole request is kept in Asked::file, so a test can check its filters.
    asked.append({QStringLiteral("file"), request.title, 0, request.title, request});
    FileDialogAnswer a;
    if (files_.empty()) {
        ++unanswered;
        return a;
    }
    a.files = files_.front();
    files_.pop_front();
    // An empty list queued by answerFile means cancelled; filterIndex echoes the request's,
    // because no filter choice is scripted.
    a.accepted = !a.files.isEmpty();
    a.filterIndex = request.filterIndex;
    return a;
}

QVariant ScriptedPrompter::showColor(const QVariant&, const QString& title)
{
    Closed closed{*this};
    asked.append({QStringLiteral("color"), title, 0, title, {}});
    if (colors_.empty()) {
        ++unanswered;
        // An empty QVariant is both the scripted cancel and the empty-queue answer.
        return {};
    }
    auto v = colors_.front();
    colors_.pop_front();
    return v;
}

QVariant ScriptedPrompter::showFont(const QVariant&, const QString& title)
{
    Closed closed{*this};
    asked.append({QStringLiteral("font"), title, 0, title, {}});
    if (fonts_.empty()) {
        ++unanswered;
        return {};
    }
    auto v = fonts_.front();
    fonts_.pop_front();
    return v;
}

} // namespace lh::test
