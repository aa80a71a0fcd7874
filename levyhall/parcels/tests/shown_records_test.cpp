// The parcels module's record screens on two workstations, each screen
// taken from the screens' registry: Save of a box another workstation
// changed meanwhile writes nothing and shows what is stored, the clerk's
// other edits staying; Save of a record deleted there says so plainly and
// shows a record that exists. And every way a screen shows its record
// again (activation, a record asked for, each command of its menus and
// buttons, taken from the screen itself) keeps what was typed or asks:
// nothing typed is dropped unasked. A screen, menu command or button
// without a row fails.

#include "levyhall/parcels/frmexoneration.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/ownerdialogs.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/parcels/tests/typeover.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/records/tests/editablescreens.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/db/shownrow.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/qtprompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/values.h"
#include "testsupport/windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lh::test::at;

const QString kShownA = QStringLiteral("01-001-001.0-001.00");
const QString kShownB = QStringLiteral("01-002-003.0-004.00");
const QString kShownC = QStringLiteral("01-003-005.0-006.00");

QVariant shownCash(const char* t) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(t))); }

class ShownRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        SetOpenDatabasePath(sdb.path());
        auto& db = sdb.db();
        db.execute("Insert Into Parcels (ParID, [Paddr 1], Location, [Legal 1], Notes) Values (?, 'JOHN SMITH', '12 ELM ST', "
                   "'LOT 1', 'Earlier note')",
                   {kShownA});
        db.execute("Insert Into Parcels (ParID, [Paddr 1], Location) Values (?, 'MARY JONES', '3 OAK AVE')", {kShownB});
        db.execute("Insert Into Parcels (ParID, [Paddr 1], Location) Values (?, 'ANN LEE', '5 PINE RD')", {kShownC});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate, Source) Values (?, 'SMYTHE JOHN', ?, 'U')",
                   {kShownA, at(2019, 6, 1)});
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (1, 'County', 100, 0)");
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (2, 'School', 500, 0)");
        db.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (1, 'County/Muni', 1)");
        db.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (2, 'School', 2)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (1, 'County', 1, 2, 10)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (2, 'School', 2, 2, 10)");
        const qint64 period = db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                                        "PenaltyEnd) Values (?,?,?,?,?,?)",
                                        {at(2026, 3, 1), at(2026, 4, 30), at(2026, 5, 1), at(2026, 6, 30), at(2026, 7, 1),
                                         at(2026, 12, 31)});
        db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Total, Rate, "
                   "[Fair Land], [Fair Bldg], [Fair Total], Land, Building) Values (?, 1, 2026, ?, ?, 10000, 5.5, 4000, 8000, 12000, "
                   "3000, 7000)",
                   {kShownA, period, shownCash("55.00")});
        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "1");
        SiteConfig().Clear();
        ScreenStack().Clear();
        Screens::Register("frmFilter", [] { return new frmFilter; });
        RegisterParcelScreens();
        ParcelEntry::setFinderSource([] { return Screens::Instance("frmFilter"); });
    }
    void TearDown() override
    {
        Screens::DropInstances();
        for (const QString& name : Screens::Names())
            Screens::Unregister(name);
        ParcelEntry::setFinderSource({});
        ScreenStack().Clear();
        SiteConfig().Clear();
        QCoreApplication::processEvents();
    }

    // A screen shown on its record (the one the navigator remembers), as
    // the main window shows it and the clerk clicks into it.
    RecordScreen* showScreen(const QString& name, const QVariant& key)
    {
        lh::test::storeSetting(lh::stored::Program, name, "LastViewedID", key.toString());
        auto* s = qobject_cast<RecordScreen*>(Screens::Instance(name));
        if (!s)
            return nullptr;
        s->setProperty("SearchID", QVariant());
        s->setProperty("SecondTimeThru", true);
        s->show();
        QApplication::setActiveWindow(s);
        wm.activate(s);
        wm.settle();
        if (auto* p = qobject_cast<frmParcels*>(s)) {
            parcel_test::waitForReport(p->ParcelEntry1());
            wm.settle();
        }
        return s;
    }
    // Types over a box as the clerk does: a click, everything selected, the keys.
    static void typeOver(QWidget* box, const QString& keys)
    {
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->selectAll();
        QTest::keyClicks(box, keys);
    }
    // What the box shows, its lines broken as stored (CR LF).
    static QString textOf(QWidget* box)
    {
        if (auto* e = qobject_cast<QLineEdit*>(box))
            return e->text();
        return box->property("plainText").toString().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    QVariant stored(const QString& table, const QString& column, const QString& key, const QVariant& id)
    {
        return sdb.db().value("Select " + lh::db::quoteName(column) + " From " + lh::db::quoteName(table) + " Where " + lh::db::quoteName(key) + "=?", {id});
    }

public:
    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 10), QTime(14, 5))};
};

