// Sending the database: the zipped copy and the mail hand-off.

#include "levyhall/shell/upkeep/senddatabase.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/mail/mail.h"
#include "platform/settings/settings.h"
#include "platform/zip/zip.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Registers itself as the mail launcher while it lives and records each start as one list, the
// program followed by its arguments. With fail set it throws error 429 and records nothing. The
// destructor unregisters it so that later code never reaches a destroyed launcher.
struct FakeLauncher : lh::mail::Launcher {
    FakeLauncher() { lh::mail::setLauncher(this); }
    ~FakeLauncher() override { lh::mail::setLauncher(nullptr); }
    void start(const QString& program, const QStringList& arguments) override
    {
        if (fail)
            throw lh::Error(429, QStringLiteral("Mail"), QStringLiteral("The mail program could not be started (xdg-email)."));
        calls << QStringList{program} + arguments;
    }
    QList<QStringList> calls;
    bool fail = false;
};

// The values that follow each occurrence of an option.
QStringList option(const QStringList& args, const QString& name)
{
    QStringList out;
    // Stopping at i + 1 skips a trailing option name that has no value: {"--cc", "x", "--cc"}
    // gives {"x"}.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            out << args[i + 1];
    return out;
}

// The sent copies go into a temporary folder of the test's own: clearing
// this user's sent copies (the start-up step, or a test here) in another
// test program running at the same time would otherwise remove the folder
// a test is writing its copy into.
struct OwnTempFolder {
    lh::test::ScratchDir dir;
    // Captured before the constructor body overwrites TMPDIR. isNull tells an unset variable from
    // one set to empty, so the destructor can restore either state exactly.
    QByteArray before = qgetenv("TMPDIR");
    // Points TMPDIR at this object's scratch folder, so temporary files made through the
    // environment's temp folder land in a folder only this test owns.
    OwnTempFolder() { qputenv("TMPDIR", dir.path().toLocal8Bit()); }
    ~OwnTempFolder()
    {
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
    }
};

// Members are built in declaration order and destroyed in reverse. temp comes first, so TMPDIR is
// redirected before anything else is set up and is restored last. launcher comes last, so it
// unregisters before the prompter, settings and folders go away.
class Mail : public ::testing::Test {
protected:
    OwnTempFolder temp;
    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter;
    FakeLauncher launcher;
};

} // namespace

TEST_F(Mail, SendDatabaseAttachesAPrivateZippedCopy)
{
    lh::db::Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Levy Office.mdb")));
    db.execute("Insert Into Owners ([Owner 1]) Values ('Abbott')");

    // The returned path is the archive that was handed to the launcher, and exactly one launch is
    // expected.
    const QString archive = SendDatabase(db);
    ASSERT_EQ(launcher.calls.size(), 1);
    const QStringList call = launcher.calls[0];
    EXPECT_EQ(call[0], QStringLiteral("xdg-email"));
    // Exactly one value after --attach, equal to the whole path: the blank in "Levy Office" did
    // not split it into two arguments.
    EXPECT_EQ(option(call, QStringLiteral("--attach")), QStringList{archive}) << "the path is one argument";
    EXPECT_EQ(option(call, QStringLiteral("--subject")), QStringList{QStringLiteral("Database file")});
    EXPECT_EQ(option(call, QStringLiteral("--body")),
              QStringList{QStringLiteral("Enclosed is a copy of the current database. It is compressed.\r\r\r")});
    // The recipient is the final argument, after all the options.
    EXPECT_EQ(call.last(), upkeep::defaultSupportEmail());

    ASSERT_TRUE(QFileInfo(archive).isFile());
    EXPECT_TRUE(archive.endsWith(QLatin1String(".zip")));
    EXPECT_EQ(lh::zip::entryNames(archive), QStringList{QStringLiteral("Levy Office.mdb")});
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    const QFileInfo folder(QFileInfo(archive).absolutePath());
    // No group or other bit may be set on the folder holding the archive, so only the owner can
    // list or read it.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                      QFileDevice::ExeGroup | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions()) << "only the user reads the copy";

    // The support mailbox is a setting; a second send makes a new archive.
    lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QStringLiteral("SupportEmail"),
                    QStringLiteral("help@county.example"));
    const QString second = SendDatabase(db);
    EXPECT_NE(QFileInfo(second).fileName(), QFileInfo(archive).fileName());
    // The second send uses the stored SupportEmail instead of the default address.
    EXPECT_EQ(launcher.calls[1].last(), QStringLiteral("help@county.example"));

    // The next start removes both.
    RemoveSentDatabaseCopies();
    // RemoveSentDatabaseCopies deletes both archives and also their folder.
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath()));
}

