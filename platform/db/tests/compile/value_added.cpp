// Does not compile: a value added between a literal's quotes.
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, const QString& parcel)
{
    db.execute("Delete From Parcels Where ParID='" + parcel + "'");
}