// A record screen's Save, a row for each editable record screen registered
// (its first), and a box of some dozens of lines.
struct SaveCase {
    const char* screen;
    QVariant key;       // the record shown
    const char* box;    // typed into; the other workstation changes its column meanwhile
    const char* caption; // the box's name in the clerk's messages
    const char* column;
    const char* typed;  // over what the box shows; with `before`, a line typed below it
    QString elsewhere;  // what the other workstation stores
    const char* second; // a second box typed into, which the other leaves alone
    const char* secondTyped;
    QString before = {}; // what the column holds as the record is shown
};

// Sixty lines of call notes, CR LF between them, as Notes stores them.
QString callNotes(const char* more = nullptr)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("%1/03/2026 called the owner about the bill, left a message (call %2)").arg(i % 28 + 1).arg(i);
    if (more)
        lines << QString::fromLatin1(more);
    return lines.join(QStringLiteral("\r\n"));
}

const SaveCase kSaveCases[] = {
    {"frmParcels", kShownA, "txtFields4", "Location", "Location", "99 NEW ST", "7 OTHER ST", "txtFields5", "LOT 9"},
    {"frmTaxTypes", 1, "txtType", "Tax Type", "Type", "COUNTY X", "COUNTY Y", "txtReportTitle", "TITLE"},
    {"frmTaxGroups", 1, "txtGroupName", "Tax Group", "GroupName", "GROUP X", "GROUP Y", "txtReportLine1", "LINE"},
    {"frmReceiptCounters", 1, "txtName", "Name", "Name", "COUNTER X", "COUNTER Y", "txtFiscalSubYear", "B"},
    // The clerk adds one line below sixty while another workstation adds its own.
    {"frmParcels", kShownC, "txtFields2", "Notes", "Notes", "Owner paid half at the window", callNotes("Office: bill sent again"),
     "txtFields4", "4 OAK AVE", callNotes()},
};

} // namespace

