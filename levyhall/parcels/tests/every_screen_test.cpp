// Every screen of the parcels module and the dialogs they open, shown as the
// clerk reaches them over a parcel with owners and bills: Tab walks the
// controls in reading order and every text fits its room
// (testsupport/screencheck.h).

#include "levyhall/parcels/frmexoneration.h"
#include "levyhall/parcels/frminteriminfo.h"
#include "levyhall/parcels/frmissuerefund.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/moneybox.h"
#include "levyhall/parcels/ownerdialogs.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/parcels/tests/typeover.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"
#include "testsupport/values.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using lh::test::at;

using lh::test::WindowCheck;

// The parcel every case works on: SetUp stores it as frmParcels' LastViewedID, and postingUnderWay
// types it into the posting screen's parcel entry.
const QString kParcel = QStringLiteral("01-001-017.0-008.00");

// Wraps the parsed lh::Currency in a QVariant so a bill's tax amount binds as a currency value,
// e.g. money("1714.02").
QVariant money(const char* t) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(t))); }

// Declared ahead so the case factories below can reach the running fixture through current()
// before the class is complete.
class ParcelsScreens;
ParcelsScreens& current();

// Builds a scratch program database with one parcel, its two owners, a County and a Municipal bill
// and an interim bill, then registers the parcel screens and frmFilter.
class ParcelsScreens : public lh::test::EveryScreen {
protected:
    void SetUp() override
    {
        // The base SetUp runs first; TearDown mirrors this by running the base TearDown before
        // dropping screen instances.
        lh::test::EveryScreen::SetUp();
        sdb.makeProgramDatabase();
        SetOpenDatabasePath(sdb.path());
        auto& db = sdb.db();
        db.execute("Insert Into TaxCodes (Type, [Name]) Values ('R1', 'Residential')");
        db.execute("Insert Into LandUseCodes (Code, [Name]) Values ('R', 'Residence')");
        db.execute("Insert Into Parcels (ParID, [Paddr 1], [Paddr 2], [Paddr 3], Location, [Tax Code], LUC, Book, Page, Acres) "
                   "Values (?, 'JOHN Q SMITHSONIAN', 'PO BOX 1234', 'NORTH SAMPLETON PA 17000', '1234 N ELM STREET', 'R1', 'R', "
                   "12, 34, 1.5)",
                   {kParcel});
        db.execute("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate, Source) Values (?, 'SMITHSONIAN JOHN Q', "
                   "'SMITHSONIAN MARY ELIZABETH', ?, 'U')",
                   {kParcel, at(2020, 1, 1)});
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (1, 'County', 100, 0)");
        db.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (1, 'County/Municipal', 1)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, [Use]) "
                   "Values (1, 'County', 1, 2, 10, 1)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, [Use]) "
                   "Values (2, 'Municipal', 1, 0, 10, 1)");
        const qint64 period = db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                                        "PenaltyEnd) Values (?,?,?,?,?,?)",
                                        {at(2026, 3, 1), at(2026, 4, 30), at(2026, 5, 1), at(2026, 6, 30), at(2026, 7, 1),
                                         at(2026, 12, 31)});
        // Two bills, County 1714.02 and Municipal 857.01, 2571.03 in all; the posting cases and
        // the layout test rely on this total.
        for (qint64 type : {1, 2})
            db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Total, Rate) "
                      "Values (?, ?, 2026, ?, ?, 10000, 5.5)",
                      {kParcel, type, period, money(type == 1 ? "1714.02" : "857.01")});
        // The interim bill's source row; the AssessedValues row below points back to it through
        // InterimID.
        const qint64 interimRow = db.insert("Insert Into InterimBills (PARID, LOCATION, OWNER, [CNTY TX Dollars], Source, "
                                            "FiscalSubYear) Values (?, '1234 N ELM STREET', 'SMITHSONIAN JOHN Q', 12.5, "
                                            "'interim-sample.csv', 'A')",
                                            {kParcel});
        // Kept so the InterimBillInfo case can hand the viewer this bill's id.
        interimBill = db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Interim, InterimID) "
                                "Values (?, 1, 2026, 12.5, 1, ?)",
                                {kParcel, interimRow});
        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "1");
        lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", kParcel);
        // SiteConfig and ScreenStack are cleared here and again in TearDown, so nothing one test
        // leaves there reaches the next.
        SiteConfig().Clear();
        ScreenStack().Clear();
        Screens::Register("frmFilter", [] { return new frmFilter; });
        RegisterParcelScreens();
        // Parcel entries get frmFilter as their finder; TearDown resets it to empty once the
        // screens are unregistered.
        ParcelEntry::setFinderSource([] { return Screens::Instance("frmFilter"); });
    }
    void TearDown() override
    {
        lh::test::EveryScreen::TearDown();
        Screens::DropInstances();
        for (const QString& name : Screens::Names())
            Screens::Unregister(name);
        ParcelEntry::setFinderSource({});
        ScreenStack().Clear();
        SiteConfig().Clear();
        QCoreApplication::processEvents();
    }

