// Does not compile: a recordset's find with its value spliced.
#include "platform/db/recordset.h"

void spliced(lh::db::Recordset& rs, const QString& parcel)
{
    rs.findFirst(QStringLiteral("ParID='") + parcel + QStringLiteral("'"));
}
