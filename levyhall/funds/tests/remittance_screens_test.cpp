// The remittance screens over a scratch database: the Remittal report of a
// printed and of an accepted remittance as pdftotext reads it, and the
// builder and review driven offscreen as the clerk drives them.

#include "levyhall/engine/remittance.h"
#include "levyhall/engine/tests/remittancefixture.h"
#include "levyhall/engine/worktables.h"
#include "levyhall/funds/districtselector.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/grid/grid.h"
#include "platform/report/engine.h"
#include "platform/settings/settings.h"
#include "testsupport/enginework.h"
#include "testsupport/fixedclock.h"
#include "testsupport/heldwrite.h"
#include "testsupport/itemclicks.h"
#include "testsupport/paintlog.h"
#include "testsupport/pdftext.h"
#include "testsupport/python.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::test::BillSpec;
using lh::test::BillState;
using lh::test::remittanceDay;

using lh::test::linesWith;
using lh::test::pdfPages;

// "$ 1,234.56" of a sum of amounts, added up by Python's decimal module.
QString pythonSum(const QStringList& amounts)
{
    const QStringList out = lh::test::python(QStringLiteral("import sys, decimal\n"
                                                            "t = sum(decimal.Decimal(l) for l in sys.stdin.read().split())\n"
                                                            "print('$ {:,.2f}'.format(t))\n"),
                                             {amounts.join(QLatin1Char(' '))});
    return out.isEmpty() ? QString() : out.first();
}

class RemittanceScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb_.makeProgramDatabase();
        savedDistricts_ = SiteConfig().Districts();
        auto d = std::make_shared<cDistricts>();
        d->Add(QStringLiteral("01"), QStringLiteral("North"));
        d->Add(QStringLiteral("05"), QStringLiteral("South"));
        SiteConfig().setDistricts(d);
        SetReportEngine(&reports_);
        ScreenStack().Clear();
    }
    void TearDown() override
    {
        SetReportEngine(nullptr);
        SiteConfig().setDistricts(savedDistricts_);
        ScreenStack().Clear();
    }

    lh::db::Connection& db() { return sdb_.db(); }
    qint64 count(const QString& sql) { return db().value(lh::test::rawSql(sql)).toLongLong(); }

    // The screen as the main window shows it: loaded on showing.
    void open(QWidget& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // Shown and activated as the window manager activates it, and settled.
    static void openActive(QWidget& w, lh::test::WindowManager& wm)
    {
        w.show();
        wm.activate(&w);
        wm.settle();
    }
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The builder keeps its choices (tax type, bill kind, uncleared payments)
    // as settings: each test starts from none.
    lh::test::ScratchSettings settings_;

    // Remittances 1 .. count, remittance n of n x per bills of 40.00, accepted on June n.
    void acceptRemittances(int count, int per = 1)
    {
        for (int n = 1; n <= count; ++n) {
            lh::engine::RemittanceBuilder builder(db());
            for (int i = 0; i < n * per; ++i)
                fixture_.paid(QStringLiteral("01-%1-%2-001.00").arg(n).arg(i), "40.00");
            builder.Build({1, 2026, QString(), lh::engine::BillKind::AllBills, false});
            builder.MarkAll(true);
            ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, lh::engine::RemittancePrintOutcome::Printed);
            ASSERT_EQ(builder.Accept(QDate(2026, 6, n)).remittalId, n);
        }
    }

    lh::test::FixedClock clock_{remittanceDay(2026, 6, 2, 9, 30)};
    lh::test::ScratchDir dir_;
    lh::test::ScratchDatabase sdb_;
    lh::test::RemittanceFixture fixture_{sdb_.db()};
    lh::report::PdfEngine reports_{dir_.path()};
    lh::test::ScriptedPrompter prompter_;
    std::shared_ptr<cDistricts> savedDistricts_;
};

TEST_F(RemittanceScreens, TheRemittalReportOf120BillsHasASummaryAndThreePagesOfBillsNumberedTwoToFour)
{
    QStringList amounts;
    lh::db::Transaction tx(db());
    for (int i = 0; i < 120; ++i) {
        static const char* const paid[] = {"98.00", "100.00", "110.01", "1234.57"};
        const char* amount = paid[i % 4];
        fixture_.paid(QStringLiteral("%1-%2-001.0-001.00").arg(i % 2 ? "05" : "01").arg(i, 3, 10, QLatin1Char('0')), amount);
        amounts << QString::fromLatin1(amount);
    }
    tx.commit();
    const QString total = pythonSum(amounts);
    ASSERT_FALSE(total.isEmpty()) << "python3 did not answer";

    lh::engine::RemittanceBuilder builder(db());
    builder.Build({1, 2026, QStringLiteral("ALL"), lh::engine::BillKind::AllBills, false});
    builder.MarkAll(true);
    const lh::engine::RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 2));
    ASSERT_EQ(p.status, lh::engine::RemittancePrintOutcome::Printed);
    const QString pdf = dir_.path(QStringLiteral("remittal.pdf"));
    lh::report::WritePdf(p.job, pdf);
    QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Number of Bills:"), QStringLiteral("120")}).size(), 1);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Amount Remitted:"), total}).size(), 1) << pages[0].toStdString();
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Districts:"), QStringLiteral("01, 05")}).size(), 1);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Remittance Number:"), QStringLiteral("Not yet accepted")}).size(), 2);
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const QString& text = pages[page - 1];
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 4").arg(page)));
        // The receipts of the page's block of 50, and no other.
        for (int i = 0; i < 120; ++i) {
            const int receipt = 1001 + i;
            EXPECT_EQ(text.contains(QString::number(receipt) + QLatin1Char(' ')), 2 + i / 50 == page) << receipt;
        }
    }
    EXPECT_EQ(linesWith(pages[3], {QStringLiteral("Grand Total (120 bills)"), total}).size(), 1) << pages[3].toStdString();

    // The reprint of the accepted remittance: the same bills and total, with its number.
    const auto accepted = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(accepted.status, lh::engine::RemittanceAcceptOutcome::Accepted);
    lh::report::WritePdf(*lh::engine::RemittalReprintJob(db(), accepted.remittalId), pdf);
    pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Remittance Number:"), QString::number(accepted.remittalId)}).size(), 2);
    EXPECT_EQ(linesWith(pages[3], {QStringLiteral("Grand Total (120 bills)"), total}).size(), 1);
}

