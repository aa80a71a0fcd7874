#pragma once
// A parcel's owner history as the parcel screen keeps it. The current
// owner is the row with the latest EffectiveDate. Owners entered on the
// parcel screen carry Source "U"; imported owners (an empty Source) are
// never changed or deleted here.
//
//   lh::engine::OwnerNames now = CurrentOwnerNames(parid, db);
//   qint64 id = AddOwner(parid, "SMITH JOHN", "SMITH MARY", date, db);
//   MakeCurrentOwner(id, db);   // one day after the parcel's latest owner date
//
// Every function takes its connection, asks nothing and traps no database
// error; names and dates go in as bound values.

#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>

namespace lh::engine {

struct OwnerNames {
    QString owner1;
    QString owner2;
};

// The names of the parcel's current owner; empty when it has none.
OwnerNames CurrentOwnerNames(const QString& parId, lh::db::Connection& db);
// Whether the owner row was entered by a user (Source "U", any case).
bool IsUserOwner(qint64 ownerId, lh::db::Connection& db);

// Adds a user-entered owner (Source "U") and returns its identifier.
qint64 AddOwner(const QString& parId, const QString& owner1, const QString& owner2, const QDateTime& effectiveDate,
                lh::db::Connection& db);
// Changes the names of a user-entered owner; false (nothing written) for
// an imported owner or no such row. The effective date stays.
bool EditOwner(qint64 ownerId, const QString& owner1, const QString& owner2, lh::db::Connection& db);
// Deletes a user-entered owner; false (nothing deleted) for an imported
// owner or no such row.
bool DeleteOwner(qint64 ownerId, lh::db::Connection& db);
// Makes the owner the parcel's current one: its EffectiveDate becomes one
// day after the latest EffectiveDate of the parcel's owners (its own
// included), read and written in one transaction. Returns the new date;
// 3021 when there is no such owner.
QDateTime MakeCurrentOwner(qint64 ownerId, lh::db::Connection& db);

} // namespace lh::engine
