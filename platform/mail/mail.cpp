#include "platform/mail/mail.h"

#include "platform/runtime/error.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace lh::mail {

namespace {

class ProcessLauncher final : public Launcher {
public:
    void start(const QString& program, const QStringList& arguments) override
    {
        if (!QProcess::startDetached(program, arguments))
            throw Error(429, QStringLiteral("Mail"),
                        QStringLiteral("The mail program could not be started (%1).").arg(program));
    }
};

Launcher* g_launcher = nullptr;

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
