/*
 * Checks the parameters document that BuildParametersXML produces. Its leaves are DBLocation,
 * PARID, DISTRICTS, DefaultDistrict and AppTitle, in that order, and each must read back through
 * xmllint with its original text. Each test runs over scratch settings, so stored values such as
 * DefaultDistrict and DatabaseLocation start out empty. The parameterless overload draws on
 * OpenDatabasePath and SiteConfig(); its test clears both afterwards so that later tests see empty
 * shared state.
 */
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// What xmllint reads at a path of the document (it fails the test when it
// cannot parse the document at all).
QString xpath(const QString& file, const QString& path)
{
    QProcess p;
    // string(path) makes xmllint print the node's text, and a name(...) path prints the element's
    // name instead.
    p.start(QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(%1)").arg(path), file});
    EXPECT_TRUE(p.waitForFinished());
    // A nonzero exit, such as for a document that is not well-formed, fails the calling test and
    // shows xmllint's error text.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1); // xmllint ends its output with a line feed
    return out;
}

} // namespace

TEST(ParametersXML, XmllintReadsBackWhatWasGiven)
{
    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    cSiteConfig config;
    // District numbers are kept as written, leading zero included, and joined with commas in the
    // order added: 1, 05 and 12 give "1,05,12".
    config.Districts()->Add(QStringLiteral("1"), QString());
    config.Districts()->Add(QStringLiteral("05"), QString());
    config.Districts()->Add(QStringLiteral("12"), QString());
    const lh::SettingsApp& app = lh::stored::Program;
    // The apostrophe, ampersand and accented letters have to be escaped or encoded for xmllint to
    // read the path back unchanged.
    const QString db = QStringLiteral("/data/O'Brien & Sons/tax \u00e9t\u00e9.db");

    QString text = BuildParametersXML(QStringLiteral("01-001-001.0-001.00"), db, config, app);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<Parameters><DBLocation>")));
    // Exactly one line feed is expected, the one after the declaration, so the body is written on
    // a single line.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1); // after the declaration only: no indentation
    QString file = dir.write(QStringLiteral("p.xml"), text.toUtf8());
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/DBLocation")), db);
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/PARID")), QStringLiteral("01-001-001.0-001.00"));
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/DISTRICTS")), QStringLiteral("1,05,12"));
    // With nothing stored under the application, DefaultDistrict falls back to 99.
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/DefaultDistrict")), QStringLiteral("99"));
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/AppTitle")), QStringLiteral("Levyhall"));
    // AppTitle as the fifth child confirms the order of the leaves when all five are present.
    EXPECT_EQ(xpath(file, QStringLiteral("name(/Parameters/*[5])")), QStringLiteral("AppTitle"));

    // The saved default district is read under the given application.
    lh::test::storeSetting(app, QStringLiteral("Settings"), QStringLiteral("DefaultDistrict"), QStringLiteral("07"));
    // The same config object now yields 07, so the setting is read on each call rather than
    // cached.
    file = dir.write(QStringLiteral("q.xml"), BuildParametersXML(QStringLiteral("x"), db, config, app).toUtf8());
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/DefaultDistrict")), QStringLiteral("07"));
}

TEST(ParametersXML, BlankValuesLeaveTheirLeafOut)
{
    lh::test::ScratchSettings settings;
    cSiteConfig none;
    // A PARID of only spaces counts as blank. With no path and no districts, only DefaultDistrict
    // and AppTitle remain.
    EXPECT_EQ(BuildParametersXML(QStringLiteral("  "), QString(), none, lh::stored::Program),
              QStringLiteral("<?xml version=\"1.0\"?>\n<Parameters><DefaultDistrict>99</DefaultDistrict>"
                             "<AppTitle>Levyhall</AppTitle></Parameters>"));
    // Values are written untrimmed.
    EXPECT_TRUE(BuildParametersXML(QStringLiteral(" 01-1 "), QStringLiteral("/d.db"), none, lh::stored::Program)
                    .contains(QStringLiteral("<DBLocation>/d.db</DBLocation><PARID> 01-1 </PARID><DefaultDistrict>")));
}

TEST(ParametersXML, ProgramWideValues)
{
    lh::test::ScratchSettings settings;
    // MainAppTitle names the application whose settings the parameterless overload reads, so
    // storing there is what OpenDatabasePath sees.
    const lh::SettingsApp& app = MainAppTitle();
    lh::test::storeSetting(app, QStringLiteral("Settings"), QStringLiteral("DatabaseLocation"), QStringLiteral("/from/setting.db"));
    // Before any path is set, OpenDatabasePath falls back to the stored DatabaseLocation.
    EXPECT_EQ(OpenDatabasePath(), QStringLiteral("/from/setting.db"));
    // An explicitly set path takes precedence over the stored one, as the DBLocation check below
    // shows.
    SetOpenDatabasePath(QStringLiteral("/open/now.db"));
    SiteConfig().Clear();
    SiteConfig().Districts()->Add(QStringLiteral("3"), QString());
    const QString text = BuildParametersXML(QStringLiteral("03-1"));
    // The shared path and site configuration are restored before the checks run, so later tests
    // start empty.
    SetOpenDatabasePath(QString());
    SiteConfig().Clear();
    EXPECT_TRUE(text.contains(QStringLiteral("<DBLocation>/open/now.db</DBLocation><PARID>03-1</PARID><DISTRICTS>3</DISTRICTS>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<AppTitle>Levyhall</AppTitle>")));
}

TEST(ParametersXML, ControlCharactersAreRefusedAndTheRestStaysXml)
{
    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    cSiteConfig config;
    // Characters no XML document can carry: refused, not written raw.
    for (const QString& bad : {QStringLiteral("/data/tax\x01.db"), QStringLiteral("/data/\x1b[31m.db"),
                               QStringLiteral("/data/back\x08space.db")})
        EXPECT_THROW(BuildParametersXML(QStringLiteral("01"), bad, config, lh::stored::Program), lh::Error)
            << bad.toStdString();
    // A control character in PARID is refused just as one in the path is.
    EXPECT_THROW(BuildParametersXML(QStringLiteral("01\x02"), QStringLiteral("/d.db"), config, lh::stored::Program),
                 lh::Error);
    // Everything else the document may hold, xmllint reads back.
    const QString db = QStringLiteral("/data/tab\there/del\x7f.db");
    const QString file = dir.write(QStringLiteral("p.xml"),
                                   BuildParametersXML(QStringLiteral("01"), db, config, lh::stored::Program).toUtf8());
    EXPECT_EQ(xpath(file, QStringLiteral("/Parameters/DBLocation")), db);
}
