#pragma once
// The data-layer helpers every screen and the plug-ins use: one-row
// lookups, recordset counts, pointing a form's data sources at the
// database, table and column tests, adding a missing column, and the data
// layer's Abort/Retry/Ignore error box.
//
// The program's open database (ProgramDatabase) is set once by start-up;
// functions that take a database default to it where noted.

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

// ---- the program's open database -------------------------------------------

// The database the main program opened at start-up (not open before).
lh::db::Connection& ProgramDatabase();
void SetProgramDatabase(const lh::db::Connection& db);

// ---- one-row lookups ----------------------------------------------------------

// The first row of a query as one text, fields joined by "|" and trimmed:
// flags "-1"/"0"; text, memo and dates as text (dates in general date form,
// Null as ""); any other column as the number its text reads as (Null as
// "0"). "" when the query gives no row.
//   Without an open database: the box "GetSQLValue Error: No DB set!" and Empty.
//   An engine error: the error box (ShowDataError); Retry runs the lookup
//   again; Abort and Ignore both end it with "" (never a partial row).
//   While the connection has a transaction open no box is shown: the error
//   is raised, so the caller's transaction rolls back first.
QVariant GetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db);
QVariant GetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params);
// The short name the screens use; the same as GetSQLValue.
QVariant GSV(const lh::db::SqlText& sql, lh::db::Connection& db);
QVariant GSV(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params);

// The checked lookup for callers that must stop on a failure: no box, and
// "failed" told apart from "no row".
struct LookupResult {
    enum Status { Found, NoRow, Failed };
    Status status = NoRow;
    QString text;                              // the joined row when Found
    lh::Error error{0, QString(), QString()};  // when Failed
    bool ok() const { return status != Failed; }
};
LookupResult TryGetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params = {});

// The lookup text of one row (the formatting above), for callers that read
// rows themselves.
QString LookupText(const lh::db::Row& row, const QList<lh::db::FieldType>& types);

// ---- recordsets -----------------------------------------------------------------

// True when the recordset has no current row at either end (BOF and EOF),
// also when it is not open.
bool IsRecordsetEmpty(const lh::db::Recordset& rs);
// The number of rows, counted on a clone so the caller's position stays;
// 0 for an empty or unusable recordset. Never raises.
int GetRecordsetCount(const lh::db::Recordset& rs);

// Points every data source (lh::db::DataSource) among the form's children
// at the database and refreshes it: at `path`, or at the program's open
// database when `path` is empty. A data source whose tag is "DON'T SET" (in
// any case) is left alone; with a non-empty `tag` only the data sources
// whose tag equals it (without regard to case) are set. Errors of the
// refresh reach the caller.
void SetDataControls(QObject* form, const QString& path = QString(), const QString& tag = QString());

// ---- tables and columns -----------------------------------------------------------

// Whether the database has a table of that name (without regard to case,
// system tables included); false without an open database.
bool TableExists(lh::db::Connection& db, const QString& table);
// Whether the table has a column of that name (without regard to case).
bool FieldExists(lh::db::Connection& db, const QString& table, const QString& field);
// Adds the column when it is missing. `type` is a field type number
// (4 Long, 10 Text, 12 Memo, ...); `size` is used when it is not -1. Text
// and memo columns allow zero length. Every error is passed over.
void AddFieldIfMissing(lh::db::Connection& db, const QString& table, const QString& field, int type, int size = -1);

// ---- the error box --------------------------------------------------------------------

// The data layer's error box: the description, two carriage returns,
// "Source: " and the source; titled "Error:" and the number; Abort, Retry
// and Ignore with the critical icon. Returns vbAbort, vbRetry or vbIgnore.
int ShowDataError(const lh::Error& e);

// ---- writing the shared file at the clerk's press ---------------------------------------

