#pragma once
// The summary screens, registered with the main window's screen registry
// (levyhall/shell/screenregistry.h) by their form names: frmDashBoard
// (Reports > DashBoard and the Dashboard button), frmPaidParcelsReport
// (Reports > Paid Parcels) and frmUnpaidParcelsReport (Reports > Unpaid
// Parcels).

void RegisterDashboardScreens();
