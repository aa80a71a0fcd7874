// Patchling: the update helper. The main program starts it when the master
// copy in the database folder is newer than its own program file, with one
// argument "caption|master copy|program file", and ends. Patchling waits a
// moment for the program to close, copies the master copy over the program
// file and starts the program again.

#include "levyhall/patchling/update.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qtprompter.h"

#include <QApplication>
#include <QProcess>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lh::installDesktopPrompter(); // the boxes below are the desktop's
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Patchling"));

    patchling::Request req;
    const QStringList args = app.arguments().mid(1);
    if (!patchling::parseRequest(args.join(u' '), req)) {
        lh::MsgBox(QStringLiteral("Patchling updates Levyhall; it is started by Levyhall itself."),
                   lh::vbExclamation, QStringLiteral("Patchling"));
        return 2;
    }
    const QString title = req.caption.isEmpty() ? QStringLiteral("Patchling") : req.caption;

    // The master is opened and checked once; the copy is made from that
    // same open file, whatever is put at its name meanwhile.
    QString why;
    const patchling::MasterCopy master = patchling::MasterCopy::open(req.masterPath, &why);
    if (!master.isOpen()) {
        lh::MsgBox(why, lh::vbCritical, title);
        return 1;
    }
    QThread::msleep(1500); // let the program that started us finish closing
    if (!patchling::copyOver(master.handle(), req.targetPath, &why)) {
        lh::MsgBox(QStringLiteral("The program could not be updated.\r%1").arg(why), lh::vbCritical, title);
        return 1;
    }
    QProcess::startDetached(req.targetPath, {});
    return 0;
}
