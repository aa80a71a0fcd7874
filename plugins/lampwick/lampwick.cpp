/*
 * Supplies the plug-in's about-box details, turns the Parameters' default district into a number,
 * and runs Method1. Method1 refuses a parcel that already has this year's street-light bill before
 * any form opens. Otherwise it loads and shows the bill form and closes the call's connection once
 * the form is gone. It answers by whether the clerk cancelled.
 */
#include "plugins/lampwick/lampwick.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/ui/prompter.h"
#include "plugins/common/parcelfunction.h"
#include "plugins/common/plugindriver.h"
#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "plugins/lampwick/streetlight.h"
#include "toolvane/brennafunctions.h"

#include <cmath>

namespace lampwick {

lh::plugin::AboutInfo About()
{
    lh::plugin::AboutInfo a;
    a.Title = QStringLiteral("Lampwick");
    a.ProductName = a.Title;
    a.FileDescription = QStringLiteral("Street-light bills for Levyhall");
    a.ExeName = QStringLiteral("lampwick");
    a.LegalCopyright = QStringLiteral("(c) The Levyhall developers");
    return a;
}

// Blank text is 0; anything else is rounded half-even before the range check. So "2.5" gives 2,
// "255.5" rounds to 256 and overflows, and "-0.4" rounds to zero and passes.
int DefaultDistrictOf(const QString& text)
{
    const QString source = QStringLiteral("Lampwick.PF");
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> n = lh::ParseNumber(text);
    if (!n)
        throw lh::Error::typeMismatch(source);
    const double rounded = lh::RoundHalfEven(*n);
    if (rounded < 0 || rounded > 255)
        throw lh::Error::overflow(source);
    return int(rounded);
}

bool Method1(const QString& XML, const std::optional<QString>& SiteConfig)
{
    lh::plugin::ParcelCall call = lh::plugin::BeginParcelCall(XML, SiteConfig, false);
    const QString parid = call.Parameters.PARID;
    // This check only spares the clerk a form. AddStreetLightBill checks the same rule again
    // inside its transaction.
    if (StreetLightBillCount(call.DB, parid, lh::appClock().now().date().year()) > 0) {
        lh::MsgBox(kRefusalText, lh::vbCritical, kRefusalTitle);
        return false;
    }
    // The district is read only after the refusal, so a bad district raises its error to the
    // caller with no form shown.
    const int district = DefaultDistrictOf(call.Parameters.DefaultDistrict);

    // Starts as cancelled, so a form whose load was cancelled at a locked file answers False.
    bool canceled = true;
    {
        frmAddStreetLightBill form(call.DB, About());
        form.SingleEntry = true;
        form.setDefaultDistrict(district);
        if (form.Loaded()) {
            form.setPARID(parid);
            lh::plugin::InstallTestDriver(form);
            form.exec();
            canceled = form.UserCanceled;
        }
    }
    call.DB.close();
    if (canceled)
        return false;
    BrennaFunctions().Wait(5000);
    return true;
}

} // namespace lampwick
