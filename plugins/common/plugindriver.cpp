/*
 * Stands in for the person at a plug-in's boxes and form when the environment names a driver file.
 * loadScript reads that JSON file once per process into the object script() holds.
 * InstallTestPrompts fills a DriverPrompter's queues from it and installs it as the prompter.
 * InstallTestDriver then posts the typing, the clicks and a last note-and-close on the form as
 * zero-delay timer shots, so they run after the form is up. Each box shown takes the next scripted
 * answer of its kind, with a fallback once the queue is empty.
 */
#include "plugins/common/plugindriver.h"

#include "platform/ui/prompter.h"
#include "platform/ui/qtprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <optional>

namespace lh::plugin {

namespace {

// Each queue is taken from the front, one entry per box of its kind, and is never refilled, so the
// answers go out in the order the boxes are shown.
class DriverPrompter : public lh::Prompter {
public:
    std::deque<int> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<int> waits;
    QString log;

protected:
    // Opens the file again in append mode for each line, so lines from earlier boxes stay. Nothing
    // is written when the log is empty or the file will not open.
    void note(const QString& line) const
    {
        QFile f(log);
        if (!log.isEmpty() && f.open(QIODevice::Append)) {
            QString text = line;
            // CR LF is replaced before a lone LF: "a\r\nb" becomes one escaped break, "a\nb", not
            // a break plus a stray carriage return.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
            text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            f.write((text + QLatin1Char('\n')).toUtf8());
        }
    }
    int showMessage(const lh::MessageRequest& request) override
    {
        note(request.title + QLatin1Char('\t') + request.text);
        // With no answer left, the box gets the default button of its style, as if Enter were
        // pressed.
        if (answers.empty())
            return lh::defaultButtonOf(request.style);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> showInput(const lh::InputRequest& request) override
    {
        note(request.title + QLatin1Char('\t') + request.prompt + QLatin1Char('\t') + request.defaultText);
        // A queued null and an empty queue both give nullopt, which is the Cancel answer.
        if (inputs.empty())
            return std::nullopt;
        const std::optional<QString> a = inputs.front();
        inputs.pop_front();
        return a;
    }
    // File dialogs are not noted; the default-constructed answer is returned.
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
    // A wait is noted as a box is; its answer comes from "waits", else the
    // work is tried once more and the time counts as run out.
    int showWait(const lh::WaitRequest& request, const std::function<bool()>& again) override
    {
        note(request.title + QLatin1Char('\t') + request.text);
        if (waits.empty())
            return again() ? lh::vbOK : lh::vbIgnore;
        const int a = waits.front();
        waits.pop_front();
        return a;
    }
};

// Stays an empty object when there is no driver file, so every value() lookup on it gives an empty
// value.
QJsonObject& script()
{
    static QJsonObject s;
    return s;
}

// loaded is set before any check, so a missing variable or an unreadable file is not tried again
// and gives false from then on. Text that does not parse as a JSON object leaves an empty object
// but still counts as present.
bool loadScript()
{
    static bool loaded = false;
    static bool present = false;
    if (loaded)
        return present;
    loaded = true;
    const QString path = qEnvironmentVariable("LH_PLUGIN_DRIVER");
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    script() = QJsonDocument::fromJson(f.readAll()).object();
    present = true;
    return true;
}

// Types the text into the box as the clerk would: focus in, everything
// selected, the characters one by one, focus out.
void typeInto(QLineEdit* box, const QString& text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    box->selectAll();
    for (QChar c : text) {
        // For ASCII the key code is the upper-case character, which matches Qt's key values for
        // letters; other characters get key 0. The event text carries the character itself: 'a'
        // gives key 0x41 with the text "a".
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// A line about the form, in the driver's "formLog" (nothing without one).
void noteForm(const QString& line)
{
    // The file name is read from the script for each line, and the file is opened for each line in
    // append mode.
    const QString log = script().value(QStringLiteral("formLog")).toString();
    QFile f(log);
    if (!log.isEmpty() && f.open(QIODevice::Append))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace

bool InstallTestPrompts()
{
    static bool installed = false;
    // Without a driver this returns false on every call, before the installed flag is looked at.
    if (!loadScript())
        return false;
    // A second call does not push the queues again, which would repeat every scripted answer.
    if (installed)
        return true;
    installed = true;
    static DriverPrompter prompter; // lives as long as the process
    for (const QJsonValue& v : script().value(QStringLiteral("answers")).toArray())
        prompter.answers.push_back(v.toInt());
    for (const QJsonValue& v : script().value(QStringLiteral("waits")).toArray())
        prompter.waits.push_back(v.toInt());
    for (const QJsonValue& v : script().value(QStringLiteral("inputs")).toArray())
        prompter.inputs.push_back(v.isNull() ? std::nullopt : std::optional<QString>(v.toString()));
    prompter.log = script().value(QStringLiteral("log")).toString();
    lh::setPrompter(&prompter);
    return true;
}

QString TestDriverText(const QString& key)
{
    return loadScript() ? script().value(key).toString() : QString();
}

void InstallTestDriver(QWidget& form)
{
    if (!InstallTestPrompts())
        return;
    QList<QPair<QString, QString>> typing;
    for (const QJsonValue& v : script().value(QStringLiteral("type")).toArray()) {
        const QJsonArray pair = v.toArray();
        typing.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    // Whether the plug-in's boxes stand above its caller's screen.
    if (lh::BoxesKeptAbove())
        noteForm(QStringLiteral("boxes\tabove"));
    QStringList clicks;
    for (const QJsonValue& v : script().value(QStringLiteral("click")).toArray())
        clicks << v.toString();
    // The lambda copies the lists and holds the form by reference. Because the form is the timer's
    // context, the shot is dropped if the form is destroyed first. Typing runs before the clicks,
    // so a button sees the typed values. Names with no matching child are skipped without a note.
    QTimer::singleShot(0, &form, [&form, typing, clicks] {
        for (const auto& [name, text] : typing)
            if (auto* box = form.findChild<QLineEdit*>(name))
                typeInto(box, text);
        for (const QString& name : clicks)
            if (auto* b = form.findChild<QAbstractButton*>(name))
                b->click();
        // Then, once the form's own showing has gone on, what is still open
        // is noted with what its typed boxes hold, and the clerk closes it.
        QTimer::singleShot(0, &form, [&form, typing] {
            // If a click already closed the form, nothing is noted. The log therefore holds a form
            // line only for a form that was left open.
            if (!form.isVisible())
                return;
            QStringList held;
            for (const auto& [name, text] : typing)
                if (auto* box = form.findChild<QLineEdit*>(name))
                    held << name + QLatin1Char('=') + box->text();
            // Typing txtAmount "25.50" notes "form<TAB>open<TAB>txtAmount=25.50", with the box's
            // text as it stands now and not as it was typed.
            noteForm(QStringLiteral("form\topen\t") + held.join(QLatin1Char(';')));
            form.close();
        });
    });
}

} // namespace lh::plugin
