// The parcel screen driven offscreen over a scratch database: opening a
// parcel by typed number, by the record finder and by a scanned bar code;
// the record display; the grids' computed cells and menus; the owner,
// address and bill actions with their questions; a jump to a payment and
// back through the main window's screen stack; the plug-in toolbar; the
// layout at 800x600.

#include "levyhall/parcels/frmparcels.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/parcels/frmexoneration.h"
#include "levyhall/parcels/frminteriminfo.h"
#include "levyhall/parcels/frmissuerefund.h"
#include "levyhall/parcels/ownerdialogs.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/parcelposting.h"
#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/parcels/tests/typeover.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/records/tests/captions.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "controls/gridwell/kopropertycontrol.h"
#include "platform/automation/automation.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/heldwrite.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"
#include "testsupport/typing.h"
#include "testsupport/values.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using lh::test::ScriptedPrompter;

static void PrintTo(const QRect& r, std::ostream* os) { *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height(); }

namespace {

using lh::test::at;

const QString kA = QStringLiteral("01-001-001.0-001.00");
const QString kB = QStringLiteral("01-002-003.0-004.00");
const QString kC = QStringLiteral("02-005-006.0-007.50");

QVariant cash(const char* t) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(t))); }

// Runs the steps in order from the event loop, each once its condition
// holds, while the test is inside a modal showing.
class Script : public QObject {
public:
    void add(std::function<bool()> when, std::function<void()> step) { steps_.append({std::move(when), std::move(step)}); }
    void start()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (steps_.isEmpty()) {
                timer_.stop();
                return;
            }
            // A step may show a modal window: it runs from its own event,
            // so this timer goes on firing inside that window's loop.
            if (!running_ && steps_.first().first()) {
                running_ = true;
                ++pending_;
                QTimer::singleShot(0, this, [this, step = steps_.takeFirst().second] {
                    running_ = false;
                    step();
                    --pending_;
                });
            }
        });
        timer_.start();
    }
    bool done() const { return steps_.isEmpty() && pending_ == 0; }
    // Lets the steps run until they are all done, for up to 10 seconds.
    bool finish()
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000)
            QTest::qWait(20);
        return done();
    }

private:
    QList<QPair<std::function<bool()>, std::function<void()>>> steps_;
    QTimer timer_;
    bool running_ = false;
    int pending_ = 0;
};

// The posting screen as the parcel screen reaches it: properties and the
// invokable AddParcel; it notes what it was given and leaves when shown.
class FakePosting : public QDialog, public ParcelPosting {
    Q_OBJECT
    Q_INTERFACES(ParcelPosting)
public:
    QStringList log;
    bool AddParcel(const QString& parcel) override
    {
        log << QStringLiteral("AddParcel %1 single=%2 fromParcels=%3")
                   .arg(parcel, property("SingleEntry").toString(), property("PostingFromParcelScreen").toString());
        return true;
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        log << QStringLiteral("shown");
        QTimer::singleShot(0, this, &QDialog::hide);
    }
};

// A payments screen on the frame, as the funds module builds it.
class PaymentsScreen : public RecordScreen {
public:
    PaymentsScreen() : RecordScreen(QStringLiteral("frmPayments"), setup()) {}
    static RecordScreenSetup setup()
    {
        RecordScreenSetup s;
        s.recordSource = "Payments";
        s.tableName = QStringLiteral("Payments");
        s.caption = QStringLiteral("Payments");
        s.readOnly = true;
        s.requestable = true;
        s.exitClearsStackWithCtrl = true;
        return s;
    }
    qint64 current() const { return daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(); }

protected:
    void ActivateRefresh() override { ReopenRecordset(); }
};

class ParcelScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        SetOpenDatabasePath(sdb.path());
        auto& db = sdb.db();
        db.execute("Insert Into TaxCodes (Type, [Name]) Values ('R1', 'Residential')");
        db.execute("Insert Into LandUseCodes (Code, [Name]) Values ('R', 'Residence')");
        db.execute("Insert Into Parcels (ParID, [Paddr 1], [Paddr 2], [Paddr 3], Location, [Tax Code], LUC, [C&G Flag], Book, "
                   "Page, Acres) Values (?, 'JOHN SMITH', NULL, 'ELM TOWN', '12 ELM ST', 'R1', 'R12', '319', 12, 34, 1.5)",
                   {kA});
        db.execute("Insert Into Parcels (ParID, [Paddr 1], Location) Values (?, 'MARY JONES', '3 OAK AVE')", {kB});
        db.execute("Insert Into Parcels (ParID, Location) Values (?, 'FIELD')", {kC});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate, Source) Values (?, 'SMITH JOHN', ?, '')",
                   {kA, at(2020, 1, 1)});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate, Source) Values (?, 'SMYTHE JOHN', ?, 'U')",
                   {kA, at(2019, 6, 1)});
        db.execute("Insert Into TaxGroups (ID, GroupName) Values (1, 'County/Muni')");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (1, 'County', 1, 2, 10)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (2, 'Municipal', 1, 0, 10)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (4, 'Street Lights', 1)");
        period = db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                           "PenaltyEnd) Values (?,?,?,?,?,?)",
                           {at(2026, 3, 1), at(2026, 4, 30), at(2026, 5, 1), at(2026, 6, 30), at(2026, 7, 1), at(2026, 12, 31)});
        county = bill(1, "1000.00");
        muni = bill(2, "500.00");
        payment = db.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)", {at(2026, 3, 5), cash("1480.00")});
        lights = bill(4, "20.00");
        db.execute("Update AssessedValues Set PaymentID=?, Paid=1, AmountPaid=? Where ID=?", {payment, cash("20.00"), lights});

        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "1");
        SiteConfig().Clear();
        ScreenStack().Clear();
        RegisterParcelScreens();
        Screens::Register("frmFilter", [] { return new frmFilter; });
        ParcelEntry::setFinderSource([] { return Screens::Instance("frmFilter"); });
    }
    void TearDown() override
    {
        Screens::DropInstances();
        for (const char* s : {"frmParcels", "frmTaxTypes", "frmTaxGroups", "frmReceiptCounters", "frmFilter", "frmPayments"})
            Screens::Unregister(s);
        ParcelEntry::setFinderSource({});
        ScreenStack().Clear();
        SiteConfig().Clear();
        QCoreApplication::processEvents();
    }
    qint64 bill(qint64 type, const char* face, const QString& parcel = QString())
    {
        return sdb.db().insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], "
                               "Total, Rate) Values (?,?,2026,?,?, 10000, 5.5)",
                               {parcel.isEmpty() ? kA : parcel, type, period, cash(face)});
    }
    frmParcels* open(const QString& parcel = kA)
    {
        lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", parcel);
        auto* s = qobject_cast<frmParcels*>(Screens::Instance("frmParcels"));
        s->show();
        QApplication::setActiveWindow(s); // activates it, as the window manager does
        QCoreApplication::processEvents();
        waitForEntry(s); // the entry's own report of the number shown
        return s;
    }
    // As the window manager activates a window shown or uncovered.
    static void activate(QWidget* w)
    {
        QEvent a(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &a);
    }
    QString current(frmParcels* s) { return s->daoMain()->recordset().value("ParID").toString(); }
    void type(const QString& keys)
    {
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // The parcel entry reports its change after its 250 ms timer.
    void waitForEntry(frmParcels* s)
    {
        EXPECT_TRUE(parcel_test::waitForReport(s->ParcelEntry1()));
        QCoreApplication::processEvents();
    }
    int rowOf(lh::Grid* g, const QString& field, const QVariant& value)
    {
        auto& rs = g->dataSource()->recordset();
        for (int r = 0; r < g->rowCount(); ++r)
            if (rs.valueAt(r, rs.fieldIndex(field)).toString() == value.toString())
                return r;
        return -1;
    }
    QAction* item(QMenu* m, const char* name) { return m->findChild<QAction*>(QString::fromLatin1(name)); }
    qint64 count(const QString& sql, const QVariantList& p = {}) { return sdb.db().value(lh::test::rawSql(sql), p).toLongLong(); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    ScriptedPrompter prompts;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 10), QTime(14, 5))};
    qint64 period = 0, county = 0, muni = 0, lights = 0, payment = 0;
};

