/*
 * Sends the open database to the support mailbox as a zipped archive in a new, displayed mail
 * message. SendDatabase makes a private temporary folder, has writeDatabaseArchive write the
 * archive there through the caller's zip component or a local one, and passes the archive's path
 * to OpenNewEmail as the attachment. SendDatabase leaves that folder in place;
 * RemoveSentDatabaseCopies later removes every folder carrying the shared prefix that this user
 * owns. OpenNewEmail builds the message, reports lh::Error in a message box instead of raising it,
 * and gives focus back to the window that was active before.
 */
#include "levyhall/shell/upkeep/senddatabase.h"

#include "platform/runtime/folderhandle.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/upkeep/backup.h"
#include "levyhall/shell/upkeep/snapshot.h"
#include "platform/mail/mail.h"
#include "platform/runtime/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "platform/zip/zip.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QWidget>
#include <unistd.h>

namespace upkeep {

QString sentCopyFolderPrefix() { return QStringLiteral("levyhall-mail-"); }

QString defaultSupportEmail() { return lh::SettingAt(lh::stored::SupportEmail).fallback(); }

QString supportEmail()
{
    const QString v = lh::GetSetting(lh::stored::Program, lh::stored::SupportEmail).trimmed();
    // A missing or whitespace-only setting falls back to the default address.
    return v.isEmpty() ? defaultSupportEmail() : v;
}

} // namespace upkeep

QString SendDatabase(lh::db::Connection& db, lh::zip::ZipComponent* zip)
{
    QString archive;
    tv::MouseBusy();
    try {
        const QString folder = upkeep::makePrivateTempFolder(upkeep::sentCopyFolderPrefix()).path();
        // A fresh name for every send.
        const QString base = QStringLiteral("lh") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        archive = QDir(folder).filePath(base + QStringLiteral(".zip"));
        lh::zip::ZipComponent own;
        lh::zip::ZipComponent& z = zip ? *zip : own;
        upkeep::writeDatabaseArchive(db, archive, &z);
        // The path is the one the component reports, not the one built above.
        archive = z.ZIPFile;
    } catch (...) {
        // The cursor is restored before rethrowing, so a failed archive does not leave the busy
        // cursor showing.
        tv::MouseNormal();
        throw;
    }
    tv::MouseNormal();
    OpenNewEmail(upkeep::supportEmail(), QString(), QString(), QStringLiteral("Database file"),
                 QStringLiteral("Enclosed is a copy of the current database. It is compressed.\r\r\r"), archive, QString());
    return archive;
}

void OpenNewEmail(const QString& To, const QString& CC, const QString& BCC, const QString& Subject,
                  const QString& Body, const QString& Attachments, const QString& HTMLBody)
{
    // Commas and line breaks become semicolons, e.g. "a,b\r\nc" gives "a;b;c". "\r\n" is replaced
    // before a lone '\r'; the other order would turn a line break into ";\n".
    QString bcc = BCC;
    if (!bcc.isEmpty()) {
        bcc.replace(QLatin1Char(','), QLatin1Char(';'));
        bcc.replace(QLatin1String("\r\n"), QLatin1String(";"));
        bcc.replace(QLatin1Char('\r'), QLatin1Char(';'));
    }
    QWidget* active = QApplication::activeWindow();
    try {
        lh::mail::MailItem item;
        if (!To.isEmpty())
            item.To = To;
        if (!CC.isEmpty()) {
            if (To.isEmpty()) {
                lh::MsgBox(QStringLiteral("Cannot enter a carbon copy address without a primary email address!"),
                           lh::vbExclamation);
                // Returning here skips both the display and the focus restore below.
                return;
            }
            item.CC = CC;
        }
        if (!bcc.isEmpty()) {
            if (To.isEmpty()) {
                lh::MsgBox(QStringLiteral("Cannot enter a blind carbon copy address without a primary email address!"),
                           lh::vbExclamation);
                return;
            }
            item.BCC = bcc;
        }
        if (!Subject.isEmpty())
            item.Subject = Subject;
        if (!Body.isEmpty())
            item.Body = Body + item.Body;
        if (!HTMLBody.isEmpty())
            item.HTMLBody = HTMLBody;
        BrennaFunctions bf;
        // Attachments is a "|"-separated list counted from 1. Entries that are blank or name no
        // existing file are skipped without a message.
        const int n = bf.ItemCount(Attachments, QStringLiteral("|"));
        for (int i = 1; i <= n; ++i) {
            const QString path = bf.Item(Attachments, QStringLiteral("|"), i).trimmed();
            if (!path.isEmpty() && QFileInfo(path).isFile())
                item.addAttachment(path);
        }
        item.Display();
    } catch (const lh::Error& e) {
        lh::MsgBox(QStringLiteral("Error in OpenNewEmail: ") + QString::number(e.number()) + QLatin1Char('\r') +
                   e.description() + QStringLiteral(", ") + e.source());
    }
    // If the mail window took focus, the caller's window is activated again.
    if (active && QApplication::activeWindow() != active)
        active->activateWindow();
    QCoreApplication::processEvents();
}

void RemoveSentDatabaseCopies()
{
    // Through the temporary folder's handle: only this user's own folders,
    // never one another user planted or a link.
    const lh::FolderHandle tmp = lh::FolderHandle::open(QDir::tempPath());
    for (const QString& name : tmp.names()) {
        const std::optional<lh::FileFacts> at = tmp.factsAt(name);
        if (name.startsWith(upkeep::sentCopyFolderPrefix()) && at && at->folder && at->owner == unsigned(::geteuid()))
            (void)tmp.removeTree(name, *at);
    }
}
