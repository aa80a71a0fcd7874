// The dashboard opened offscreen over the office fixture: the boxes and
// counts read as the fixture's rows add up, the grids show the figures, the
// districts are restored or fixed, and Escape leaves and saves them.

#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/districtselector.h"
#include "levyhall/funds/frmdashboard.h"

#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/siteconfig.h"
#include "levyhall/shell/startup.h"
#include "platform/grid/grid.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "testsupport/officefixture.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/threads.h"
#include "testsupport/values.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::Currency;

using lh::test::usd;

// Each test gets fresh districts 01 and 05, the office fixture written to a scratch database that
// serves as the program database, and the dashboard screens registered. TearDown restores the
// saved districts and unregisters the screen. The members supply scratch settings, the database,
// and a scripted prompter whose messages() record any message shown.
class DashboardScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = SiteConfig().Districts();
        configure({"01", "05"});
        lh::test::WriteOfficeFixture(sdb.db());
        sdb.makeProgramDatabase();
        RegisterDashboardScreens();
    }
    void TearDown() override
    {
        Screens::Unregister(QStringLiteral("frmDashBoard"));
        SiteConfig().setDistricts(saved_);
        // Lets events queued by the closed screen run before the next test starts.
        QCoreApplication::processEvents();
    }
    static void configure(const QStringList& numbers)
    {
        // Each number becomes a district named "District " plus that number.
        auto d = std::make_shared<cDistricts>();
        for (const QString& n : numbers)
            d->Add(n, QStringLiteral("District ") + n);
        SiteConfig().setDistricts(d);
    }
    static void saveDistricts(const QString& value)
    {
        lh::test::storeSetting(LevyhallTitle(), QStringLiteral("frmDashBoard"), QStringLiteral("SelectedDistricts"), value);
    }
    static QString savedDistricts()
    {
        return lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmDashBoard"), QStringLiteral("SelectedDistricts"), QStringLiteral("?"));
    }
    frmDashBoard* open()
    {
        // The registry's instance is shown and then waited on twice: for its window to be exposed,
        // then for its first figures.
        auto* w = qobject_cast<frmDashBoard*>(Screens::Instance(QStringLiteral("frmDashBoard")));
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        added(w);
        return w;
    }
    // Waits until the figures of the last update are shown.
    static void added(frmDashBoard* w) { EXPECT_TRUE(QTest::qWaitFor([w] { return !w->Computing(); }, 20000)); }
    static QString shown(lh::Currency c) { return lh::Format(c, frmDashBoard::MoneyFormat()); }

    // The County line's taxes and count (or another type's), added up from the fixture.
    static std::pair<Currency, int> countyTaxes(const QString& prefix, int kind, qint64 taxType = 1)
    {
        Currency sum;
        int n = 0;
        for (const auto& b : lh::test::kOfficeBills)
            if (b.taxType == taxType && !b.closed && QString::fromLatin1(b.parId).startsWith(prefix) &&
                (kind == 0 || (kind == 2) == b.interim)) {
                sum += usd(b.face);
                ++n;
            }
        return {sum, n};
    }

    std::shared_ptr<cDistricts> saved_;
    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
};