// Types over a box as a clerk does: a click, the text selected whole, then
// the keys; a text that starts with what is on the clipboard is pasted and
// the rest typed (a column's whole width is pasted, not typed key by key).
void typeOver(QLineEdit* box, const QString& typed, const QString& onClipboard)
{
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    if (typed.startsWith(onClipboard)) {
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(box, typed.mid(onClipboard.size()));
    } else {
        QTest::keyClicks(box, typed);
    }
}

} // namespace

TEST_F(ParcelScreen, ShowsTheRecordWithItsLookupsOwnersAndBills)
{
    frmParcels* s = open();
    EXPECT_EQ(current(s), kA);
    EXPECT_EQ(s->ParcelEntry1()->Value(), kA);
    // Line 2 empty: line 1, a break, line 3.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(s->txtFields(3))->toPlainText(), "JOHN SMITH\nELM TOWN");
    EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(0))->text(), "Residential");
    EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(1))->text(), "Residence"); // LUC "R12": code "R"
    EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(6))->text(), "Y");
    EXPECT_EQ(s->txtNum(3)->text(), "1.5000");
    EXPECT_EQ(s->SSTab1()->tabText(2), "Notes ");

    // Owners, latest first; no second names: the column is hidden.
    ASSERT_EQ(s->grdOwners()->rowCount(), 2);
    EXPECT_EQ(s->grdOwners()->cellText(0, 0), "SMITH JOHN");
    EXPECT_FALSE(s->grdOwners()->column(1)->visible());

    // Bills: County, Municipal, Street Lights of one group and year.
    lh::Grid* g = s->grdAssessedValues();
    ASSERT_EQ(g->rowCount(), 3);
    const int c = rowOf(g, "ID", county), l = rowOf(g, "ID", lights);
    EXPECT_EQ(g->cellText(c, frmParcels::colGroupTotal), "$1,520.00");
    EXPECT_EQ(g->cellText(c, frmParcels::colPayment), "UnPaid");
    EXPECT_EQ(s->BillsCellColor(c, frmParcels::colPayment), QColor(255, 0, 0));
    EXPECT_EQ(g->cellText(l, frmParcels::colPayment), "PAID");
    EXPECT_EQ(s->BillsCellColor(l, frmParcels::colPayment), QColor(0, 255, 0));
    EXPECT_EQ(g->cellText(c, frmParcels::colGroupPaid), "$20.00");
    EXPECT_EQ(g->cellText(l, frmParcels::colPaymentDate), "03/05/26");
    EXPECT_EQ(g->cellText(c, frmParcels::colPaymentDate), ""); // PaymentID 0
    EXPECT_EQ(g->column(0)->caption(), "Eff.\nDate");

    // Payment periods: the group's amounts in each window (County 2 %, Municipal 0 %, lights at face in discount).
    lh::Grid* p = s->grdPaymentPeriods();
    EXPECT_EQ(p->cellText(c, frmParcels::ppFaceAmount), "$1,520.00");
    EXPECT_EQ(p->cellText(c, frmParcels::ppDiscountAmount), "$1,500.00");
    EXPECT_EQ(p->cellText(c, frmParcels::ppPenaltyAmount), "$1,670.00"); // lights: no penalty percent
    EXPECT_EQ(p->cellText(c, frmParcels::ppFaceStart), "May - 1");
    EXPECT_EQ(p->cellText(c, frmParcels::ppPenaltyEnd), "Dec - 31");
}

