// Does not compile: a number written into the text.
#include "platform/db/connection.h"

void spliced(lh::db::Connection& db, qint64 id)
{
    db.execute(QStringLiteral("Update Checks Set Selected=1 Where ID=") + QString::number(id));
}
