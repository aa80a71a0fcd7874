#pragma once
// The data layer in one include (namespace lh::db):
//
//   connection.h   Connection (open shared/exclusive, create, close, reopen;
//                  execute/value/row/rows/insert with bound values),
//                  Statement (prepared, bind, step), Transaction (BEGIN
//                  IMMEDIATE, commit, rolled back when left uncommitted),
//                  Row, quoteName
//   recordset.h    Recordset: keyset cursor with BOF/EOF, moves, bookmarks,
//                  clone, requery, fields by name, AddNew/Edit/Update/
//                  CancelUpdate/Delete, FindFirst/Next/Previous/Last
//   datasource.h   DataSource (a screen's bound data source, with signals)
//                  and RecordsetModel (a QAbstractTableModel for grids)
//   definitions.h  table/field/index/query definitions: read, create, add,
//                  rename, drop, rebuild; the LhFieldInfo metadata table
//   sessions.h     the lock file beside the database: machines holding it,
//                  in use elsewhere, exclusive opening; work marks
//   shownrow.h     ShownRow: a write of a row a clerk was shown, compared
//                  with the row as stored in the write's own transaction
//                  (CompareShown, WriteShown, SaveShown)
//   sql.h          Sql: SQL text with its parameters' values, put together
//                  in pieces (record sources and rows take it)
//   values.h       FieldType numbers, StoredValue (a value as the file
//                  holds it) and the mapping to and from the program's
//                  values (money, dates, flags), #date# literals
//   errors.h       error numbers (3021 no current record, 3078 no table,
//                  3265 no field, 3218 locked, 3045/3356 in use, ...)
//
// Typical use by a screen or an algorithm:
//
//   lh::db::Connection& db = ProgramDatabase();          // levyhall/shell/rules/datahelpers.h
//   lh::db::Transaction tx(db);                          // a money action: all or nothing
//   const qint64 paymentId = db.insert(
//       "Insert Into Payments (DatePosted, CashAmount) Values (?, ?)",
//       {lh::appClock().now(), QVariant::fromValue(cash)});
//   db.execute("Update Refunds Set PaymentID=? Where PaymentID=0", {paymentId});
//   tx.commit();
//
//   lh::db::Recordset rs = db.openRecordset("Select * From Checks Where BankDepositID=0");
//   for (; !rs.eof(); rs.moveNext())
//       total += rs.value("Amount").value<lh::Currency>();
//
// Every value that comes from a user, a file, a setting or another table is
// a bound parameter, never part of the SQL text.

#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/sessions.h"
#include "platform/db/shownrow.h"
#include "platform/db/sql.h"
#include "platform/db/values.h"