public:
    // A screen as the main window shows it, activated, once its parcel entry
    // has reported the number it shows.
    QWidget* show(const char* name)
    {
        QWidget* w = Screens::Instance(QString::fromLatin1(name));
        // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void; a missing screen returns null instead.
        EXPECT_NE(w, nullptr) << name;
        if (!w)
            return nullptr;
        // Reset on every showing, so a screen reopened by a later case starts without a search id
        // and with SecondTimeThru false.
        w->setProperty("SearchID", QVariant());
        w->setProperty("SecondTimeThru", false);
        showActivated(w);
        if (auto* p = qobject_cast<frmParcels*>(w)) {
            // For the parcel screen the check waits until the parcel entry has reported its
            // number, so the check sees the filled box.
            parcel_test::waitForReport(p->ParcelEntry1());
            wm.settle();
        }
        return w;
    }
    void leave(QWidget* w)
    {
        w->hide();
        wm.settle();
    }

    // Id of the interim bill's AssessedValues row; 0 until SetUp inserts it.
    qint64 interimBill = 0;
    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    // Fixed at 12 May 2026, which lies in the seeded payment period's face range (1 May to 30
    // June).
    lh::test::FixedClock clock{lh::naive(QDate(2026, 5, 12), QTime(10, 0))};
};

// The fixture instance of the test now running, looked up by the EveryScreen base by type.
ParcelsScreens& current() { return lh::test::EveryScreen::Current<ParcelsScreens>(); }

auto screen(const char* name)
{
    // Shows the screen, runs the check on it, then hides it so the next case starts from a settled
    // window manager.
    return [name](const WindowCheck& check) {
        QWidget* w = current().show(name);
        check(w);
        current().leave(w);
    };
}

// The parcel screen on another of its tabs, as the clerk clicks it.
auto parcelsTab(int tab)
{
    return [tab](const WindowCheck& check) {
        auto* p = qobject_cast<frmParcels*>(current().show("frmParcels"));
        QTabBar* bar = p->SSTab1()->tabBar();
        // Clicked at the centre of the tab's rectangle on the tab bar itself, so the switch goes
        // through the mouse path rather than a direct index change.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        current().wm.settle();
        check(p);
        current().leave(p);
    };
}

// The parcel screen's dialogs, opened from its menus.
auto fromParcels(void (frmParcels::*open)())
{
    return [open](const WindowCheck& check) {
        auto* p = qobject_cast<frmParcels*>(current().show("frmParcels"));
        // Row 0 is the parcel's only owner row, so the owner dialogs open on that owner.
        p->grdOwners()->setRow(0); // the row the clerk right-clicks
        p->PrepareBillsMenu();
        // checkDialog runs the menu handler and checks the dialog it shows.
        current().checkDialog(check, [&] { (p->*open)(); });
        current().leave(p);
    };
}

