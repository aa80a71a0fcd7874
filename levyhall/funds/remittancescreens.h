#pragma once
// The remittance screens, registered with the main window's screen registry
// (levyhall/shell/screenregistry.h) by their form names: frmCreateRemittance
// (Reports > Create Remittance Report) and frmRemittals (Edit > Review
// Remittals, and the screen stack's "Remittals").

void RegisterRemittanceScreens();
