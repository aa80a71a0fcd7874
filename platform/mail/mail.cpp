#include "platform/mail/mail.h"

#include "platform/runtime/error.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>

namespace lh::mail {

namespace {

class ProcessLauncher final : public Launcher {
public:
    void start(const QString& program, const QStringList& arguments) override
    {
        startDesktopHelper(program, arguments);
    }
};

Launcher* g_launcher = nullptr;

// The helpers still running after their hand-off, each removed and deleted
// when it ends. Deleting a QProcess ends its program, so one that is still
// running is kept here, never deleted early, and outlives the call (and the
// main program, whose end does not close the mail program it opened).
QSet<QProcess*>& runningHelpers()
{
    static auto* helpers = new QSet<QProcess*>;
    return *helpers;
}

QStringList addresses(const QString& list)
{
    QStringList out;
    for (const QString& a : list.split(QRegularExpression(QStringLiteral("[;,\\r\\n]")), Qt::SkipEmptyParts)) {
        const QString t = a.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

void startDesktopHelper(const QString& program, const QStringList& arguments, int waitMs)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, arguments);
    if (!p->waitForStarted(10000)) {
        const QString why = p->errorString();
        delete p;
        throw Error(429, QStringLiteral("Mail"), QStringLiteral("%1 could not be started: %2").arg(program, why));
    }
    if (p->waitForFinished(waitMs)) {
        const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        const int code = p->exitCode();
        delete p;
        if (!ok)
            throw Error(429, QStringLiteral("Mail"),
                        QStringLiteral("%1 found no program on this desktop to take it over (exit code %2).")
                            .arg(program)
                            .arg(code));
        return;
    }
    // Still running: what it started took over. It is left to end by itself.
    runningHelpers().insert(p);
    QObject::connect(p, &QProcess::finished, p, [p] {
        runningHelpers().remove(p);
        p->deleteLater();
    });
}

Launcher& launcher()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}

void setLauncher(Launcher* l) { g_launcher = l; }

QStringList MailItem::arguments() const
{
    QStringList args{QStringLiteral("--utf8")};
    for (const QString& a : addresses(CC))
        args << QStringLiteral("--cc") << a;
    for (const QString& a : addresses(BCC))
        args << QStringLiteral("--bcc") << a;
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    QString body = Body;
    if (body.isEmpty() && !HTMLBody.isEmpty())
        body = QTextDocumentFragment::fromHtml(HTMLBody).toPlainText();
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    for (const QString& f : Attachments)
        args << QStringLiteral("--attach") << f;
    args << addresses(To);
    return args;
}

void MailItem::Display() { launcher().start(QStringLiteral("xdg-email"), arguments()); }

} // namespace lh::mail
