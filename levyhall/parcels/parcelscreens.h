#pragma once
// The screens of the parcels module, registered with the main window's
// screen registry (levyhall/shell/screenregistry.h) by their form names:
// frmParcels, frmTaxTypes, frmTaxGroups, frmReceiptCounters, frmPostPayment.

void RegisterParcelScreens();
