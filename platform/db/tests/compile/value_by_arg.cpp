// Does not compile: a value put into the text by arg().
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, const QString& parcel)
{
    db.rows(QStringLiteral("Select * From Parcels Where ParID='%1'").arg(parcel));
}
