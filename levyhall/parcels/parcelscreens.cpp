/*
 * Registers the five parcel-module screens with the screen registry, each under its form name with
 * a factory lambda that builds a fresh, parentless instance of that screen each time it is called.
 */
#include "levyhall/parcels/parcelscreens.h"

#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/taxstructure.h"
#include "levyhall/shell/screenregistry.h"

void RegisterParcelScreens()
{
    Screens::Register(QStringLiteral("frmParcels"), [] { return new frmParcels; });
    Screens::Register(QStringLiteral("frmTaxTypes"), [] { return new frmTaxTypes; });
    Screens::Register(QStringLiteral("frmTaxGroups"), [] { return new frmTaxGroups; });
    Screens::Register(QStringLiteral("frmReceiptCounters"), [] { return new frmReceiptCounters; });
    Screens::Register(QStringLiteral("frmPostPayment"), [] { return new frmPostPayment; });
}