// The posting screen in the middle of a payment: the parcel's bills on the
// lines and a check typed (short of the taxes, or over them). Each time a
// new payment: what an earlier opening left is dropped first.
frmPostPayment* postingUnderWay(const QString& check = QStringLiteral("857.01"))
{
    // Called on the instance before it is shown, so the screen appears with any earlier payment
    // already dropped.
    qobject_cast<frmPostPayment*>(Screens::Instance(QStringLiteral("frmPostPayment")))->Posting().StartNewPayment();
    // Stores a cash amount of 0, so the check typed below is the whole payment.
    lh::test::storeSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", "0");
    auto* f = qobject_cast<frmPostPayment*>(current().show("frmPostPayment"));
    f->ParcelEntry1->setValue(kParcel);
    QTest::mouseClick(f->btnAddParcel, Qt::LeftButton);
    current().wm.settle();
    // If Add Parcel put no lines on the grid, the failure message carries every prompt the screen
    // showed.
    EXPECT_GT(f->TDBGrid1->rowCount(), 0) << current().prompts.messages().join(u'|').toStdString();
    f->txtCheckNumber->setFocus();
    QTest::keyClicks(f->txtCheckNumber, QStringLiteral("1001"));
    f->txtNum[1]->setFocus();
    f->txtNum[1]->selectAll();
    QTest::keyClicks(f->txtNum[1], check);
    // Return commits the typed check amount, so the balance updates before the screen is returned.
    QTest::keyClick(f->txtNum[1], Qt::Key_Return);
    current().wm.settle();
    return f;
}

// Each case pairs a name with a lambda that opens its window and hands it to the check;
// TheTableHasEveryScreenTheModuleRegisters requires a case for every registered screen except
// frmFilter.
const lh::test::ScreenCase kCases[] = {
    {"frmParcels", screen("frmParcels")},
    {"frmParcels_PaymentPeriodsTab", parcelsTab(1)},
    {"frmParcels_NotesTab", parcelsTab(2)},
    {"frmParcels_AddNewOwner", fromParcels(&frmParcels::mnuAddNewOwner_Click)},
    {"frmParcels_ChangeAddress", fromParcels(&frmParcels::mnuChangeAddress_Click)},
    {"frmParcels_EditOwner", fromParcels(&frmParcels::mnuEditOwner_Click)},
    {"frmParcels_Exoneration", fromParcels(&frmParcels::mnuEnterExoneration_Click)},
    {"frmParcels_InterimBillInfo",
     [](const WindowCheck& check) {
         auto* p = qobject_cast<frmParcels*>(current().show("frmParcels"));
         frmInterimInfo* viewer = p->InterimViewer();
         // The id is set before the viewer is shown modally, so it opens on the seeded interim
         // bill.
         viewer->SetInterimID(current().interimBill);
         current().checkDialog(check, [&] { Screens::ShowModal(viewer); });
         current().leave(p);
     }},
    {"frmParcels_RecordFinder",
     [](const WindowCheck& check) {
         auto* p = qobject_cast<frmParcels*>(current().show("frmParcels"));
         // The navigator's Find button opens the record finder dialog.
         current().checkDialog(check, [&] { p->KON1()->ClickButton(QStringLiteral("Find")); });
         current().leave(p);
     }},
    {"frmTaxTypes", screen("frmTaxTypes")},
    {"frmTaxGroups", screen("frmTaxGroups")},
    {"frmReceiptCounters", screen("frmReceiptCounters")},
    {"frmPostPayment", screen("frmPostPayment")},
    {"frmPostPayment_UnderWay",
     [](const WindowCheck& check) {
         frmPostPayment* f = postingUnderWay();
         check(f);
         current().leave(f);
     }},
    {"frmPostPayment_SearchForParcel",
     [](const WindowCheck& check) {
         auto* f = qobject_cast<frmPostPayment*>(current().show("frmPostPayment"));
         current().checkDialog(check, [&] { QTest::mouseClick(f->btnSearchForParcel, Qt::LeftButton); });
         current().leave(f);
     }},
    {"frmPostPayment_IssueRefund",
     [](const WindowCheck& check) {
         // 3000.00 is over the 2571.03 billed by 428.97, an over-payment rather than a short one.
         frmPostPayment* f = postingUnderWay(QStringLiteral("3000.00"));
         current().checkDialog(check, [&] { f->btnIssueRefund->click(); });
         current().leave(f);
     }},
};