// The main window offers the builder by the check registered beside it:
// a pending bill is not paid yet.
TEST_F(RemittanceScreens, TheBuilderHasWorkOnceABillIsPaid)
{
    RegisterRemittanceScreens();
    fixture_.add({"01-004-001.0-001.00", 1, 2026, BillState::Pending});
    EXPECT_EQ(Screens::HasWork(QStringLiteral("frmCreateRemittance"), db()), std::optional<bool>(false));
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00");
    EXPECT_EQ(Screens::HasWork(QStringLiteral("frmCreateRemittance"), db()), std::optional<bool>(true));
    EXPECT_EQ(Screens::HasWork(QStringLiteral("frmRemittals"), db()), std::nullopt);
}

TEST_F(RemittanceScreens, BuildMarkAllPrintAndAcceptThenTheReviewShowsTheRemittance)
{
    const qint64 a = fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00", remittanceDay(2026, 3, 1));
    fixture_.paid(QStringLiteral("05-002-001.0-001.00"), "98.00", remittanceDay(2026, 3, 2));
    fixture_.paid(QStringLiteral("05-003-001.0-001.00"), "110.01", remittanceDay(2026, 3, 5));
    fixture_.add({"01-004-001.0-001.00", 1, 2026, BillState::Pending});
    fixture_.add({"01-005-001.0-001.00", 1, 2026, BillState::Open});
    fixture_.addOwner(QStringLiteral("01-001-001.0-001.00"), QStringLiteral("Ann Arbor"), remittanceDay(2020, 1, 1));
    lh::test::storeSetting(LevyhallTitle(), QStringLiteral("frmCreateRemittance"), QStringLiteral("SelectedTaxTypeID"), QStringLiteral("1"));

    RegisterRemittanceScreens();
    auto* w = qobject_cast<frmCreateRemittance*>(Screens::Instance(QStringLiteral("frmCreateRemittance")));
    ASSERT_TRUE(w);
    open(*w);
    EXPECT_TRUE(prompter_.messages().isEmpty());
    EXPECT_EQ(w->cboTaxType->count(), 2); // the disabled tax type is not offered
    EXPECT_EQ(w->cboTaxType->currentText(), QStringLiteral("County"));
    EXPECT_EQ(w->cboFiscalYear->currentText(), QStringLiteral("2026"));
    EXPECT_TRUE(w->ucDistrictSelector1->Enabled());
    EXPECT_FALSE(w->grdRemittals->isVisible());
    EXPECT_FALSE(w->btnPrintReport->isEnabled());

    prompter_.answer(lh::vbYes);
    click(w->btnBuild);
    ASSERT_EQ(prompter_.messages().size(), 1);
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Build Remittance"));
    EXPECT_TRUE(w->grdRemittals->isVisible());
    EXPECT_FALSE(w->cboTaxType->isEnabled());
    EXPECT_FALSE(w->btnBuild->isEnabled());
    ASSERT_EQ(w->grdRemittals->rowCount(), 3);
    EXPECT_EQ(w->lblPaymentCount[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(w->txtNum[0]->text(), QStringLiteral("$ 308.01"));
    EXPECT_EQ(w->grdRemittals->cellText(0, frmCreateRemittance::colOwner), QStringLiteral("Ann Arbor"));
    EXPECT_EQ(w->grdRemittals->cellText(1, frmCreateRemittance::colPaidInPeriod), QStringLiteral("Discount"));
    EXPECT_EQ(w->txtStart->text(), QStringLiteral("03/01/2026"));
    EXPECT_EQ(w->txtEnd->text(), QStringLiteral("03/05/2026"));

    // A tick in the grid reaches the totals.
    QAbstractItemModel* m = w->grdRemittals->view()->model();
    ASSERT_TRUE(m->setData(m->index(0, frmCreateRemittance::colSelected), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblPaymentCount[1]->text() == QLatin1String("1"); }, 60000));
    EXPECT_TRUE(w->Builder().IsMarked(a));
    EXPECT_EQ(w->txtNum[1]->text(), QStringLiteral("$ 100.00"));
    EXPECT_TRUE(w->btnPrintReport->isEnabled());

    click(w->btnSelectAll);
    EXPECT_EQ(w->lblPaymentCount[1]->text(), QStringLiteral("3"));
    EXPECT_EQ(w->txtNum[1]->text(), QStringLiteral("$ 308.01"));

    click(w->btnPrintReport);
    ASSERT_EQ(reports_.files().size(), 1);
    const QString printed = pdfPages(reports_.lastFile()).join(QString());
    EXPECT_EQ(linesWith(printed, {QStringLiteral("Grand Total (3 bills)"), QStringLiteral("$ 308.01")}).size(), 1) << printed.toStdString();
    EXPECT_TRUE(w->RemittancePrinted());
    EXPECT_TRUE(w->btnAcceptRemittance->isEnabled());
    EXPECT_FALSE(w->grdRemittals->isEnabled());
    EXPECT_FALSE(w->btnSelectAll->isEnabled());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 3);

    prompter_.answer(lh::vbYes);
    click(w->btnAcceptRemittance);
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Accept Remittance?"));
    EXPECT_FALSE(w->isVisible());
    const qint64 id = count(QStringLiteral("Select Max(ID) From Remittals"));
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where Remitted<>0 And RemittalID=%1").arg(id)), 3);
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmCreateRemittance"), QStringLiteral("BillTypeIndex")), QStringLiteral("0"));
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmCreateRemittance"), QStringLiteral("chkAllowUnclearedPayments")),
              QStringLiteral("0"));

    // The review, asked for that remittance as the screen stack asks.
    auto* r = qobject_cast<frmRemittals*>(Screens::Instance(QStringLiteral("frmRemittals")));
    ASSERT_TRUE(r);
    r->setProperty("SecondTimeThru", false);
    r->setProperty("SearchID", id);
    open(*r);
    r->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r));
    EXPECT_EQ(r->CurrentRemittalID(), id);
    EXPECT_EQ(r->txtText0->text(), QStringLiteral("County"));
    EXPECT_EQ(r->txtNum[1]->text(), QStringLiteral("$ 308.01"));
    EXPECT_EQ(r->lblPaymentCount1->text(), QStringLiteral("(3)"));
    EXPECT_EQ(r->txtDate->text(), QStringLiteral("06/02/2026"));
    ASSERT_EQ(r->grdRemittals->rowCount(), 3);
    EXPECT_EQ(r->grdRemittals->cellText(0, frmRemittals::colOwner), QStringLiteral("Ann Arbor"));
    EXPECT_EQ(r->grdRemittals->cellText(0, frmRemittals::colPostedDate), QStringLiteral("3/1/2026"));

    // Its reprint.
    r->KON1_PrintButtonPressed();
    ASSERT_EQ(reports_.files().size(), 2);
    const QString reprinted = pdfPages(reports_.lastFile()).join(QString());
    // The heading of both pages, and the summary.
    EXPECT_EQ(linesWith(reprinted, {QStringLiteral("Remittance Number:"), QString::number(id)}).size(), 3);
    EXPECT_EQ(linesWith(reprinted, {QStringLiteral("Grand Total (3 bills)"), QStringLiteral("$ 308.01")}).size(), 1);

    // View Parcel: to the bill's parcel, and back to this remittance afterwards.
    r->grdRemittals->setRow(1);
    r->mnuViewParcel_Click();
    EXPECT_FALSE(r->isVisible());
    ASSERT_EQ(ScreenStack().Count(), 2);
    r->hide();
    Screens::DropInstances();
}

