#include "platform/settings/settings.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QFile>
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
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "Tax Collector");

    QProcess w;
    w.start(probe(), {"set", "Levyhall", "Settings", "CollectorTitle", "Treasurer"});
    ASSERT_TRUE(w.waitForFinished(60000));
    EXPECT_EQ(GetSetting("Levyhall", "Settings", "CollectorTitle"), "Treasurer");
}

TEST(Settings, WritersInSeveralProcessesLoseNoKey)
{
    test::ScratchSettings scratch;
    // Three writers at once, each saving 100 keys, one process per key (as
    // plug-ins and the main program write the same store).
    QList<QProcess*> writers;
    for (const char* prefix : {"a", "b", "c"}) {
        auto* p = new QProcess;
        p->start("/bin/sh", {"-c", "for i in $(seq 0 99); do \"$0\" set Levyhall Settings \"$1$i\" \"v$i\" || exit 1; done",
                             probe(), prefix});
        writers << p;
    }
    for (QProcess* p : writers) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    EXPECT_EQ(GetAllSettings("Levyhall", "Settings").size(), 300);
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(GetSetting("Levyhall", "Settings", prefix + QString::number(i)), "v" + QString::number(i))
                << prefix << i;
}

TEST(Settings, AHandDamagedFileIsSavedIntoWithoutAnError)
{
    test::ScratchSettings scratch;
    SaveSetting("Levyhall", "Settings", "BankName", "First National");
    // Someone edited the file by hand and left lines the reader cannot take.
    QFile f(scratch.folder() + "/levyhall.ini");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[Settings\nno closing bracket\n=value without key\n\"unbalanced\n[Other]\nx=\"open quote\n");
    f.close();
    EXPECT_NO_THROW(SaveSetting("Levyhall", "Settings", "BankAccount", "12-345"));
    EXPECT_EQ(GetSetting("Levyhall", "Settings", "BankAccount"), "12-345");
    EXPECT_EQ(GetSetting("Levyhall", "Settings", "BankName"), "First National");
}
