/*
 * Runs shell commands as another account: when this process runs as root, setpriv drops to nobody
 * and nogroup with no extra groups; otherwise the same sh runs as this user.
 */
#include "testsupport/otheraccount.h"

#include <QProcess>

#include <unistd.h>

namespace lh::test {

bool anotherAccountIsReal() { return ::geteuid() == 0; }

int asAnotherAccount(const QString& command, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // 'sh' fills $0, so args become $1, $2, ...; stderr is forwarded and stdout is left unread.
    const QStringList shell = QStringList{QStringLiteral("sh"), QStringLiteral("-c"), command, QStringLiteral("sh")} + args;
    if (anotherAccountIsReal())
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                       QStringLiteral("--clear-groups")} + shell);
    else
        p.start(shell.first(), shell.mid(1));
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool anotherAccountReads(const QString& path)
{
    return asAnotherAccount(QStringLiteral("cat \"$1\" > /dev/null 2>&1"), {path}) == 0;
}

} // namespace lh::test