TEST_F(DashboardScreen, TheBoxesCountsAndGridsShowTheOffice)
{
    saveDistricts(QStringLiteral("5"));
    frmDashBoard* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tax Dashboard"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->ucDistrictSelector1->SelectedItems(), QStringLiteral("5"));
    EXPECT_TRUE(w->ucDistrictSelector1->isEnabled());

    // Banking, added up from the fixture's rows.
    Currency cash = usd(lh::test::kOfficeServiceCash) - usd(lh::test::kOfficeDepositCash), onHand, notCleared, services, refunds;
    int onHandN = 0, notClearedN = 0, servicesN = 0, refundsN = 0;
    for (const char* c : lh::test::kOfficePaymentCash)
        cash += usd(c);
    for (const auto& c : lh::test::kOfficeChecks) {
        // Undeposited checks are on hand, deposited but uncleared ones are not cleared, and
        // service checks are counted whatever their deposit state.
        if (!c.deposited)
            onHand += usd(c.amount), ++onHandN;
        if (c.deposited && !c.cleared)
            notCleared += usd(c.amount), ++notClearedN;
        if (c.service)
            services += usd(c.amount), ++servicesN;
    }
    for (const auto& r : lh::test::kOfficeRefunds)
        if (!r.sent)
            refunds += usd(r.amount), ++refundsN;
    // txtNum0 to txtNum4 hold cash, checks on hand, not cleared, refunds and services. The count
    // labels pair differently: label 0 belongs to services.
    const QStringList boxes = {shown(cash), shown(onHand), shown(notCleared), shown(refunds), shown(services)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->findChild<FormattedBox*>(QStringLiteral("txtNum%1").arg(i))->text(), boxes[i]) << i;
    auto count = [&](int label) { return w->findChild<QLabel*>(QStringLiteral("lblCheckCount%1").arg(label))->text(); };
    EXPECT_EQ(count(1), QStringLiteral("(%1)").arg(onHandN));
    EXPECT_EQ(count(2), QStringLiteral("(%1)").arg(notClearedN));
    EXPECT_EQ(count(3), QStringLiteral("(%1)").arg(refundsN));
    EXPECT_EQ(count(0), QStringLiteral("(%1)").arg(servicesN));

    // The tax grid: one row per tax type; district 05 only.
    lh::Grid* g = w->grdTaxTypes1;
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->cellText(0, 1), QStringLiteral("County"));
    EXPECT_EQ(g->cellText(0, 0), QStringLiteral("County/Muni"));
    auto [south, southN] = countyTaxes(QStringLiteral("05"), 0);
    EXPECT_EQ(g->cellValue(0, 2).value<Currency>(), south);
    EXPECT_EQ(g->cellValue(0, 3).toLongLong(), southN);
    const auto& f = w->Figures();
    // Every figure column, 2 through 9, must show something for each of the three tax types.
    for (int row = 0; row < 3; ++row)
        for (int col = 2; col < 10; ++col)
            EXPECT_FALSE(g->cellText(row, col).isEmpty()) << row << "," << col;
    EXPECT_EQ(w->grdTaxTypesTotal->rowCount(), 1);
    EXPECT_EQ(w->grdTaxTypesTotal->cellValue(0, 2).value<Currency>(), f.total.taxes.value);
    EXPECT_EQ(w->grdTaxTypesTotal->cellValue(0, 3).toLongLong(), 2); // parcels 05-001 and 05-002
    EXPECT_TRUE(w->grdTaxTypesTotal->cellText(0, 0).isEmpty());
    EXPECT_TRUE(w->lblStatus->text().isEmpty());

    // Interim bills only: the tax figures change, the banking boxes do not.
    w->cboInterims->setCurrentIndex(2);
    emit w->cboInterims->activated(2);
    added(w);
    auto [southInterim, southInterimN] = countyTaxes(QStringLiteral("05"), 2);
    EXPECT_EQ(g->cellValue(0, 2).value<Currency>(), southInterim);
    EXPECT_EQ(g->cellValue(0, 3).toLongLong(), southInterimN);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->findChild<FormattedBox*>(QStringLiteral("txtNum%1").arg(i))->text(), boxes[i]) << i;

    // Escape leaves the screen and keeps the districts.
    w->ucDistrictSelector1->SetSelectedItems(QStringLiteral("1,5"));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(savedDistricts(), QStringLiteral("1,5"));

    // Opened again: "ALL Bills" and the saved districts.
    w = open();
    EXPECT_EQ(w->cboInterims->currentIndex(), 0);
    EXPECT_EQ(w->ucDistrictSelector1->SelectedItems(), QStringLiteral("1,5"));
    auto [all, allN] = countyTaxes(QString(), 0);
    EXPECT_EQ(g->cellValue(0, 2).value<Currency>(), all);
    EXPECT_EQ(g->cellValue(0, 3).toLongLong(), allN);
}

