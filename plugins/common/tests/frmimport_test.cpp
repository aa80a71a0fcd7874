// The import form frame and the about box, driven offscreen against a
// scratch database; the prompts are scripted.

#include "plugins/common/frmabout.h"
#include "plugins/common/frmimport.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "levyhall/shell/rules/columncheck.h"
#include "platform/settings/settings.h"
#include "testsupport/screencheck.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using lh::imports::ImportKind;
using lh::plugin::frmAbout;
using lh::plugin::frmImport;
using lh::plugin::ImportFormSetup;

namespace lh::plugin {
// Reaches the form's private FieldValue with a line array and index of the test's own.
class FieldValueProbe {
public:
    // Overwrites the form's Lines and LineIndex and leaves them so, then calls the private
    // FieldValue. FieldValue therefore reads from the line at index within the given lines, so a
    // test can check the lookup without running an import.
    static QString FieldValue(frmImport& f, const QStringList& lines, int index, const QString& name)
    {
        // The form keeps these after the call, so the probe is for forms no run is using.
        f.Lines = lines;
        f.LineIndex = index;
        return f.FieldValue(name);
    }
};
} // namespace lh::plugin

namespace {

// A header of 29 columns and two lines, in districts 01 and 05, which countyForm lists as the
// form's districts. Each line yields a County and a Municipal bill, so a full run reports 2
// records and adds 4 rows to AssessedValues.
const char* kCounty =
    "Code,Parid,Dist,School Dist,Owner 1,Owner 2,Paddr 1,Paddr 2,Paddr 3,Location,Legal 1,Legal 2,Tax Code,Acres,Book,Page,"
    "LUC,C&G Flag,Land,Bldg,Total,Fair Land,Fair Bldg,Fair Total,County Rate,Cnty Tax,Muni Rate,Muni Tax,Tax Total\r\n"
    "R,01-001-001.0-001.00,01,101,ABLE ANN,,PO BOX 1,,SAMPLETON PA,1 MILL ROAD,LOT 1,,R,1,1,1,1,,1000,4000,5000,2000,8000,10000,"
    "4.75,23.75,1.25,6.25,30.00\r\n"
    "R,05-001-002.0-002.00,05,101,BAKER CAL,,PO BOX 2,,SAMPLETON PA,2 MILL ROAD,LOT 2,,R,1,1,1,1,,1000,4000,5000,2000,8000,10000,"
    "4.75,23.75,1.25,6.25,30.00\r\n";

// The given title serves as both Title and ProductName. It also names the settings section the
// form reads its last file from: countyForm stores under "Shirefile" and the interim tests under
// "Midrun", each building its form with that same title. ExeName names a program file these tests
// never create.
ImportFormSetup setupOf(ImportKind kind, const QString& title)
{
    ImportFormSetup s;
    s.Kind = kind;
    s.About.Title = title;
    s.About.ProductName = title;
    s.About.FileDescription = QStringLiteral("Test import");
    s.About.LegalCopyright = QStringLiteral("(c) Test");
    s.About.ExeName = QStringLiteral("no-such-program");
    return s;
}

// Members are built in declaration order, so the fixed clock, scratch settings, directory and
// scripted prompter exist before the scratch database and any form. The prompter records the
// form's message boxes and file dialogs; the tests read them through asked, messages() and
// lastMessage().
class ImportForm : public ::testing::Test {
protected:
    // A county form on the scratch database with the file stored as the
    // last one chosen, shown.
    std::unique_ptr<frmImport> countyForm(const QByteArray& content = kCounty)
    {
        // The path must be stored before the form is constructed, because the form takes its
        // import file from the stored setting when it is built, as the Browse test's second form
        // shows.
        const QString path = dir.write(QStringLiteral("county.csv"), content);
        lh::test::storeSetting(QStringLiteral("Shirefile"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile"), path);
        auto f = std::make_unique<frmImport>(setupOf(ImportKind::County, QStringLiteral("Shirefile")), sdb.db());
        // Matches the Dist value of both kCounty lines, so neither line counts as another
        // district's.
        f->Districts = QStringLiteral("01,05");
        f->show();
        return f;
    }

    // findChild yields nullptr when no child has the name, so these lookups depend on the object
    // names the form gives its buttons.
    static QPushButton* button(frmImport& f, const char* name) { return f.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Each kCounty line adds two rows here, so one completed run adds 4.
    qint64 bills() { return sdb.db().value("Select Count(*) From AssessedValues").toLongLong(); }
    // Reads the whole database file. Equal bytes before and after an action show the action wrote
    // nothing. A file that cannot be opened gives an empty array.
    QByteArray bytes() const
    {
        QFile f(sdb.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    lh::test::FixedClock clock; // 12/12/2026
    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDatabase sdb{lh::test::ScratchDatabase::WithSampleLookups};
};

// The starting values of each kind come from the fixed clock. The fiscal year and the county and
// interim dates sit in the clock's year. The school form's effective date is the clock's own day,
// and its periods lie later in the year. Only the county and interim forms show Frame1, and only
// the interim form has the sub-year box txtFields0.
TEST_F(ImportForm, StartingValuesFollowTheClocksYear)
{
    struct Case {
        ImportKind kind;
        QString caption;
        QDate effective, discountStart, faceEnd, penaltyStart;
        bool frame, subYear;
    } cases[] = {
        {ImportKind::County, QStringLiteral("Import County & Municipal Files"), {2026, 1, 25}, {2026, 3, 1}, {2026, 6, 30}, {2026, 7, 1}, true, false},
        {ImportKind::School, QStringLiteral("Import School Records"), {2026, 12, 12}, {2026, 7, 1}, {2026, 10, 31}, {2026, 11, 1}, false, false},
        {ImportKind::Interim, QStringLiteral("Import PA, Harrow County Interim Bills"), {2026, 1, 25}, {2026, 3, 1}, {2026, 6, 30}, {2026, 7, 1}, true, true},
    };
    // Each case builds its own form on the stack and never shows it, so what is read is what
    // construction set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        frmImport f(setupOf(c.kind, QStringLiteral("Test")), sdb.db());
        EXPECT_EQ(f.windowTitle(), c.caption);
        // The year of the fixed clock.
        EXPECT_EQ(f.findChild<QSpinBox*>(QStringLiteral("numFiscalYear"))->value(), 2026);
        EXPECT_EQ(f.findChild<lh::DateBox*>(QStringLiteral("txtEffDate"))->date(), c.effective);
        auto* pp = f.findChild<PaymentPeriods*>(QStringLiteral("PaymentPeriods1"));
        EXPECT_EQ(pp->DiscountStart().toDate(), c.discountStart);
        EXPECT_EQ(pp->FaceEnd().toDate(), c.faceEnd);
        EXPECT_EQ(pp->PenaltyStart().toDate(), c.penaltyStart);
        // The default periods already pass the control's own check, which is why Import is enabled
        // before anything is typed.
        EXPECT_TRUE(pp->Valid());
        EXPECT_TRUE(button(f, "btnImport")->isEnabled());
        EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("Frame1")) != nullptr, c.frame);
        auto* sub = f.findChild<QLineEdit*>(QStringLiteral("txtFields0"));
        EXPECT_EQ(sub != nullptr, c.subYear);
        if (sub) { // as wide as the interim bills' column (the presses tests type it full)
            // ASSERT rather than EXPECT stops the case before TieOf(sub) is dereferenced when the
            // box has no tie.
            ASSERT_TRUE(TieOf(sub));
            EXPECT_EQ(TieOf(sub)->table + u'.' + TieOf(sub)->column, QStringLiteral("InterimBills.FiscalSubYear"));
        }
        // No run has happened yet, so the count starts at 0.
        EXPECT_EQ(f.RecordsImported(), 0);
    }
}

// Import is greyed only while a run works. What the clerk typed is checked
// at its press, as he goes: a click into the box, the keys, Tab on to
// Import and Enter (or a click on it). The box that is wrong is named, has
// the focus and keeps what was typed, and nothing is written; put right,
// the same press imports.
TEST_F(ImportForm, ImportNamesTheBoxTypedWrongAndKeepsWhatItHolds)
{
    // A masked date box shows typed digits with slashes: 02302026 shows as 02/30/2026, which is no
    // calendar date, and an empty entry shows the mask's underscores. Penalty End 06/01 falls
    // before the county's default Penalty Start of 07/01. Discount End 03/20 after Discount Start
    // 03/01 leaves a period under 28 days. 202 lies outside 2000 to 2099. Each fix is a value the
    // same press then imports.
    struct Case {
        const char* box;
        const char* typed;
        const char* shown; // what the box holds after the refusal
        const char* text;
        const char* title;
        const char* fix;
        bool click; // the press: a click on Import, else Tab to it and Enter
    } cases[] = {
        {"txtDates5", "02302026", "02/30/2026", "Penalty End takes a date (mm/dd/yyyy).", "Payment Periods", "12312026", false},
        {"txtDates5", "06012026", "06/01/2026", "Penalty End is before Penalty Start.", "Payment Periods", "12312026", true},
        {"txtDates1", "03202026", "03/20/2026", "Discount End leaves the Discount period shorter than 28 days.",
         "Payment Periods", "04302026", false},
        {"txtDates2", "", "__/__/____", "Face Start takes a date (mm/dd/yyyy).", "Payment Periods", "05012026", true},
        {"txtEffDate", "02302026", "02/30/2026", "File Effective Date takes a date (mm/dd/yyyy).",
         "Must Enter Valid Effective Date", "01252026", false},
        {"numFiscalYear", "202", "202", "Fiscal Year takes a year from 2000 to 2099.", "Must Enter Valid Fiscal Year", "2026",
         false},
    };
    // The window manager activates and settles the form so that it holds real keyboard focus.
    // Without an active window, hasFocus stays false, and neither the Tab walk nor the focus check
    // could pass.
    lh::test::WindowManager wm(prompter);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        // Each case imports the file at its fix. Emptying the bills first keeps the next case from
        // raising the Duplicate Import question. That question would be a second prompt and would
        // change the bill count of 4.
        sdb.db().execute("Delete From AssessedValues"); // no duplicate question
        // Leaves only this case's prompts to count.
        prompter.asked.clear();
        auto f = countyForm();
        wm.activate(f.get());
        wm.settle();
        // Stops the case if the window never became active, because the key and focus checks below
        // depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        auto* box = f->findChild<QWidget*>(QString::fromLatin1(c.box));
        auto* import = button(*f, "btnImport");
        EXPECT_TRUE(import->isEnabled());
        // Ctrl+A selects what the box holds, so the typed keys replace it instead of adding to it.
        // An empty entry presses Delete on that selection to clear the box.
        const auto enter = [&](const char* keys) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            if (*keys)
                lh::test::typeKeys(f.get(), QString::fromLatin1(keys));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            if (c.click) {
                QTest::mouseClick(import, Qt::LeftButton);
            } else {
                // Tabs at most 20 times. If the tab order never reaches Import, the ASSERT below
                // stops the case instead of looping without end.
                for (int i = 0; i < 20 && !import->hasFocus(); ++i)
                    lh::test::typeKeys(f.get(), QStringLiteral("\t"));
                ASSERT_TRUE(import->hasFocus());
                lh::test::typeKeys(f.get(), QStringLiteral("\r"));
            }
            // Lets the press, its check and the prompt run through before the assertions read the
            // prompter and the focus.
            wm.settle();
        };
        const QByteArray before = bytes();
        enter(c.typed);
        // Exactly one prompt: the refusal, with no success message after it.
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(prompter.asked[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
        // The refusal hands the focus back to the box it names.
        EXPECT_TRUE(box->hasFocus());
        // A spin box is read through its text. Other boxes are read as line edits through
        // displayText, which includes the mask's slashes and underscores, so the kept entry is
        // compared as shown.
        const auto* spin = qobject_cast<QAbstractSpinBox*>(box);
        EXPECT_EQ(spin ? spin->text() : static_cast<QLineEdit*>(box)->displayText(), QString::fromLatin1(c.shown));
        // The refused press wrote nothing.
        EXPECT_EQ(bytes(), before);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(import->isEnabled());

        // The fix goes through the same press route. The run imports both lines, and because the
        // bills were emptied at the start of the case, the table now holds 4.
        enter(c.fix);
        EXPECT_EQ(prompter.messages().last(), QStringLiteral("2 Records have been imported"));
        EXPECT_EQ(f->RecordsImported(), 2);
        EXPECT_EQ(bills(), 4);
    }
}

// An empty file list is the scripted answer for a cancelled dialog: the import file stays as it
// was, and the dialog is the only prompt. A chosen file becomes the form's import file and is
// stored under the form's settings section, where a newly built form finds it.
TEST_F(ImportForm, BrowseStoresTheChosenFileAndCancelKeepsTheOld)
{
    auto f = countyForm();
    const QString old = f->ImportFile();
    prompter.answerFile(QStringList{}); // cancelled
    QTest::mouseClick(button(*f, "btnBrowse"), Qt::LeftButton);
    EXPECT_EQ(f->ImportFile(), old);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.first().title, QStringLiteral("Select File to Import"));

    const QString chosen = dir.write(QStringLiteral("other.csv"), kCounty);
    prompter.answerFile(chosen);
    QTest::mouseClick(button(*f, "btnBrowse"), Qt::LeftButton);
    EXPECT_EQ(f->ImportFile(), chosen);
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("Shirefile"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile")), chosen);
    // A new form opens with it.
    frmImport again(setupOf(ImportKind::County, QStringLiteral("Shirefile")), sdb.db());
    EXPECT_EQ(again.ImportFile(), chosen);
}

// A completed run shows one message and closes the form as accepted, with the progress bar full.
// The message title names the county import, not the form's window title.
TEST_F(ImportForm, CompletedRunReportsTheCountAndUnloads)
{
    auto f = countyForm();
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("2 Records have been imported")});
    EXPECT_EQ(prompter.lastMessage()->title, QStringLiteral("Import County Records"));
    EXPECT_EQ(f->RecordsImported(), 2);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(bills(), 4);
    EXPECT_EQ(f->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 100);
}

// The county run first adds the parcel of the interim line, so that line is imported rather than
// skipped as an unknown parcel. The interim form is then built under its own settings section,
// Midrun.
TEST_F(ImportForm, TheInterimRunsResultNamesTheInterimImport)
{
    countyForm()->findChild<QPushButton*>(QStringLiteral("btnImport"))->click(); // the parcels
    const QString path = dir.write(
        QStringLiteral("interim.csv"),
        "ID,Parid,Location,Owner,Class,COUNTY/MUNI DATE,C/M MONTHS,SCHOOL DATE,SCHOOL MONTHS,B/T,REASON,PREV LAND,PREV BLDG,"
        "PREV TOTAL,CURR LAND,CURR BLDG,CURR TOTAL,ASMT CHANGE LAND,ASMT CHANGE BLDG,ASMT CHANGE TOTAL,CNTY TX DOLLARS,"
        "MUNI TX DOLLARS,SCHOOL TX DOLLARS,Book,Page,LUC,SchoolCode,Addr1,Addr2,Addr3\r\n"
        "01,01-001-001.0-001.00,1 MILL ROAD,ABLE ANN,R,07/01/2026,6,,,BUILDING ONLY,GARAGE,1000,4000,5000,1000,6000,7000,0,2000,"
        "2000,4.75,1.25,,1,1,1,101,PO BOX 1,,SAMPLETON PA\r\n");
    lh::test::storeSetting(QStringLiteral("Midrun"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile"), path);
    frmImport f(setupOf(ImportKind::Interim, QStringLiteral("Midrun")), sdb.db());
    f.Districts = QStringLiteral("01,05");
    f.show();
    // An interim run needs a sub-year; a blank one is refused (see
    // InterimFormRefusesABlankFiscalSubYear).
    QTest::keyClicks(f.findChild<QLineEdit*>(QStringLiteral("txtFields0")), QStringLiteral("A"));
    // Clears the county run's message, so the only prompt counted is the interim result.
    prompter.asked.clear();
    QTest::mouseClick(button(f, "btnImport"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("1 Records have been imported"));
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Import Interim Records"));
    EXPECT_EQ(f.RecordsImported(), 1);
}

// The first form imports the file. A second form on the same file finds those bills already
// present and asks. No leaves the database byte for byte as it was, and the form open with Import
// and Browse usable. Yes imports a second set, so the table holds 8 bills.
TEST_F(ImportForm, DuplicateQuestionNoLeavesTheFormOpenAndYesImports)
{
    countyForm()->findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
    prompter.asked.clear();
    const QByteArray before = bytes();

    auto f = countyForm();
    prompter.answer(lh::vbNo);
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Duplicate Import?"));
    // Yes, No and Cancel with a question icon, and the second button as the default.
    EXPECT_EQ(prompter.asked[0].style, lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(button(*f, "btnImport")->isEnabled());
    EXPECT_TRUE(button(*f, "btnBrowse")->isEnabled());

    prompter.answer(lh::vbYes);
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    EXPECT_EQ(f->RecordsImported(), 2);
    EXPECT_EQ(bills(), 8);
}

TEST_F(ImportForm, RefusedFileLeavesTheFormOpenUnlockedAndTheDatabaseUnchanged)
{
    QByteArray bad = kCounty;
    bad.replace(",4000,5000,2000,", ",4000,5OOO,2000,");
    auto f = countyForm(bad);
    const QByteArray before = bytes();
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked[0].text.startsWith(QStringLiteral("Line 2, column 'Total': '5OOO' is not a whole number.")));
    EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(button(*f, "btnImport")->isEnabled());
    EXPECT_EQ(f->RecordsImported(), 0);

    // A missing file.
    QFile::remove(f->ImportFile());
    // With the file deleted, the same press reports the missing file instead of reading it.
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("File not found!"));
    EXPECT_EQ(prompter.lastMessage()->title, QStringLiteral("Can't find import file"));
}

// The trigger aborts the insert of BAKER CAL's owner row, which belongs to the second line. Equal
// bytes afterwards show that nothing of the run stays. The failure is reported as a program error
// naming the click handler and the form.
TEST_F(ImportForm, DatabaseFailureIsReportedAndTheFormUnlocked)
{
    sdb.db().execute("Create Trigger fail Before Insert On Owners When NEW.[Owner 1] = 'BAKER CAL' "
                     "Begin Select Raise(Abort, 'disk I/O error'); End");
    auto f = countyForm();
    const QByteArray before = bytes();
    QTest::mouseClick(button(*f, "btnImport"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("[Shirefile] Program Error"));
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("Sub 'btnImport_Click' of Form 'frmImport'")));
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(button(*f, "btnImport")->isEnabled());
    // The progress bar is reset after the failure.
    EXPECT_EQ(f->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 0);
}

// The file holds only two columns, yet the one prompt is the sub-year refusal. The single blank
// counts as no sub-year; the box gets the focus and keeps the blank as typed.
TEST_F(ImportForm, InterimFormRefusesABlankFiscalSubYear)
{
    const QString path = dir.write(QStringLiteral("interim.csv"), "ID,Parid\r\n01,01-001-001.0-001.00\r\n");
    lh::test::storeSetting(QStringLiteral("Midrun"), QStringLiteral("Settings"), QStringLiteral("CountyImportFile"), path);
    frmImport f(setupOf(ImportKind::Interim, QStringLiteral("Midrun")), sdb.db());
    f.Districts = QStringLiteral("01,05");
    f.show();
    auto* sub = f.findChild<QLineEdit*>(QStringLiteral("txtFields0"));
    sub->setText(QStringLiteral(" "));
    QTest::mouseClick(button(f, "btnImport"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("A Valid Fiscal Sub Year must be entered."));
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Must Enter Valid Fiscal Sub Year"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.focusWidget(), sub); // named at its box, which keeps what it holds
    EXPECT_EQ(sub->text(), QStringLiteral(" "));
}

// The about label opens a modal window whose title the first check records; a click on panel1
// opens none.
TEST_F(ImportForm, AboutPanelOpensTheAboutBoxAndPanelOneDoesNothing)
{
    auto f = countyForm();
    QString shown;
    {
        // Scoped so this check's life ends before the second check is made.
        lh::test::ModalCheck about([&](QWidget* w) { shown = w->windowTitle(); });
        QTest::mouseClick(f->findChild<QLabel*>(QStringLiteral("panelAbout")), Qt::LeftButton);
    }
    EXPECT_EQ(shown, QStringLiteral("About Shirefile"));

    lh::test::ModalCheck none([](QWidget*) {});
    QTest::mouseClick(f->findChild<QLabel*>(QStringLiteral("panel1")), Qt::LeftButton);
    // Runs pending events so that a window opened late would have been seen before ran() is read.
    QApplication::processEvents();
    EXPECT_FALSE(none.ran());
}

// HeaderPosition counts the items of the shared header text from 1. It ignores case and the blanks
// around an item, and a quoted comma stays inside its item. A name that is only part of an item,
// such as Tax or Owner, gives 0.
TEST_F(ImportForm, HeaderPositionAndFieldValueReadTheHeaderTextAndTheCurrentLine)
{
    using lh::plugin::HeaderPosition;
    // HeaderText() is shared by reference, so the test sets it here and clears it at its end,
    // leaving no header for later tests.
    lh::plugin::HeaderText() = QStringLiteral("Code,\"Owner, First\", Parid ,Muni Tax");
    EXPECT_EQ(HeaderPosition(QStringLiteral("CODE")), 1);
    EXPECT_EQ(HeaderPosition(QStringLiteral("owner, first")), 2); // the quoted comma does not split
    EXPECT_EQ(HeaderPosition(QStringLiteral("Parid")), 3);        // blanks around an item aside
    EXPECT_EQ(HeaderPosition(QStringLiteral("Muni Tax")), 4);
    EXPECT_EQ(HeaderPosition(QStringLiteral("Tax")), 0);
    EXPECT_EQ(HeaderPosition(QStringLiteral("Owner")), 0);

    auto f = countyForm();
    // The first line quotes an owner holding a comma. The second has only three values, so a
    // column past its end reads as empty.
    const QStringList lines{QStringLiteral("R,\"ABLE, ANN\",01-001-001.0-001.00,6.25"), QStringLiteral("S,BAKER CAL,05-001-002.0-002.00")};
    using lh::plugin::FieldValueProbe;
    // Finds the column by name in the header set above and reads that position of the current
    // line, without its quotes.
    EXPECT_EQ(FieldValueProbe::FieldValue(*f, lines, 0, QStringLiteral("owner, first")), QStringLiteral("ABLE, ANN"));
    EXPECT_EQ(FieldValueProbe::FieldValue(*f, lines, 0, QStringLiteral("muni tax")), QStringLiteral("6.25"));
    EXPECT_EQ(FieldValueProbe::FieldValue(*f, lines, 1, QStringLiteral("PARID")), QStringLiteral("05-001-002.0-002.00"));
    EXPECT_EQ(FieldValueProbe::FieldValue(*f, lines, 1, QStringLiteral("Muni Tax")), QString()); // the line ends before it
    // Location is not in the header, so the value is empty.
    EXPECT_EQ(FieldValueProbe::FieldValue(*f, lines, 1, QStringLiteral("Location")), QString());
    lh::plugin::HeaderText().clear();
}

// VersionText writes the major and minor numbers joined by a dot after "Version", then the
// revision after "Build", with three spaces between. When the given directory holds the program
// file named by ExeName, it adds that file's modification time: the weekday, month/day/year
// without leading zeros, and 12-hour time.
TEST(AboutBox, ShowsVersionCopyrightAndTheProgramFilesDate)
{
    lh::test::ScratchDir dir;
    lh::plugin::AboutInfo info;
    info.Title = QStringLiteral("Shirefile");
    info.ProductName = QStringLiteral("Shirefile Import");
    info.FileDescription = QStringLiteral("County file import");
    info.LegalCopyright = QStringLiteral("(c) 2026 Sample Office");
    info.ExeName = QStringLiteral("shirefile");
    info.Major = 2;
    info.Minor = 7;
    info.Revision = 41;
    EXPECT_EQ(frmAbout::VersionText(info, dir.path()), QStringLiteral("Version 2.7   Build 41")); // no program file
    // Writes a file with ExeName's name into the directory VersionText is given.
    const QString program = dir.write(QStringLiteral("shirefile"), "x");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime needs the file open; the block closes it before VersionText reads the time.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(16, 7)), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(frmAbout::VersionText(info, dir.path()), QStringLiteral("Version 2.7   Build 41   Thu 3/5/2026 4:07 PM"));

    EXPECT_EQ(frmAbout::CopyrightText(QStringLiteral("(c) 2026 Sample Office")),
              QString(QChar(0x00A9)) + QStringLiteral(" 2026 Sample Office, All Rights Reserved"));
    EXPECT_EQ(frmAbout::CopyrightText(QStringLiteral("Public domain")), QStringLiteral("Public domain"));

    // The box's title is "About " followed by Title. Its labels show ProductName and
    // FileDescription, and OK hides it.
    frmAbout box(info, nullptr, dir.path());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Shirefile"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Shirefile Import"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblDescription"))->text(), QStringLiteral("County file import"));
    box.show();
    QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