// Expands into one test per entry of kCases on this fixture.
LH_EVERY_SCREEN_TESTS(ParcelsScreens, kCases);

TEST_F(ParcelsScreens, TheTableHasEveryScreenTheModuleRegisters)
{
    // frmFilter is the navigation module's.
    EXPECT_EQ(lh::test::ScreensWithoutCase(Screens::Names(), std::begin(kCases), std::end(kCases), {QStringLiteral("frmFilter")}),
              QStringList());
}

// On an office monitor the payment stays whole beside the lines, which
// scroll to their last columns; the Imbalance shown or hidden moves no box.
TEST_F(ParcelsScreens, ThePostingScreenKeepsItsPaymentWholeAndTheLinesScroll)
{
    // The 857.01 check against the 2571.03 billed leaves 1714.02 short, which is the Imbalance
    // text asserted next.
    frmPostPayment* f = postingUnderWay(); // a check short of the taxes
    ASSERT_GT(f->TDBGrid1->rowCount(), 0);
    ASSERT_EQ(f->txtNum[5]->text(), "(Short $ 1,714.02)");
    auto* pay = f->findChild<QWidget*>("fraPayment");
    ASSERT_NE(pay, nullptr);
    // The payment frame's rectangle, mapped into the screen's coordinates, must lie wholly inside
    // the screen.
    EXPECT_TRUE(f->rect().contains(QRect(pay->mapTo(f, QPoint()), pay->size())));
    EXPECT_GE(pay->width(), pay->sizeHint().width());
    // It shrinks to fit a monitor of 800 x 600 too, frame and all.
    EXPECT_LE(f->minimumSize().width(), 800 - 2 * 4);
    EXPECT_LE(f->minimumSize().height(), 600 - 40);
    // Maps a widget's rectangle into the posting screen's coordinates, so positions taken before
    // and after the balance can be compared.
    auto where = [f](QWidget* w) { return QRect(w->mapTo(f, QPoint()), w->size()); };
    const QRect cash = where(f->txtNum[0]), post = where(f->btnPostPayment), frame = where(pay);

    // The payment periods are a scroll away.
    QScrollBar* across = f->TDBGrid1->horizontalScrollBar();
    EXPECT_GT(across->maximum(), 0);
    // Once scrolled to the period column, that column's right edge must end inside the grid's
    // viewport.
    f->TDBGrid1->scrollToItem(f->TDBGrid1->item(0, frmPostPayment::colPeriod));
    const QHeaderView* h = f->TDBGrid1->horizontalHeader();
    EXPECT_LE(h->sectionViewportPosition(frmPostPayment::colPeriod) + h->sectionSize(frmPostPayment::colPeriod), h->viewport()->width());

    // Balanced, the Imbalance is hidden; nothing else moves.
    f->txtNum[0]->setFocus();
    f->txtNum[0]->selectAll();
    // 1714.02 cash plus the 857.01 check makes 2571.03, exactly the taxes, so the Imbalance box
    // should hide.
    QTest::keyClicks(f->txtNum[0], QStringLiteral("1714.02"));
    for (int pass = 0; pass < 4; ++pass) // the layout as the screen is painted next
        QCoreApplication::processEvents();
    // ASSERT stops the test here, so the position comparisons below run only once the Imbalance is
    // actually hidden.
    ASSERT_FALSE(f->txtNum[5]->isVisible());
    EXPECT_EQ(where(f->txtNum[0]), cash);
    EXPECT_EQ(where(f->btnPostPayment), post);
    // The cash box, Post button and payment frame must keep the rectangles recorded while the
    // Imbalance was showing.
    EXPECT_EQ(where(pay), frame);
    leave(f);
}

} // namespace