// A clerk marking bills in the grid as fast as the keys and the mouse go:
// every mark reaches the builder and its totals (which the screen shows
// without reading the file), and the grid reads the lines it shows a
// screenful at a time, once per load of the list, however often it paints
// them.
TEST_F(RemittanceScreens, MarksTypedAndClickedWithNoDelayAllReachTheTotalsAndTheGridReadsItsLinesOncePerLoad)
{
    lh::db::Transaction tx(db());
    for (int i = 0; i < 300; ++i)
        fixture_.paid(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? "10.00" : "20.00");
    tx.commit();
    frmCreateRemittance w;
    open(w);
    prompter_.answer(lh::vbYes);
    const int readsBefore = w.Builder().LineReadsMade();
    click(w.btnBuild);
    ASSERT_EQ(w.grdRemittals->rowCount(), 300);
    EXPECT_EQ(w.txtNum[0]->text(), QStringLiteral("$ 4,500.00"));
    // The first screenful painted is read with one statement.
    QTableView* grid = w.grdRemittals->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Builder().LinesRead() > 0; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Builder().LineReadsMade() - readsBefore, 1);
    EXPECT_GE(w.Builder().LinesRead(), grid->rowAt(grid->viewport()->height() - 1) - grid->rowAt(0) + 1);

    // Space, Down, Space, ... on the Selected column, then two mouse clicks
    // on check boxes further down, with no pause in between.
    QTableView* v = grid;
    v->setFocus();
    v->setCurrentIndex(v->model()->index(0, frmCreateRemittance::colSelected));
    for (int row = 0; row < 5; ++row) {
        QTest::keyClick(v, Qt::Key_Space);
        QTest::keyClick(v, Qt::Key_Down);
    }
    for (int row : {7, 8})
        lh::test::clickItemCheck(v, v->model()->index(row, frmCreateRemittance::colSelected));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.grdRemittals->lineChanged(); }, 60000));
    EXPECT_EQ(w.lblPaymentCount[1]->text(), QStringLiteral("7"));
    EXPECT_EQ(w.txtNum[1]->text(), QStringLiteral("$ 110.00")); // rows 0, 2, 4, 8 at 20.00; 1, 3, 7 at 10.00
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From temp.TempRemittals Where Selected<>0")), 7);
    for (int row : {0, 1, 2, 3, 4, 7, 8})
        EXPECT_TRUE(w.Builder().IsMarked(w.BillIdAt(row))) << row;

    // Painting every row reads each line once at most; painting them again reads none.
    const int before = w.Builder().LinesRead();
    int once = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < 300; ++row)
            ASSERT_EQ(w.grdRemittals->cellText(row, frmCreateRemittance::colParID),
                      QStringLiteral("01-%1-001.0-001.00").arg(row, 3, 10, QLatin1Char('0')));
        if (pass == 0)
            once = w.Builder().LinesRead();
    }
    EXPECT_LE(once - before, 300);
    EXPECT_EQ(w.Builder().LinesRead(), once);

    // Marks taken off the same ways: Space on row 2, a click on row 7's box.
    v->setCurrentIndex(v->model()->index(2, frmCreateRemittance::colSelected));
    QTest::keyClick(v, Qt::Key_Space);
    QTest::keyClick(v, Qt::Key_Down);
    lh::test::clickItemCheck(v, v->model()->index(7, frmCreateRemittance::colSelected));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.grdRemittals->lineChanged(); }, 60000));
    EXPECT_EQ(w.lblPaymentCount[1]->text(), QStringLiteral("5"));
    EXPECT_EQ(w.txtNum[1]->text(), QStringLiteral("$ 80.00"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From temp.TempRemittals Where Selected<>0")), 5);
    for (int row : {2, 7})
        EXPECT_FALSE(w.Builder().IsMarked(w.BillIdAt(row))) << row;
    // A bill taken off is not printed.
    const qint64 off2 = w.BillIdAt(2), off7 = w.BillIdAt(7);
    click(w.btnPrintReport);
    ASSERT_TRUE(w.Builder().Printed());
    EXPECT_EQ(w.Builder().Printed()->count(), 5);
    EXPECT_FALSE(w.Builder().Printed()->billIds.contains(off2));
    EXPECT_FALSE(w.Builder().Printed()->billIds.contains(off7));
    prompter_.answer(lh::vbYes); // Cancel backs the print out
    click(w.btnCancel);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID<>0")), 0);
}

TEST_F(RemittanceScreens, WithUnclearedPaymentsAllowedAPendingBillShowsYellowInItsSelectedAndPendingCells)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"));
    fixture_.add({"01-002-001.0-001.00", 1, 2026, BillState::Pending});
    frmCreateRemittance w;
    open(w);
    w.chkAllowUnclearedPayments->setChecked(true);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_EQ(w.grdRemittals->rowCount(), 2);
    QAbstractItemModel* m = w.grdRemittals->view()->model();
    const QColor yellow(255, 255, 0);
    for (int col = 0; col < m->columnCount(); ++col) {
        const bool colored = col == frmCreateRemittance::colSelected || col == frmCreateRemittance::colPaymentPending;
        EXPECT_NE(m->data(m->index(0, col), Qt::BackgroundRole).value<QColor>(), yellow) << col;
        EXPECT_EQ(m->data(m->index(1, col), Qt::BackgroundRole).value<QColor>() == yellow, colored) << col;
    }
    click(w.btnCancel);
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmCreateRemittance"), QStringLiteral("chkAllowUnclearedPayments")),
              QStringLiteral("1"));
}

