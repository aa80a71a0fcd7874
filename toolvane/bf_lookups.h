#pragma once
// Database lookup members of BrennaFunctions: one-row lookups on a database
// the caller opened (GSV, GetSQLValue) and pointing a form's data sources at
// a database (SetDataControls).
//
// The lookup text: "" when the query gives no row; otherwise each field of
// the first row in order, followed by "|", the last "|" removed and the
// whole trimmed:
//   Boolean          "-1" / "0", "" for Null
//   Date, Text, Memo the value as text (a date in general date form,
//                    "3/5/2006 4:05:09 PM"), trimmed; "" for Null
//   numbers, money   invariant number text without a leading zero before
//                    the point (0.5 -> ".5", 1234.5 -> "1234.5"); "" for Null
//   binary and other types give no item at all
// Columns of expressions (Count(*), Sum(...)) are read by what they hold.
//
// A failing query shows the library's box ("Error in Toolvane Function
// GetSQLValue", the SQL, the error; Abort, Retry, Ignore). Retry runs the
// whole lookup again; Abort and Ignore end it with "" (never a row with
// pieces missing). GetSQLValueChecked reports the failure instead. While the
// connection has a transaction open the failure is raised, not shown, so
// that no box waits on the clerk with the database locked.

#include "platform/db/connection.h"
#include "toolvane/bf_core.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tv {

// The result of a checked lookup.
struct SqlLookup {
    enum Status { Found, NoRow, Failed };
    Status status = NoRow;
    QString text;
    lh::Error error{0, QString(), QString()};
    bool failed() const { return status == Failed; }
};

class BfLookups : public virtual BfCore {
public:
    // The first row as one text (see above). Without an open database: the
    // box "GetSQLValue Error: No DB set!" and "".
    QString GetSQLValue(const lh::db::SqlText& SQL, lh::db::Connection& DB);
    // The same with values bound to the query's "?" parameters.
    QString GetSQLValue(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params);
    // GetSQLValue's text as a variant.
    QVariant GSV(const lh::db::SqlText& SQL, lh::db::Connection& DB);
    QVariant GSV(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params);
    // No box: Failed with the error, NoRow, or Found with the text.
    SqlLookup GetSQLValueChecked(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params = {});

    // Points every data source (lh::db::DataSource) among the form's
    // children whose tag is not "DON'T SET" (in any case) at the database
    // file DB, or at DefaultDatabasePath when DB is empty, then refreshes
    // them in a second pass. Nothing is trapped: the first refresh that
    // fails raises, and the data sources after it are not refreshed.
    void SetDataControls(QObject* Frm, const QString& DB = QString());

    // The database path SetDataControls uses when given none (empty unless set).
    QString DefaultDatabasePath;
};

} // namespace tv
