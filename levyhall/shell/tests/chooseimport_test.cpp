// The import launcher against the probe plug-in (bin/plugins/probe), a real
// process that records what it received and answers as told.

#include "levyhall/shell/frmchooseimport.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "toolvane/formsutil.h"
#include "testsupport/printers.h"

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

class ChooseImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("LH_PROBE_RECORD", dir.path("record.json").toLocal8Bit());
        qputenv("LH_PROBE_ANSWER", "True");
        // The database location is stored in the scratch settings, and its space, apostrophe and
        // ampersand must reach the probe as one argument:
        // PassesDatabaseAndDistrictsAndRefreshesOnTrue expects exactly that path as the first
        // argument.
        lh::test::storeSetting(MainAppTitle(), QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"), db);
        // Districts 1 and 5 make the second argument "01,05".
        config.Districts()->Add(QStringLiteral("1"), QStringLiteral("One"));
        config.Districts()->Add(QStringLiteral("5"), QStringLiteral("Five"));
        // The ampersand must show as written in the list line ("County & Municipal"), which
        // PassesDatabaseAndDistrictsAndRefreshesOnTrue checks.
        addImport(QStringLiteral("Probe.Import"), QStringLiteral("County & Municipal"));
    }
    void TearDown() override
    {
        // The probe settings are environment variables of this process and would otherwise carry
        // into later tests and the processes they start.
        qunsetenv("LH_PROBE_RECORD");
        qunsetenv("LH_PROBE_ANSWER");
    }

    void addImport(const QString& cls, const QString& display)
    {
        config.Imports()->Add(cls)->DisplayName = display;
    }

    // Selects a line by clicking it and presses Import.
    static void importLine(frmChooseImport& f, int row)
    {
        // An ASSERT failure in this void helper ends only the helper; the calling test goes on.
        auto* list = f.findChild<QListWidget*>(QStringLiteral("lstImport"));
        QListWidgetItem* item = list->item(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        ASSERT_TRUE(item->isSelected());
        QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btnImport")), Qt::LeftButton);
    }

    // Gives the "args" array of the probe's JSON record. It is empty when no record was written,
    // for example when the process never started or the file was removed beforehand.
    QStringList received() const
    {
        QFile f(dir.path("record.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("args")).toArray())
            out << v.toString();
        return out;
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter;
    const QString db = QStringLiteral("/srv/levy hall/O'Neill & Co.db");
    cSiteConfig config;
};

} // namespace

// Each number is padded to two digits and the numbers are joined by commas with no spaces. "05"
// and "123" stay as they are, so {"05","123"} gives "05,123". No districts gives an empty string.
TEST(ImportDistrictList, NumbersAreFormattedWithTwoDigits)
{
    struct Case {
        QStringList numbers;
        const char* list;
    };
    const Case cases[] = {
        {{"1", "5"}, "01,05"},
        {{"1", "5", "12"}, "01,05,12"},
        {{"05", "123"}, "05,123"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        cDistricts d;
        for (const QString& n : c.numbers)
            d.Add(n, QString());
        // Streaming the expected list names the failing case in the test output.
        EXPECT_EQ(frmChooseImport::ImportDistrictList(d), QString::fromLatin1(c.list)) << c.list;
    }
}

TEST_F(ChooseImport, PassesDatabaseAndDistrictsAndRefreshesOnTrue)
{
    frmChooseImport f(config);
    QSignalSpy refresh(&f, &frmChooseImport::refreshRequested);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstImport"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("County & Municipal"));

    importLine(f, 0);
    // Exactly two arguments reach the plug-in: the database path, then the district list.
    EXPECT_EQ(received(), (QStringList{db, QStringLiteral("01,05")}));
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_TRUE(f.isVisible()); // the launcher stays open
    EXPECT_TRUE(prompter.asked.isEmpty());

    // False: imported nothing, no refresh. A double click imports too.
    QFile::remove(dir.path("record.json"));
    qputenv("LH_PROBE_ANSWER", "False");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // Two arguments again means the double click started the probe once more; the unchanged
    // refresh count shows a False answer asks for no refresh.
    EXPECT_EQ(received().size(), 2);
    EXPECT_EQ(refresh.count(), 1);

    // A database path the caller gives wins over the setting.
    qputenv("LH_PROBE_ANSWER", "True");
    // The path given here replaces the stored setting for the next import only as far as this test
    // checks: the first argument becomes "/other.db".
    f.setDatabasePath(QStringLiteral("/other.db"));
    importLine(f, 0);
    EXPECT_EQ(received().value(0), QStringLiteral("/other.db"));
    EXPECT_EQ(refresh.count(), 2);
}

TEST_F(ChooseImport, FailuresAreReportedAndTheLauncherCarriesOn)
{
    // In add order the rows are 0 Probe, 1 Nosuch, 2 Dots, 3 Slash. The names with ".." and "/"
    // must be refused before any process starts, as must the name that is not installed.
    addImport(QStringLiteral("Nosuch.Import"), QStringLiteral("Not installed"));
    addImport(QStringLiteral("../probe.Import"), QStringLiteral("Dots"));
    addImport(QStringLiteral("probe/x.Import"), QStringLiteral("Slash"));
    frmChooseImport f(config);
    QSignalSpy refresh(&f, &frmChooseImport::refreshRequested);
    f.show();

    struct Case {
        int row;
        const char* answer;
        const char* inMessage;
    };
    // Each case gives the probe's answer (crash, no answer, an error number and text, or True for
    // a refused name) and text that the single error box must contain.
    const Case cases[] = {
        {0, "crash", "stopped unexpectedly"},
        {0, "silent", "without an answer"},
        {0, "error:3024:Could not find file", "Could not find file"},
        {1, "True", "Nosuch.Import"},
        {2, "True", "../probe.Import"},
        {3, "True", "probe/x.Import"},
    };
    for (const Case& c : cases) {
        qputenv("LH_PROBE_ANSWER", c.answer);
        QFile::remove(dir.path("record.json"));
        prompter.asked.clear();
        importLine(f, c.row);
        ASSERT_EQ(prompter.asked.size(), 1) << c.answer;
        const lh::test::Asked& box = prompter.asked.first();
        EXPECT_TRUE(box.text.contains(QString::fromLatin1(c.inMessage))) << box.text.toStdString();
        // Every failure is reported in the same form: the handler and form are named, and the box
        // title is the program's title in brackets followed by "Program Error".
        EXPECT_TRUE(box.text.contains(QStringLiteral("Sub 'btnImport_Click' of Form 'frmChooseImport'")));
        EXPECT_EQ(box.title, "[" + lh::defaultTitle() + "] Program Error"); // the program's title
        if (c.row > 0) { // refused names never reach a program
            EXPECT_FALSE(QFile::exists(dir.path("record.json")));
        }
        EXPECT_TRUE(f.isVisible());
    }
    // No failure asks the main window to refresh.
    EXPECT_EQ(refresh.count(), 0);

    // And the next import goes through.
    qputenv("LH_PROBE_ANSWER", "True");
    prompter.asked.clear();
    importLine(f, 0);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(ChooseImport, NothingSelectedOrNothingConfigured)
{
    // With no imports configured the list is empty, so Import has nothing selected.
    cSiteConfig empty;
    frmChooseImport f(empty);
    f.show();
    EXPECT_EQ(f.findChild<QListWidget*>(QStringLiteral("lstImport"))->count(), 0);
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btnImport")), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("You must first select a type of Import"));
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Can't Import"));
    EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
    // No record file means no plug-in was started.
    EXPECT_FALSE(QFile::exists(dir.path("record.json")));
}

TEST_F(ChooseImport, TheFirstImportOfASharedDisplayNameIsStarted)
{
    // The display name differs only in case. Although row 1 is the Nosuch line, the probe ran with
    // no error box, so the name is matched without regard to case and the first configured import
    // with it is the one started.
    addImport(QStringLiteral("Nosuch.Import"), QStringLiteral("county & MUNICIPAL"));
    frmChooseImport f(config);
    f.show();
    importLine(f, 1);
    EXPECT_EQ(received().size(), 2);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(ChooseImport, KeyboardAndCloseBox)
{
    addImport(QStringLiteral("Nosuch.Import"), QStringLiteral("Second"));
    frmChooseImport f(config);
    QSignalSpy refresh(&f, &frmChooseImport::refreshRequested);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstImport"));
    // Once shown, focus starts in the list, which is why the queued Enter below reaches it.
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Enter right after the list opens starts its first import.
    lh::test::queueKeys(&f, QStringLiteral("\r"));
    // processEvents delivers the queued key.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(received().size(), 2);
    EXPECT_EQ(refresh.count(), 1);

    // Down chooses the next line and Enter starts that one (not installed).
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), QStringLiteral("Second"));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked.first().text.contains(QStringLiteral("Nosuch.Import")));
    EXPECT_EQ(refresh.count(), 1);

    // The close box is drawn disabled and does nothing; Escape is Cancel.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(tv::IsCloseButtonDisabled(&f));
    // close() returns false because the close is refused, and the dialog stays visible.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    // Escape rejects the dialog and hides it.
    EXPECT_EQ(f.result(), QDialog::Rejected);
}
