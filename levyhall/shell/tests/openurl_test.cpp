#include "levyhall/shell/openurl.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

TEST(OpenURL, AddressesAndRefusals)
{
    struct Case { const char* in; const char* out; };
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

TEST(OpenURL, HandsTheAddressOverOrSaysItFailed)
{
    lh::test::ScriptedPrompter p;
    QList<QUrl> seen;
    bool ok = true;
    lh::setUrlOpener([&](const QUrl& u) { seen << u; return ok; });
    OpenURL("www.example.com");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(p.asked.isEmpty());

    ok = false;
    OpenURL("www.example.com");
    OpenURL("file:///etc/passwd"); // refused without reaching the handler
    EXPECT_EQ(seen.size(), 2);
    ASSERT_EQ(p.asked.size(), 2);
    EXPECT_EQ(p.asked[0].text, "Web Page not Opened");
    EXPECT_EQ(p.asked[0].title, "URL Failed");
    EXPECT_EQ(p.asked[0].style, lh::vbExclamation);
    lh::setUrlOpener(nullptr);
}