TEST_F(ParcelScreen, DefaultDistrictOutsideTheRangeCountsAs99)
{
    const std::pair<const char*, int> cases[] = {{"5", 5}, {"0", 0}, {"99", 99}, {"100", 99}, {"255", 99},
                                                 {"-1", 99}, {"abc", 99}, {"2.5", 99}, {"", 99}};
    for (const auto& [stored, district] : cases) {
        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", QString::fromLatin1(stored));
        Screens::DropInstances();
        frmParcels* s = open();
        EXPECT_EQ(s->ParcelEntry1()->DefaultDistrict(), district) << stored;
    }
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(ParcelScreen, OpensAParcelByTypedNumberAndHidesTheRecordForAnUnknownOne)
{
    frmParcels* s = open();
    ParcelEntry* e = s->ParcelEntry1();
    auto startTyping = [e] {
        e->part(0)->setFocus();
        e->part(0)->selectAll();
    };
    startTyping();
    type("1-2-3-4");
    waitForEntry(s);
    EXPECT_EQ(current(s), kB);
    EXPECT_TRUE(s->RecordShown());
    EXPECT_EQ(static_cast<QPlainTextEdit*>(s->txtFields(3))->toPlainText(), "MARY JONES\n"); // a break after line 1 even with nothing after it

    // The strip stays where it was: the clerk's next click finds its button.
    auto strip = [s] {
        QList<QRect> at;
        for (QWidget* w : {static_cast<QWidget*>(s->ParcelEntry1()), static_cast<QWidget*>(s->btnPostPayment()),
                           s->findChild<QWidget*>("picParcelFunctions")})
            at << QRect(w->mapTo(s, QPoint(0, 0)), w->size());
        return at;
    };
    const QList<QRect> shownStrip = strip();
    startTyping();
    type("9-9-9-9");
    waitForEntry(s);
    EXPECT_FALSE(s->RecordShown());
    EXPECT_FALSE(s->grdAssessedValues()->isVisibleTo(s));
    EXPECT_TRUE(s->btnPostPayment()->isVisibleTo(s));
    EXPECT_TRUE(s->ParcelEntry1()->isVisibleTo(s));
    EXPECT_EQ(current(s), kB); // stays where it was
    QCoreApplication::processEvents(); // the layout's own pass
    EXPECT_EQ(strip(), shownStrip);

    startTyping();
    type("2-5-6-7.5");
    waitForEntry(s);
    EXPECT_EQ(current(s), kC);
    EXPECT_TRUE(s->RecordShown());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// The clerk types into Location, then types a parcel number: his own
// parcel's keeps what was typed without a word; another parcel's is shown
// only once he has saved or dropped the edits, and Cancel (or a Save
// refused) keeps the parcel and its number in the entry.
TEST_F(ParcelScreen, ANumberTypedOverUnsavedEditsAsksBeforeAnotherParcelIsShown)
{
    const QString question = QStringLiteral("The changes typed on the record shown are not saved.\r\n\r\n"
                                            "Do you want to save them before another record is shown?\r\n\r\n"
                                            "Yes saves them, No drops them, Cancel stays on this record with them.");
    // A text wider than the column is pasted, then a key typed.
    const QString longest(100, u'L');
    QApplication::clipboard()->setText(longest);
    const struct {
        const char* name;
        QString typed;    // into Location
        const char* keys; // into the parcel entry
        int answer;       // to the question, when asked
        QStringList says;
        QString shown; // the parcel shown at the end, and the entry's number
        QString location;
        QString storedA; // parcel A's stored Location
    } cases[] = {
        {"its own number", "13 ELM ST", "1-1-1-1", 0, {}, kA, "13 ELM ST", "12 ELM ST"},
        {"saved", "14 ELM ST", "1-2-3-4", lh::vbYes, {question}, kB, "3 OAK AVE", "14 ELM ST"},
        {"dropped", "15 ELM ST", "1-2-3-4", lh::vbNo, {question}, kB, "3 OAK AVE", "12 ELM ST"},
        {"stayed", "16 ELM ST", "1-2-3-4", lh::vbCancel, {question}, kA, "16 ELM ST", "12 ELM ST"},
        {"save refused", longest + "X", "1-2-3-4", lh::vbYes, {question, "Location holds at most 100 characters."}, kA,
         longest + "X", "12 ELM ST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdb.db().execute("Update Parcels Set Location='12 ELM ST' Where ParID=?", {kA});
        prompts.asked.clear();
        prompts.onMessage = [&](const lh::MessageRequest& m) { return m.text == question ? c.answer : 0; };
        frmParcels* s = open();
        auto* location = static_cast<QLineEdit*>(s->txtFields(4));
        typeOver(location, c.typed, longest);
        s->ParcelEntry1()->part(0)->setFocus();
        s->ParcelEntry1()->part(0)->selectAll();
        type(c.keys);
        waitForEntry(s);
        waitForEntry(s); // the number written back into the entry, reported again
        EXPECT_EQ(prompts.messages(), c.says);
        EXPECT_EQ(current(s), c.shown);
        EXPECT_EQ(s->ParcelEntry1()->Value(), c.shown);
        EXPECT_TRUE(s->RecordShown());
        EXPECT_EQ(location->text(), c.location);
        EXPECT_EQ(sdb.db().value("Select Location From Parcels Where ParID=?", {kA}).toString(), c.storedA);
        s->KON1()->ClickButton("Undo");
        Screens::DropInstances();
    }
    prompts.onMessage = nullptr;
}

TEST_F(ParcelScreen, OpensAParcelFromAScannedBarCode)
{
    frmParcels* s = open();
    s->txtFields(4)->setFocus(); // the clerk is in Location
    type("{2-5-6-7.5");
    waitForEntry(s);
    EXPECT_EQ(current(s), kC);
    EXPECT_EQ(static_cast<QLineEdit*>(s->txtFields(4))->text(), "FIELD");
}

TEST_F(ParcelScreen, OpensAParcelThroughTheRecordFinder)
{
    frmParcels* s = open();
    Script script;
    script.add([] { return Screens::Instance("frmFilter")->isVisible(); }, [&] {
        auto* f = qobject_cast<frmFilter*>(Screens::Instance("frmFilter"));
        lh::Grid* g = f->grid();
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->cellText(r, 0) == kC)
                g->setRow(r);
        QTest::mouseClick(f->findChild<QPushButton*>("btnSelect"), Qt::LeftButton);
    });
    script.start();
    s->KON1()->ClickButton("Find");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(current(s), kC);
    EXPECT_EQ(s->ParcelEntry1()->Value(), kC);
}

TEST_F(ParcelScreen, JumpsToAPaymentAndBackThroughTheScreenStack)
{
    Screens::Register("frmPayments", [] { return new PaymentsScreen; });
    // Other payments around it; the payments screen last showed another one.
    sdb.db().execute("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)", {at(2026, 3, 6)});
    const qint64 other = sdb.db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)", {at(2026, 3, 7)});
    lh::test::storeSetting(lh::stored::Program, "frmPayments", "LastViewedID", QString::number(other));
    frmMenu menu;
    menu.setProgramEnder([] {});
    menu.show();
    frmParcels* parcels = nullptr;
    qint64 shownPayment = 0;
    QString backOn;
    Script script;
    script.add([&] { return Screens::Instance("frmParcels")->isVisible(); }, [&] {
        parcels = qobject_cast<frmParcels*>(Screens::Instance("frmParcels"));
        QApplication::setActiveWindow(parcels);
        parcels->FindKey(kA);
        parcels->grdAssessedValues()->setRow(rowOf(parcels->grdAssessedValues(), "ID", lights));
        ASSERT_TRUE(parcels->PrepareBillsMenu());
        ASSERT_TRUE(item(parcels->mnuBills(), "mnuViewPayment")->isVisible());
        item(parcels->mnuBills(), "mnuViewPayment")->trigger();
    });
    // The main window, active again, shows the payment.
    script.add([&] { return !Screens::Instance("frmParcels")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
    script.add([&] { return Screens::Instance("frmPayments") && Screens::Instance("frmPayments")->isVisible(); }, [&] {
        auto* payments = static_cast<PaymentsScreen*>(Screens::Instance("frmPayments"));
        QApplication::setActiveWindow(payments);
        shownPayment = payments->current();
        payments->KON1()->ClickButton("Exit");
    });
    // Active once more: the parcel screen comes back on its parcel.
    script.add([&] { return !Screens::Instance("frmPayments")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
    script.add([&] { return parcels && parcels->isVisible(); }, [&] {
        QApplication::setActiveWindow(parcels);
        backOn = current(parcels);
        parcels->KON1()->ClickButton("Exit");
    });
    script.start();
    // Another parcel was viewed last, so the parcel screen must come back by the stack.
    lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", kB);
    menu.mnuParcels_Click();
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(shownPayment, payment);
    EXPECT_EQ(backOn, kA);
    EXPECT_EQ(ScreenStack().Count(), 0);
}

TEST_F(ParcelScreen, LeavingTheTargetWithCtrlDoesNotComeBack)
{
    Screens::Register("frmPayments", [] { return new PaymentsScreen; });
    frmMenu menu;
    menu.setProgramEnder([] {});
    menu.show();
    int parcelShowings = 0;
    Script script;
    script.add([&] { return Screens::Instance("frmParcels")->isVisible(); }, [&] {
        ++parcelShowings;
        auto* p = qobject_cast<frmParcels*>(Screens::Instance("frmParcels"));
        QApplication::setActiveWindow(p);
        p->grdAssessedValues()->setRow(rowOf(p->grdAssessedValues(), "ID", lights));
        p->mnuViewPayment_Click();
    });
    script.add([&] { return !Screens::Instance("frmParcels")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
    script.add([&] { return Screens::Instance("frmPayments") && Screens::Instance("frmPayments")->isVisible(); }, [&] {
        auto* pay = static_cast<PaymentsScreen*>(Screens::Instance("frmPayments"));
        QApplication::setActiveWindow(pay);
        QAction* exit = pay->KON1()->Button("Exit");
        for (QToolButton* b : pay->KON1()->Toolbar()->findChildren<QToolButton*>())
            if (b->defaultAction() == exit)
                QTest::mouseClick(b, Qt::LeftButton, Qt::ControlModifier);
    });
    script.add([&] { return !Screens::Instance("frmPayments")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
    script.start();
    lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", kA);
    menu.mnuParcels_Click();
    EXPECT_TRUE(script.finish());
    QTest::qWait(50);
    EXPECT_EQ(ScreenStack().Count(), 0);
    EXPECT_FALSE(Screens::Instance("frmParcels")->isVisible());
    EXPECT_EQ(parcelShowings, 1);
}

TEST_F(ParcelScreen, BillsMenuOffersWhatTheBillAllows)
{
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    g->setRow(rowOf(g, "ID", county));
    ASSERT_TRUE(s->PrepareBillsMenu());
    QMenu* m = s->mnuBills();
    EXPECT_FALSE(item(m, "mnuBackoutPayment")->isVisible());
    EXPECT_FALSE(item(m, "mnuViewPayment")->isVisible());
    EXPECT_FALSE(item(m, "mnuViewRemittal")->isVisible());
    EXPECT_FALSE(item(m, "mnuViewInterimBillInfo")->isVisible());
    EXPECT_TRUE(item(m, "mnuEnterExoneration")->isVisible());
    EXPECT_TRUE(item(m, "mnuRemoveBill")->isVisible());
    g->setRow(rowOf(g, "ID", lights));
    s->PrepareBillsMenu();
    EXPECT_TRUE(item(m, "mnuBackoutPayment")->isVisible());
    EXPECT_TRUE(item(m, "mnuViewPayment")->isVisible());

    // An empty bills grid offers no menu.
    s->FindKey(kC);
    EXPECT_FALSE(s->PrepareBillsMenu());
}

TEST_F(ParcelScreen, RemoveBillAsksThenRemovesOrRefuses)
{
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    // Imported tax type: refused without a question.
    g->setRow(rowOf(g, "ID", county));
    s->mnuRemoveBill_Click();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, "Sorry, but you CAN NOT remove a tax bill that was imported.");
    EXPECT_EQ(prompts.asked[0].title, "CAN NOT remove this Tax Bill");

    const qint64 hand = bill(4, "15.00");
    s->daoMain_Reposition();
    g->setRow(rowOf(g, "ID", hand));
    prompts.answer(lh::vbNo);
    s->mnuRemoveBill_Click();
    EXPECT_EQ(prompts.asked.last().title, "Remove Bill?");
    EXPECT_EQ(prompts.asked.last().style & 0x300, lh::vbDefaultButton2);
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {hand}), 1);
    prompts.answer(lh::vbYes);
    s->mnuRemoveBill_Click();
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {hand}), 0);
    EXPECT_EQ(rowOf(g, "ID", hand), -1);
}

TEST_F(ParcelScreen, BackoutAsksWithTheCountsAndMakesTheBillsOpen)
{
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    g->setRow(rowOf(g, "ID", lights));
    prompts.answer(lh::vbYes);
    s->mnuBackoutPayment_Click();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("This action will backout an existing Payment. \r\n\r\n"));
    EXPECT_TRUE(prompts.asked[0].text.contains("It resets 1 bill of 1 parcel.")) << prompts.asked[0].text.toStdString();
    EXPECT_EQ(count("Select Count(*) From Payments"), 0);
    EXPECT_EQ(g->cellText(rowOf(g, "ID", lights), frmParcels::colPayment), "UnPaid");
}

// The clerk types a new Location, views a paid bill's payment and leaves
// the payments screen: the parcel screen comes back through the screen
// stack on the parcel asked for. On the parcel shown, what was typed stays
// with no question; on another one (the stack asking for parcel B), the
// clerk is asked first: Yes saves (a Save refused keeps everything), No
// drops, Cancel stays.
TEST_F(ParcelScreen, ComingBackOnARequestedRecordNeverReplacesTypedEditsWithoutAWord)
{
    Screens::Register("frmPayments", [] { return new PaymentsScreen; });
    lh::test::WindowManager wm(prompts);
    const QString longest(100, u'L');
    const QString question = QStringLiteral("The changes typed on the record shown are not saved.\r\n\r\n"
                                            "Do you want to save them before another record is shown?\r\n\r\n"
                                            "Yes saves them, No drops them, Cancel stays on this record with them.");
    // A text wider than the column is pasted, then a key typed: the
    // navigator pauses after every key of its screen.
    QApplication::clipboard()->setText(longest);
    const struct {
        const char* name;
        QString typed; // after a paste when it starts with the longest text
        QString requested;
        int answer; // to the question, when asked
        QStringList says;
        QString shown;    // the parcel shown at the end
        QString location; // in its Location box
        QString storedA;  // parcel A's stored Location
    } cases[] = {
        {"same parcel", "13 ELM ST", kA, 0, {}, kA, "13 ELM ST", "12 ELM ST"},
        {"saved", "14 ELM ST", kB, lh::vbYes, {question}, kB, "3 OAK AVE", "14 ELM ST"},
        {"dropped", "15 ELM ST", kB, lh::vbNo, {question}, kB, "3 OAK AVE", "12 ELM ST"},
        {"stayed", "16 ELM ST", kB, lh::vbCancel, {question}, kA, "16 ELM ST", "12 ELM ST"},
        {"save refused", longest + "X", kB, lh::vbYes, {question, "Location holds at most 100 characters."}, kA,
         longest + "X", "12 ELM ST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdb.db().execute("Update Parcels Set Location='12 ELM ST' Where ParID=?", {kA});
        prompts.asked.clear();
        prompts.onMessage = [&](const lh::MessageRequest& m) { return m.text == question ? c.answer : 0; };
        frmMenu menu;
        menu.setProgramEnder([] {});
        menu.show();
        frmParcels* parcels = nullptr;
        QString shown, location;
        Script script;
        script.add([&] { return Screens::Instance("frmParcels")->isVisible(); }, [&] {
            parcels = qobject_cast<frmParcels*>(Screens::Instance("frmParcels"));
            wm.activate(parcels);
            wm.settle();
            typeOver(static_cast<QLineEdit*>(parcels->txtFields(4)), c.typed, longest);
            parcels->grdAssessedValues()->setRow(rowOf(parcels->grdAssessedValues(), "ID", lights));
            ASSERT_TRUE(parcels->PrepareBillsMenu());
            item(parcels->mnuBills(), "mnuViewPayment")->trigger();
        });
        script.add([&] { return !Screens::Instance("frmParcels")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
        script.add([&] { return Screens::Instance("frmPayments") && Screens::Instance("frmPayments")->isVisible(); }, [&] {
            auto* payments = static_cast<PaymentsScreen*>(Screens::Instance("frmPayments"));
            QApplication::setActiveWindow(payments);
            // What the stack asks the parcel screen to show next.
            ScreenStack().Pop();
            ScreenStack().Push(QStringLiteral("Parcels"), c.requested);
            payments->KON1()->ClickButton("Exit");
        });
        script.add([&] { return !Screens::Instance("frmPayments")->isVisible(); }, [&] { QApplication::setActiveWindow(&menu); });
        script.add([&] { return parcels && parcels->isVisible(); }, [&] {
            QApplication::setActiveWindow(parcels);
            wm.activate(parcels);
            wm.settle();
            shown = current(parcels);
            location = static_cast<QLineEdit*>(parcels->txtFields(4))->text();
            parcels->KON1()->ClickButton("Undo");
            parcels->hide();
        });
        script.start();
        lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", kA);
        menu.mnuParcels_Click();
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(prompts.messages(), c.says);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(location, c.location);
        EXPECT_EQ(sdb.db().value("Select Location From Parcels Where ParID=?", {kA}).toString(), c.storedA);
        ScreenStack().Clear();
        Screens::DropInstances();
    }
    prompts.onMessage = nullptr;
}

TEST_F(ParcelScreen, OwnerActions)
{
    frmParcels* s = open();
    lh::Grid* g = s->grdOwners();
    // The imported owner: record items greyed, and refused if reached.
    g->setRow(0);
    s->PrepareOwnersMenu();
    EXPECT_FALSE(item(s->mnuOwners(), "mnuEditOwner")->isEnabled());
    EXPECT_FALSE(item(s->mnuOwners(), "mnuMakeCurrentOwner")->isEnabled());
    EXPECT_TRUE(item(s->mnuOwners(), "mnuAddNewOwner")->isEnabled());
    s->mnuEditOwner_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"Sorry, but only user entered Owner information can be edited."});

    // Add: proposes the current owner's names; typed letters become upper case.
    Script script;
    // The clerk's clicks and keys reach the dialog once the desktop has
    // made it the active window.
    script.add([&] { return s->OwnerDialog()->isVisible() && s->OwnerDialog()->isActiveWindow(); }, [&] {
        frmAddNewOwner* d = s->OwnerDialog();
        EXPECT_EQ(d->txtFields(0)->text(), "SMITH JOHN");
        d->txtFields(1)->setFocus();
        d->txtFields(1)->clear();
        QTest::keyClicks(d->txtFields(1), "o'brien mary");
        d->DateEffective()->SetValue(QString());
        QTest::mouseClick(d->btnAccept(), Qt::LeftButton); // refused: no date
        EXPECT_TRUE(d->isVisible());
        // The date as on every date box: a click selects what it holds,
        // eight plain digits make the date, a day the calendar lacks is
        // refused, and so is a letter.
        d->DateEffective()->SetValue("12/31/2025");
        QTest::mouseClick(d->txtFields(1), Qt::LeftButton); // from the refusal's focus on to Owner 2
        QTest::mouseClick(d->DateEffective(), Qt::LeftButton);
        EXPECT_EQ(d->DateEffective()->selectedText(), "12/31/2025");
        QTest::keyClicks(d->DateEffective(), "02302026");
        QTest::mouseClick(d->btnAccept(), Qt::LeftButton); // refused: no 30th of February
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->txtFields(1), Qt::LeftButton);
        QTest::mouseClick(d->DateEffective(), Qt::LeftButton);
        EXPECT_EQ(d->DateEffective()->selectedText(), "02/30/2026"); // kept to be mended
        QTest::keyClicks(d->DateEffective(), "0301a2026");
        QTest::mouseClick(d->btnAccept(), Qt::LeftButton);
        if (d->isVisible()) { // the test ends with its failure, not in the dialog
            ADD_FAILURE() << "the date typed was refused";
            d->btnCancel()->click();
        }
    });
    script.start();
    s->mnuAddNewOwner_Click();
    ASSERT_TRUE(script.done());
    // No date, then one the calendar lacks (the one wording of a box that
    // holds what it cannot read).
    EXPECT_EQ(prompts.messages().mid(1), (QStringList{QStringLiteral("Please enter the date this owner took effect (mm/dd/yyyy)."),
                                                      QStringLiteral("Effective Date takes a date (mm/dd/yyyy).")}));
    const auto added = sdb.db().row("Select [Owner 1], [Owner 2], Source, EffectiveDate From Owners Where Source='U' "
                                    "And [Owner 2] Is Not Null");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->value(0).toString(), "SMITH JOHN");
    EXPECT_EQ(added->value(1).toString(), "O'BRIEN MARY");
    EXPECT_EQ(added->value(3).toDateTime(), at(2026, 3, 1));
    EXPECT_TRUE(s->grdOwners()->column(1)->visible()); // a second name now
    EXPECT_EQ(s->grdOwners()->cellText(0, 0), "SMITH JOHN");

    // Make the old user-entered owner current: one day after the latest.
    g->setRow(rowOf(g, "Owner 1", "SMYTHE JOHN"));
    s->PrepareOwnersMenu();
    ASSERT_TRUE(item(s->mnuOwners(), "mnuMakeCurrentOwner")->isEnabled());
    item(s->mnuOwners(), "mnuMakeCurrentOwner")->trigger();
    EXPECT_EQ(g->cellText(0, 0), "SMYTHE JOHN");
    EXPECT_EQ(sdb.db().value("Select EffectiveDate From Owners Where [Owner 1]='SMYTHE JOHN'").toDateTime(), at(2026, 3, 2));
}

TEST_F(ParcelScreen, ChangeAddressWritesOnAcceptOnlyAndRedisplaysLater)
{
    frmParcels* s = open();
    for (bool accept : {false, true}) {
        Script script;
        script.add([&] { return s->AddressDialog()->isVisible(); }, [&] {
            frmEditAddress* d = s->AddressDialog();
            EXPECT_EQ(d->txtFields(0)->text(), "JOHN SMITH");
            d->txtFields(1)->setText("PO BOX 7");
            QTest::mouseClick(d->findChild<QPushButton*>(accept ? "btnAccept" : "btnCancel"), Qt::LeftButton);
        });
        script.start();
        s->mnuChangeAddress_Click();
        activate(s);
        EXPECT_EQ(sdb.db().value("Select [Paddr 2] From Parcels Where ParID=?", {kA}).toString(),
                  accept ? "PO BOX 7" : "");
    }
    EXPECT_EQ(static_cast<QPlainTextEdit*>(s->txtFields(3))->toPlainText(), "JOHN SMITH\nPO BOX 7\nELM TOWN");
}

// Every dialog box of the parcel screen whose text is written to a column:
// one character past the column is refused at Accept naming the box, the
// dialog stays with the focus and the text in the box (also once the
// desktop activates the dialog again); the column's exact width is written.
TEST_F(ParcelScreen, DialogBoxesTakeWhatTheirColumnHoldsAndRefuseMoreNamingTheBox)
{
    lh::test::WindowManager wm(prompts);
    frmParcels* s = open();
    lh::Grid* owners = s->grdOwners();
    qint64 edited = 0; // the owner Edit Owner is opened on
    const auto userOwner = [&] {
        owners->setRow(rowOf(owners, "Source", "U"));
        edited = owners->dataSource()->recordset().valueAt(owners->row(), 0).toLongLong();
        s->PrepareOwnersMenu();
        s->mnuEditOwner_Click();
    };
    const QString lastAdded = QStringLiteral("Select %1 From Owners Where Source='U' Order By ID Desc Limit 1");
    const struct {
        const char* box;
        int width;
        std::function<QDialog*()> dialog;
        std::function<QLineEdit*()> field;
        std::function<void()> open;
        std::function<QString()> stored;
    } cases[] = {
        {"Address 1", 50, [&] { return s->AddressDialog(); }, [&] { return s->AddressDialog()->txtFields(0); },
         [&] { s->mnuChangeAddress_Click(); }, [&] { return sdb.db().value("Select [Paddr 1] From Parcels Where ParID=?", {kA}).toString(); }},
        {"Address 3", 50, [&] { return s->AddressDialog(); }, [&] { return s->AddressDialog()->txtFields(2); },
         [&] { s->mnuChangeAddress_Click(); }, [&] { return sdb.db().value("Select [Paddr 3] From Parcels Where ParID=?", {kA}).toString(); }},
        {"Owner 1", 100, [&] { return s->OwnerDialog(); }, [&] { return s->OwnerDialog()->txtFields(0); },
         [&] { s->mnuAddNewOwner_Click(); }, [&] { return sdb.db().value(lh::test::rawSql(lastAdded.arg("[Owner 1]"))).toString(); }},
        {"Owner 2", 100, [&] { return s->OwnerDialog(); }, [&] { return s->OwnerDialog()->txtFields(1); },
         [&] { s->mnuAddNewOwner_Click(); }, [&] { return sdb.db().value(lh::test::rawSql(lastAdded.arg("[Owner 2]"))).toString(); }},
        {"Owner 1", 100, [&] { return s->OwnerDialog(); }, [&] { return s->OwnerDialog()->txtFields(0); }, userOwner,
         [&] { return sdb.db().value("Select [Owner 1] From Owners Where ID=?", {edited}).toString(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " of " + c.dialog()->windowTitle().toStdString());
        prompts.asked.clear();
        const QString exact = QString(c.width - 1, u'W') + QLatin1Char('E');
        bool stayed = false;
        Script script;
        script.add([&] { return c.dialog()->isVisible() && c.dialog()->isActiveWindow(); }, [&] {
            QLineEdit* box = c.field();
            QTest::mouseClick(box, Qt::LeftButton);
            box->selectAll();
            QTest::keyClicks(box, exact + QLatin1Char('X'));
            QTest::mouseClick(c.dialog()->findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
            wm.settle();
            stayed = c.dialog()->isVisible() && QApplication::focusWidget() == box && box->text() == exact + QLatin1Char('X');
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::mouseClick(c.dialog()->findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
            if (c.dialog()->isVisible()) { // the test ends with its failure, not in the dialog
                ADD_FAILURE() << "the column's width was refused";
                c.dialog()->reject();
            }
        });
        script.start();
        c.open();
        QApplication::setActiveWindow(s); // the desktop gives the screen back its activation
        wm.settle();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(stayed);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("%1 holds at most %2 characters.").arg(c.box).arg(c.width)});
        EXPECT_EQ(c.stored(), exact);
    }
    EXPECT_EQ(static_cast<QPlainTextEdit*>(s->txtFields(3))->toPlainText().section('\n', 0, 0), QString(49, u'W') + 'E');
}

// Add New Owner opens on today's date, selected, whatever was typed into it
// before: here a day the calendar lacks, refused, then given up.
TEST_F(ParcelScreen, AddNewOwnerOpensOnTodaysDateSelected)
{
    frmParcels* s = open();
    QString shown;
    Script script;
    const auto opened = [&] { return s->OwnerDialog()->isVisible() && s->OwnerDialog()->isActiveWindow(); };
    script.add(opened, [&] {
        frmAddNewOwner* d = s->OwnerDialog();
        QTest::mouseClick(d->txtFields(1), Qt::LeftButton);
        QTest::mouseClick(d->DateEffective(), Qt::LeftButton);
        QTest::keyClicks(d->DateEffective(), "02302026");
        QTest::mouseClick(d->btnAccept(), Qt::LeftButton); // refused
        QTest::mouseClick(d->btnCancel(), Qt::LeftButton);
    });
    script.add(opened, [&] {
        frmAddNewOwner* d = s->OwnerDialog();
        shown = QApplication::focusWidget() == d->DateEffective() ? d->DateEffective()->selectedText() : QStringLiteral("<not focused>");
        QTest::mouseClick(d->btnCancel(), Qt::LeftButton);
    });
    script.start();
    s->mnuAddNewOwner_Click();
    QApplication::setActiveWindow(s); // the desktop gives the screen back its activation
    ASSERT_TRUE(s->FindKey(kB));
    s->mnuAddNewOwner_Click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown, "03/10/2026");
    EXPECT_EQ(prompts.messages(), QStringList{"Effective Date takes a date (mm/dd/yyyy)."});
}

TEST_F(ParcelScreen, EscapeOnTheParcelDialogsIsTheirCancel)
{
    // Each dialog opened the clerk's way, a value typed into its first box,
    // then Escape: the dialog closes as by Cancel and nothing is written.
    frmParcels* s = open();
    // The street-light bill carries no rate, as its plug-in writes it: the
    // exoneration is of the group's rated bills, which are open.
    sdb.db().execute("Update AssessedValues Set Rate=NULL Where ID=?", {lights});
    s->grdAssessedValues()->setRow(rowOf(s->grdAssessedValues(), "ID", county));
    const auto everything = [&] {
        QStringList rows;
        for (const char* table : {"Owners", "Parcels", "AssessedValues"})
            for (const auto& r : sdb.db().rows("Select * From " + lh::db::quoteName(QLatin1String(table))))
                for (const QVariant& v : r.values())
                    rows << v.toString();
        return rows;
    };
    const QStringList before = everything();
    const struct {
        const char* name;
        std::function<QDialog*()> dialog;
        std::function<void()> open;
        std::function<bool()> cancelled;
    } cases[] = {
        {"Add New Owner", [&] { return s->OwnerDialog(); }, [&] { s->mnuAddNewOwner_Click(); },
         [&] { return s->OwnerDialog()->Cancel; }},
        {"Change Address", [&] { return s->AddressDialog(); }, [&] { s->mnuChangeAddress_Click(); },
         [&] { return s->AddressDialog()->UserCanceled; }},
        {"Enter Exoneration", [&] { return s->ExonerationDialog(); }, [&] { s->mnuEnterExoneration_Click(); },
         [&] { return s->ExonerationDialog()->UserCanceled; }},
    };
    for (const auto& c : cases) {
        Script script;
        script.add([&] { return c.dialog()->isVisible(); }, [&] {
            lh::test::typeKeys(c.dialog(), QStringLiteral("77\x1b"));
            if (c.dialog()->isVisible()) { // still open: the test ends rather than waits
                ADD_FAILURE() << c.name << " stayed open";
                c.dialog()->hide();
            }
        });
        script.start();
        c.open();
        EXPECT_TRUE(script.done()) << c.name;
        EXPECT_FALSE(c.dialog()->isVisible()) << c.name;
        EXPECT_TRUE(c.cancelled()) << c.name;
    }
    EXPECT_EQ(everything(), before);

    // The refund dialog of the posting screen tells its caller it was cancelled.
    frmIssueRefund refund;
    QTimer::singleShot(0, &refund, [&] { lh::test::typeKeys(&refund, QStringLiteral("5\x1b")); });
    EXPECT_FALSE(refund.ShowModal());
    EXPECT_FALSE(refund.isVisible());
}

TEST_F(ParcelScreen, ExonerationRewritesTheGroupsBillsAndNotesIt)
{
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    // The paid bill itself, or an open bill of a group with a paid bill
    // that carries a rate: refused before the dialog, in the engine's words.
    for (const qint64 line : {lights, county}) {
        prompts.asked.clear();
        g->setRow(rowOf(g, "ID", line));
        s->mnuEnterExoneration_Click();
        EXPECT_EQ(prompts.messages(), QStringList{lh::engine::ExonerationRefusalText(lh::engine::ExonerationCheck::BillPaid)});
        EXPECT_FALSE(s->ExonerationDialog()->isVisible());
    }
    EXPECT_EQ(sdb.db().value("Select Total From AssessedValues Where ID=?", {county}).toInt(), 10000);

    // A paid street-light line (no rate: the exoneration leaves it alone)
    // opens the dialog for the group's rated bills, which are open.
    sdb.db().execute("Update AssessedValues Set Rate=NULL Where ID=?", {lights});
    s->daoMain_Reposition();
    prompts.asked.clear();
    g->setRow(rowOf(g, "ID", lights));
    Script opened;
    opened.add([&] { return s->ExonerationDialog()->isVisible(); },
               [&] { QTest::mouseClick(s->ExonerationDialog()->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
    opened.start();
    s->mnuEnterExoneration_Click();
    EXPECT_TRUE(opened.done());
    EXPECT_TRUE(prompts.asked.isEmpty());

    // The lights bill moves to last year: the group of this year is open.
    sdb.db().execute("Update AssessedValues Set FiscalYear=2025 Where ID=?", {lights});
    s->daoMain_Reposition();
    g->setRow(rowOf(g, "ID", county));
    prompts.asked.clear();
    Script accepted;
    accepted.add([&] { return s->ExonerationDialog()->isVisible(); }, [&] {
        frmExoneration* d = s->ExonerationDialog();
        EXPECT_EQ(d->txtCurrentNum(5)->Value().toLongLong(), 10000);
        EXPECT_EQ(d->txtNewNum(0)->Value().toLongLong(), 0);
        for (auto [box, value] : {std::pair{0, "3000"}, {1, "7000"}, {3, "2000"}, {4, "4000"}}) {
            d->txtNewNum(box)->setFocus();
            d->txtNewNum(box)->selectAll();
            QTest::keyClicks(d->txtNewNum(box), QString::fromLatin1(value));
        }
        EXPECT_EQ(d->txtNewNum(2)->Value().toLongLong(), 10000); // totals follow at once
        EXPECT_EQ(d->txtNewNum(5)->Value().toLongLong(), 6000);
        prompts.answer(lh::vbYes);
        QTest::mouseClick(d->findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
    });
    accepted.start();
    s->mnuEnterExoneration_Click();
    EXPECT_TRUE(accepted.done());
    EXPECT_EQ(prompts.asked.value(0).title, "Enter Exoneration?");
    for (qint64 b : {county, muni}) {
        const auto r = sdb.db().row("Select Total, [Fair Total], [Tax Amount] From AssessedValues Where ID=?", {b});
        EXPECT_EQ(r->value(0).toInt(), 6000);
        EXPECT_EQ(r->value(1).toInt(), 10000);
        EXPECT_EQ(r->value(2).value<lh::Currency>(), lh::Currency::parse("33")); // 6000 x 5.5 / 1000
    }
    // The notes field shows the new line at once.
    EXPECT_TRUE(static_cast<MemoBox*>(s->txtFields(2))->Value().startsWith("Exoneration Entered: "));
    EXPECT_EQ(s->SSTab1()->tabText(2), "Notes *");
}

TEST_F(ParcelScreen, ExonerationRefusesANewValueTheBillsCannotTakeNamingItsBox)
{
    frmExoneration d;
    d.setPARID(kA);
    d.setTaxGroupID(1);
    d.setFiscalYear(2026);
    d.show();
    QApplication::setActiveWindow(&d);
    const struct {
        int box;
        const char* typed;
        QString text;
    } cases[] = {
        {0, "-5", "New Fair Market Land cannot be negative."},
        {4, "100000000000", "New Taxable Building cannot be more than $ 99,999,999,999.99."},
        {3, "99999999999", "New Taxable Total cannot be more than $ 99,999,999,999.99."}, // 99,999,999,999 + 1
    };
    for (const auto& c : cases) {
        d.Form_Activate();
        d.txtNewNum(4)->SetValue(1);
        d.txtNewNum(c.box)->setFocus();
        d.txtNewNum(c.box)->selectAll();
        QTest::keyClicks(d.txtNewNum(c.box), QString::fromLatin1(c.typed));
        prompts.asked.clear();
        QTest::mouseClick(d.findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
        EXPECT_EQ(prompts.messages(), QStringList{c.text}) << c.typed;
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.Entered());
    }
    EXPECT_TRUE(d.txtNewNum(5)->hasFocus());
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where Total<>10000"), 0);
    EXPECT_EQ(count("Select Count(*) From Parcels Where Notes Like 'Exoneration%'"), 0);
    d.hide();
}

// A New box selects its "$0" as it takes the focus, however it is reached
// (the opening, Tab, a click, the refusal sending the clerk back), so a
// value typed at once replaces it; each refusal names its box.
TEST_F(ParcelScreen, ExonerationNewBoxesTakeWhatIsTypedWholeAndRefusalsNameTheBox)
{
    frmParcels* s = open();
    // The street-light bill carries no rate, as its plug-in writes it: the
    // exoneration is of the group's rated bills, which are open.
    sdb.db().execute("Update AssessedValues Set Rate=NULL Where ID=?", {lights});
    frmExoneration* d = s->ExonerationDialog();
    auto keys = [d](const QString& typed) {
        lh::test::queueKeys(d, typed);
        QCoreApplication::processEvents();
    };
    auto accept = [&] {
        prompts.asked.clear();
        QTest::mouseClick(d->findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
        return prompts.messages();
    };
    Script typed;
    typed.add([d] { return d->isVisible() && d->isActiveWindow(); }, [&] {
        keys("-5000"); // New Land has the focus as the dialog opens
        EXPECT_EQ(accept(), QStringList{"New Fair Market Land cannot be negative."});
        EXPECT_EQ(QApplication::focusWidget(), d->txtNewNum(0));
        EXPECT_EQ(d->txtNewNum(0)->Value().toLongLong(), -5000);
        keys("0\t-5000");
        EXPECT_EQ(accept(), QStringList{"New Fair Market Building cannot be negative."});
        keys("0");
        QTest::mouseClick(d->txtNewNum(3), Qt::LeftButton);
        keys("-5000");
        EXPECT_EQ(accept(), QStringList{"New Taxable Land cannot be negative."});
        keys("2500");
        QTest::mouseClick(d->txtNewNum(4), Qt::LeftButton);
        QTest::keyClick(d->txtNewNum(4), Qt::Key_Backspace);
        EXPECT_EQ(accept(), QStringList{"Please enter a whole dollar amount in New Taxable Building."});
        EXPECT_EQ(QApplication::focusWidget(), d->txtNewNum(4));
        EXPECT_EQ(d->txtNewNum(3)->Value().toLongLong(), 2500);
        QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    typed.start();
    s->grdAssessedValues()->setRow(rowOf(s->grdAssessedValues(), "ID", county));
    s->mnuEnterExoneration_Click();
    EXPECT_TRUE(typed.done());
    EXPECT_TRUE(d->UserCanceled);
}

TEST_F(ParcelScreen, ExonerationTabsFromNewBoxToNewBoxInReadingOrderAtEveryOpening)
{
    // The read-only Current boxes are no Tab stops: the digits typed for
    // the next New box land in it. The dialog is kept between openings; left
    // by Cancel after the clerk had tabbed to its date, it opens again with
    // the keys in New Land, as at first.
    frmParcels* s = open();
    // The street-light bill carries no rate, as its plug-in writes it: the
    // exoneration is of the group's rated bills, which are open.
    sdb.db().execute("Update AssessedValues Set Rate=NULL Where ID=?", {lights});
    frmExoneration* d = s->ExonerationDialog();
    // Once the dialog is the active window, as the clerk's keys find it
    // (offscreen does not activate a window shown again once it was hidden
    // while active: the desktop does).
    auto shown = [d] {
        if (d->isVisible() && !d->isActiveWindow())
            QApplication::setActiveWindow(d);
        return d->isVisible() && d->isActiveWindow();
    };
    auto keys = [d](const QString& typed) {
        lh::test::queueKeys(d, typed);
        QCoreApplication::processEvents();
    };
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QList<QWidget*> stops;
        Script typed;
        typed.add(shown, [&] {
            EXPECT_EQ(QApplication::focusWidget(), d->txtNewNum(0));
            // The new totals follow from the values above them: no stops.
            keys(QStringLiteral("3000\t7000\t"));
            stops << QApplication::focusWidget();
            keys(QStringLiteral("\t"));
            stops << QApplication::focusWidget();
            EXPECT_EQ(d->txtNewNum(0)->Value().toLongLong(), 3000);
            EXPECT_EQ(d->txtNewNum(1)->Value().toLongLong(), 7000);
            EXPECT_EQ(d->txtNewNum(2)->Value().toLongLong(), 10000);
            EXPECT_EQ(d->txtCurrentNum(1)->Value().toLongLong(), 0); // as read from the bills
            EXPECT_EQ(stops, (QList<QWidget*>{d->txtNewNum(3), d->txtNewNum(4)}));
            keys(QStringLiteral("\t"));
            EXPECT_EQ(QApplication::focusWidget(), d->EffectiveDate());
            keys(QStringLiteral("\t\t"));
            EXPECT_EQ(QApplication::focusWidget(), d->findChild<QPushButton*>("btnCancel"));
            QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        typed.start();
        s->grdAssessedValues()->setRow(rowOf(s->grdAssessedValues(), "ID", county)); // the bill the clerk right-clicks
        s->mnuEnterExoneration_Click();
        EXPECT_TRUE(typed.done());
        EXPECT_TRUE(d->UserCanceled);
    }
    EXPECT_EQ(sdb.db().value("Select Total From AssessedValues Where ID=?", {county}).toInt(), 10000);
}

TEST_F(ParcelScreen, InterimBillInfoShowsTheInterimRowReadOnly)
{
    auto& db = sdb.db();
    const qint64 row = db.insert("Insert Into InterimBills (PARID, LOCATION, OWNER, [CNTY TX Dollars], Source, FiscalSubYear) "
                                 "Values (?, '12 ELM ST', 'SMITH JOHN', 12.5, 'interim.csv', 'A')",
                                 {kA});
    const qint64 interim = db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Interim, "
                                     "InterimID) Values (?, 1, 2026, 12.5, 1, ?)",
                                     {kA, row});
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    g->setRow(rowOf(g, "ID", interim));
    ASSERT_TRUE(s->PrepareBillsMenu());
    EXPECT_TRUE(item(s->mnuBills(), "mnuViewInterimBillInfo")->isVisible());
    frmInterimInfo* v = s->InterimViewer();
    Script script;
    script.add([&] { return v->isVisible(); }, [&] {
        Fields& f = v->koPropertyControl1()->Fields();
        EXPECT_EQ(f.Count(), db.row("Select * From InterimBills")->size() - 1);
        EXPECT_EQ(f.Item(1)->Name(), "PARID");
        EXPECT_EQ(f.Item("OWNER")->Value().toString(), "SMITH JOHN");
        EXPECT_EQ(f.Item("Book")->Value().toString(), ""); // no value
        EXPECT_EQ(v->koPropertyControl1()->FieldNameBackColor(), 0x0000FF00u);
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : v, "X");
        EXPECT_EQ(f.Item("OWNER")->Value().toString(), "SMITH JOHN");
        v->hide();
    });
    script.start();
    s->mnuViewInterimBillInfo_Click();
    EXPECT_TRUE(script.done());
    // Another bill replaces every row.
    v->SetInterimID(county);
    EXPECT_EQ(v->koPropertyControl1()->Fields().Count(), 0);
    EXPECT_EQ(v->InterimID(), county);
}

TEST_F(ParcelScreen, PostPaymentHandsTheTypedNumberToThePostingScreen)
{
    frmParcels* s = open();
    // Without a posting screen: it says so.
    Screens::Unregister("frmPostPayment");
    s->btnPostPayment_Click();
    EXPECT_EQ(prompts.messages(), QStringList{Screens::NotAvailableText()});

    FakePosting* posting = nullptr;
    Screens::Register("frmPostPayment", [&]() -> QWidget* { return posting = new FakePosting; });
    // A number without a parcel: the record hides, the button stays and hands it on.
    s->ParcelEntry1()->part(0)->setFocus();
    s->ParcelEntry1()->part(0)->selectAll();
    type("9-9-9-9");
    waitForEntry(s);
    ASSERT_TRUE(s->btnPostPayment()->isVisibleTo(s));
    QTest::mouseClick(s->btnPostPayment(), Qt::LeftButton);
    ASSERT_NE(posting, nullptr);
    EXPECT_EQ(posting->log, (QStringList{"AddParcel 09-009-009.0-009.00 single=true fromParcels=true", "shown"}));
    EXPECT_FALSE(posting->property("PostingFromParcelScreen").toBool());
    Screens::Unregister("frmPostPayment");
}

namespace {
std::shared_ptr<cParcelFunction> parcelFunction(const char* cls, const char* method, const char* icon, const char* caption)
{
    auto f = SiteConfig().ParcelFunctions()->Add(QString::fromLatin1(cls));
    f->MethodNumber = QString::fromLatin1(method);
    f->ICON = QString::fromLatin1(icon);
    f->ButtonText = QString::fromLatin1(caption);
    f->ToolTipText = QStringLiteral("Tip of ") + QString::fromLatin1(caption);
    return f;
}
} // namespace

TEST_F(ParcelScreen, PlugInToolbarCallsTheParcelFunctions)
{
    parcelFunction("Probe.PF", "2", "Print", "Print Bill");
    parcelFunction("Probe.PF", "3", "", "Nothing");
    parcelFunction("Probe.PF", "2", "", "Twice");          // same key: left out
    parcelFunction("Nowhere.PF", "1", "Other", "Missing");
    frmParcels* s = open();
    QList<QAction*> buttons = s->Toolbar1()->actions();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), "Probe.PF-2");
    EXPECT_EQ(buttons[0]->text(), "Print Bill");
    EXPECT_EQ(buttons[0]->toolTip(), "Tip of Print Bill");
    EXPECT_EQ(buttons[0]->property("imageKey").toString(), "Print");
    EXPECT_EQ(buttons[1]->property("imageKey").toString(), "WIZARD");
    EXPECT_EQ(buttons[2]->property("imageKey").toString(), "WIZARD");

    lh::test::ScratchDir dir;
    const QString record = dir.path("call.json");
    qputenv("LH_PROBE_RECORD", record.toLocal8Bit());
    auto called = [&]() -> QJsonObject {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QFile::remove(record);
        return o;
    };

    // True: the parcel is shown again, with the bill the plug-in added.
    qputenv("LH_PROBE_ANSWER", "True");
    const int before = s->grdAssessedValues()->rowCount();
    bill(4, "30.00");
    buttons[0]->trigger();
    QJsonObject o = called();
    EXPECT_EQ(o.value("member").toString(), "Method2");
    const QJsonArray args = o.value("args").toArray();
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args[0].toString().contains("<PARID>" + kA + "</PARID>")) << args[0].toString().toStdString();
    EXPECT_TRUE(args[0].toString().contains("<DBLocation>")) << args[0].toString().toStdString();
    EXPECT_EQ(args[1].toString(), SiteConfig().XML());
    EXPECT_EQ(s->grdAssessedValues()->rowCount(), before + 1);

    // False: nothing shown again.
    qputenv("LH_PROBE_ANSWER", "False");
    bill(4, "31.00");
    buttons[0]->trigger();
    EXPECT_EQ(called().value("member").toString(), "Method2");
    EXPECT_EQ(s->grdAssessedValues()->rowCount(), before + 1);

    // Method "3": nothing is called.
    buttons[1]->trigger();
    EXPECT_TRUE(called().isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty());

    // An error of the plug-in goes to the error report.
    qputenv("LH_PROBE_ANSWER", "error:5:no printer");
    buttons[0]->trigger();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.contains("no printer"));
    EXPECT_TRUE(prompts.asked[0].text.contains("Sub 'Toolbar1_ButtonClick' of Form 'frmParcels'"));

    // A class nobody serves: "Could not Load Component".
    buttons[2]->trigger();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1].title, "Could not Load Component");
    EXPECT_EQ(prompts.asked[1].text, "Could not Load Component.\r\rComponent Class Name:Nowhere.PF\r\rContact Corrix for more "
                                     "informtaion.");
    EXPECT_EQ(prompts.asked[1].style & 0xF0, lh::vbCritical);
    qunsetenv("LH_PROBE_RECORD");
    qunsetenv("LH_PROBE_ANSWER");
}

TEST_F(ParcelScreen, WhatWasTypedStaysWhenTheScreenIsActivatedAgain)
{
    // The clerk changes the location, switches to another program and
    // back: the screen shows the parcel again around it.
    lh::test::WindowManager wm(prompts);
    frmParcels* s = open();
    auto* location = static_cast<QLineEdit*>(s->txtFields(4));
    QTest::mouseClick(location, Qt::LeftButton);
    location->selectAll();
    type("14 ELM ST\t");
    wm.activate(s);
    wm.settle();
    waitForEntry(s);
    EXPECT_EQ(location->text(), "14 ELM ST");
    EXPECT_TRUE(s->HasUnsavedEdits());
    EXPECT_EQ(current(s), kA);
    s->KON1()->ClickButton("Save");
    EXPECT_EQ(sdb.db().value("Select Location From Parcels Where ParID=?", {kA}).toString(), "14 ELM ST");
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(ParcelScreen, TimeStampAddsALineToTheNotes)
{
    frmParcels* s = open();
    s->btnTimeStamp_Click();
    MemoBox* notes = static_cast<MemoBox*>(s->txtFields(2));
    EXPECT_TRUE(notes->Value().startsWith("\r\n"));
    EXPECT_TRUE(notes->Value().endsWith(" : "));
    EXPECT_TRUE(notes->Value().contains("2:05 pm", Qt::CaseInsensitive)) << notes->Value().toStdString();
    s->KON1()->ClickButton("Save");
    EXPECT_EQ(sdb.db().value("Select Notes From Parcels Where ParID=?", {kA}).toString(), notes->Value());
    s->daoMain_Reposition();
    EXPECT_EQ(s->SSTab1()->tabText(2), "Notes *");
}

TEST_F(ParcelScreen, LaysOutWithoutClippedCaptions)
{
    frmParcels* s = open();
    for (QSize size : {s->size(), QSize(800, 600)}) {
        s->resize(size);
        QCoreApplication::processEvents();
        for (int tab = 0; tab < s->SSTab1()->count(); ++tab) {
            s->SSTab1()->setCurrentIndex(tab);
            EXPECT_EQ(lh::test::ClippedCaptions(s), QStringList()) << size.width() << " tab " << tab;
        }
    }
    for (QWidget* dialog : std::initializer_list<QWidget*>{s->OwnerDialog(), s->AddressDialog(), s->ExonerationDialog()}) {
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(lh::test::ClippedCaptions(dialog), QStringList()) << dialog->objectName().toStdString();
        dialog->hide();
    }
}

TEST_F(ParcelScreen, ANumberTypedOverTheOneShownIsFoundWhateverTheSpeed)
{
    // Keys queued as a fast clerk's or a scanner's wait for the screen (each
    // key takes it 50 ms). The entry's change report, whose record display
    // writes the number found back into the entry, comes after no key at
    // all, after "01-001-" (the number shown, found again, while Block is
    // selected to be typed over) or after "01-001-019" (typed into Block
    // before the screen got round to what it had posted itself).
    const QString shown = QStringLiteral("01-001-012.0-007.00");
    const QString typed = QStringLiteral("01-001-019.0-008.00");
    for (const QString& id : {shown, typed})
        sdb.db().execute("Insert Into Parcels (ParID, Location) Values (?, 'X')", {id});
    frmParcels* s = open(shown);
    for (int pause : {0, 7, 10}) {
        parcel_test::typeOver(s->ParcelEntry1(), shown, typed, pause);
        EXPECT_EQ(s->ParcelEntry1()->Value(), typed) << "paused after " << pause;
        EXPECT_EQ(current(s), typed) << "paused after " << pause;
        EXPECT_TRUE(s->RecordShown());
    }
}

#include "frmparcels_test.moc"

// Another workstation holds the file as the clerk removes a bill, backs a
// payment out or enters an exoneration: the runner's box offers Retry,
// which does it once the file is free; Cancel leaves everything as it was
// (and the exoneration's dialog open on what was typed).
TEST_F(ParcelScreen, RemoveBackoutAndExonerationMetAtALockedFileAreRetriedOrLeftWhole)
{
    ProgramDatabase().setBusyTimeout(200);
    frmParcels* s = open();
    lh::Grid* g = s->grdAssessedValues();
    const qint64 hand = bill(4, "15.00");
    s->daoMain_Reposition();
    int boxes = 0;
    for (const int button : {lh::vbCancel, lh::vbRetry}) {
        SCOPED_TRACE(button == lh::vbRetry ? "Retry" : "Cancel");
        const bool retried = button == lh::vbRetry;
        {
            lh::test::HeldWrite other(sdb.path());
            ASSERT_TRUE(other.held());
            prompts.onMessage = other.answerLockedFile(button, &boxes);
            g->setRow(rowOf(g, "ID", hand));
            prompts.answer(lh::vbYes);
            s->mnuRemoveBill_Click();
            EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {hand}), retried ? 0 : 1);
        }
        {
            lh::test::HeldWrite other(sdb.path());
            ASSERT_TRUE(other.held());
            prompts.onMessage = other.answerLockedFile(button, &boxes);
            g->setRow(rowOf(g, "ID", lights));
            prompts.answer(lh::vbYes);
            s->mnuBackoutPayment_Click();
            EXPECT_EQ(count("Select Count(*) From Payments Where ID=?", {payment}), retried ? 0 : 1);
            EXPECT_EQ(g->cellText(rowOf(g, "ID", lights), frmParcels::colPayment), retried ? "UnPaid" : "PAID");
        }
    }
    EXPECT_EQ(boxes, 4);

    // The group's bills are open now: Accept at a locked file, Cancel, then Retry.
    g->setRow(rowOf(g, "ID", county));
    Script script;
    script.add([&] { return s->ExonerationDialog()->isVisible(); }, [&] {
        frmExoneration* d = s->ExonerationDialog();
        d->txtNewNum(3)->setFocus();
        d->txtNewNum(3)->selectAll();
        QTest::keyClicks(d->txtNewNum(3), "2000");
        for (const int button : {lh::vbCancel, lh::vbRetry}) {
            lh::test::HeldWrite other(sdb.path());
            ASSERT_TRUE(other.held());
            prompts.onMessage = other.answerLockedFile(button, &boxes);
            prompts.answer(lh::vbYes);
            QTest::mouseClick(d->findChild<QPushButton*>("btnAccept"), Qt::LeftButton);
            EXPECT_EQ(sdb.db().value("Select Total From AssessedValues Where ID=?", {county}).toInt(),
                      button == lh::vbRetry ? 2000 : 10000);
            EXPECT_EQ(d->isVisible(), button != lh::vbRetry);
            EXPECT_EQ(d->txtNewNum(3)->Value().toLongLong(), 2000);
        }
    });
    script.start();
    s->mnuEnterExoneration_Click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(boxes, 6);
    prompts.onMessage = nullptr;
}
