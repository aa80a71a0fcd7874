// The Parameters document as the parcel-function plug-ins read it.

#include "plugins/common/cparameters.h"

#include "testsupport/errors.h"

#include <gtest/gtest.h>

using lh::plugin::IsPlainTitle;
using lh::plugin::ReadParameters;

// The later dblocation wins over DBLocation. The comment, the stray text and the unknown element
// are skipped. The third argument decides whether AppTitle is read: false here, true below.
TEST(cParameters, ReadsTheChildrenByNameWithoutRegardToCaseAndTheLaterWins)
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?><Whatever><!-- a note -->stray<DBLocation>/a.db</DBLocation><parid>01-001-004.0-012.00</parid>"
        "<DISTRICTS>1,5</DISTRICTS><DefaultDistrict>5</DefaultDistrict><Unknown>x</Unknown>"
        "<dblocation>/b.db</dblocation><AppTitle>Levyhall</AppTitle></Whatever>");
    cParameters lampwick;
    ReadParameters(xml, lampwick, false);
    EXPECT_EQ(lampwick.DBLocation, QStringLiteral("/b.db"));
    EXPECT_EQ(lampwick.PARID, QStringLiteral("01-001-004.0-012.00"));
    EXPECT_EQ(lampwick.Districts, QStringLiteral("1,5"));
    EXPECT_EQ(lampwick.DefaultDistrict, QStringLiteral("5"));
    EXPECT_EQ(lampwick.AppTitle, QString()); // Lampwick does not read it

    cParameters quillpress;
    quillpress.PARID = QStringLiteral("kept");
    // The document holds only APPTITLE, so the PARID set beforehand must come through unchanged.
    ReadParameters(QStringLiteral("<P><APPTITLE>Levyhall</APPTITLE></P>"), quillpress, true);
    EXPECT_EQ(quillpress.AppTitle, QStringLiteral("Levyhall"));
    EXPECT_EQ(quillpress.PARID, QStringLiteral("kept")); // absent elements keep their value
}

// Each title is judged directly by IsPlainTitle and also through ReadParameters. A title that is
// not plain leaves AppTitle empty, not at its earlier "before".
TEST(cParameters, AppTitleIsTakenOnlyAsAPlainTitle)
{
    struct Case {
        const char* title;
        bool plain;
    } cases[] = {{"Levyhall", true},      {"Levyhall Test 2", true}, {"", false},
                 {"../../etc", false},    {"a/b", false},           {"a\\b", false},
                 {"two..dots", false},    {"tab\there", false},     {"del\x7f", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainTitle(QString::fromLatin1(c.title)), c.plain) << c.title;
        cParameters p;
        p.AppTitle = QStringLiteral("before");
        QString xml = QStringLiteral("<P><AppTitle>%1</AppTitle></P>").arg(QString::fromLatin1(c.title).toHtmlEscaped());
        // Tab and DEL go in as numeric character references, which the parser turns back into the
        // characters themselves.
        xml.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
        xml.replace(QChar(0x7f), QStringLiteral("&#127;"));
        ReadParameters(xml, p, true);
        EXPECT_EQ(p.AppTitle, c.plain ? QString::fromLatin1(c.title) : QString()) << c.title;
    }
}

TEST(cParameters, TextThatIsNoDocumentIsRefusedAndNothingIsRead)
{
    // An empty text, bare words and an unclosed element each raise error 91. The DBLocation set
    // beforehand stays, so nothing is taken from a document that fails.
    for (const char* xml : {"", "not xml", "<P><DBLocation>/a.db</P>"}) {
        cParameters p;
        p.DBLocation = QStringLiteral("/kept.db");
        EXPECT_EQ(lh::test::errorNumber([&] { ReadParameters(QString::fromLatin1(xml), p, true); }), 91) << xml;
        EXPECT_EQ(p.DBLocation, QStringLiteral("/kept.db"));
    }
}