TEST_F(RemittanceScreens, WithOneConfiguredDistrictTheSelectorStaysOnAllAndDisabled)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"));
    fixture_.paid(QStringLiteral("05-001-001.0-001.00"));
    auto one = std::make_shared<cDistricts>();
    one->Add(QStringLiteral("01"), QStringLiteral("North"));
    SiteConfig().setDistricts(one);
    frmCreateRemittance w;
    open(w);
    EXPECT_EQ(w.ucDistrictSelector1->SelectedItems(), QStringLiteral("ALL"));
    EXPECT_FALSE(w.ucDistrictSelector1->Enabled());
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    EXPECT_EQ(w.grdRemittals->rowCount(), 2); // no district piece: every parcel
    EXPECT_FALSE(w.ucDistrictSelector1->Enabled());
    click(w.btnCreateNewRemittance);
    EXPECT_FALSE(w.ucDistrictSelector1->Enabled());
    click(w.btnCancel);
}

TEST_F(RemittanceScreens, TheReviewWithoutARemittanceListsNoBills)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00")); // free, RemittalID 0
    frmRemittals r;
    open(r);
    EXPECT_EQ(r.CurrentRemittalID(), 0);
    EXPECT_EQ(r.grdRemittals->rowCount(), 0);
    EXPECT_EQ(r.lblPaymentCount1->text(), QStringLiteral("(0)"));
    EXPECT_EQ(r.txtNum[1]->text(), QStringLiteral("$ 0.00"));
    r.mnuViewParcel_Click();
    EXPECT_EQ(ScreenStack().Count(), 0);
    r.hide();
}