TEST_F(ShownRecords, EveryRecordScreensSaveKeepsWhatAnotherWorkstationStored)
{
    auto other = lh::db::Connection::open(sdb.path());
    const QStringList editable = lh::test::EditableRecordScreens();
    ASSERT_FALSE(editable.isEmpty());
    for (const QString& name : std::as_const(editable))
        EXPECT_TRUE(std::any_of(std::begin(kSaveCases), std::end(kSaveCases), [&](const SaveCase& c) { return name == QLatin1String(c.screen); }))
            << "an editable record screen without a row: " << name.toStdString();
    for (const SaveCase& row : kSaveCases) {
        const SaveCase* c = &row;
        const QString name = QString::fromLatin1(c->screen);
        SCOPED_TRACE((name + QLatin1Char('/') + QLatin1String(c->box)).toStdString());
        ASSERT_TRUE(editable.contains(name)) << "a row of no editable record screen";
        Screens::DropInstances(); // opened afresh, on the row's record
        if (!c->before.isEmpty()) {
            const RecordScreenSetup setup = qobject_cast<RecordScreen*>(Screens::Instance(name))->Setup();
            sdb.db().execute("Update " + lh::db::quoteName(setup.tableName) + " Set " + lh::db::quoteName(QLatin1String(c->column)) + "=? Where " +
                                 lh::db::quoteName(setup.idField) + "=?",
                             {c->before, c->key});
        }
        RecordScreen* s = showScreen(name, c->key);
        const RecordScreenSetup setup = s->Setup();
        const QString table = setup.tableName;
        auto* box = s->findChild<QWidget*>(QString::fromLatin1(c->box));
        auto* second = s->findChild<QWidget*>(QString::fromLatin1(c->second));
        ASSERT_TRUE(box && second);
        ASSERT_EQ(s->CurrentField(setup.idField).toString(), c->key.toString());

        // Changed elsewhere: nothing written, the box shows what is stored,
        // the other box keeps what was typed, and the clerk is told, with
        // what was typed into the box that shows the other's value now.
        prompts.asked.clear();
        const QString shown = textOf(box);
        if (c->before.isEmpty()) {
            typeOver(box, QString::fromLatin1(c->typed));
        } else {
            ASSERT_EQ(shown, c->before);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, QString::fromLatin1(c->typed));
        }
        const QString typed = textOf(box);
        typeOver(second, QString::fromLatin1(c->secondTyped));
        other.execute("Update " + lh::db::quoteName(table) + " Set " + lh::db::quoteName(QLatin1String(c->column)) + "=? Where " +
                          lh::db::quoteName(setup.idField) + "=?",
                      {c->elsewhere, c->key});
        QGuiApplication::clipboard()->clear();
        s->KON1()->ClickButton("Save");
        wm.settle();
        // The message names the box and gives the line the clerk typed, not
        // the lines it showed already; it stands whole on the screen; and
        // the line stays at hand once it is closed, on the clipboard.
        const QString told = lh::db::ChangedElsewhereText(setup.recordName, {{QString::fromLatin1(c->caption), typed, shown}});
        EXPECT_EQ(prompts.messages(), QStringList{told});
        EXPECT_TRUE(told.contains(QString::fromLatin1(c->caption) + QStringLiteral(": ") + QString::fromLatin1(c->typed)));
        if (!c->before.isEmpty()) {
            EXPECT_FALSE(told.contains(QStringLiteral("(call 1)")));
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c->typed);
        {
            QString beyond = QStringLiteral("not shown");
            lh::test::ModalCheck fits([&](QWidget* w) { beyond = lh::test::BeyondTheScreen(w); });
            lh::QtPrompter().msgBox(told, lh::vbExclamation, s->windowTitle());
            EXPECT_EQ(beyond, QString());
        }
        EXPECT_EQ(stored(table, QLatin1String(c->column), setup.idField, c->key).toString(), c->elsewhere);
        EXPECT_EQ(textOf(box), c->elsewhere);
        EXPECT_EQ(textOf(second), c->secondTyped);
        EXPECT_TRUE(s->HasUnsavedEdits());

        // Saved again, what was kept goes in over nothing of the other's.
        prompts.asked.clear();
        s->KON1()->ClickButton("Save");
        wm.settle();
        EXPECT_TRUE(prompts.asked.isEmpty());
        EXPECT_EQ(stored(table, QLatin1String(c->column), setup.idField, c->key).toString(), c->elsewhere);
        EXPECT_FALSE(s->HasUnsavedEdits());

        // Deleted elsewhere: the plain message, and a record that exists.
        typeOver(box, QString::fromLatin1(c->typed));
        other.execute("Delete From " + lh::db::quoteName(table) + " Where " + lh::db::quoteName(setup.idField) + "=?", {c->key});
        prompts.asked.clear();
        s->KON1()->ClickButton("Save");
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{lh::db::DeletedElsewhereText(setup.recordName)});
        const QVariant shownNow = s->CurrentField(setup.idField);
        EXPECT_TRUE(shownNow.isValid());
        EXPECT_NE(shownNow.toString(), c->key.toString());
        EXPECT_TRUE(stored(table, setup.idField, setup.idField, shownNow).isValid());
        EXPECT_FALSE(s->HasUnsavedEdits());
        s->hide();
        wm.settle();
    }
}

