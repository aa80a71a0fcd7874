#include "platform/automation/automation.h"

#include "platform/automation/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace lh::automation {

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

int& runningCalls()
{
    static int n = 0;
    return n;
}

// Discards the clerk's input to every window of the program while a call
// runs; painting, timers and everything else go on.
class InputBlocker : public QObject {
public:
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
            return true;
        case QEvent::Close:
            // The close box (window manager); a program's own close() goes through.
            if (event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// Installs the blocker for the outermost running call.
class CallScope {
public:
    CallScope()
    {
        if (runningCalls()++ == 0 && QCoreApplication::instance()) {
            blocker_ = new InputBlocker;
            QCoreApplication::instance()->installEventFilter(blocker_);
        }
    }
    ~CallScope()
    {
        --runningCalls();
        if (blocker_) {
            if (QCoreApplication::instance())
                QCoreApplication::instance()->removeEventFilter(blocker_);
            delete blocker_;
        }
    }

private:
    InputBlocker* blocker_ = nullptr;
};

QString quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

Error cannotCreate(const QString& className, const QString& why)
{
    return Error(ErrCannotCreate, className,
                 QStringLiteral("Could not create the plug-in object %1: %2").arg(quoted(className), why));
}

Error serverGone(const QString& className, const QString& why)
{
    return Error(ErrServerGone, className,
                 QStringLiteral("The plug-in %1 did not answer: %2").arg(quoted(className), why));
}

} // namespace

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
    const QString program = className.section(QLatin1Char('.'), 0, 0).toLower();
    const QString path = QDir(pluginFolder()).filePath(program);
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw cannotCreate(className, QStringLiteral("no plug-in program %1 is installed in %2.")
                                          .arg(quoted(program), quoted(QDir::toNativeSeparators(pluginFolder()))));
    return fi.absoluteFilePath();
}

PluginObject::PluginObject(const QString& className)
    : className_(className), program_(resolveClass(className))
{
}

bool callRunning() { return runningCalls() > 0; }

bool PluginObject::call(const QString& member, const QStringList& args, const CallOptions& options) const
{
    CallRequest request{className_, member, args};

    QProcess proc;
    proc.setProgram(program_);
    proc.setArguments({QStringLiteral("--automation")});
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QByteArray output;
    CallReply reply;
    bool answered = false;
    bool timedOut = false;
    QString malformed;

    auto takeOutput = [&] {
        output += proc.readAllStandardOutput();
        if (answered || !malformed.isEmpty())
            return;
        QString problem;
        switch (CallReply::decode(output, &reply, &problem)) {
        case Decode::Complete: answered = true; break;
        case Decode::Malformed: malformed = problem; break;
        case Decode::Incomplete: break;
        }
    };

    CallScope scope;
    proc.start(QIODevice::ReadWrite);
    if (proc.isOpen()) {
        proc.write(request.encode());
        proc.closeWriteChannel();
    }

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, &loop, takeOutput);
        QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        if (options.timeoutMs >= 0) {
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                timedOut = true;
                loop.quit();
            });
            timer.start(options.timeoutMs);
        }
        if (proc.state() != QProcess::NotRunning || proc.error() != QProcess::FailedToStart)
            loop.exec();
    } else {
        if (proc.waitForStarted())
            proc.waitForFinished(options.timeoutMs < 0 ? -1 : options.timeoutMs);
        timedOut = proc.state() != QProcess::NotRunning;
    }

    if (proc.error() == QProcess::FailedToStart && !answered)
        throw cannotCreate(className_, QStringLiteral("the program %1 could not be started (%2).")
                                           .arg(quoted(QDir::toNativeSeparators(program_)), proc.errorString()));

    if (proc.state() != QProcess::NotRunning) {
        // Out of time, or an answer given by a program that does not end:
        // give it a moment, then stop it.
        if (!timedOut && answered)
            proc.waitForFinished(3000);
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    takeOutput();

    if (answered) {
        if (reply.isError)
            throw Error(reply.number, reply.source, reply.description);
        return reply.value;
    }
    if (!malformed.isEmpty())
        throw serverGone(className_, QStringLiteral("its answer could not be read (%1).").arg(malformed));
    if (timedOut)
        throw serverGone(className_, QStringLiteral("no answer came within %1 seconds; the plug-in was stopped.")
                                         .arg(options.timeoutMs / 1000.0, 0, 'g', 3));
    if (proc.exitStatus() == QProcess::CrashExit)
        throw serverGone(className_, QStringLiteral("the plug-in program stopped unexpectedly while calling %1.")
                                         .arg(quoted(member)));
    if (proc.exitCode() != 0)
        throw serverGone(className_, QStringLiteral("the plug-in program ended with exit code %1 while calling %2.")
                                         .arg(proc.exitCode())
                                         .arg(quoted(member)));
    throw serverGone(className_, QStringLiteral("the plug-in program ended without an answer to %1.").arg(quoted(member)));
}

} // namespace lh::automation
