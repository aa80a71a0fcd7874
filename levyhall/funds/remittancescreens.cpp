/*
 * Registers both remittance screens. frmCreateRemittance also gets a second callback,
 * lh::engine::AnyBillPaid on the database, alongside its factory.
 */
#include "levyhall/funds/remittancescreens.h"

#include "levyhall/engine/choicelists.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/shell/screenregistry.h"

void RegisterRemittanceScreens()
{
    Screens::Register(QStringLiteral("frmCreateRemittance"), [] { return new frmCreateRemittance; },
                      [](lh::db::Connection& db) { return lh::engine::AnyBillPaid(db); });
    Screens::Register(QStringLiteral("frmRemittals"), [] { return new frmRemittals; });
}