namespace {

// The ways a record screen shows its record again: activation, a record
// asked for (requestable screens), and each command of the screen's menus,
// tool bars and buttons, by its object name.
QStringList showAgainPaths(RecordScreen* s)
{
    QStringList paths{QStringLiteral("activation")};
    if (s->Setup().requestable)
        paths << QStringLiteral("requested: the record shown") << QStringLiteral("requested: another record");
    for (QMenu* m : s->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            paths << a->objectName();
    for (QToolBar* t : s->findChildren<QToolBar*>())
        for (QAction* a : t->actions())
            paths << a->objectName();
    for (QPushButton* b : s->findChildren<QPushButton*>())
        paths << b->objectName();
    return paths;
}

QAction* shownAction(RecordScreen* s, const char* name) { return s->findChild<QAction*>(QString::fromLatin1(name)); }

// Closes the next dialog by its accepting button (the values it opened with).
struct AcceptNextDialog {
    lh::test::ModalCheck modal{[](QWidget* w) {
        if (QAbstractButton* b = lh::test::AcceptButton(w))
            b->click();
    }};
};

enum class Then { Kept, Asked };
struct ShowAgainCase {
    const char* screen;
    const char* path;
    std::function<void(ShownRecords&, RecordScreen*)> take;
    Then then;
};

void requestRecord(ShownRecords& t, RecordScreen* s, const QString& key)
{
    s->setProperty("SearchID", key);
    s->setProperty("SecondTimeThru", false);
    t.wm.activate(s);
    t.wm.settle();
}

frmParcels* parcels(RecordScreen* s) { return static_cast<frmParcels*>(s); }

// A command of the bills' or owners' menu on the grid's first row.
void billCommand(RecordScreen* s, const char* name)
{
    parcels(s)->grdAssessedValues()->setRow(0);
    shownAction(s, name)->trigger();
}
void ownerCommand(RecordScreen* s, const char* name)
{
    parcels(s)->grdOwners()->setRow(0);
    shownAction(s, name)->trigger();
}

const ShowAgainCase kShowAgainCases[] = {
    {"frmParcels", "activation", [](ShownRecords& t, RecordScreen* s) { t.wm.activate(s); }, Then::Kept},
    {"frmParcels", "requested: the record shown", [](ShownRecords& t, RecordScreen* s) { requestRecord(t, s, kShownA); },
     Then::Kept},
    {"frmParcels", "requested: another record", [](ShownRecords& t, RecordScreen* s) { requestRecord(t, s, kShownB); },
     Then::Asked},
    {"frmParcels", "mnuEnterExoneration",
     [](ShownRecords& t, RecordScreen* s) {
         t.prompts.answer(lh::vbYes); // Enter Exoneration?
         AcceptNextDialog accept;
         billCommand(s, "mnuEnterExoneration");
     },
     Then::Kept},
    {"frmParcels", "mnuBackoutPayment", [](ShownRecords&, RecordScreen* s) { billCommand(s, "mnuBackoutPayment"); }, Then::Kept},
    {"frmParcels", "mnuRemoveBill",
     [](ShownRecords& t, RecordScreen* s) {
         t.prompts.answer(lh::vbNo);
         billCommand(s, "mnuRemoveBill");
     },
     Then::Kept},
    {"frmParcels", "mnuViewPayment", [](ShownRecords&, RecordScreen* s) { billCommand(s, "mnuViewPayment"); }, Then::Kept},
    {"frmParcels", "mnuViewRemittal", [](ShownRecords&, RecordScreen* s) { billCommand(s, "mnuViewRemittal"); }, Then::Kept},
    {"frmParcels", "mnuViewInterimBillInfo",
     [](ShownRecords&, RecordScreen* s) {
         lh::test::ModalCheck close([](QWidget*) {});
         billCommand(s, "mnuViewInterimBillInfo");
     },
     Then::Kept},
    {"frmParcels", "mnuEditOwner",
     [](ShownRecords&, RecordScreen* s) {
         AcceptNextDialog accept;
         ownerCommand(s, "mnuEditOwner");
     },
     Then::Kept},
    {"frmParcels", "mnuAddNewOwner",
     [](ShownRecords&, RecordScreen* s) {
         AcceptNextDialog accept;
         ownerCommand(s, "mnuAddNewOwner");
     },
     Then::Kept},
    {"frmParcels", "mnuDeleteOwner",
     [](ShownRecords& t, RecordScreen* s) {
         t.prompts.answer(lh::vbYes);
         ownerCommand(s, "mnuDeleteOwner");
     },
     Then::Kept},
    {"frmParcels", "mnuMakeCurrentOwner", [](ShownRecords&, RecordScreen* s) { ownerCommand(s, "mnuMakeCurrentOwner"); },
     Then::Kept},
    {"frmParcels", "mnuChangeAddress",
     [](ShownRecords&, RecordScreen* s) {
         AcceptNextDialog accept;
         shownAction(s, "mnuChangeAddress")->trigger();
     },
     Then::Kept},
    {"frmParcels", "btnPostPayment",
     [](ShownRecords&, RecordScreen* s) {
         lh::test::ModalCheck close([](QWidget*) {});
         parcels(s)->btnPostPayment()->click();
     },
     Then::Kept},
    {"frmParcels", "btnTimeStamp", [](ShownRecords&, RecordScreen* s) { parcels(s)->btnTimeStamp()->click(); }, Then::Kept},
    {"frmTaxTypes", "activation", [](ShownRecords& t, RecordScreen* s) { t.wm.activate(s); }, Then::Kept},
    {"frmTaxTypes", "btnBuildTaxGroups",
     [](ShownRecords&, RecordScreen* s) {
         lh::test::ModalCheck close([](QWidget*) {});
         s->findChild<QPushButton*>("btnBuildTaxGroups")->click();
     },
     Then::Kept},
    {"frmTaxGroups", "activation", [](ShownRecords& t, RecordScreen* s) { t.wm.activate(s); }, Then::Kept},
    {"frmTaxGroups", "btnBuildReceiptCounter",
     [](ShownRecords&, RecordScreen* s) {
         lh::test::ModalCheck close([](QWidget*) {});
         s->findChild<QPushButton*>("btnBuildReceiptCounter")->click();
     },
     Then::Kept},
    {"frmReceiptCounters", "activation", [](ShownRecords& t, RecordScreen* s) { t.wm.activate(s); }, Then::Kept},
};

} // namespace

// Every way each editable record screen shows its record again, taken with
// a box typed over: what was typed stays, or the clerk is asked first
// (answered Cancel here: it stays as well). Nothing is dropped unasked.
TEST_F(ShownRecords, EveryWayTheRecordIsShownAgainKeepsOrAsksAboutWhatWasTyped)
{
    for (const QString& name : lh::test::EditableRecordScreens()) {
        auto* first = qobject_cast<RecordScreen*>(Screens::Instance(name));
        const auto* save = std::find_if(std::begin(kSaveCases), std::end(kSaveCases),
                                        [&](const SaveCase& c) { return name == QLatin1String(c.screen); });
        ASSERT_NE(save, std::end(kSaveCases)) << name.toStdString();
        for (const QString& path : showAgainPaths(first)) {
            SCOPED_TRACE((name + QStringLiteral(": ") + path).toStdString());
            const auto* c = std::find_if(std::begin(kShowAgainCases), std::end(kShowAgainCases), [&](const ShowAgainCase& c) {
                return name == QLatin1String(c.screen) && path == QLatin1String(c.path);
            });
            ASSERT_NE(c, std::end(kShowAgainCases)) << "a way of showing the record again without a row";
            Screens::DropInstances();
            RecordScreen* s = showScreen(name, save->key);
            ASSERT_TRUE(s);
            auto* box = s->findChild<QWidget*>(QString::fromLatin1(save->box));
            typeOver(box, QString::fromLatin1(save->typed));
            prompts.asked.clear();
            prompts.onMessage = [](const lh::MessageRequest& m) { return m.text == KonActions::KeepOrAskText() ? lh::vbCancel : 0; };
            c->take(*this, s);
            wm.settle();
            prompts.onMessage = nullptr;
            EXPECT_EQ(prompts.messages().contains(KonActions::KeepOrAskText()), c->then == Then::Asked) << prompts.messages().join(" | ").toStdString();
            EXPECT_EQ(textOf(box), save->typed);
            EXPECT_TRUE(s->HasUnsavedEdits());
            EXPECT_EQ(s->CurrentField(s->Setup().idField).toString(), save->key.toString());
            s->hide();
            wm.settle();
        }
    }
}

// A note typed on one workstation while the other enters an exoneration,
// whose note is the only record of the old values: Save writes nothing over
// it and shows it; the clerk's other edits stay. On this workstation, an
// exoneration entered over typed edits keeps them, and the notes box shows
// the new note unless the clerk typed into it (then Save finds it).
TEST_F(ShownRecords, AnExonerationsNoteIsNeverSavedOverByNotesTypedMeanwhile)
{
    auto* s = static_cast<frmParcels*>(showScreen("frmParcels", kShownA));
    auto* notes = s->txtFields(2);
    auto* location = static_cast<QLineEdit*>(s->txtFields(4));
    notes->setFocus();
    QTest::keyClicks(notes, " and more");
    typeOver(location, "99 NEW ST");
    auto other = lh::db::Connection::open(sdb.path());
    lh::engine::ExonerationRequest r;
    r.parId = kShownA;
    r.taxGroupId = 1;
    r.fiscalYear = 2026;
    r.newValues = {1000, 1000, 2000, 1000, 1000, 2000};
    r.effectiveDate = at(2026, 3, 10);
    r.enteredLine = QStringLiteral("Exoneration Entered: elsewhere");
    ASSERT_EQ(lh::engine::EnterExoneration(r, lh::engine::CurrentExonerationValues(kShownA, 1, 2026, other), other),
              lh::engine::ExonerationCheck::Entered);
    const QString withNote = other.value("Select Notes From Parcels Where ParID=?", {kShownA}).toString();
    ASSERT_TRUE(withNote.startsWith("Exoneration Entered: elsewhere"));

    s->KON1()->ClickButton("Save");
    wm.settle();
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("parcel", {{"Notes", " and moreEarlier note"}})});
    EXPECT_EQ(stored("Parcels", "Notes", "ParID", kShownA).toString(), withNote);
    EXPECT_EQ(stored("Parcels", "Location", "ParID", kShownA).toString(), "12 ELM ST");
    EXPECT_EQ(notes->property("plainText").toString().replace("\n", "\r\n"), withNote);
    EXPECT_EQ(location->text(), "99 NEW ST");

    // Here: Cancel changes nothing behind the dialog. Accept is this
    // workstation's own write: the notes box shows its note above what the
    // clerk typed into the notes, every other edit stays, and Save writes
    // them with no word of another workstation.
    prompts.asked.clear();
    QTest::keyClicks(notes, "Called the owner. ");
    const QString typedNotes = notes->property("plainText").toString();
    s->grdAssessedValues()->setRow(0);
    {
        lh::test::ModalCheck cancel([](QWidget*) {});
        shownAction(s, "mnuEnterExoneration")->trigger();
    }
    wm.settle();
    EXPECT_EQ(notes->property("plainText").toString(), typedNotes);
    EXPECT_EQ(location->text(), "99 NEW ST");
    prompts.answer(lh::vbYes);
    s->grdAssessedValues()->setRow(0);
    {
        AcceptNextDialog accept;
        shownAction(s, "mnuEnterExoneration")->trigger();
    }
    wm.settle();
    const QString ownNote = stored("Parcels", "Notes", "ParID", kShownA).toString();
    ASSERT_TRUE(ownNote.startsWith("Exoneration Entered:"));
    ASSERT_TRUE(ownNote.endsWith(withNote));
    const QString noteAdded = ownNote.left(ownNote.size() - withNote.size());
    EXPECT_EQ(location->text(), "99 NEW ST");
    EXPECT_EQ(notes->property("plainText").toString().replace("\n", "\r\n"), noteAdded + QString(typedNotes).replace("\n", "\r\n"));
    EXPECT_EQ(s->State(), KonActions::RecordState::Typed);
    prompts.asked.clear();
    s->KON1()->ClickButton("Save");
    wm.settle();
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(" | ").toStdString();
    EXPECT_EQ(stored("Parcels", "Location", "ParID", kShownA).toString(), "99 NEW ST");
    EXPECT_EQ(stored("Parcels", "Notes", "ParID", kShownA).toString(), noteAdded + QString(typedNotes).replace("\n", "\r\n"));
    EXPECT_EQ(s->State(), KonActions::RecordState::Saved);

    // Entered with nothing typed: the notes show it, nothing is asked before another record.
    prompts.answer(lh::vbYes);
    s->grdAssessedValues()->setRow(0);
    {
        AcceptNextDialog accept;
        shownAction(s, "mnuEnterExoneration")->trigger();
    }
    wm.settle();
    EXPECT_EQ(s->State(), KonActions::RecordState::OwnWrite);
    EXPECT_EQ(notes->property("plainText").toString().replace("\n", "\r\n"), stored("Parcels", "Notes", "ParID", kShownA).toString());
    prompts.asked.clear();
    s->KON1()->ClickButton("Next");
    wm.settle();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(s->CurrentField("ParID").toString(), kShownB);
}

