/*
 * Checks how an input becomes a web address and reaches a browser. webAddress either normalises an
 * input or refuses it with an empty URL. OpenURL hands accepted addresses to the opener installed
 * with setUrlOpener and reports failures through the prompter. desktopUrlOpener runs a helper
 * program whose exit status decides success. Each test that installs an opener resets it with
 * setUrlOpener(nullptr) at the end, so later tests do not call its captured locals.
 */
#include "levyhall/shell/openurl.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(OpenURL, AddressesAndRefusals)
{
    struct Case { const char* in; const char* out; };
    // Each row pairs an input with its expected fully encoded result, and an empty result means
    // the input is refused. For example, a bare host gains the http scheme, and the space in "a b"
    // becomes %20.
    const Case cases[] = {
        {"www.example.com/support", "http://www.example.com/support"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lh::webAddress(c.in).toString(QUrl::FullyEncoded), QString(c.out)) << c.in;
}

TEST(OpenURL, HandsTheAddressOverOrSaysNoBrowserTookIt)
{
    lh::test::ScriptedPrompter p;
    QList<QUrl> seen;
    bool ok = true;
    // The lambda captures ok by reference, so setting ok later changes the opener's answer without
    // reinstalling it.
    lh::setUrlOpener([&](const QUrl& u) { seen << u; return ok; });
    OpenURL("www.example.com");
    ASSERT_EQ(seen.size(), 1);
    // A successful hand-over asks the user nothing.
    EXPECT_TRUE(p.asked.isEmpty());

    ok = false;
    OpenURL("www.example.com");
    OpenURL("file:///etc/passwd"); // refused without reaching the handler
    // Two calls but only one more address in seen: the refused file URL is counted as a message,
    // not as a hand-over.
    EXPECT_EQ(seen.size(), 2);
    ASSERT_EQ(p.asked.size(), 2);
    EXPECT_EQ(p.asked[0].text, "Could not find associated Browser");
    EXPECT_EQ(p.asked[0].title, "Browser Not Found");
    EXPECT_EQ(p.asked[0].style, lh::vbExclamation);
    EXPECT_EQ(p.asked[1].text, "Web Page not Opened");
    EXPECT_EQ(p.asked[1].title, "URL Failed");
    // Resetting the opener keeps the lambda, which refers to this test's locals, from being called
    // after the test returns.
    lh::setUrlOpener(nullptr);
}

TEST(OpenURL, TheDesktopHelpersAnswerDecides)
{
    // Stand-ins for xdg-open: one finds no browser (exit code 3, as xdg-utils
    // say "no method available"), one takes the address.
    lh::test::ScratchDir dir;
    // Writes a shell script into the scratch folder and adds the owner-execute bit so the opener
    // can start it as a program.
    auto helper = [&](const char* name, const QByteArray& body) {
        const QString path = dir.write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    };
    const QString none = helper("none", "exit 3\n");
    // The script saves its first argument unchanged to a file beside itself, so the test can
    // compare exactly what the helper received.
    const QString takes = helper("takes", "printf '%s' \"$1\" > \"$0.url\"\n");
    // The space, semicolon and tilde check that the helper receives the fully encoded address as a
    // single argument.
    const QUrl url("http://www.example.com/a b?x=1;rm -rf ~", QUrl::TolerantMode);

    lh::test::ScriptedPrompter p;
    lh::setUrlOpener(lh::desktopUrlOpener(none));
    OpenURL(url.toString());
    ASSERT_EQ(p.messages(), QStringList{"Could not find associated Browser"});
    // A helper path that does not exist makes the opener answer false rather than throw.
    EXPECT_FALSE(lh::desktopUrlOpener(dir.path("not there"))(url));

    lh::setUrlOpener(lh::desktopUrlOpener(takes));
    OpenURL(url.toString());
    // Still one message, because the accepting helper added none.
    EXPECT_EQ(p.messages().size(), 1);
    QFile got(takes + ".url");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), url.toString(QUrl::FullyEncoded)); // one argument, unchanged
    lh::setUrlOpener(nullptr);
}
