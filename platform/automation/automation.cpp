/*
 * Finds the program that serves a plug-in class and runs one member call through it. resolveClass
 * checks the name's form, maps its first part in lower case to a file in the plug-in folder, and
 * refuses a file whose canonical path leaves that folder; PluginObject keeps that path. call
 * starts the program, writes the encoded request to its standard input, then waits while feeding
 * standard output to a ReplyReader until an answer, an exit, a start failure or the timeout. A
 * CallScope around the wait counts the running call, so that nested calls are refused, and
 * installs an InputBlocker on the application; the outcome becomes a returned Boolean or a thrown
 * Error.
 */
#include "platform/automation/automation.h"

#include "platform/automation/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace lh::automation {

namespace {

// A function-local static, so the empty default exists before any caller touches it; while it is
// empty, pluginFolder falls back to the program folder's subfolder.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The number of calls inside a CallScope; callRunning reads it, and call refuses to start while it
// is above zero.
int& runningCalls()
{
    static int n = 0;
    return n;
}

// Discards the clerk's input to the program's windows while a call runs;
// painting, timers and everything else go on. The windows that were there
// when the call started are the ones blocked: a window opened while the call
// runs (a message box raised from a timer) takes input, or nobody could ever
// close it and the program would hang once the plug-in has answered.
class InputBlocker : public QObject {
public:
    // Takes a snapshot of the windows that exist now. QPointer entries become null when their
    // window is destroyed, so later lookups skip them. Without a QGuiApplication the list stays
    // empty.
    InputBlocker()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            for (QWindow* w : QGuiApplication::allWindows())
                blocked_.append(QPointer<QWindow>(w));
    }

    // The filter is installed on the application, so it sees events for every object, and
    // returning true discards an event. Input events are judged by their target, a close only when
    // it is spontaneous, and every other event passes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return isBlocked(watched);
        case QEvent::Close:
            // The close box (window manager); a program's own close() goes through.
            if (event->spontaneous() && isBlocked(watched)) {
                // ignore() marks the close as refused, and returning true keeps the window from
                // seeing the event at all.
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // Climbs the parent chain so that input to a child window is judged by the top-level window it
    // lies in.
    static QWindow* topOf(QWindow* w)
    {
        while (w && w->parent())
            w = w->parent();
        return w;
    }

    bool isBlockedWindow(QWindow* w) const
    {
        w = topOf(w);
        for (const QPointer<QWindow>& b : blocked_)
            if (b && b == w)
                return true;
        return false;
    }

    bool isBlocked(QObject* target) const
    {
        if (auto* widget = qobject_cast<QWidget*>(target)) {
            // window() is the widget's top-level widget. If that widget has no native window
            // handle yet, its input is not blocked.
            QWindow* handle = widget->window()->windowHandle();
            return handle && isBlockedWindow(handle);
        }
        if (auto* window = qobject_cast<QWindow*>(target))
            return isBlockedWindow(window);
        // Input for other objects (a shortcut's action): it belongs to the
        // window that has the keyboard.
        QWindow* focus = QGuiApplication::focusWindow();
        // With no focus window at all, the input is treated as blocked.
        return !focus || isBlockedWindow(focus);
    }

    QList<QPointer<QWindow>> blocked_;
};

// Installs the blocker for the running call.
class CallScope {
public:
    // The count is kept even without an application object, so callRunning works on both wait
    // paths; the blocker exists only when there is an application to install it on.
    CallScope()
    {
        ++runningCalls();
        if (QCoreApplication::instance()) {
            blocker_ = new InputBlocker;
            QCoreApplication::instance()->installEventFilter(blocker_);
        }
    }
    // Runs on every way out of call, throws included, so the count drops and the filter is gone
    // before an error reaches the caller.
    ~CallScope()
    {
        --runningCalls();
        if (blocker_) {
            if (QCoreApplication::instance())
                QCoreApplication::instance()->removeEventFilter(blocker_);
            delete blocker_;
        }
    }
    // A copy would remove and delete the same blocker twice.
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    InputBlocker* blocker_ = nullptr;
};

Error cannotCreate(const QString& className, const QString& why)
{
    return Error(ErrCannotCreate, className,
                 QStringLiteral("Could not create the plug-in object '%1': %2").arg(className, why));
}

Error serverGone(const QString& className, const QString& why)
{
    return Error(ErrServerGone, className,
                 QStringLiteral("The plug-in '%1' did not answer: %2").arg(className, why));
}

} // namespace

// anchoredPattern makes the whole text match, with exactly one dot: "Shirefile.Import" passes,
// while "Shirefile.Import.X", "1a.B" and "a.b " fail. Being static, the expression is compiled
// once.
bool isValidClassName(const QString& className)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z][A-Za-z0-9_]*\\.[A-Za-z][A-Za-z0-9_]*")));
    return re.match(className).hasMatch();
}

QString pluginFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

void setPluginFolder(const QString& folder) { folderOverride() = folder; }

QString resolveClass(const QString& className)
{
    if (!isValidClassName(className))
        throw cannotCreate(className, QStringLiteral("the class name is not of the form Program.Class."));
    // "Shirefile.Import" gives "shirefile".
    const QString program = className.section(QLatin1Char('.'), 0, 0).toLower();
    const QString folder = pluginFolder();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    const QFileInfo fi(QDir(folder).filePath(program));
    // exists() follows links, so a broken link fails here, and a directory of that name is refused
    // as well.
    if (!fi.exists() || !fi.isFile())
        throw cannotCreate(className, QStringLiteral("no plug-in program '%1' is installed in '%2'.")
                                          .arg(program, shownFolder));
    // The program must really lie in the plug-in folder: a link that leads
    // out of it is refused, whatever it points at.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = fi.canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist. The added '/' keeps folder
    // "/x/plugins" from admitting "/x/plugins2/tool".
    if (canonicalFolder.isEmpty() || canonical.isEmpty()
        || !canonical.startsWith(canonicalFolder + QLatin1Char('/')))
        throw cannotCreate(className, QStringLiteral("the plug-in program '%1' leads out of the plug-in folder '%2'.")
                                          .arg(program, shownFolder));
    // The program that is started is the resolved target, not the link.
    return canonical;
}

