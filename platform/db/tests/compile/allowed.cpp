// Compiles: SQL text of literals, names through the one quoting, pieces
// joined, and every value bound.
#include "platform/db/connection.h"

namespace {
// A character array filled from a literal at compile time is accepted as SQL text, unlike one
// filled at run time (array_filled.cpp).
constexpr char kPaid[] = "Select ID From AssessedValues Where Paid<>0";
const lh::db::SqlText kOpen = "Select ID From AssessedValues Where Paid=0";
} // namespace

void allowed(lh::db::Connection& db, const QString& parcel, const QString& column, qint64 id)
{
    db.rows("Select * From Parcels Where ParID=?", {parcel});
    db.value("Select " + lh::db::quoteName(column) + " From Parcels Where ParID=?", {parcel});
    db.rows(kPaid);
    db.rows(kOpen);
    const lh::db::SqlText columns = lh::db::join({lh::db::quoteName(column), "ParID"}, ", ");
    db.execute("Insert Into Notes (" + columns + ") Values (" + lh::db::placeholders(2, ", ") + ")", {parcel, id});
    // The condition carries its bound value with it, and += appends another condition's text
    // together with its value.
    lh::db::Sql where("ParID=?", {parcel});
    where += lh::db::Sql(" And ID<>?", {id});
    db.rows("Select ID From Parcels Where " + where);
    // arg takes only SqlText, so a fixed condition can be set in; a value given to arg does not
    // compile (piece_by_arg.cpp).
    db.value(lh::db::SqlText("Select Count(*) From Checks Where %1").arg(lh::db::SqlText("Deposited=0")));
}