// This screen's exoneration over Notes the clerk typed into, which another
// workstation may have changed meanwhile. Notes shown blank take the
// clerk's line below the exoneration's note, never above it. A line the
// other added keeps the clerk's words out of it (they stay in the line they
// were typed into), below the exoneration's note; a line the other changed
// cannot hold them: the clerk is asked, the box named as the clerk knows
// it, and Yes keeps the line typed below what is stored, the note kept.
// Save then writes over nothing.
TEST_F(ShownRecords, AnOwnExonerationOverNotesChangedElsewhereKeepsEveryLine)
{
    auto other = lh::db::Connection::open(sdb.path());
    const struct {
        const char* before;    // Notes as the record is shown
        const char* keys;      // typed at their end
        const char* elsewhere; // Notes as the other workstation leaves them (null: left alone)
        bool asked;
        const char* after; // Notes below the exoneration's note, shown and then saved
    } cases[] = {
        {"", "PAID", nullptr, false, "PAID"},
        {"ok", " PAID", "ok\r\nlooks ok to me", false, "ok PAID\r\nlooks ok to me"},
        {"ok", " PAID", "ok!", true, "ok!\r\nok PAID"},
    };
    for (const auto& c : cases) {
        const char* storedBelow = c.elsewhere ? c.elsewhere : c.before;
        SCOPED_TRACE(storedBelow);
        sdb.db().execute("Update Parcels Set Notes=? Where ParID=?", {QString::fromLatin1(c.before), kShownA});
        Screens::DropInstances();
        auto* s = static_cast<frmParcels*>(showScreen("frmParcels", kShownA));
        auto* notes = s->txtFields(2);
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(notes, c.keys);
        if (c.elsewhere)
            other.execute("Update Parcels Set Notes=? Where ParID=?", {QString::fromLatin1(c.elsewhere), kShownA});
        QStringList questions;
        prompts.asked.clear();
        prompts.onMessage = [&](const lh::MessageRequest& m) {
            if (!m.text.startsWith("What you typed into"))
                return 0;
            questions << m.text;
            return int(lh::vbYes);
        };
        prompts.answer(lh::vbYes); // Enter Exoneration?
        s->grdAssessedValues()->setRow(0);
        {
            AcceptNextDialog accept;
            shownAction(s, "mnuEnterExoneration")->trigger();
        }
        wm.settle();
        prompts.onMessage = nullptr;
        const QString stored = this->stored("Parcels", "Notes", "ParID", kShownA).toString();
        ASSERT_TRUE(stored.startsWith("Exoneration Entered:") && stored.endsWith(QString::fromLatin1(storedBelow)));
        const QString note = stored.left(stored.size() - qsizetype(qstrlen(storedBelow)));
        EXPECT_EQ(textOf(notes), note + QString::fromLatin1(c.after));
        EXPECT_EQ(questions, c.asked ? QStringList{RecordScreen::OwnWriteQuestion("Notes", "ok PAID", stored)} : QStringList());
        prompts.asked.clear();
        s->KON1()->ClickButton("Save");
        wm.settle();
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(" | ").toStdString();
        EXPECT_EQ(this->stored("Parcels", "Notes", "ParID", kShownA).toString(), note + QString::fromLatin1(c.after));
        s->hide();
        wm.settle();
    }
}

