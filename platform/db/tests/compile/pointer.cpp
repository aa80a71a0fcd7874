// Does not compile: a pointer to characters, whatever it points at.
#include "platform/db/connection.h"

#include <string>

void spliced(lh::db::Connection& db, const QString& parcel)
{
    const std::string sql = "Select * From Parcels Where ParID='" + parcel.toStdString() + "'";
    db.rows(sql.c_str());
}