TEST_F(Mail, RecipientsAndAttachments)
{
    const QString a = dir.write(QStringLiteral("a file.txt"), "a");
    const QString b = dir.write(QStringLiteral("b.txt"), "b");
    // The BCC list is split on commas and line breaks. The attachment list is split on '|', each
    // entry is trimmed, and blank entries and the missing file are dropped, leaving a and b in
    // order.
    OpenNewEmail(QStringLiteral("clerk@county.example"), QStringLiteral("boss@county.example"),
                 QStringLiteral("one@x.example,two@x.example\r\nthree@x.example"), QStringLiteral("Subject"),
                 QStringLiteral("Body"), a + QStringLiteral("|  |") + dir.path(QStringLiteral("missing.txt")) +
                                            QStringLiteral("| ") + b + QStringLiteral(" "),
                 QString());
    ASSERT_EQ(launcher.calls.size(), 1);
    const QStringList call = launcher.calls[0];
    EXPECT_EQ(option(call, QStringLiteral("--bcc")),
              (QStringList{QStringLiteral("one@x.example"), QStringLiteral("two@x.example"), QStringLiteral("three@x.example")}));
    EXPECT_EQ(option(call, QStringLiteral("--cc")), QStringList{QStringLiteral("boss@county.example")});
    EXPECT_EQ(option(call, QStringLiteral("--attach")), (QStringList{a, b}));
    EXPECT_EQ(call.last(), QStringLiteral("clerk@county.example"));
    // A valid call raises no prompt at all.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(Mail, CopiesNeedAPrimaryAddress)
{
    // A CC address without a primary address is refused. The next call refuses a BCC address the
    // same way. Each refusal shows one message and starts nothing.
    OpenNewEmail(QString(), QStringLiteral("boss@county.example"), QString(), QString(), QString(), QString(), QString());
    OpenNewEmail(QString(), QString(), QStringLiteral("boss@county.example"), QString(), QString(), QString(), QString());
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("Cannot enter a carbon copy address without a primary email address!"),
                           QStringLiteral("Cannot enter a blind carbon copy address without a primary email address!")}));
    // The refusal is shown with the exclamation style.
    EXPECT_EQ(prompter.asked[0].style, lh::vbExclamation);
}

TEST_F(Mail, HandOffFailureIsReported)
{
    // The launcher now throws. OpenNewEmail catches the error and shows its number, description
    // and source in a single message.
    launcher.fail = true;
    OpenNewEmail(QStringLiteral("clerk@county.example"), QString(), QString(), QStringLiteral("S"), QString(), QString(), QString());
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Error in OpenNewEmail: 429\rThe mail program could not be started (xdg-email)., Mail")});
}

TEST_F(Mail, SendDatabaseSaysSoWhenNoMailProgramTakesTheMessage)
{
    // The desktop's own hand-off, with an xdg-email that finds no mail
    // program (exit code 3): before, it was started and never checked.
    const QString bin = dir.path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile helper(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.write("#!/bin/sh\nexit 3\n");
    helper.close();
    // The stub must be executable, or the default hand-off would fail for a different reason.
    helper.setPermissions(helper.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Putting bin first in PATH makes the stub the xdg-email that gets found. The stub exits with
    // code 3.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    // With no launcher registered, the library's own hand-off runs the program found on PATH.
    lh::mail::setLauncher(nullptr);

    lh::db::Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb")));
    SendDatabase(db);
    // PATH and the fake launcher are restored before the assertions, so a failing ASSERT cannot
    // leave them changed for later tests.
    qputenv("PATH", path);
    lh::mail::setLauncher(&launcher);
    ASSERT_EQ(prompter.messages().size(), 1);
    // A nonzero exit is reported like a failed start, with number 429 and the program's name in
    // the message.
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("Error in OpenNewEmail: 429\r"))) << prompter.messages().first().toStdString();
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("xdg-email"))) << prompter.messages().first().toStdString();
}
