// The tax structure screens driven offscreen over a scratch database: the
// delete guards, the tax group list and its button, the receipt counter
// button, saving through the bound fields.

#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/parcels/taxstructure.h"

#include "levyhall/navigation/kon.h"
#include "levyhall/navigation/konactions.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/ui/prompter.h"
#include "levyhall/records/tests/captions.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/formsutil.h"
#include "testsupport/sqltext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh program database seeded with three receipt counters, two tax groups, two
// tax types and one assessed value. TearDown drops the screen instances and unregisters the three
// screens, so the next test's SetUp registers them again and builds new screens over its own rows.
class TaxStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's tables have to exist before the seed rows below can be inserted.
        sdb.makeProgramDatabase();
        auto& db = sdb.db();
        // Counter 1 is the one group 1 refers to, so the delete guard refuses it and the groups
        // screen's counter button opens on it.
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (1, 'Main', 100, 0)");
        // Counter 2 is an interim counter with a fiscal year. No group refers to it, so it may be
        // deleted, and the groups screen leaves it out of its counter list.
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter, FiscalYear, FiscalSubYear) "
                   "Values (2, 'Interim 2026', 1, 1, 2026, 'A')");
        // Counter 3 is neither interim nor assigned, which makes the groups screen's counter list
        // hold two entries: Main and Spare.
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (3, 'Spare', 5, 0)");
        // Both tax types belong to this group, which puts it in use.
        db.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (1, 'County/Muni', 1)");
        // With no ReceiptCounterID, this group's counter button is disabled.
        db.execute("Insert Into TaxGroups (ID, GroupName) Values (2, 'Lights')");
        // Discount 2 is shown by the screen as "2.00 %".
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (1, 'County', 1, 2, 10)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (2, 'Municipal', 1)");
        // This row references tax type 1, so County is in use until the assessed values are
        // deleted.
        db.execute("Insert Into AssessedValues (ParID, TaxTypeID, FiscalYear) Values ('01-001', 1, 2026)");
        // Lets Screens::Instance build the three screens by name.
        RegisterParcelScreens();
    }
    void TearDown() override
    {
        // Instances are dropped before their names are unregistered.
        Screens::DropInstances();
        for (const char* s : {"frmTaxTypes", "frmTaxGroups", "frmReceiptCounters"})
            Screens::Unregister(s);
        // Runs the events still queued by the dropped screens while the database and prompter
        // members exist, since members are destroyed only after TearDown returns.
        QCoreApplication::processEvents();
    }
    // Fetches the screen by its registered name, shows it and sends WindowActivate directly, so
    // the screen's activation handling runs without a window manager. T must match the screen's
    // class, since the cast result is used unchecked.
    template <class T> T* open(const char* name)
    {
        auto* w = qobject_cast<T*>(Screens::Instance(name));
        w->show();
        QEvent a(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &a);
        return w;
    }
    // Reads the field from the screen's main recordset, i.e. the record the screen is on, which
    // may not yet be saved to the table.
    QString current(RecordScreen* s, const char* field)
    {
        return s->daoMain()->recordset().value(QString::fromLatin1(field)).toString();
    }
    // Runs a literal query and returns its first value as an integer. It is used here for Count(*)
    // queries.
    qint64 count(const char* sql) { return sdb.db().value(lh::test::rawSql(QString::fromLatin1(sql))).toLongLong(); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    // Records each message the screens raise in asked, and answers them with whatever answer()
    // queued.
    lh::test::ScriptedPrompter prompts;
};

// Each screen with its list ordered by the name the clerk edits.
struct NameScreen {
    // Name the screen is registered under.
    const char* form;
    const char* table;
    const char* box; // the name's
    // Column the name box is bound to, and the one each list is ordered by.
    const char* column;
};
// The three screens walked by the name-ordering and empty-table tests.
const NameScreen kNameScreens[] = {
    {"frmTaxTypes", "TaxTypes", "txtType", "Type"},
    {"frmTaxGroups", "TaxGroups", "txtGroupName", "GroupName"},
    {"frmReceiptCounters", "ReceiptCounters", "txtName", "Name"},
};

} // namespace