// Resolution happens before the object exists, so a PluginObject whose class cannot be resolved is
// never built.
PluginObject::PluginObject(const QString& className)
    : className_(className), program_(resolveClass(className))
{
}

bool callRunning() { return runningCalls() > 0; }

bool PluginObject::call(const QString& member, const QStringList& args, const CallOptions& options) const
{
    // Calls do not nest: a timer or a window opened during a call that tries
    // another one is refused, and the running call goes on undisturbed.
    if (callRunning())
        throw Error(ErrCallRunning, className_,
                    QStringLiteral("Another plug-in call is still running; '%1' of '%2' was not called.")
                        .arg(member, className_));

    CallRequest request{className_, member, args};

    QProcess proc;
    proc.setProgram(program_);
    // The program gets only this flag; the request goes through standard input. Forwarding the
    // error channel sends the plug-in's stderr to ours, so it never mixes with the answer on
    // stdout.
    proc.setArguments({QStringLiteral("--automation")});
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    ReplyReader reader;
    CallReply reply;
    bool answered = false;
    bool timedOut = false;
    QString malformed;
    QEventLoop loop;
    // After its answer the plug-in has this long to end of its own.
    QTimer grace;
    // Started only once a complete answer has arrived. Its timeout quits the loop, and a program
    // still running then is killed below.
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);

    // Always drains what is available, but feeds the reader only until it has a result. It runs on
    // each readyRead and twice more after the wait.
    auto takeOutput = [&] {
        const QByteArray piece = proc.readAllStandardOutput();
        if (answered || !malformed.isEmpty())
            return;
        QString problem;
        switch (reader.feed(piece, &reply, &problem)) {
        case Decode::Complete:
            answered = true;
            // The grace timer needs an event loop; without an application the blocking wait below
            // applies instead.
            if (options.graceMs >= 0 && QCoreApplication::instance())
                grace.start(options.graceMs);
            break;
        case Decode::Malformed: malformed = problem; break;
        case Decode::Incomplete: break;
        }
    };

    // Begins before start, so the count and the blocker cover the whole wait.
    CallScope scope;
    proc.start(QIODevice::ReadWrite);
    // isOpen is false when start failed; then nothing is written. Closing the write channel gives
    // the plug-in end-of-file after the request.
    if (proc.isOpen()) {
        proc.write(request.encode());
        proc.closeWriteChannel();
    }

    if (QCoreApplication::instance()) {
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, &loop, takeOutput);
        QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            // Only FailedToStart quits here, because after a start failure no finished signal
            // follows; a crash ends in finished, which already quits.
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        if (options.timeoutMs >= 0) {
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                // A timeout after an answer does not count as a timeout; it only leaves the loop
                // so the process can be killed.
                if (!answered)
                    timedOut = true;
                loop.quit();
            });
            timer.start(options.timeoutMs);
        }
        // If the start already failed, nothing but the timer could end the loop, and with
        // timeoutMs below 0 it would never end.
        if (proc.state() != QProcess::NotRunning || proc.error() != QProcess::FailedToStart)
            loop.exec();
    } else {
        // Without an application, the waits block and the output is read only afterwards. -1 tells
        // Qt to wait without limit. After a failed start the state is NotRunning, so timedOut
        // stays false.
        if (proc.waitForStarted())
            proc.waitForFinished(options.timeoutMs < 0 ? -1 : options.timeoutMs);
        timedOut = proc.state() != QProcess::NotRunning;
    }

    // A start failure is reported as 429, not 462, naming the program path.
    if (proc.error() == QProcess::FailedToStart && !answered)
        throw cannotCreate(className_, QStringLiteral("the program '%1' could not be started (%2).")
                                           .arg(QDir::toNativeSeparators(program_), proc.errorString()));

    // Picks up output that was still buffered when finished quit the loop.
    takeOutput();
    if (proc.state() != QProcess::NotRunning) {
        // Out of time, or an answer given by a program that does not end.
        proc.kill();
        proc.waitForFinished(3000);
    }
    takeOutput();

    // An answer outranks everything else, even a later timeout or crash. An error answer is thrown
    // with the plug-in's own number, source and description.
    if (answered) {
        if (reply.isError)
            throw Error(reply.number, reply.source, reply.description);
        return reply.value;
    }
    if (!malformed.isEmpty())
        throw serverGone(className_, QStringLiteral("its answer could not be read (%1).").arg(malformed));
    // The 'g' format with 3 digits turns a timeoutMs of 2500 into "2.5".
    if (timedOut)
        throw serverGone(className_, QStringLiteral("no answer came within %1 seconds; the plug-in was stopped.")
                                         .arg(options.timeoutMs / 1000.0, 0, 'g', 3));
    if (proc.exitStatus() == QProcess::CrashExit)
        throw serverGone(className_, QStringLiteral("the plug-in program stopped unexpectedly while calling '%1'.")
                                         .arg(member));
    if (proc.exitCode() != 0)
        throw serverGone(className_, QStringLiteral("the plug-in program ended with exit code %1 while calling '%2'.")
                                         .arg(proc.exitCode())
                                         .arg(member));
    throw serverGone(className_, QStringLiteral("the plug-in program ended without an answer to '%1'.").arg(member));
}

} // namespace lh::automation
