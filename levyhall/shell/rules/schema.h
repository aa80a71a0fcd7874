#pragma once
// The shared database's schema: every table, column, default, index and
// saved query (view) the programs use, and the creation of a blank
// database from it.
//
// Kinds of column: AutoNumber ID columns are INTEGER PRIMARY KEY
// AUTOINCREMENT; money is Currency; dates are Date (stored text); flags are
// Boolean with default 0; text is Text(n) COLLATE NOCASE. The payment and
// remittance fields of bills (PaymentID, ReceiptNumber, AmountPaid,
// RemittalID, ReportPage) and Checks.PaymentID / ServiceID / BankDepositID
// and Refunds.PaymentID default to 0; AssessedValues.InterimID has no
// default (ordinary bills are those where it is Null).
//
// The lookup tables Districts, TaxCodes and LandUseCodes are created empty;
// a sample database gets a few rows from samples/ (LoadSampleLookups).

#include "platform/db/connection.h"
#include "platform/db/definitions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The bills' indexes are shaped by what a remittance writes: Print puts
// RemittalID -1 and a ReportPage on each of its bills, Accept Remitted 1 and
// the remittance's RemittalID. Those bills lie all over the table, so each
// index entry that moves with them is a page of the index changed,
// journaled and written. No index carries a column Print writes but the
// small "Printed"; of those Accept writes, only "RemittalID", where its
// bills' entries are added together at the index's end.

// The bills' (AssessedValues) index "PARID": the parcel number, then
// Closed, InterimID, PaymentPending and Paid, so a parcel's bills and the
// states posting changes are read from the index alone. It does not carry
// Remitted (Accept would move an entry of it for every bill it remits): the
// dashboard's count of parcels reads that flag from the bill (measured at
// 300,000 parcels of one fiscal year: about 0.2 s more, where Accept
// takes about half as long).
lh::db::IndexDef BillParcelIndex();

// The bills' index "TaxTypeID": the tax type, then the fiscal year, so the
// remittance builder reads the bills of one tax type and year alone.
lh::db::IndexDef BillTaxTypeIndex();

// The bills' index "RemittalID", of the bills held by an accepted remittance
// only (RemittalID above 0): the remittance, then the receipt number and
// the parcel number, so a remittance's bills are read from it alone in
// report order (the review's list, the reprint); then the bill's ID (the
// last key of the report order) and the amount paid, so a remittance's
// count and total are read from it alone too. A statement uses it when its
// Where says RemittalID>0 (BillStates::onRemittance). The free and printed
// bills are not in it: Print moves no entry of it, and Accept adds its
// bills' entries at its end, a new remittance's number being the highest.
lh::db::IndexDef BillRemittalIndex();

// The bills' index "Printed", of the bills on a printed remittance not yet
// accepted only (RemittalID -1), with Remitted: the remittance builder
// finds the marks of a builder that is gone from it alone, without reading
// every bill. It holds a standing print's bills at most, and Print adds
// them in the order of their identifiers, at its end. A statement uses it
// when its Where says RemittalID=-1 (BillStates::printed).
lh::db::IndexDef BillPrintedIndex();

// The bills' index "FiscalYear": the fiscal year alone, so the fiscal
// years that still have bills to remit are found a year at a time, without
// reading every bill. (It does not carry Remitted: an Accept would then
// move an entry of it for every bill it remits, a quarter more work.)
lh::db::IndexDef BillFiscalYearIndex();

// The owners' index "PARID": the parcel number, then the effective date, so
// a parcel's current owner is the index's last entry of the parcel (the row
// identifier follows the date in every index entry).
lh::db::IndexDef OwnerParcelIndex();

// The saved query qCurrentOwners: the current owner row of each parcel that
// has owners, the one of the latest EffectiveDate, then the highest ID (an
// owner without a date is current only when no owner of the parcel has one).
// Every reader of a parcel's current owner goes through it:
//   (SELECT c.[Owner 1] FROM qCurrentOwners c WHERE c.PARID = a.PARID)
lh::db::QueryDef CurrentOwnersQuery();

// Table definitions of the schema, in creation order: the one definition of
// every table, column, default and index. A blank file is made from them
// (CreateDatabaseSchema) and the upgrade brings an older file in line with
// them (UpgradeDatabase); HACKING.md says how a table, column or index is
// added.
QList<lh::db::TableDef> SchemaTables();
// One table of the schema, found without regard to case; nullopt when the
// schema has none of that name.
std::optional<lh::db::TableDef> SchemaTable(const QString& name);
// The names of the schema's tables: the program's own. A table of a file
// that is not among them is one an office added, which the upgrade and the
// stored forms leave as it is.
QStringList SchemaTableNames();
// The posting and remittance work tables, one definition each, as each
// connection makes them for itself: temporary tables (TableDef::temporary)
// TempParcels (the posting work lines), TempChecks (the posting work
// checks), TempRefunds (the refund of the payment being posted),
// TempRemittals (the remittance builder's list, with the bills' amounts,
// posting dates and payments, its rows in report order, unique on
// AssessedValuesID) and TempRemittalPrint (the bills of the builder's standing
// print, unique on AssessedValuesID). lh::engine::CreateWorkTables makes
// them.
QList<lh::db::TableDef> ConnectionWorkTables();
// The shared copies of the work tables as database files carry them, taken
// from the same definitions: TempParcels, TempChecks and TempRemittals (the
// list without its three columns of the bills, no index); part of
// SchemaTables. The program never writes them: the temporary tables of the
// same names hide them.
QList<lh::db::TableDef> SchemaWorkTables();
// The columns that hold a record's state, by the home of the terms that ask
// them: a bill's (AssessedValues: BillStates, levyhall/engine/billstates_p.h),
// a check's (Checks: CheckStates) and a refund's (Refunds: RefundStates,
// checkstates_p.h). Each is read only through its home's terms, and a
// home's terms read its columns alone: the statement checks
// (statementchecks.h) watch every column declared here, and a term that
// reads a column its home does not declare is a fault as well. A state
// column is added here, beside its table's definition, and its terms in
// its home (HACKING: A bill's states).
struct StateHome {
    QString name;   // the name its terms mark themselves with (lh::db::homeTerm)
    QString header; // where the home is, from the tree's top
    QString table;
    QStringList columns;
};
const QList<StateHome>& StateHomes();

// Saved queries of the schema (views), in creation order.
QList<lh::db::QueryDef> SchemaQueries();

// Creates every table, index and saved query in an empty database, in one
// transaction.
void CreateDatabaseSchema(lh::db::Connection& db);

// Creates a blank database file with the schema, then `fill`'s rows when
// given, and returns it opened (shared). Refuses to overwrite: error 3204
// when the file exists. A file whose schema or rows fail is removed.
lh::db::Connection CreateBlankDatabase(const QString& path, const std::function<void(lh::db::Connection&)>& fill = {});

// Loads sample lookup rows from the file lh::files::SampleLookups in
// `folder`: sections "[Table]", then a header line of column names, then
// one comma-separated line per row (double quotes around a value that holds
// a comma; "" for a quote inside). Lines starting with "#" are comments.
// Every value is bound as a parameter. Returns the number of rows written;
// raises lh::Error (53 file not found, 3078/3061 for unknown tables or columns).
int LoadSampleLookups(lh::db::Connection& db, const QString& folder);
