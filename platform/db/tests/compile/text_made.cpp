// Does not compile: SQL text made of a QString (the constructor is the data layer's own).
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, const QString& parcel)
{
    const lh::db::SqlText sql(QStringLiteral("Select * From Parcels Where ParID='%1'").arg(parcel));
    db.rows(sql);
}
