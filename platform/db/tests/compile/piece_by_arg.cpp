// Does not compile: a value given to SqlText::arg, which takes SQL text only.
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, const QString& parcel)
{
    db.rows(lh::db::SqlText("Select * From Parcels Where ParID='%1'").arg(parcel));
}