// A delete on a record in use raises exactly one message with the given text, title and icon. It
// removes no row and leaves the screen on the same record.
TEST_F(TaxStructure, DeleteGuardsRefuseRecordsInUse)
{
    struct Case {
        const char* form;
        const char* field;     // the record is moved to with this field
        const char* value;
        const char* table;
        const char* message;
        const char* title;
        // Compared with style & 0xF0, the icon bits of a VB-style message box style, so the button
        // bits don't affect the check.
        int icon;
    };
    // County is used by the assessed value, County/Muni by both tax types, and Main by group 1.
    // The messages are matched verbatim.
    const Case cases[] = {
        {"frmTaxTypes", "Type", "County", "TaxTypes",
         "Sorry, But this Tax Type has beed used. \r\n\r\nIt can not be deleted", "Can't Delete a Tax Type that is in Use",
         lh::vbExclamation},
        {"frmTaxGroups", "GroupName", "County/Muni", "TaxGroups",
         "Sorry, but this Tax Group is in Use and CAN NOT be DELETED.", "Can't Delete Tax Group", lh::vbCritical},
        {"frmReceiptCounters", "Name", "Main", "ReceiptCounters",
         "This Receipt Counter has a Tax Group Assigned to it.\r\n\r\nIt can NOT be deleted.",
         "Can't Delete Receipt Counter", lh::vbCritical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        auto* s = open<RecordScreen>(c.form);
        s->daoMain()->recordset().findFirst(lh::db::quoteName(c.field) + "=?", {QString::fromLatin1(c.value)});
        // Counted first, because the check is that the row count doesn't change.
        const qint64 before = sdb.db().value("Select Count(*) From " + lh::db::quoteName(c.table)).toLongLong();
        prompts.asked.clear();
        s->KON1()->ClickButton("Delete");
        // Exactly one prompt: the navigator's own confirmation must not follow the guard's
        // refusal.
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].text, c.message);
        EXPECT_EQ(prompts.asked[0].title, c.title);
        EXPECT_EQ(prompts.asked[0].style & 0xF0, c.icon);
        EXPECT_EQ(sdb.db().value("Select Count(*) From " + lh::db::quoteName(c.table)).toLongLong(), before);
        EXPECT_EQ(current(s, c.field), c.value);
        s->hide();
    }
}

// Records nothing refers to skip the guard and reach the navigator's own confirmation, which is
// answered Yes.
TEST_F(TaxStructure, UnusedRecordsGoAfterTheNavigatorsOwnConfirmation)
{
    // The bill is gone: the tax type is free, and the navigator asks itself.
    sdb.db().execute("Delete From AssessedValues");
    auto* types = open<frmTaxTypes>("frmTaxTypes");
    types->daoMain()->recordset().findFirst("Type=?", {"County"});
    // Queued before the click, because the prompt is raised and answered inside ClickButton.
    prompts.answer(lh::vbYes);
    types->KON1()->ClickButton("Delete");
    EXPECT_EQ(prompts.messages(), QStringList{"Are you sure you want to delete this TaxTypes?"});
    EXPECT_EQ(count("Select Count(*) From TaxTypes Where Type='County'"), 0);

    // An interim counter belongs to no group: it may go.
    auto* counters = open<frmReceiptCounters>("frmReceiptCounters");
    // Setting SearchID moves the counters screen to record ID 2, as the next check confirms.
    counters->setProperty("SearchID", 2);
    EXPECT_EQ(current(counters, "Name"), "Interim 2026");
    prompts.answer(lh::vbYes);
    counters->KON1()->ClickButton("Delete");
    EXPECT_EQ(count("Select Count(*) From ReceiptCounters Where ID=2"), 0);
}

TEST_F(TaxStructure, TaxGroupListOffersGroupsAddedOnTheGroupsScreen)
{
    auto* types = open<frmTaxTypes>("frmTaxTypes");
    types->daoMain()->recordset().findFirst("Type=?", {"County"});
    // The list shows the group name for TaxGroupID 1.
    EXPECT_EQ(types->cboTaxGroup()->currentText(), "County/Muni");
    EXPECT_EQ(types->cboTaxGroup()->count(), 2);
    // The percent box shows the stored 2 with two decimals and a percent sign.
    EXPECT_EQ(types->findChild<FormattedBox*>("txtDiscountPercent")->text(), "2.00 %");

    // The groups screen (shown modally by the button) gets a new group from elsewhere.
    QTimer::singleShot(0, [this] {
        sdb.db().execute("Insert Into TaxGroups (GroupName) Values ('School')");
        Screens::Instance("frmTaxGroups")->hide();
    });
    types->btnBuildTaxGroups_Click();
    // After the groups screen closes, the list is reloaded to three names while keeping the group
    // already chosen.
    EXPECT_EQ(types->cboTaxGroup()->count(), 3);
    EXPECT_GE(types->cboTaxGroup()->findText("School"), 0);
    EXPECT_EQ(types->cboTaxGroup()->currentText(), "County/Muni");
}

