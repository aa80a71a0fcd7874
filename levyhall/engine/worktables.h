#pragma once
// The work tables of the posting and remittance screens, private to each
// connection: TempParcels (the posting work lines), TempChecks (the posting
// work checks), TempRefunds (the refund of the payment being posted),
// TempRemittals (the remittance builder's lines) and TempRemittalPrint (the
// bills of the builder's standing print, as printed). Each
// workstation fills its own; two clerks posting at once never see or empty
// each other's lines.
//
//   lh::engine::CreateWorkTables(db);   // once per connection, before the first use
//   db.execute("Delete From TempParcels");
//   lh::db::Recordset rs = db.openRecordset("TempParcels"); // editable, this connection's rows
//
// The tables are temporary tables of the connection (lh::db::TableDef::
// temporary): they hide the shared tables of the same names that older
// database files carry, which the program never writes. (TempRefunds has no
// copy in the file: the pending refund used to be a Refunds row with
// PaymentID 0, shared by every workstation.)

#include "platform/db/connection.h"
#include "platform/db/definitions.h"

#include <QList>

namespace lh::engine {

// The work tables no database file carries: TempRefunds and
// TempRemittalPrint (unique on AssessedValuesID). (The columns of
// the others are the schema's SchemaWorkTables, as the files' copies have
// them.)
QList<lh::db::TableDef> ConnectionOnlyWorkTableDefs();

// Creates the work tables as temporary tables of the connection; those the
// connection has already stay as they are (with their rows). TempRemittals
// has three columns the file's copies lack, AmountPaid, DatePosted (of the
// bill's payment) and PaymentID, as the list was last read, a unique index on
// AssessedValuesID (a bill is listed once) and one in report order
// (ReceiptNumber, ParID, AssessedValuesID).
void CreateWorkTables(lh::db::Connection& db);

} // namespace lh::engine
