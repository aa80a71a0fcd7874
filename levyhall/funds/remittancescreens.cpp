#include "levyhall/funds/remittancescreens.h"

#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/shell/screenregistry.h"

void RegisterRemittanceScreens()
{
    Screens::Register(QStringLiteral("frmCreateRemittance"), [] { return new frmCreateRemittance; });
    Screens::Register(QStringLiteral("frmRemittals"), [] { return new frmRemittals; });
}
