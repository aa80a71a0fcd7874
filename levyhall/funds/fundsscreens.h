#pragma once
// Registers the screens of this module with the main window's registry
// (levyhall/shell/screenregistry.h): frmMakeDeposit, frmBankDeposits.

void RegisterFundsScreens();
