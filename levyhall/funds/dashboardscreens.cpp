/*
 * Registers the three summary screens with the screen registry under their form names, each
 * factory building a new widget on every call.
 */
#include "levyhall/funds/dashboardscreens.h"

#include "levyhall/funds/frmdashboard.h"
#include "levyhall/funds/frmparcelsreports.h"
#include "levyhall/shell/screenregistry.h"

void RegisterDashboardScreens()
{
    Screens::Register(QStringLiteral("frmDashBoard"), [] { return new frmDashBoard; });
    Screens::Register(QStringLiteral("frmPaidParcelsReport"), [] { return new frmPaidParcelsReport; });
    Screens::Register(QStringLiteral("frmUnpaidParcelsReport"), [] { return new frmUnpaidParcelsReport; });
}