TEST_F(RemittanceScreens, WithNothingToRemitTheBuilderOpensWithBuildDisabledAndSaysWhy)
{
    struct Case {
        const char* what;
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"every tax type disabled", "Update TaxTypes Set Disabled=1", "There is no tax type to remit"},
        {"every bill remitted", "Update AssessedValues Set Remitted=1, RemittalID=4", "There are no bills left to remit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute("Update TaxTypes Set Disabled=0 Where ID<3");
        db().execute("Delete From AssessedValues");
        fixture_.paid(QStringLiteral("01-001-001.0-001.00"));
        db().execute(lh::test::rawSql(QString::fromLatin1(c.sql)));
        frmCreateRemittance w;
        prompter_.asked.clear();
        open(w);
        ASSERT_EQ(prompter_.messages().size(), 1);
        EXPECT_TRUE(prompter_.messages().first().startsWith(QString::fromLatin1(c.message))) << prompter_.messages().first().toStdString();
        EXPECT_FALSE(w.btnBuild->isEnabled());
        click(w.btnCancel);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(RemittanceScreens, AnUnknownDistrictIsRefusedAndAChangedBillSendsTheClerkBackToPrintAgain)
{
    const qint64 a = fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00");
    fixture_.paid(QStringLiteral("05-001-001.0-001.00"), "50.00");
    SiteConfig().Districts()->Add(QStringLiteral("7"), QStringLiteral("West")); // configured, but no Districts row

    frmCreateRemittance w;
    open(w);
    w.ucDistrictSelector1->SetSelectedItems(QStringLiteral("7"));
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_EQ(prompter_.messages().size(), 2);
    EXPECT_TRUE(prompter_.messages().last().startsWith(QStringLiteral("District 7 is not in the list of districts")));
    EXPECT_TRUE(w.btnBuild->isEnabled());
    EXPECT_FALSE(w.grdRemittals->isVisible());
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmCreateRemittance"), QStringLiteral("SelectedDistricts")),
              QStringLiteral("7"));

    w.ucDistrictSelector1->SetSelectedItems(QStringLiteral("1,5"));
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_EQ(w.grdRemittals->rowCount(), 2);
    click(w.btnSelectAll);
    click(w.btnPrintReport);
    ASSERT_TRUE(w.btnAcceptRemittance->isEnabled());

    // Another workstation backs out a printed bill's payment.
    auto other = lh::db::Connection::open(sdb_.path());
    other.execute("Update AssessedValues Set Paid=0, PaymentID=0, AmountPaid=0 Where ID=?", {a});
    prompter_.answer(lh::vbYes);
    click(w.btnAcceptRemittance);
    EXPECT_TRUE(prompter_.messages().last().startsWith(QStringLiteral("The bills changed since printing, print again.")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 0);
    EXPECT_FALSE(w.btnAcceptRemittance->isEnabled());
    EXPECT_TRUE(w.grdRemittals->isEnabled());
    EXPECT_EQ(w.grdRemittals->rowCount(), 1);
    EXPECT_EQ(w.lblPaymentCount[1]->text(), QStringLiteral("1"));

    // Printed again, then cancelled: asked first, and the printed bill is freed.
    click(w.btnPrintReport);
    prompter_.answer(lh::vbNo);
    click(w.btnCancel);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Cancel Remittance?"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 1);
    prompter_.answer(lh::vbYes);
    click(w.btnCancel);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID<>0")), 0);
    other.close();
}

// A report engine that cannot run the report (printer gone, layout broken).
class FailingReports : public lh::report::ReportEngine {
public:
    void Preview(const lh::report::Job&) override
    {
        throw lh::Error(20545, QStringLiteral("Report"), QStringLiteral("The report could not be run."));
    }
};

TEST_F(RemittanceScreens, CreateNewAsksAsTheMarksAndPrintStandAndAFailedPrintLeavesAcceptDisabled)
{
    const qint64 a = fixture_.paid(QStringLiteral("01-001-001.0-001.00"));
    fixture_.paid(QStringLiteral("05-001-001.0-001.00"), "50.00");
    const QString form = QStringLiteral("frmCreateRemittance");
    lh::test::storeSetting(LevyhallTitle(), form, QStringLiteral("SelectedTaxTypeID"), QStringLiteral("3")); // now disabled
    frmCreateRemittance w;
    open(w);
    EXPECT_EQ(w.cboTaxType->currentText(), QStringLiteral("County")); // the first item
    // The clerk's pick is remembered; the screen's own fill is not.
    emit w.cboTaxType->activated(1);
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), form, QStringLiteral("SelectedTaxTypeID")), QStringLiteral("2"));
    w.cboTaxType->setCurrentIndex(0);
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), form, QStringLiteral("SelectedTaxTypeID")), QStringLiteral("2"));
    emit w.cboTaxType->activated(0); // County again, which a Create New starts on

    auto build = [&] {
        prompter_.answer(lh::vbYes);
        click(w.btnBuild);
        ASSERT_TRUE(w.grdRemittals->isVisible());
    };
    // Nothing marked: back to the criteria without a question.
    build();
    const qsizetype asked = prompter_.asked.size();
    click(w.btnCreateNewRemittance);
    EXPECT_EQ(prompter_.asked.size(), asked);
    EXPECT_FALSE(w.grdRemittals->isVisible());
    EXPECT_TRUE(w.btnBuild->isEnabled());

    // Marked, not printed: asked, and No keeps the list.
    build();
    click(w.btnSelectAll);
    prompter_.answer(lh::vbNo);
    click(w.btnCreateNewRemittance);
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Build New Remittance Report"));
    EXPECT_EQ(prompter_.lastMessage()->style, lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2);
    EXPECT_TRUE(w.grdRemittals->isVisible());
    EXPECT_EQ(w.lblPaymentCount[1]->text(), QStringLiteral("2"));

    // A report that cannot run: the error names the place, the marks stay
    // changeable and Accept stays disabled.
    FailingReports failing;
    SetReportEngine(&failing);
    click(w.btnPrintReport);
    EXPECT_TRUE(prompter_.lastMessage()->text.contains(QStringLiteral("Sub 'btnPrintReport_Click' of Form 'frmCreateRemittance'")))
        << prompter_.lastMessage()->text.toStdString();
    EXPECT_EQ(prompter_.lastMessage()->style & lh::vbAbortRetryIgnore, 0);
    EXPECT_FALSE(w.RemittancePrinted());
    EXPECT_FALSE(w.btnAcceptRemittance->isEnabled());
    EXPECT_TRUE(w.btnSelectAll->isEnabled());
    SetReportEngine(&reports_);

    // Printed: asked with the printed copy in mind; Yes frees the printed bills.
    click(w.btnPrintReport);
    ASSERT_TRUE(w.btnAcceptRemittance->isEnabled());
    EXPECT_EQ(count(QStringLiteral("Select RemittalID From AssessedValues Where ID=%1").arg(a)), -1);
    prompter_.answer(lh::vbYes);
    click(w.btnCreateNewRemittance);
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Create a New Remittance Report"));
    EXPECT_EQ(prompter_.lastMessage()->style, lh::vbYesNoCancel | lh::vbInformation | lh::vbDefaultButton2);
    EXPECT_TRUE(prompter_.lastMessage()->text.contains(QStringLiteral("The printed copy should be destroyed")));
    EXPECT_FALSE(w.grdRemittals->isVisible());
    EXPECT_FALSE(w.btnAcceptRemittance->isEnabled());
    EXPECT_FALSE(w.btnCreateNewRemittance->isEnabled());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID<>0 Or ReportPage<>0")), 0);

    // The kind of bill is stored as the screen is left, and read at the next reset.
    w.cboInterims->setCurrentIndex(1);
    click(w.btnCancel);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), form, QStringLiteral("BillTypeIndex")), QStringLiteral("1"));
    open(w);
    EXPECT_EQ(w.cboInterims->currentIndex(), 1);
    click(w.btnCancel);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 0);
}

// The totals' refresh reads nothing; what the timer may still write is the
// grid's line, and a line that cannot be written is reported once (not at
// every tick while its box is open, nor after) and leaves the totals alone.
TEST_F(RemittanceScreens, AMarkThatCannotBeWrittenIsReportedOnceAndNotCounted)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"));
    frmCreateRemittance w;
    open(w);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_TRUE(w.Timer1->isActive());

    // Each box stays open a while, as a clerk's would, with the timer ticking.
    int boxes = 0, deepest = 0;
    QStringList reported;
    prompter_.onMessage = [&](const lh::MessageRequest& r) {
        ++boxes;
        deepest = std::max(deepest, boxes);
        reported << r.text;
        QTest::qWait(700);
        --boxes;
        return int(lh::vbOK);
    };
    // The list's table gone (the builder's own and the file's shared one).
    ProgramDatabase().execute("Drop Table temp.TempRemittals");
    ProgramDatabase().execute("Drop Table main.TempRemittals");
    QAbstractItemModel* m = w.grdRemittals->view()->model();
    ASSERT_TRUE(m->setData(m->index(0, frmCreateRemittance::colSelected), Qt::Checked, Qt::CheckStateRole));
    // The next tick reports the line; once its box is closed, a few more
    // ticks' time passes with nothing more reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty() && boxes == 0; }, 60000));
    QTest::qWait(3 * w.Timer1->interval());
    ASSERT_EQ(boxes, 0);
    prompter_.onMessage = nullptr;
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(reported.size(), 1) << reported.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(reported.first().contains(QStringLiteral("Sub 'grdRemittals_BeforeUpdate' of Form 'frmCreateRemittance'")));
    EXPECT_FALSE(w.grdRemittals->lineChanged());
    EXPECT_EQ(w.lblPaymentCount[1]->text(), QStringLiteral("0"));
    EXPECT_EQ(w.Builder().Totals().marked, 0);

    // Once the database answers again, the clerk's next action works.
    lh::engine::CreateWorkTables(ProgramDatabase());
    click(w.btnCreateNewRemittance);
    EXPECT_TRUE(w.Timer1->isActive());
    click(w.btnCancel);
}

