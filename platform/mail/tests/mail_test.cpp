#include "platform/mail/mail.h"

#include <gtest/gtest.h>

using namespace lh::mail;

namespace {
struct RecordingLauncher : Launcher {
    QString program;
    QStringList args;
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
    m.Body = "Enclosed is a copy; $(rm -rf ~) stays text.";
    m.addAttachment("/tmp/dir with blanks/abc.zip");
    m.Display();
    EXPECT_EQ(rec.program, "xdg-email");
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