// Yes to the question whose Save is refused stays where it was: another
// workstation changed the typed Location meanwhile, and another parcel is
// asked for (by the main window, or its number typed into the entry). The
// refusal is said, with what was typed, and the parcel shown stays, its
// number back in the entry.
TEST_F(ShownRecords, AYesWhoseSaveIsRefusedStaysOnTheParcelShown)
{
    auto other = lh::db::Connection::open(sdb.path());
    const std::function<void(ShownRecords&, RecordScreen*)> requests[] = {
        [](ShownRecords& t, RecordScreen* s) { requestRecord(t, s, kShownB); },
        [](ShownRecords& t, RecordScreen* s) {
            auto* entry = parcels(s)->ParcelEntry1();
            entry->setValue(kShownB);
            parcel_test::waitForReport(entry);
            t.wm.settle();
        },
    };
    int i = 0;
    for (const auto& request : requests) {
        SCOPED_TRACE(i++);
        sdb.db().execute("Update Parcels Set Location='12 ELM ST' Where ParID=?", {kShownA});
        Screens::DropInstances();
        auto* s = static_cast<frmParcels*>(showScreen("frmParcels", kShownA));
        typeOver(s->txtFields(4), "99 NEW ST");
        other.execute("Update Parcels Set Location='7 OTHER ST' Where ParID=?", {kShownA});
        prompts.asked.clear();
        prompts.answer(lh::vbYes);
        request(*this, s);
        EXPECT_EQ(prompts.messages(),
                  (QStringList{KonActions::KeepOrAskText(), lh::db::ChangedElsewhereText("parcel", {{"Location", "99 NEW ST"}})}));
        EXPECT_EQ(s->CurrentField("ParID").toString(), kShownA);
        EXPECT_EQ(s->ParcelEntry1()->Value(), kShownA);
        EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(4))->text(), "7 OTHER ST");
        EXPECT_EQ(stored("Parcels", "Location", "ParID", kShownA).toString(), "7 OTHER ST");
        s->hide();
        wm.settle();
    }
}

