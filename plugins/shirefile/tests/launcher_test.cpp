// The import launcher calling the real Shirefile plug-in program: the
// plug-in runs in its own process on the scratch database, with its clerk
// played through LH_PLUGIN_DRIVER (plugins/common/plugindriver.h).

#include "levyhall/shell/frmchooseimport.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/settings/settings.h"
#include "testsupport/heldwrite.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class ShirefileLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.Districts()->Add(QStringLiteral("1"), QStringLiteral("Sample Township"));
        config.Districts()->Add(QStringLiteral("5"), QStringLiteral("Sampleton Borough"));
        config.Imports()->Add(QStringLiteral("Shirefile.Import"))->DisplayName = QStringLiteral("County & Municipal Tax File");
        lh::test::storeSetting(QStringLiteral("Shirefile"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile"),
                        lh::test::sourceDir() + QStringLiteral("/samples/county-sample.csv"));
        QJsonObject script{{QStringLiteral("click"), QJsonArray{QStringLiteral("btnImport")}},
                           {QStringLiteral("log"), dir.path(QStringLiteral("messages.txt"))}};
        dir.write(QStringLiteral("driver.json"), QJsonDocument(script).toJson());
        qputenv("LH_PLUGIN_DRIVER", dir.path(QStringLiteral("driver.json")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("LH_PLUGIN_DRIVER"); }

    // Chooses the one import and presses Import; true when the launcher
    // asked the main window to refresh.
    bool importOnce()
    {
        frmChooseImport launcher(config);
        launcher.setDatabasePath(sdb.path());
        QSignalSpy refresh(&launcher, &frmChooseImport::refreshRequested);
        launcher.show();
        auto* list = launcher.findChild<QListWidget*>(QStringLiteral("lstImport"));
        list->setCurrentRow(0);
        QTest::mouseClick(launcher.findChild<QPushButton*>(QStringLiteral("btnImport")), Qt::LeftButton);
        return refresh.count() == 1;
    }

    QStringList messages() const
    {
        QFile f(dir.path(QStringLiteral("messages.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    qint64 count(const char* sql) { return sdb.db().value(lh::test::rawSql(QString::fromLatin1(sql))).toLongLong(); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter; // the launcher's own boxes
    lh::test::ScratchDatabase sdb{lh::test::ScratchDatabase::WithSampleLookups};
    cSiteConfig config;
};

TEST_F(ShirefileLauncher, ImportsTheSampleCountyFileAndRefreshesOnlyOnTrue)
{
    ASSERT_TRUE(importOnce());
    EXPECT_TRUE(prompter.asked.isEmpty()) << qPrintable(prompter.messages().join(QLatin1Char('|')));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Import County Records\t32 Records have been imported")});
    EXPECT_EQ(count("Select Count(*) From Parcels"), 32);
    EXPECT_EQ(count("Select Count(*) From AssessedValues"), 64);
    EXPECT_EQ(count("Select Count(*) From Owners Where [Owner 1] = 'O''MALLEY NORA'"), 1);
    EXPECT_EQ(count("Select Count(*) From Owners Where [Owner 1] = 'GARROWAY, MARTHA & HAROLD'"), 1);

    // The same file again: the plug-in asks, the clerk keeps the default
    // (No) and closes the form; nothing is written and nothing refreshed.
    EXPECT_FALSE(importOnce());
    EXPECT_TRUE(messages().at(1).startsWith(QStringLiteral("Duplicate Import?\tRecords already exist")));
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(count("Select Count(*) From AssessedValues"), 64);
}

// The interim import's form, run as its plug-in program, meets the file
// held by another workstation at Import: the clerk is shown that it waits,
// and for what; Cancel there, or at the runner's box once the wait has run
// out, leaves the form as the clerk filled it (the sub-year typed still
// there), open for another try, and nothing imported. The plug-in's boxes
// stand above its caller's screen.
TEST_F(ShirefileLauncher, CancelAtALockedFileLeavesThePlugInsFormAsTheClerkFilledIt)
{
    ASSERT_TRUE(importOnce()); // the county's parcels, which the interim lines are of
    config.Imports()->Clear();
    config.Imports()->Add(QStringLiteral("Midrun.Import"))->DisplayName = QStringLiteral("Interim Tax File");
    lh::test::storeSetting(QStringLiteral("Midrun"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile"),
                           lh::test::sourceDir() + QStringLiteral("/samples/interim-sample.csv"));
    const qint64 bills = count("Select Count(*) From AssessedValues");
    struct Case {
        const char* name;
        QJsonArray waits;   // the answers in the wait
        QJsonArray answers; // and at the box
        QStringList titles; // of what the clerk was shown
    };
    const Case cases[] = {
        {"Cancel while it waits", {lh::vbCancel}, {}, {LockedFileTitle()}},
        {"Cancel at the box", {}, {lh::vbCancel}, {LockedFileTitle(), LockedFileTitle()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString formLog = dir.path(QStringLiteral("form.txt"));
        QFile::remove(formLog);
        QFile::remove(dir.path(QStringLiteral("messages.txt")));
        QJsonObject script{{QStringLiteral("type"), QJsonArray{QJsonArray{QStringLiteral("txtFields0"), QStringLiteral("B")}}},
                           {QStringLiteral("click"), QJsonArray{QStringLiteral("btnImport")}},
                           {QStringLiteral("waits"), c.waits},
                           {QStringLiteral("answers"), c.answers},
                           {QStringLiteral("log"), dir.path(QStringLiteral("messages.txt"))},
                           {QStringLiteral("formLog"), formLog}};
        dir.write(QStringLiteral("driver.json"), QJsonDocument(script).toJson());
        {
            lh::test::HeldWrite other(sdb.path());
            ASSERT_TRUE(other.held());
            EXPECT_FALSE(importOnce());
        }
        QStringList titles;
        for (const QString& m : messages())
            titles << m.section(QLatin1Char('\t'), 0, 0);
        EXPECT_EQ(titles, c.titles);
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_TRUE(messages().first().contains(QStringLiteral("Waiting for it to finish, to go on with")));
        QFile f(formLog);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the form closed at Cancel";
        EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("boxes\tabove\nform\topen\ttxtFields0=B"));
        EXPECT_EQ(count("Select Count(*) From AssessedValues"), bills);
    }
}

} // namespace
