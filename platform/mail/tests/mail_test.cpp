/*
 * Tests the mail hand-off at two levels. A recording launcher catches the program and argument
 * list that MailItem::Display hands over, so no mail program starts, and arguments() is checked
 * directly for an HTML-only message. startDesktopHelper is then run against small shell scripts
 * written to a temporary directory, which fail, record their arguments or keep running, to check
 * error 429, argument passing and the bounded wait.
 */
#include "platform/mail/mail.h"
#include "platform/runtime/error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lh::mail;

namespace {
struct RecordingLauncher : Launcher {
    QString program;
    QStringList args;
    // Installing itself here and resetting in the destructor ties the replacement to the test's
    // scope, so later tests get the real launcher back.
    RecordingLauncher() { setLauncher(this); }
    ~RecordingLauncher() override { setLauncher(nullptr); }
    void start(const QString& p, const QStringList& a) override { program = p; args = a; }
};
} // namespace

TEST(Mail, MessageReachesTheHandOffAsSeparateArguments)
{
    RecordingLauncher rec;
    MailItem m;
    m.To = "support@example.com";
    m.BCC = "a@x.org;b@x.org";
    m.Subject = "Database file";
    // Shell syntax in the body must arrive unchanged, showing the arguments never pass through a
    // shell.
    m.Body = "Enclosed is a copy; $(rm -rf ~) stays text.";
    m.addAttachment("/tmp/dir with blanks/abc.zip");
    m.Display();
    EXPECT_EQ(rec.program, "xdg-email");
    // Each ";"-separated BCC address becomes its own --bcc pair, an empty CC adds nothing, and the
    // To address comes last.
    EXPECT_EQ(rec.args, (QStringList{"--utf8", "--bcc", "a@x.org", "--bcc", "b@x.org", "--subject", "Database file",
                                     "--body", "Enclosed is a copy; $(rm -rf ~) stays text.", "--attach",
                                     "/tmp/dir with blanks/abc.zip", "support@example.com"}));
}

TEST(Mail, HtmlBodyBecomesPlainTextWhenNoBody)
{
    MailItem m;
    m.HTMLBody = "<p>Hello <b>there</b></p>";
    const QStringList a = m.arguments();
    ASSERT_TRUE(a.contains("--body"));
    EXPECT_EQ(a[a.indexOf("--body") + 1], "Hello there");
}

TEST(Mail, TheHandOffHelpersAnswerIsChecked)
{
    // Stand-ins for xdg-email: one that finds no mail program (exit code 3,
    // as xdg-utils report it), one that hands over, one that stays running.
    QTemporaryDir dir;
    auto script = [&](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Without the owner's execute bit the script could not be started directly.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    const QString none = script("none", "exit 3\n");
    // Writes each received argument on its own line beside the script, so the test reads what
    // arrived.
    const QString takes = script("takes", "printf '%s\\n' \"$@\" > \"$0.args\"\nexit 0\n");
    const QString stays = script("stays", "sleep 5\n");

    try {
        startDesktopHelper(none, {"--utf8", "a@b.org"});
        ADD_FAILURE() << "a helper that found no mail program is a failure";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_TRUE(e.description().contains("exit code 3")) << e.description().toStdString();
    }
    EXPECT_THROW(startDesktopHelper(dir.filePath("missing"), {}), lh::Error);

    EXPECT_NO_THROW(startDesktopHelper(takes, {"--subject", "a b; c", "x@y.org"}));
    QFile args(takes + ".args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), QByteArray("--subject\na b; c\nx@y.org\n"));

    QElapsedTimer t;
    t.start();
    EXPECT_NO_THROW(startDesktopHelper(stays, {}, 300));
    // Well under the script's 5 s sleep: the 300 ms wait returned without waiting for the script
    // to end.
    EXPECT_LT(t.elapsed(), 4000); // not waited for to its end
}
