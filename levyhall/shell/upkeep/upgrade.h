#pragma once
// The in-code upgrade: interim bills and receipt counters.
//
// UpgradeDatabase is declared in upkeep.h. Each step tests before it
// changes anything, so an up-to-date database is left as it is.
//
//   AssessedValues.Notes (Memo), AssessedValues.InterimID (Long)
//   AssessedValues' index PARID as the schema has it (BillParcelIndex: the
//     parcel number and the bill's states), and Owners' index PARID
//     (OwnerParcelIndex: the parcel number and the effective date); an
//     older index of that name on the parcel number alone is replaced, in
//     one transaction
//   the saved query qCurrentOwners (CurrentOwnersQuery), when the file has
//     owners and not that query as the schema has it
//   table InterimBills with index IX_PARID on PARID; its text columns allow
//     zero-length values; InterimBills.Source Text(255), FiscalSubYear Text(2)
//   TaxGroups.ReceiptCounterID (Long)
//   table ReceiptCounters (alert "Database Update Alert" when it is created)
//   one counter per tax group, named as the group and starting at the
//     group's NextStampNumber (1 when that is empty), the first time the
//     counter table is empty: all groups in one transaction

#include "levyhall/shell/upkeep/upkeep.h"

#include "platform/db/definitions.h"

namespace upkeep {

// Makes the table's index of that name the schema's `wanted` one when it
// differs or is missing (nothing when the table lacks one of its columns).
void widenIndex(lh::db::Connection& db, const QString& table, const lh::db::IndexDef& wanted);

// The two tables as the upgrade creates them.
lh::db::TableDef interimBillsTable();
lh::db::TableDef receiptCountersTable();

} // namespace upkeep
