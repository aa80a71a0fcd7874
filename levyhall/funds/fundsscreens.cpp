/*
 * Registers the deposit screens by form name, each with a factory that creates a new instance
 * without a parent.
 */
#include "levyhall/funds/fundsscreens.h"

#include "levyhall/funds/frmbankdeposits.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/shell/screenregistry.h"

void RegisterFundsScreens()
{
    Screens::Register(QStringLiteral("frmMakeDeposit"), [] { return new frmMakeDeposit; });
    Screens::Register(QStringLiteral("frmBankDeposits"), [] { return new frmBankDeposits; });
}
