// Does not compile: a condition with its value spliced, put together in pieces.
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, const QString& owner)
{
    lh::db::Sql where(QStringLiteral("Owner Like '%1%'").arg(owner));
    db.rows("Select ID From Owners Where " + where);
}
