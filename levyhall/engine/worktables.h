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

namespace lh::engine {

// Creates the work tables as temporary tables of the connection, each as
// the schema defines it (ConnectionWorkTables, levyhall/shell/rules/schema.h:
// its columns and indexes); those the connection has already stay as they
// are (with their rows).
void CreateWorkTables(lh::db::Connection& db);

} // namespace lh::engine