TEST_F(RemittanceScreens, TheReviewStaysOnItsRemittanceWhenABoxOverItClosesAndAfterAMove)
{
    // Two remittances: 1 with one bill, 2 with two.
    acceptRemittances(2);
    lh::test::WindowManager wm(prompter_);
    frmRemittals r;
    openActive(r, wm);
    ASSERT_EQ(r.CurrentRemittalID(), 1);
    r.KON1()->ClickButton(QStringLiteral("Next"));
    ASSERT_EQ(r.CurrentRemittalID(), 2);
    EXPECT_EQ(r.lblPaymentCount1->text(), QStringLiteral("(2)"));
    EXPECT_EQ(r.txtNum[1]->text(), QStringLiteral("$ 80.00"));
    EXPECT_EQ(r.grdRemittals->rowCount(), 2);

    // A reprint that cannot run: its box, and the activation when it closes.
    FailingReports failing;
    SetReportEngine(&failing);
    r.KON1()->ClickButton(QStringLiteral("Print"));
    wm.settle();
    ASSERT_EQ(prompter_.messages().size(), 1);
    EXPECT_TRUE(prompter_.messages().first().contains(QStringLiteral("The report could not be run.")));
    EXPECT_EQ(r.CurrentRemittalID(), 2);
    EXPECT_EQ(r.lblPaymentCount1->text(), QStringLiteral("(2)"));
    EXPECT_EQ(r.grdRemittals->rowCount(), 2);
    EXPECT_EQ(prompter_.messages().size(), 1);
    r.hide();
}

// A mark typed into the grid as the clerk types it (Space, then Down, which
// writes the line) costs the same whatever the list's length: the line's
// own row is read again, never the whole list.
// Select All, Clear All and a range change the marks alone: the grid shows
// them where the clerk is (current cell and scroll place kept) and the list
// itself is not read again.
TEST_F(RemittanceScreens, MarksSetByButtonsShowWhereTheClerkIsWithoutTheListReadAgain)
{
    lh::db::Transaction tx(db());
    for (int i = 0; i < 300; ++i)
        fixture_.paid(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00",
                      remittanceDay(2026, 3, 1 + i % 20));
    tx.commit();
    frmCreateRemittance w;
    open(w);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_EQ(w.grdRemittals->rowCount(), 300);
    QTableView* v = w.grdRemittals->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(250, frmCreateRemittance::colSelected));
    v->scrollTo(v->currentIndex());
    QCoreApplication::processEvents();
    const int top = v->verticalScrollBar()->value();
    ASSERT_GT(top, 0);
    QSignalSpy listRead(w.grdRemittals->dataSource(), &lh::db::DataSource::refreshed);
    const auto marked = [&](int row) {
        const QVariant m = w.grdRemittals->cellValue(row, frmCreateRemittance::colSelected);
        return m.isValid() && !lh::IsNull(m) && m.toBool();
    };
    struct Press {
        QPushButton* button;
        int marks;
    };
    // What the list's rows painted after each press: every mark in view
    // must be painted again, or the clerk sees the old ones.
    struct PaintedRegion : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } paints;
    v->viewport()->installEventFilter(&paints);
    w.txtStart->SetValue(remittanceDay(2026, 3, 1));
    w.txtEnd->SetValue(remittanceDay(2026, 3, 10));
    for (const Press& p : {Press{w.btnSelectAll, 300}, Press{w.btnClearAll, 0}, Press{w.btnSelectRange, 150},
                           Press{w.btnClearRange, 0}}) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        paints.painted = QRegion();
        click(p.button);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.lblPaymentCount[1]->text(), QString::number(p.marks));
        const int lastShown = v->rowAt(v->viewport()->height() - 1);
        ASSERT_GT(lastShown, v->rowAt(0));
        for (int row = v->rowAt(0); row <= lastShown; ++row)
            EXPECT_TRUE((QRegion(v->visualRect(v->model()->index(row, frmCreateRemittance::colSelected)) & v->viewport()->rect()) -
                         paints.painted)
                            .isEmpty())
                << "the mark of row " << row << " was not painted again";
        int shown = 0;
        for (int row = 0; row < 300; ++row) {
            EXPECT_EQ(marked(row), w.Builder().IsMarked(w.BillIdAt(row))) << row;
            shown += marked(row) ? 1 : 0;
        }
        EXPECT_EQ(shown, p.marks);
        EXPECT_EQ(v->currentIndex().row(), 250);
        EXPECT_EQ(v->verticalScrollBar()->value(), top);
    }
    EXPECT_EQ(listRead.count(), 0);
}

