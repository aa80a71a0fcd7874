// Every screen of the funds module and the dialogs they open, shown as the
// main window shows them over the office fixture: Tab walks the controls in
// reading order and every text fits its room (testsupport/screencheck.h).

#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/frmdashboard.h"
#include "levyhall/funds/fundsscreens.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/funds/reviewscreens.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/report/engine.h"
#include "testsupport/fixedclock.h"
#include "testsupport/officefixture.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::test::WindowCheck;

class FundsScreens : public lh::test::EveryScreen {
protected:
    void SetUp() override
    {
        lh::test::EveryScreen::SetUp();
        saved_ = SiteConfig().Districts();
        auto d = std::make_shared<cDistricts>();
        d->Add(QStringLiteral("01"), QStringLiteral("North Sampleton Township"));
        d->Add(QStringLiteral("05"), QStringLiteral("Sampleton Borough"));
        SiteConfig().setDistricts(d);
        lh::test::WriteOfficeFixture(sdb.db());
        sdb.makeProgramDatabase();
        ScreenStack().Clear();
        SetReportEngine(&reports);
        Screens::Register(QStringLiteral("frmFilter"), [] { return new frmFilter; });
        RegisterFundsScreens();
        RegisterReviewScreens();
        RegisterRemittanceScreens();
        RegisterDashboardScreens();
    }
    void TearDown() override
    {
        lh::test::EveryScreen::TearDown();
        for (const QString& name : Screens::Names())
            Screens::Unregister(name);
        SetReportEngine(nullptr);
        SiteConfig().setDistricts(saved_);
        ScreenStack().Clear();
        QCoreApplication::processEvents();
    }

public:
    // The first payment's bills as the clerk reviews them: an owner and a
    // tax group with long names.
    void paymentWithLongNames()
    {
        auto& db = sdb.db();
        const QString parcel = QString::fromLatin1(lh::test::kNorth2);
        db.execute("Insert Into Parcels (ParID, Location) Values (?, '1234 N ELM STREET')", {parcel});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, 'SMITHSONIAN JOHN QUINCY & MARY ELIZABETH', "
                   "'2020-01-01 00:00:00')",
                   {parcel});
        db.execute("Update TaxGroups Set GroupName = 'County/Municipal' Where ID = 1");
        db.execute("Update AssessedValues Set PaymentID = 1, ReceiptNumber = 4711 Where PARID = ? And Interim = 0", {parcel});
    }

    // A screen as the main window shows it: no record asked for, then activated.
    // `then` names the buttons the clerk clicks before the check; "Yes"
    // answers the next box so.
    void show(const char* name, const WindowCheck& check, const QStringList& then = {})
    {
        QWidget* w = Screens::Instance(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        w->setProperty("SearchID", QVariant());
        w->setProperty("SecondTimeThru", false);
        showActivated(w);
        for (const QString& button : then) {
            if (button == QLatin1String("Yes")) {
                prompts.answer(lh::vbYes);
                continue;
            }
            // "holder/button" where several buttons share a name.
            QWidget* holder = w;
            if (button.contains(u'/'))
                holder = w->findChild<QWidget*>(button.section(u'/', 0, 0));
            auto* b = holder ? holder->findChild<QPushButton*>(button.section(u'/', -1)) : nullptr;
            ASSERT_TRUE(b && b->isEnabled()) << button.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
            wm.settle();
        }
        // The dashboard adds its figures up on a thread of its own: the
        // clerk reads it once they are in.
        if (auto* d = qobject_cast<frmDashBoard*>(w)) {
            ASSERT_TRUE(QTest::qWaitFor([d] { return !d->Computing(); }, 60000));
        }
        check(w);
        w->hide();
        wm.settle();
    }

    std::shared_ptr<cDistricts> saved_;
    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 8, 13), QTime(10, 0))};
    lh::test::ScratchDir dir;
    lh::report::PdfEngine reports{dir.path()};
};

auto screen(const char* name, const QStringList& then = {})
{
    return [name, then](const WindowCheck& check) { lh::test::EveryScreen::Current<FundsScreens>().show(name, check, then); };
}

const lh::test::ScreenCase kCases[] = {
    {"frmMakeDeposit", screen("frmMakeDeposit")},
    {"frmBankDeposits", screen("frmBankDeposits")},
    {"frmDashBoard", screen("frmDashBoard")},
    {"frmDashBoard_DistrictsUnfolded", screen("frmDashBoard", {"btnBuild"}), "", true},
    {"frmPaidParcelsReport", screen("frmPaidParcelsReport")},
    {"frmUnpaidParcelsReport", screen("frmUnpaidParcelsReport")},
    {"frmCreateRemittance", screen("frmCreateRemittance")},
    {"frmCreateRemittance_Built", screen("frmCreateRemittance", {"Yes", "fraCriteria/btnBuild"})},
    {"frmCreateRemittance_DistrictsUnfolded", screen("frmCreateRemittance", {"ucDistrictSelector1/btnBuild"}), "", true},
    {"frmRemittals", screen("frmRemittals")},
    {"frmPayments",
     [](const WindowCheck& check) {
         auto& f = lh::test::EveryScreen::Current<FundsScreens>();
         f.paymentWithLongNames();
         f.show("frmPayments", check);
     }},
    {"frmRefunds", screen("frmRefunds")},
    {"frmAcceptCheckForService", screen("frmAcceptCheckForService")},
    {"frmReviewServices", screen("frmReviewServices")},
};

LH_EVERY_SCREEN_TESTS(FundsScreens, kCases);

TEST_F(FundsScreens, TheTableHasEveryScreenTheModuleRegisters)
{
    // frmFilter is the navigation module's.
    EXPECT_EQ(lh::test::ScreensWithoutCase(Screens::Names(), std::begin(kCases), std::end(kCases), {QStringLiteral("frmFilter")}),
              QStringList());
}

} // namespace
