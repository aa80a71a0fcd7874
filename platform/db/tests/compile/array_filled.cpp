// Does not compile: an array of characters filled at run time.
#include "platform/db/connection.h"

#include <cstdio>

void spliced(lh::db::Connection& db, const char* parcel)
{
    char sql[128];
    std::snprintf(sql, sizeof sql, "Select * From Parcels Where ParID='%s'", parcel);
    db.rows(sql);
}
