// The street-light plug-in's bill entry and its about box, as the parcel
// screen's toolbar opens them: Tab walks the controls in reading order and
// every text fits its room (testsupport/screencheck.h).

#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "plugins/lampwick/lampwick.h"

#include "platform/runtime/clock.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lampwick::frmAddStreetLightBill;
using lh::test::WindowCheck;

class StreetLightScreens;
StreetLightScreens& current();

class StreetLightScreens : public lh::test::EveryScreen {
protected:
    void SetUp() override
    {
        lh::test::EveryScreen::SetUp();
        sdb.db().execute("Insert Into Parcels (ParID) Values ('01-001-004.0-012.00')");
        sdb.db().execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) "
                         "Values ('01-001-004.0-012.00', 'O''MALLEY NORA', #06/01/2024#)");
    }
    void TearDown() override
    {
        lh::test::EveryScreen::TearDown();
        form.reset();
    }

public:
    // The entry for the parcel the clerk stands on, ready for the amount.
    frmAddStreetLightBill* open()
    {
        form = std::make_unique<frmAddStreetLightBill>(sdb.db(), lampwick::About());
        form->SingleEntry = true;
        form->setPARID(QStringLiteral("01-001-004.0-012.00"));
        showActivated(form.get());
        return form.get();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 15), QTime(9, 0))};
    std::unique_ptr<frmAddStreetLightBill> form;
};

StreetLightScreens& current() { return lh::test::EveryScreen::Current<StreetLightScreens>(); }

const lh::test::ScreenCase kCases[] = {
    {"frmAddStreetLightBill", [](const WindowCheck& check) { check(current().open()); }},
    {"frmAbout",
     [](const WindowCheck& check) {
         frmAddStreetLightBill* f = current().open();
         current().checkDialog(check, [&] { QTest::mouseClick(f->findChild<QLabel*>(QStringLiteral("panel1")), Qt::LeftButton); });
     }},
};

LH_EVERY_SCREEN_TESTS(StreetLightScreens, kCases);

} // namespace