// The grid's rows after each Build are the rows of the list as its table
// holds them: a bill paid meanwhile joins, the rows numbered afresh.
TEST_F(RemittanceScreens, EachBuildShowsTheListAsItsTableHoldsIt)
{
    for (int i = 0; i < 5; ++i)
        fixture_.paid(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00");
    frmCreateRemittance w;
    open(w);
    const auto tableRows = [&] {
        QList<qint64> bills;
        for (const lh::db::Row& r : db().rows("Select AssessedValuesID From TempRemittals Order By ID"))
            bills << r.value(0).toLongLong();
        return bills;
    };
    const auto gridRows = [&] {
        QList<qint64> bills;
        for (int row = 0; row < w.grdRemittals->rowCount(); ++row)
            bills << w.BillIdAt(row);
        return bills;
    };
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    EXPECT_EQ(gridRows().size(), 5);
    EXPECT_EQ(gridRows(), tableRows());
    const qint64 late = fixture_.paid(QStringLiteral("01-900-001.0-001.00"), "25.00");
    click(w.btnCreateNewRemittance);
    EXPECT_EQ(w.grdRemittals->rowCount(), 0);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    EXPECT_EQ(gridRows().size(), 6);
    EXPECT_EQ(gridRows(), tableRows());
    const int row = int(gridRows().indexOf(late));
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.grdRemittals->cellText(row, frmCreateRemittance::colParID), QStringLiteral("01-900-001.0-001.00"));
    EXPECT_EQ(w.grdRemittals->cellText(row, frmCreateRemittance::colAmountPaid), QStringLiteral("$25.00"));
    // Left and opened again: the list starts empty and builds as before.
    click(w.btnCancel);
    ASSERT_FALSE(w.isVisible());
    open(w);
    EXPECT_EQ(w.grdRemittals->rowCount(), 0);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    EXPECT_EQ(gridRows().size(), 6);
    EXPECT_EQ(gridRows(), tableRows());
}

TEST_F(RemittanceScreens, AMarkTypedInTheGridReadsItsOwnLineAgainNotTheList)
{
    auto typedMarks = [&](int bills) {
        db().execute("Delete From AssessedValues");
        lh::db::Transaction tx(db());
        for (int i = 0; i < bills; ++i)
            fixture_.paid(QStringLiteral("01-%1-001.0-001.00").arg(i, 5, 10, QLatin1Char('0')), "10.00");
        tx.commit();
        frmCreateRemittance w;
        open(w);
        prompter_.answer(lh::vbYes);
        click(w.btnBuild);
        EXPECT_EQ(w.grdRemittals->rowCount(), bills);
        QTableView* v = w.grdRemittals->view();
        v->setFocus();
        v->setCurrentIndex(v->model()->index(0, frmCreateRemittance::colSelected));
        QCoreApplication::processEvents();
        const qint64 work = lh::test::EngineInstructions(db(), [&] {
            for (int row = 0; row < 10; ++row) {
                QTest::keyClick(v, Qt::Key_Space);
                QTest::keyClick(v, Qt::Key_Down);
            }
        });
        EXPECT_EQ(w.Builder().Totals().marked, 10);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From temp.TempRemittals Where Selected<>0")), 10);
        EXPECT_EQ(v->currentIndex().row(), 10);
        click(w.btnCancel);
        return work;
    };
    const qint64 small = typedMarks(1000);
    const qint64 large = typedMarks(4000);
    EXPECT_LT(large, 2 * small) << "1,000 bills: " << small << " instructions; 4,000 bills: " << large;
}

// The review reads a remittance (its bills in report order, its total and
// count) once per move to it: opening on the remittance the screen stack
// asks for with the activation that follows, a move with the navigator,
// and none when it is activated again on the same remittance.
TEST_F(RemittanceScreens, TheReviewReadsARemittanceOncePerMoveToIt)
{
    acceptRemittances(3);
    // Statements that read a remittance's bills, and its total and count.
    auto reads = [](const QStringList& run) {
        const QStringList remittance = run.filter(QStringLiteral("RemittalID>0"));
        const qsizetype sums = remittance.filter(QStringLiteral("SumMoney(")).size();
        return std::make_pair(remittance.size() - sums, sums);
    };
    lh::test::WindowManager wm(prompter_);
    frmRemittals r;
    r.setProperty("SecondTimeThru", false);
    r.setProperty("SearchID", 2);
    QStringList run = lh::test::StatementsRun(db(), [&] {
        r.show();
        wm.activate(&r);
        wm.settle();
    });
    ASSERT_EQ(r.CurrentRemittalID(), 2);
    EXPECT_EQ(r.lblPaymentCount1->text(), QStringLiteral("(2)"));
    EXPECT_EQ(reads(run), std::make_pair(qsizetype(1), qsizetype(1))) << run.join(QLatin1Char('\n')).toStdString();

    run = lh::test::StatementsRun(db(), [&] { r.KON1()->ClickButton(QStringLiteral("Next")); });
    ASSERT_EQ(r.CurrentRemittalID(), 3);
    EXPECT_EQ(r.txtNum[1]->text(), QStringLiteral("$ 120.00"));
    EXPECT_EQ(r.grdRemittals->rowCount(), 3);
    EXPECT_EQ(reads(run), std::make_pair(qsizetype(1), qsizetype(1))) << run.join(QLatin1Char('\n')).toStdString();

    run = lh::test::StatementsRun(db(), [&] {
        wm.activate(&r);
        wm.settle();
    });
    EXPECT_EQ(r.CurrentRemittalID(), 3);
    EXPECT_EQ(reads(run), std::make_pair(qsizetype(0), qsizetype(0))) << run.join(QLatin1Char('\n')).toStdString();
    r.hide();
}

// A move to another remittance lays the grid out within the move: the
// screen's paint that follows shows the new bills, scroll bars and all, and
// leaves nothing of the grid to paint again (no second pass over the grid's
// frame, its scroll bars and the screen behind them).
TEST_F(RemittanceScreens, AMoveToAnotherRemittanceLeavesNothingOfTheGridToPaintAgain)
{
    acceptRemittances(3, 40); // 40, 80 and 120 bills: more than the grid shows
    lh::test::WindowManager wm(prompter_);
    frmRemittals r;
    r.resize(640, 480); // narrower than the grid's columns: both scroll bars show
    openActive(r, wm);
    ASSERT_EQ(r.CurrentRemittalID(), 1);
    lh::test::PaintLog painted(r.grdRemittals);
    for (const auto& [button, remittance] : {std::pair{"Next", 2}, std::pair{"Next", 3}, std::pair{"Prev", 2}}) {
        SCOPED_TRACE(button);
        r.KON1()->ClickButton(QString::fromLatin1(button));
        ASSERT_EQ(r.CurrentRemittalID(), remittance);
        r.repaint(); // the screen painted before the event loop runs again
        painted.clear();
        lh::test::RunQueued();
        EXPECT_EQ(painted.text(), "");
        EXPECT_EQ(r.grdRemittals->rowCount(), 40 * remittance);
        EXPECT_EQ(r.lblPaymentCount1->text(), QStringLiteral("(%1)").arg(40 * remittance));
        EXPECT_TRUE(r.grdRemittals->view()->verticalScrollBar()->isVisible());
        EXPECT_TRUE(r.grdRemittals->view()->horizontalScrollBar()->isVisible());
    }
    r.hide();
}

