#include "platform/settings/settings_p.h"
#include "platform/settings/keptsettings.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Through its declaration too: a key the file holds in another spelling (an
// older release's, one typed by hand) is the declared setting, for every call.
TEST(Settings, ADeclaredSettingIsFoundUnderAnySpellingOfItsKey)
{
    test::ScratchSettings scratch;
    EXPECT_FALSE(HasSetting(kept::Gridwell, kept::MemoFontName));
    SaveSetting("GRIDWELL", "settings", "fontname", "Arial");
    EXPECT_TRUE(HasSetting(kept::Gridwell, kept::MemoFontName));
    EXPECT_EQ(GetSetting(kept::Gridwell, kept::MemoFontName), "Arial");
    SaveSetting(kept::Gridwell, kept::MemoFontName, "Courier");
    EXPECT_EQ(GetAllSettings("Gridwell", "Settings"), (QList<QPair<QString, QString>>{{"fontname", "Courier"}}));
    DeleteSetting(kept::Gridwell, kept::MemoFontName);
    EXPECT_FALSE(HasSetting(kept::Gridwell, kept::MemoFontName));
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
    // plug-ins and the main program write the same store). Each writer
    // prints the key it saved last, so that one which stopped part way is
    // reported as that and its unsaved keys are not taken for lost ones.
    struct Writer {
        const char* prefix;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Writer> writers;
    for (const char* prefix : {"a", "b", "c"}) {
        auto p = std::make_unique<QProcess>();
        p->start("/bin/sh", {"-c", "for i in $(seq 0 99); do \"$0\" set Levyhall Settings \"$1$i\" \"v$i\" || exit 1; echo \"$1$i\"; done",
                             probe(), prefix});
        writers.push_back({prefix, std::move(p)});
    }
    bool allFinished = true;
    for (Writer& w : writers) {
        QProcess& p = *w.process;
        // No limit of the test's own: the wait ends when the writer ends, at
        // once when it dies.
        p.waitForFinished(-1);
        if (p.error() == QProcess::FailedToStart || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            const QStringList saved = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            ADD_FAILURE() << "writer " << w.prefix << " did not finish its 100 keys ("
                          << (p.error() == QProcess::FailedToStart ? std::string("it did not start")
                              : p.exitStatus() != QProcess::NormalExit ? std::string("it was stopped")
                                                                       : "exit code " + std::to_string(p.exitCode()))
                          << "); the last key it reported saved: " << (saved.isEmpty() ? QString("none") : saved.last()).toStdString()
                          << "\n" << p.readAllStandardError().toStdString();
            allFinished = false;
        }
    }
    ASSERT_TRUE(allFinished) << "the keys are checked only when every writer finished";
    EXPECT_EQ(GetAllSettings("Levyhall", "Settings").size(), 300);
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(GetSetting("Levyhall", "Settings", prefix + QString::number(i)), "v" + QString::number(i))
                << prefix << i;
}

// A save that changes nothing writes nothing (the file keeps its time); a
// value another process changed meanwhile is written back, and a save with
// one changed value among unchanged ones writes.
TEST(Settings, ASaveOfTheValuesStoredLeavesTheFileAlone)
{
    test::ScratchSettings scratch;
    SaveSettings("Levyhall", "Remittance", {{"Districts", "1, 4"}, {"TaxType", "2"}});
    const QString file = scratch.folder() + "/levyhall.ini";
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> values;
        const char* otherProcessSets; // TaxType set by another process first
        bool written;
    };
    const Case cases[] = {
        {"the same values", {{"Districts", "1, 4"}, {"TaxType", "2"}}, nullptr, false},
        {"the same values, keys spelt otherwise", {{"DISTRICTS", "1, 4"}}, nullptr, false},
        {"one value changed", {{"Districts", "1, 4"}, {"TaxType", "3"}}, nullptr, true},
        {"a value another process changed", {{"TaxType", "3"}}, "5", true},
        {"a new key", {{"BillKind", "0"}}, nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.otherProcessSets) {
            QProcess w;
            w.start(probe(), {"set", "Levyhall", "Remittance", "TaxType", c.otherProcessSets});
            ASSERT_TRUE(w.waitForFinished(60000));
        }
        const QDateTime before = QFileInfo(file).lastModified();
        SaveSettings("Levyhall", "Remittance", c.values);
        EXPECT_EQ(QFileInfo(file).lastModified() != before, c.written) << c.what;
        for (const auto& kv : c.values)
            EXPECT_EQ(GetSetting("Levyhall", "Remittance", kv.first), kv.second) << c.what;
    }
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
