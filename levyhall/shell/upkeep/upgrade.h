#pragma once
// The in-code upgrade: an older file brought in line with the schema.
//
// UpgradeDatabase is declared in upkeep.h. The schema (SchemaTables,
// levyhall/shell/rules/schema.h) is the one definition of every table,
// column and index; a blank file is made from it and the upgrade takes the
// same definitions. Each step tests before it changes anything, so an
// up-to-date database is left as it is.
//
//   every table of the schema an earlier release made, its flags, dates
//     and amounts brought to their stored forms and given their checks
//     (lh::db::bringToStoredForms, platform/db/storedforms.h), first, with
//     the caller's copy of the file before it (UpgradeSteps::backupFirst)
//     and its progress told (UpgradeSteps::progress) to the commit
//   every table of the schema the file lacks, created as the schema has it
//     (among them InterimBills with its index IX_PARID, and ReceiptCounters:
//     the alert "Database Update Alert" when it is created)
//   every column the file's table lacks, added as the schema has it
//     (AssessedValues.Notes and InterimID, InterimBills.Source and
//     FiscalSubYear, TaxGroups.ReceiptCounterID, ...); a column the file has
//     keeps its type, and takes the schema's default and, for text, its
//     leave to hold an empty text (a changed default rebuilds the table)
//   every index of the schema, made as the schema has it when the file's
//     index of that name differs or is missing (AssessedValues' PARID:
//     BillParcelIndex, Owners' PARID: OwnerParcelIndex; an older index of
//     that name on the parcel number alone is replaced, in one transaction)
//   the saved query qCurrentOwners (CurrentOwnersQuery), when the file has
//     owners and not that query as the schema has it; qFind's key
//   receipt counters an earlier upgrade seeded without the interim flag
//     (InterimCounter Null) become ordinary counters (0)
//   one counter per tax group, named as the group and starting at the
//     group's NextStampNumber (1 when that is empty), the first time the
//     counter table is empty: all groups in one transaction
//
// Tables, columns and indexes the file has and the schema does not stay as
// they are (a table an office added keeps its values and its definition).

#include "levyhall/shell/upkeep/upkeep.h"

#include "platform/db/definitions.h"

namespace upkeep {

// Brings one table of the file in line with the schema's `wanted`
// definition: created when missing, else its missing columns added, its
// columns' defaults (and text columns' leave to hold an empty text) set as
// the schema has them, its indexes made as the schema has them.
void bringTableInLine(lh::db::Connection& db, const lh::db::TableDef& wanted);

// Makes the table's index of that name the schema's `wanted` one when it
// differs or is missing (nothing when the table lacks one of its columns).
void widenIndex(lh::db::Connection& db, const QString& table, const lh::db::IndexDef& wanted);

// Brings the file's tables an earlier release made to their stored forms,
// telling `progress` how far, each time the figure changes.
void bringTablesToStoredForms(lh::db::Connection& db, const QStringList& tables, const UpkeepMessage& progress);

} // namespace upkeep