TEST_F(TaxStructure, ChoosingAGroupIsSavedAsItsID)
{
    auto* types = open<frmTaxTypes>("frmTaxTypes");
    types->daoMain()->recordset().findFirst("Type=?", {"Municipal"});
    DataCombo* list = types->cboTaxGroup();
    // setCurrentIndex by itself doesn't emit activated, which is the signal a user's pick sends.
    // It is emitted by hand so the screen reacts as it would to a clerk.
    list->setCurrentIndex(list->findText("Lights"));
    emit list->activated(list->currentIndex());
    QLineEdit* title = types->findChild<QLineEdit*>("txtReportTitle");
    // The apostrophe checks that the text reaches the row intact rather than breaking a quoted SQL
    // literal.
    title->setText("Borough of O'Hara");
    types->KON1()->ClickButton("Save");
    const auto row = sdb.db().row("Select TaxGroupID, ReportTitle From TaxTypes Where Type='Municipal'");
    // 2 is the ID of Lights: the list saves the ID, not the shown name.
    EXPECT_EQ(row->value(0).toInt(), 2);
    EXPECT_EQ(row->value(1).toString(), "Borough of O'Hara");
}

TEST_F(TaxStructure, ReceiptCounterButtonOpensTheGroupsCounterAndComesBackToTheGroup)
{
    auto* groups = open<frmTaxGroups>("frmTaxGroups");
    // The groups screen's title-bar close button is disabled.
    EXPECT_TRUE(tv::IsCloseButtonDisabled(groups));
    // Interim counters are not offered.
    EXPECT_EQ(groups->cboReceiptCounter()->count(), 2);
    EXPECT_EQ(groups->cboReceiptCounter()->findText("Interim 2026"), -1);

    groups->daoMain()->recordset().findFirst("GroupName=?", {"Lights"});
    // The button's state follows the current record: Lights has no counter, so it is disabled.
    EXPECT_FALSE(groups->btnBuildReceiptCounter()->isEnabled()); // no counter
    groups->daoMain()->recordset().findFirst("GroupName=?", {"County/Muni"});
    ASSERT_TRUE(groups->btnBuildReceiptCounter()->isEnabled());

    QString shownOn;
    // The same modal trick: it captures the record the counters screen opened on, then hides that
    // screen so the click returns. shownOn is captured by reference and outlives the call.
    QTimer::singleShot(0, [&] {
        auto* counters = qobject_cast<frmReceiptCounters*>(Screens::Instance("frmReceiptCounters"));
        shownOn = current(counters, "Name");
        counters->hide();
    });
    // A real mouse click, so the button's own signal path is exercised.
    QTest::mouseClick(groups->btnBuildReceiptCounter(), Qt::LeftButton);
    EXPECT_EQ(shownOn, "Main");
    EXPECT_EQ(current(groups, "GroupName"), "County/Muni");
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(TaxStructure, APercentageOrNextNumberNoBillCanUseIsRefusedNamingItsBox)
{
    // The clerk clicks into the box, types over it and presses Save.
    auto typeAndSave = [this](RecordScreen* s, const char* box, const char* text) {
        auto* b = s->findChild<FormattedBox*>(QString::fromLatin1(box));
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b, QString::fromLatin1(text));
        prompts.asked.clear();
        s->KON1()->ClickButton("Save");
        return b;
    };
    // Percentages run from 0 to 100 and stamp numbers from 1 to 2,147,483,646, both ends included.
    // Each case lies just past an end, is not whole, is in scientific notation, or is not a
    // number.
    const struct {
        const char* form;
        const char* record; // found by Type or Name
        const char* box;
        const char* typed;
        const char* text;
    } cases[] = {
        {"frmTaxTypes", "County", "txtDiscountPercent", "200", "Discount % takes a percentage from 0 to 100."},
        {"frmTaxTypes", "County", "txtDiscountPercent", "-1", "Discount % takes a percentage from 0 to 100."},
        {"frmTaxTypes", "County", "txtPenaltyPercent", "-0.5", "Penalty % takes a percentage from 0 to 100."},
        {"frmTaxTypes", "County", "txtPenaltyPercent", "1e20", "Penalty % takes a percentage from 0 to 100."},
        {"frmReceiptCounters", "Main", "txtNextStampNumber", "0", "Next Stamp Number takes a whole number from 1 to 2,147,483,646."},
        {"frmReceiptCounters", "Main", "txtNextStampNumber", "-5", "Next Stamp Number takes a whole number from 1 to 2,147,483,646."},
        {"frmReceiptCounters", "Main", "txtNextStampNumber", "2.5", "Next Stamp Number takes a whole number from 1 to 2,147,483,646."},
        {"frmReceiptCounters", "Main", "txtNextStampNumber", "2147483647", "Next Stamp Number takes a whole number from 1 to 2,147,483,646."},
        // Text that is no number at all names the same range.
        {"frmReceiptCounters", "Main", "txtNextStampNumber", "12a", "Next Stamp Number takes a whole number from 1 to 2,147,483,646."},
    };
    // Snapshot of every discount/penalty pair and stamp number, compared after all cases to show
    // no refused value was written.
    const QString before = sdb.db().value("Select Group_Concat(DiscountPercent || '/' || PenaltyPercent) From TaxTypes").toString() +
                           sdb.db().value("Select Group_Concat(NextStampNumber) From ReceiptCounters").toString();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        auto* s = open<RecordScreen>(c.form);
        // Tax types are found by Type; the counters screen's records are found by Name.
        s->daoMain()->recordset().findFirst(lh::db::quoteName(QLatin1String(std::string(c.form) == "frmTaxTypes" ? "Type" : "Name")) + "=?",
                                            {QString::fromLatin1(c.record)});
        // Pushes the moved-to record's values into the bound boxes before they are typed over.
        KonBoundFields::of(s->daoMain())->UpdateControls();
        FormattedBox* box = typeAndSave(s, c.box, c.typed);
        ASSERT_FALSE(prompts.asked.isEmpty());
        EXPECT_EQ(prompts.asked[0].text, QString::fromLatin1(c.text));
        // One title for every refusal of the box, whichever check made it:
        // the screen's.
        EXPECT_EQ(prompts.asked[0].title, s->windowTitle());
        // Focus goes back to the refused box.
        EXPECT_EQ(s->focusWidget(), box);
        // Undo drops the refused edit, so the next case starts from the stored record.
        s->KON1()->ClickButton("Undo");
        s->hide();
    }
    EXPECT_EQ(sdb.db().value("Select Group_Concat(DiscountPercent || '/' || PenaltyPercent) From TaxTypes").toString() +
                  sdb.db().value("Select Group_Concat(NextStampNumber) From ReceiptCounters").toString(),
              before);

    // The ends of the ranges are saved.
    auto* types = open<frmTaxTypes>("frmTaxTypes");
    types->daoMain()->recordset().findFirst("Type=?", {"County"});
    KonBoundFields::of(types->daoMain())->UpdateControls();
    // 100 is accepted, so the upper end of the percentage range is included.
    typeAndSave(types, "txtDiscountPercent", "100");
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(sdb.db().value("Select DiscountPercent From TaxTypes Where Type='County'").toDouble(), 100.0);
    types->hide();
    auto* counters = open<frmReceiptCounters>("frmReceiptCounters");
    counters->setProperty("SearchID", 1);
    // 2,147,483,646 is accepted and stored, the top end of the stamp range.
    typeAndSave(counters, "txtNextStampNumber", "2147483646");
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(sdb.db().value("Select NextStampNumber From ReceiptCounters Where ID=1").toLongLong(), 2147483646);
}