TEST_F(DashboardScreen, AnswersTheClerkWhileTheFiguresAreAddedUp)
{
    saveDistricts(QStringLiteral("ALL"));
    frmDashBoard* w = open();
    // The ALL Bills total is taken before the lock, for comparison once the figures come back.
    const auto all = w->Figures().total;
    // Another workstation holds the file while it writes: no figure can be
    // read until it lets go.
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    // An exclusive transaction on a second connection blocks the dashboard's reads, so Computing
    // stays true while the keys are pressed.
    other.execute("BEGIN EXCLUSIVE");

    // The clerk picks Interim Bills Only from the keyboard: the old figures
    // go, the note says they are being added up.
    w->cboInterims->setFocus();
    // End moves the combo box to its last item (index 2), and Home moves it back to index 0.
    QTest::keyClick(w->cboInterims, Qt::Key_End);
    EXPECT_EQ(w->cboInterims->currentIndex(), 2);
    EXPECT_TRUE(w->Computing());
    EXPECT_EQ(w->lblStatus->text(), frmDashBoard::ComputingNote());
    EXPECT_TRUE(w->txtNum[0]->text().isEmpty());
    EXPECT_TRUE(w->grdTaxTypesTotal->cellText(0, 2).isEmpty());
    // The screen still answers: back to ALL Bills before any figure came.
    QSignalSpy shown(w, &frmDashBoard::FiguresShown);
    QTest::keyClick(w->cboInterims, Qt::Key_Home);
    EXPECT_EQ(w->cboInterims->currentIndex(), 0);
    EXPECT_TRUE(w->Computing());

    // Releasing the lock lets the pending reads finish.
    other.execute("ROLLBACK");
    ASSERT_TRUE(shown.wait(20000));
    added(w);
    // Only the last choice's figures are shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(w->lblStatus->text().isEmpty());
    EXPECT_EQ(w->grdTaxTypesTotal->cellValue(0, 2).value<Currency>(), all.taxes.value);
    EXPECT_EQ(w->grdTaxTypesTotal->cellValue(0, 3).toLongLong(), all.count);
    EXPECT_FALSE(w->txtNum[0]->text().isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
}

TEST_F(DashboardScreen, OneConfiguredDistrictShowsAllAndCannotBeChanged)
{
    // With a single district the saved "5" is ignored: the selector shows ALL and is disabled.
    configure({"01"});
    saveDistricts(QStringLiteral("5"));
    frmDashBoard* w = open();
    EXPECT_EQ(w->ucDistrictSelector1->SelectedItems(), QStringLiteral("ALL"));
    EXPECT_FALSE(w->ucDistrictSelector1->isEnabled());
    auto [all, allN] = countyTaxes(QString(), 0);
    EXPECT_EQ(w->grdTaxTypes1->cellValue(0, 2).value<Currency>(), all);
}

TEST_F(DashboardScreen, ADistrictMissingFromTheTableIsNamedAndLeftOut)
{
    // District 7 is not configured, so only 5 is used and the status line names 7.
    saveDistricts(QStringLiteral("5,7"));
    frmDashBoard* w = open();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("District 7 is not in the list of districts and was left out."));
    auto [south, southN] = countyTaxes(QStringLiteral("05"), 0);
    EXPECT_EQ(w->grdTaxTypes1->cellValue(0, 2).value<Currency>(), south);
    EXPECT_EQ(w->grdTaxTypes1->cellValue(0, 3).toLongLong(), southN);
}