// A number that is no parcel, typed over unsaved edits: the record stays in
// sight with what was typed while the clerk is asked; Cancel keeps it (its
// number back in the entry), No drops the edits and hides the record, Yes
// saves them first.
TEST_F(ShownRecords, ANumberThatIsNoParcelAsksWithTheRecordInSight)
{
    const struct {
        int answer;
        bool shown;
        QString location; // stored, after
    } cases[] = {{lh::vbCancel, true, "12 ELM ST"}, {lh::vbNo, false, "12 ELM ST"}, {lh::vbYes, false, "50 TYPED ST"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        sdb.db().execute("Update Parcels Set Location='12 ELM ST' Where ParID=?", {kShownA});
        Screens::DropInstances();
        auto* s = static_cast<frmParcels*>(showScreen("frmParcels", kShownA));
        typeOver(s->txtFields(4), "50 TYPED ST");
        bool shownWhileAsked = false;
        prompts.asked.clear();
        prompts.onMessage = [&](const lh::MessageRequest& m) {
            if (m.text != KonActions::KeepOrAskText())
                return 0;
            shownWhileAsked = s->RecordShown() && s->txtFields(4)->isVisibleTo(s);
            return c.answer;
        };
        s->ParcelEntry1()->part(0)->setFocus();
        s->ParcelEntry1()->part(0)->selectAll();
        for (const char key : QByteArray("9-9-9-9"))
            QTest::keyClick(QApplication::focusWidget(), key);
        QElapsedTimer waited;
        waited.start();
        while ((s->ParcelEntry1()->changeTimer()->isActive() || waited.elapsed() < 300) && waited.elapsed() < 5000)
            QTest::qWait(10);
        wm.settle();
        prompts.onMessage = nullptr;
        EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText()});
        EXPECT_TRUE(shownWhileAsked);
        EXPECT_EQ(s->RecordShown(), c.shown);
        EXPECT_EQ(stored("Parcels", "Location", "ParID", kShownA).toString(), c.location);
        if (c.shown) {
            EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(4))->text(), "50 TYPED ST");
            EXPECT_EQ(s->ParcelEntry1()->Value(), kShownA);
        } else {
            EXPECT_EQ(s->ParcelEntry1()->Value(), "09-009-009.0-009.00");
        }
    }
}