// Each screen lists its records by the name the clerk edits. A name typed
// that sorts past the last record (or before the first) and a move that way
// answered Yes: the record is saved under it and the move stops at the end,
// on the saved record, which is shown; what is typed there next is saved
// there.
TEST_F(TaxStructure, AMoveAnsweredYesAfterANameThatSortsPastTheEndShowsTheSavedRecord)
{
    for (const NameScreen& sc : kNameScreens) {
        auto* s = open<RecordScreen>(sc.form);
        auto* box = s->findChild<QLineEdit*>(QString::fromLatin1(sc.box));
        ASSERT_TRUE(box) << sc.form;
        const struct {
            const char* from; // the move to the record typed over
            const char* typed;
            const char* move;
        } cases[] = {{"First", "ZZZ", "Next"}, {"Last", "000", "Prev"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(sc.form) + " " + c.typed + " " + c.move);
            s->KON1()->ClickButton(QString::fromLatin1(c.from));
            // The ID is remembered because the rename changes the record's place in the ordered
            // list.
            const QVariant id = s->daoMain()->recordset().value(QStringLiteral("ID"));
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            prompts.asked.clear();
            prompts.answer(lh::vbYes);
            s->KON1()->ClickButton(QString::fromLatin1(c.move));
            // Lets work queued by the move finish before the checks.
            QCoreApplication::processEvents();
            // Exactly one prompt, the keep-or-ask question, which Yes answers by saving.
            EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText()});
            const lh::db::SqlText storedSql = "Select " + lh::db::quoteName(QLatin1String(sc.column)) + " From " +
                                              lh::db::quoteName(QLatin1String(sc.table)) + " Where ID=?";
            EXPECT_EQ(sdb.db().value(storedSql, {id}).toString(), c.typed);
            // The move stops at the end of the list, on the saved record.
            ASSERT_TRUE(s->KON1()->RecordShown());
            EXPECT_EQ(s->daoMain()->recordset().value(QStringLiteral("ID")), id);
            EXPECT_EQ(box->text(), c.typed);
            prompts.asked.clear();
            box->setFocus();
            // Typed without selecting, so it goes after the current text. The second Save must
            // reach the same row and prompt nothing.
            QTest::keyClicks(box, "1");
            s->KON1()->ClickButton("Save");
            EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(" | ").toStdString();
            EXPECT_EQ(sdb.db().value(storedSql, {id}).toString(), c.typed + QStringLiteral("1"));
        }
        s->hide();
    }
}

