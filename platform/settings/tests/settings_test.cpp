#include "platform/settings/settings.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace lh;

namespace {
QString probe() { return test::binDir() + QStringLiteral("/settings_probe"); }
}

TEST(Settings, KeysSectionsAndApplicationsIgnoreCase)
{
    test::ScratchSettings scratch;
    SaveSetting("Levyhall", "Settings", "DataBaseLocation", "/srv/tax/Tax.db");
    EXPECT_EQ(GetSetting("levyhall", "SETTINGS", "DatabaseLocation"), "/srv/tax/Tax.db");

    // A second write under another spelling replaces the value, not adds a key.
    SaveSetting("LEVYHALL", "settings", "databaselocation", "/other.db");
    const auto all = GetAllSettings("Levyhall", "Settings");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].first, "DataBaseLocation");
    EXPECT_EQ(all[0].second, "/other.db");
}

TEST(Settings, ValuesComeBackAsWritten)
{
    test::ScratchSettings scratch;
    const QStringList values = {"", "1, 2, 3", "@Variant(x)", "a=b;c", "line1\r\nline2", "  padded  ",
                                "Ünïcode €", "C:\\Tax\\Data"};
    int i = 0;
    for (const QString& v : values) {
        const QString key = QStringLiteral("k%1").arg(i++);
        SaveSetting("App", "Sec", key, v);
        EXPECT_EQ(GetSetting("App", "Sec", key, "<default>"), v) << v.toStdString();
    }
    // Keys with separators and a section with a sub-section.
    SaveSetting("App", "Forms\\frmMenu", "a/b\\c%", "x");
    EXPECT_EQ(GetSetting("App", "forms\\FRMMENU", "A/B\\C%"), "x");
    EXPECT_EQ(GetAllSettings("App", "Forms\\frmMenu").value(0).first, "a/b\\c%");
}

TEST(Settings, MissingAndDeleted)
{
    test::ScratchSettings scratch;
    EXPECT_EQ(GetSetting("App", "Sec", "Key", "dflt"), "dflt");
    EXPECT_THROW(SaveSetting("", "Sec", "Key", "v"), Error);
    SaveSetting("App", "Sec", "One", "1");
    SaveSetting("App", "Sec", "Two", "2");
    DeleteSetting("App", "sec", "ONE");
    EXPECT_EQ(GetSetting("App", "Sec", "One", "gone"), "gone");
    EXPECT_EQ(GetSetting("App", "Sec", "Two"), "2");
    DeleteSetting("App", "SEC");
    EXPECT_TRUE(GetAllSettings("App", "Sec").isEmpty());
    DeleteSetting("App", "Nothing", "Here"); // no error
}

TEST(Settings, AWriteInOneProcessIsSeenByAnother)
{
    test::ScratchSettings scratch;
    SaveSetting("Levyhall", "Settings", "CollectorTitle", "Tax Collector");

    QProcess p;
    p.start(probe(), {"get", "levyhall", "settings", "collectortitle"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "Tax Collector");

    QProcess w;
    w.start(probe(), {"set", "Levyhall", "Settings", "CollectorTitle", "Treasurer"});
    ASSERT_TRUE(w.waitForFinished(10000));
    EXPECT_EQ(GetSetting("Levyhall", "Settings", "CollectorTitle"), "Treasurer");
}