// At the width the review opens at, every column of its grid is in sight,
// on each remittance: no scroll bar across the grid.
TEST_F(RemittanceScreens, TheReviewShowsEveryColumnOfItsGridAtTheWidthItOpensAt)
{
    acceptRemittances(2, 40);
    lh::test::WindowManager wm(prompter_);
    frmRemittals r;
    openActive(r, wm);
    ASSERT_EQ(r.CurrentRemittalID(), 1);
    QTableView* v = r.grdRemittals->view();
    for (const int remittance : {1, 2}) {
        SCOPED_TRACE(remittance);
        if (remittance > 1)
            r.KON1()->ClickButton(QStringLiteral("Next"));
        wm.settle();
        ASSERT_EQ(r.CurrentRemittalID(), remittance);
        EXPECT_LE(v->horizontalHeader()->length(), v->viewport()->width());
        EXPECT_FALSE(v->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(v->verticalScrollBar()->isVisible());
    }
    r.hide();
}

} // namespace

TEST_F(RemittanceScreens, EscapeIsCancelAskingFirstOncePrintedAndBackingOutThePrintedBills)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00");
    frmCreateRemittance w;

    // Nothing printed: Escape leaves at once.
    open(w);
    lh::test::typeKeys(&w, QStringLiteral("\x1b"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompter_.messages().isEmpty());

    // Printed: Escape asks as Cancel does; No stays with the bill printed,
    // Yes backs the printed bill out and leaves.
    open(w);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    ASSERT_EQ(w.grdRemittals->rowCount(), 1);
    click(w.btnSelectAll);
    click(w.btnPrintReport);
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 1);
    const int asked = prompter_.messages().size();
    prompter_.answer(lh::vbNo);
    lh::test::typeKeys(&w, QStringLiteral("\x1b"));
    ASSERT_EQ(prompter_.messages().size(), asked + 1);
    EXPECT_EQ(prompter_.lastMessage()->title, QStringLiteral("Cancel Remittance?"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 1);
    prompter_.answer(lh::vbYes);
    lh::test::typeKeys(&w, QStringLiteral("\x1b"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID<>0")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 0);
}

// Build and Create New each disable their own button as they work: pressed
// from the keyboard, the focus goes on to where the work continues (the
// list; the first criterion, as at the opening), so the clerk's next Enter
// does not reach Cancel and leave the screen with the list.
TEST_F(RemittanceScreens, BuildAndCreateNewPressedByKeyHandTheFocusOnAndEnterStaysOnTheScreen)
{
    fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00");
    frmCreateRemittance w;
    lh::test::WindowManager wm(prompter_);
    open(w);
    wm.activate(&w);
    wm.settle();
    struct Press {
        QPushButton* button;
        bool asks;
        QWidget* focus;
        int rows;
    };
    for (const Press& p : {Press{w.btnBuild, true, w.grdRemittals->view(), 1}, Press{w.btnCreateNewRemittance, false, w.cboTaxType, 0}}) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        p.button->setFocus(Qt::TabFocusReason);
        if (p.asks)
            prompter_.answer(lh::vbYes);
        lh::test::typeKeys(&w, QStringLiteral(" "));
        wm.settle();
        EXPECT_FALSE(p.button->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), p.focus);
        ASSERT_EQ(w.grdRemittals->rowCount(), p.rows);
        lh::test::typeKeys(&w, QStringLiteral("\r"));
        wm.settle();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.grdRemittals->rowCount(), p.rows);
    }
}

// Another workstation holds the file as the clerk prints, cancels or
// accepts: the runner's box offers Retry, which does it once the file is
// free; Cancel writes nothing and leaves the screen where it was.
TEST_F(RemittanceScreens, PrintCancelAndAcceptMetAtALockedFileAreRetriedOrLeftAsTheyWere)
{
    ProgramDatabase().setBusyTimeout(200);
    const qint64 a = fixture_.paid(QStringLiteral("01-001-001.0-001.00"), "100.00");
    frmCreateRemittance w;
    open(w);
    prompter_.answer(lh::vbYes);
    click(w.btnBuild);
    click(w.btnSelectAll);
    const QString mark = QStringLiteral("Select RemittalID From AssessedValues Where ID=%1").arg(a);
    int boxes = 0;
    auto held = [&](int button, const std::function<void()>& action) {
        lh::test::HeldWrite other(sdb_.path());
        ASSERT_TRUE(other.held());
        prompter_.onMessage = other.answerLockedFile(button, &boxes);
        action();
        prompter_.onMessage = nullptr;
    };

    held(lh::vbCancel, [&] { click(w.btnPrintReport); });
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(count(mark), 0);
    EXPECT_FALSE(w.btnAcceptRemittance->isEnabled());
    EXPECT_TRUE(w.btnSelectAll->isEnabled());

    held(lh::vbRetry, [&] { click(w.btnPrintReport); });
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(count(mark), -1);
    EXPECT_TRUE(w.btnAcceptRemittance->isEnabled());

    held(lh::vbCancel, [&] {
        prompter_.answer(lh::vbYes); // cancel the printed remittance
        click(w.btnCancel);
    });
    EXPECT_EQ(boxes, 3);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(count(mark), -1);

    held(lh::vbRetry, [&] {
        prompter_.answer(lh::vbYes); // accept it
        click(w.btnAcceptRemittance);
    });
    EXPECT_EQ(boxes, 4);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 1);
    EXPECT_EQ(count(mark), 1);
}