// A blank office's first day: each tax structure screen over an empty table
// starts a new record. Text typed there and Exit (or Escape twice) asks; No
// drops it and leaves, Cancel stays with it; opened again the screen is
// ready for a new record again, and the record another workstation added
// meanwhile is shown instead.
TEST_F(TaxStructure, AnEmptyTableNeverKeepsTheClerkOnTheScreen)
{
    // A second connection to the same file, used to add a row outside the screen as another
    // workstation would.
    auto other = lh::db::Connection::open(sdb.path());
    for (const NameScreen& c : kNameScreens) {
        SCOPED_TRACE(c.form);
        // Rows are deleted from the referencing tables before the tables they refer to.
        sdb.db().execute("Delete From AssessedValues");
        sdb.db().execute("Delete From TaxTypes");
        sdb.db().execute("Delete From TaxGroups");
        sdb.db().execute("Delete From ReceiptCounters");
        auto* s = open<RecordScreen>(c.form);
        auto* box = s->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        // Over an empty table the screen opens adding a new record.
        ASSERT_TRUE(s->KON1()->AddingRecord());
        for (const char* how : {"Exit", "Escape"}) {
            SCOPED_TRACE(how);
            auto leave = [&] {
                if (std::string(how) == "Exit") {
                    s->KON1()->ClickButton("Exit");
                } else {
                    QTest::keyClick(box, Qt::Key_Escape);
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            };
            // Activated so the Escape keys reach this screen.
            QApplication::setActiveWindow(s);
            box->setFocus();
            QTest::keyClicks(box, "FIRST");
            prompts.asked.clear();
            // Cancel first: the screen stays and keeps the text.
            prompts.answer(lh::vbCancel);
            leave();
            EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText(KonActions::Next::ScreenClosed)});
            EXPECT_TRUE(s->isVisible());
            EXPECT_EQ(box->text(), "FIRST");
            // No: the screen closes, the text is dropped and no row is written.
            prompts.answer(lh::vbNo);
            leave();
            EXPECT_FALSE(s->isVisible());
            EXPECT_EQ(box->text(), "");
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(c.table)).toLatin1().constData()), 0);
            // Opened again, it is ready for a new record with an empty box.
            s = open<RecordScreen>(c.form);
            EXPECT_TRUE(s->KON1()->AddingRecord());
            EXPECT_EQ(box->text(), "");
        }
        // Nothing typed: Exit asks nothing.
        prompts.asked.clear();
        s->KON1()->ClickButton("Exit");
        EXPECT_TRUE(prompts.asked.isEmpty());
        EXPECT_FALSE(s->isVisible());
        // Only the name column is given.
        other.execute("Insert Into " + lh::db::quoteName(QLatin1String(c.table)) + " (" + lh::db::quoteName(QLatin1String(c.column)) + ") Values ('ELSEWHERE')");
        s = open<RecordScreen>(c.form);
        // A row now exists, so the screen shows it instead of starting a new record.
        EXPECT_FALSE(s->KON1()->AddingRecord());
        EXPECT_EQ(box->text(), "ELSEWHERE");
        s->hide();
    }
}

TEST_F(TaxStructure, ScreensLayOutWithoutClippedCaptions)
{
    for (const char* n : {"frmTaxTypes", "frmTaxGroups", "frmReceiptCounters"}) {
        auto* s = open<RecordScreen>(n);
        // Checked at the screen's own size and at 800×600.
        for (QSize size : {s->size(), QSize(800, 600)}) {
            s->resize(size);
            QCoreApplication::processEvents();
            // ClippedCaptions lists the captions that don't fit, so none is expected.
            EXPECT_EQ(lh::test::ClippedCaptions(s), QStringList()) << n << " at " << size.width();
        }
        s->hide();
    }
}