// The owner and address dialogs over a row another workstation changed or
// deleted: nothing written, the dialog comes again with what is stored in
// each box the other changed and what was typed in the rest; a row deleted
// elsewhere is said so plainly.
TEST_F(ShownRecords, TheOwnerAndAddressDialogsNeverWriteOverAnotherWorkstationsChange)
{
    auto* s = static_cast<frmParcels*>(showScreen("frmParcels", kShownA));
    auto other = lh::db::Connection::open(sdb.path());
    // Edit Owner: the other corrects Owner 1 while this clerk types Owner 2.
    QStringList secondOpening;
    int openings = 0;
    lh::test::ModalCheck first([&](QWidget* w) {
        ++openings;
        auto* d = static_cast<frmAddNewOwner*>(w);
        d->txtFields(1)->setText("SMYTHE MARY");
        other.execute("Update Owners Set [Owner 1]='SMYTH JOHN'");
        // The dialog comes again: the other's name, the clerk's second name; Cancel.
        auto* again = new lh::test::ModalCheck([&](QWidget* w2) {
            ++openings;
            auto* d2 = static_cast<frmAddNewOwner*>(w2);
            secondOpening = {d2->txtFields(0)->text(), d2->txtFields(1)->text()};
        });
        QObject::connect(d, &QObject::destroyed, [again] { delete again; });
        d->btnAccept()->click();
    });
    s->grdOwners()->setRow(0);
    shownAction(s, "mnuEditOwner")->trigger();
    wm.settle();
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(secondOpening, (QStringList{"SMYTH JOHN", "SMYTHE MARY"}));
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("owner")});
    EXPECT_EQ(sdb.db().value("Select [Owner 1] || '/' || Coalesce([Owner 2], '') From Owners").toString(), "SMYTH JOHN/");

    // Delete Owner of an owner another workstation deleted: said plainly.
    prompts.asked.clear();
    s->grdOwners()->setRow(0);
    other.execute("Delete From Owners");
    prompts.answer(lh::vbYes);
    shownAction(s, "mnuDeleteOwner")->trigger();
    wm.settle();
    EXPECT_EQ(prompts.messages().last(), lh::db::DeletedElsewhereText("owner"));
    EXPECT_EQ(s->grdOwners()->rowCount(), 0);

    // Change Address: the other changes line 2 while this clerk changes
    // lines 1 and 2; a line the clerk leaves alone is neither written nor
    // compared.
    prompts.asked.clear();
    QStringList again;
    lh::test::ModalCheck address([&](QWidget* w) {
        auto* d = static_cast<frmEditAddress*>(w);
        d->txtFields(0)->setText("JOHN Q SMITH");
        d->txtFields(1)->setText("APT 2");
        other.execute("Update Parcels Set [Paddr 2]='SUITE 9', [Paddr 3]='ELM TOWN'");
        auto* next = new lh::test::ModalCheck([&](QWidget* w2) {
            auto* d2 = static_cast<frmEditAddress*>(w2);
            again = {d2->txtFields(0)->text(), d2->txtFields(1)->text()};
            d2->btnAccept_Click();
        });
        QObject::connect(d, &QObject::destroyed, [next] { delete next; });
        d->btnAccept_Click();
    });
    shownAction(s, "mnuChangeAddress")->trigger();
    wm.settle();
    EXPECT_EQ(again, (QStringList{"JOHN Q SMITH", "SUITE 9"}));
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("parcel")});
    EXPECT_EQ(sdb.db()
                  .value("Select [Paddr 1] || '/' || [Paddr 2] || '/' || [Paddr 3] From Parcels Where ParID=?", {kShownA})
                  .toString(),
              "JOHN Q SMITH/SUITE 9/ELM TOWN");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(s->txtFields(3))->toPlainText(), "JOHN Q SMITH\nSUITE 9\nELM TOWN");
}