TEST_F(DashboardScreen, ASumTooLargeToShowIsMarkedAndTheOtherFiguresShow)
{
    // 9,300 County bills and as many checks on hand at the largest amount
    // a bill holds: their sums lie past what money holds.
    {
        // One transaction holds all 18,600 inserts until the single commit.
        lh::db::Transaction tx(sdb.db());
        const QVariant largest = QVariant::fromValue(usd("99999999999.99"));
        for (int i = 0; i < 9300; ++i) {
            sdb.db().execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount]) Values (?, 1, ?)",
                             {QStringLiteral("09-%1-001.0-001.00").arg(i, 5, 10, QLatin1Char('0')), largest});
            // Deposited 0 puts each check on hand, so only the on-hand box (txtNum[1]) overflows,
            // while the not-cleared box still shows a number.
            sdb.db().execute("Insert Into Checks (PaymentID, Amount, Deposited) Values (0, ?, 0)", {largest});
        }
        tx.commit();
    }
    saveDistricts(QStringLiteral("ALL"));
    frmDashBoard* w = open();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->txtNum[1]->text(), frmDashBoard::TooLargeText());
    const auto undeposited = std::count_if(lh::test::kOfficeChecks.begin(), lh::test::kOfficeChecks.end(), [](const auto& c) { return !c.deposited; });
    // The count stays exact even though the sum overflows: the 9,300 new checks plus the fixture's
    // undeposited ones.
    EXPECT_EQ(w->lblCheckCount[1]->text(), QStringLiteral("(%1)").arg(9300 + undeposited));
    EXPECT_EQ(w->txtNum[2]->text(), shown(w->Figures().banking.checksNotCleared.value));
    EXPECT_NE(w->txtNum[2]->text(), frmDashBoard::TooLargeText());

    lh::Grid* g = w->grdTaxTypes1;
    auto [county, countyN] = countyTaxes(QString(), 0);
    EXPECT_EQ(g->cellText(0, 2), frmDashBoard::TooLargeText());
    // The County count includes the 9,300 new bills, and the pending column still shows its
    // figure.
    EXPECT_EQ(g->cellValue(0, 3).toLongLong(), countyN + 9300);
    EXPECT_EQ(g->cellValue(0, 4).value<Currency>(), w->Figures().taxType(1)->bills.pending.value);
    auto [school, schoolN] = countyTaxes(QString(), 0, 2);
    // Row 1, tax type 2, is untouched by the new County bills.
    EXPECT_EQ(g->cellValue(1, 2).value<Currency>(), school);
    EXPECT_EQ(g->cellValue(1, 3).toLongLong(), schoolN);
    EXPECT_EQ(w->grdTaxTypesTotal->cellText(0, 2), frmDashBoard::TooLargeText());
    // The fixture's 4 parcels plus one for each distinct new PARID.
    EXPECT_EQ(w->grdTaxTypesTotal->cellValue(0, 3).toLongLong(), 4 + 9300); // parcels
    // The mark fits its cell and its box.
    EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(frmDashBoard::TooLargeText()), g->column(2)->width() - 4);
    EXPECT_LT(QFontMetrics(w->txtNum[1]->font()).horizontalAdvance(frmDashBoard::TooLargeText()), w->txtNum[1]->width() - 8);
    EXPECT_FALSE(w->grdTaxTypesTotal->cellText(0, 4).isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
}

TEST_F(DashboardScreen, EndingTheProgramStopsAndJoinsTheReadersThread)
{
    const QString reader = frmDashBoard::ReaderThreadName();
    saveDistricts(QStringLiteral("ALL"));
    frmDashBoard* w = open();
    QTest::keyClick(w, Qt::Key_Escape);
    // The reader's thread waits for the next showing.
    EXPECT_EQ(lh::test::threadsNamed(reader), 1);
    // The program ends as main() ends it: no thread of the screen is left.
    Startup().Finish();
    // Finish must end that thread within 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lh::test::threadsNamed(reader) == 0; }, 20000));
}

TEST_F(DashboardScreen, RegisteredForTheMainWindow)
{
    // RegisterDashboardScreens in SetUp is expected to register all three forms.
    for (const char* form : {"frmDashBoard", "frmPaidParcelsReport", "frmUnpaidParcelsReport"})
        EXPECT_TRUE(Screens::IsRegistered(QString::fromLatin1(form))) << form;
}

} // namespace
