/*
 * Makes three temporary work tables, for parcels, checks and refunds, on the connection it is
 * given.
 */
#pragma once
// PROVISIONAL stand-ins until the engine's bill rules and work tables land.
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"

#include <QDateTime>
#include <cmath>

namespace provisional {

// This can be called any number of times: IF NOT EXISTS leaves tables already made, and their
// rows, as they are. Each connection has its own TEMP tables.
inline void CreateWorkTables(lh::db::Connection& db)
{
    // PARID matches regardless of case. Use and Tax Amount are bracketed because one is a keyword
    // and the other has a space.
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempParcels (ID INTEGER PRIMARY KEY AUTOINCREMENT, AssessedValuesID INTEGER, "
                              "PARID VARCHAR(25) COLLATE NOCASE, TaxGroupID INTEGER, [Use] BOOLEAN DEFAULT 0, TaxTypeID INTEGER, "
                              "[Tax Amount] CURRENCY DEFAULT 0, ReceiptNumber INTEGER DEFAULT 0)"));
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempChecks (ID INTEGER PRIMARY KEY AUTOINCREMENT, [Number] VARCHAR(50) COLLATE NOCASE, "
                              "Amount CURRENCY, Owner VARCHAR(100) COLLATE NOCASE)"));
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempRefunds (ID INTEGER PRIMARY KEY AUTOINCREMENT, Owner VARCHAR(100) COLLATE NOCASE, "
                              "Address VARCHAR(255) COLLATE NOCASE, Notes VARCHAR(255) COLLATE NOCASE, Amount CURRENCY)"));
}

} // namespace provisional