// A write of the shared file that a press of the clerk's starts (a button,
// a menu command, a record screen's Save, a dialog's accepting button, a
// plug-in's form), declared once at namespace scope beside the handler
// that runs it, with the words that tell the clerk what was being done:
//
//   const WriteAction kPostPayment("frmPostPayment/Post", "posting the payment");
//
// Every action declared in the program's libraries is listed by All(), in
// the order they were made: the tests' table of write paths is taken from
// it, so a new action without a row there fails it.
class WriteAction {
public:
    // `name`: "<window>/<action>"; `doing`: what the clerk asked for, in
    // the words of "... was not done", beginning in lower case.
    WriteAction(const char* name, const char* doing);
    ~WriteAction();
    WriteAction(const WriteAction&) = delete;
    WriteAction& operator=(const WriteAction&) = delete;

    QString name() const { return QString::fromLatin1(name_); }
    QString doing() const { return QString::fromLatin1(doing_); }

    static QList<const WriteAction*> All();

private:
    const char* name_;
    const char* doing_;
};

// The one runner of every write of the shared file a clerk's press starts.
// The step is one engine call (or one write of a record screen), a
// transaction that lands whole or not at all, so running it again is safe
// and the clerk types nothing twice.
//   - At a locked file (another workstation's Post or remittance, a backup,
//     a compaction holds it, or readers read it one after another) the
//     clerk first sees, after half a second, that the step waits and for
//     what (WaitingText, with Cancel). Met at the BEGIN or the COMMIT of the
//     step's transaction, the wait goes on where the step stands
//     (lh::db::LockWaitHandover): at the COMMIT the write keeps its place
//     in the engine's queue for the whole wait, so it lands behind the
//     readers already reading, as the engine's own busy wait would land it,
//     and Cancel rolls the transaction back (a lone write outside any
//     transaction is taken as one meanwhile); met elsewhere, or by a step
//     that reads or compacts, the step is tried again whole. Held past the busy timeout, the box says in plain
//     words what was not done and that another workstation holds the file,
//     with Retry and Cancel (LockedFileText): Retry runs the step once more
//     (waiting as before), Cancel (in the wait or the box) returns vbCancel
//     with the file and the screen as they were.
//   - Any other database error shows the data layer's error box: Retry runs
//     the step again, Abort and Ignore return vbAbort or vbIgnore. With
//     DataErrors::PassOn it goes on to the caller instead, whose handling
//     of such errors stays its own (the record navigator's messages, a
//     plug-in's report under its own title).
// vbOK when the step succeeded. An error while the program's database still
// has a transaction open is raised instead of shown (no box with a
// transaction held). `boxOpen`, when given, is set while a box is up, as
// RunHandler's is: a screen whose timer ticks skips its ticks meanwhile.
//
//   if (RunDataStep(kPostPayment, [&] { out = Posting().Post(date, cash); }) != lh::vbOK)
//       return; // Cancel: nothing posted, the screen as it stood
enum class DataErrors { Box, PassOn };
int RunDataStep(const WriteAction& action, const std::function<void()>& step, bool* boxOpen = nullptr,
                DataErrors others = DataErrors::Box);

// A step that reads (the record finder's rows) or works on a file of its
// own (a compaction) under the same boxes, naming no action.
int RunDataStep(const std::function<void()>& step, bool* boxOpen = nullptr);

// Whether a write action's step runs on this thread now (the tests' watch
// of the data layer asks it of every write a press begins).
bool InWriteAction();

// The box of a locked file: what `action` was doing was not done, and why,
// in plain words (without an action: what was asked). Style vbRetryCancel
// with the exclamation icon, under LockedFileTitle().
QString LockedFileText(const WriteAction* action);
QString LockedFileTitle();
// The wait shown before that box while the step is tried again (half a
// second after the first try met the lock, for up to the busy timeout in
// all): that another workstation writes to the file, and what will be done
// once it has finished; Cancel there is the box's Cancel.
QString WaitingText(const WriteAction* action);
