#pragma once
// A parcel's owner history and mailing address as the parcel screen keeps
// them. The current owner is the row with the latest EffectiveDate. Owners
// entered on the parcel screen carry Source "U"; imported owners (an empty
// Source) are never changed or deleted here.
//
//   lh::engine::OwnerNames now = CurrentOwnerNames(parid, db);
//   OwnerOutcome added = AddOwner(parid, "SMITH JOHN", "SMITH MARY", date, db);
//   ShownOwner shown{id, grid's Owner 1, Owner 2, EffectiveDate};   // as the owners grid showed the row
//   MakeCurrentOwner(shown, db);   // one day after the parcel's latest owner date
//
// What changes a row the clerk was shown (an owner's names, its date, its
// deletion, the address lines) is written only while the row still holds
// what the clerk was shown of it, compared in the write's own transaction
// (platform/db/shownrow.h): another workstation's change comes back as
// ChangedElsewhere with the row as stored, a row deleted elsewhere as Gone,
// and nothing is written either way.
//
// Every function takes its connection, asks nothing and traps no database
// error; names and dates go in as bound values.

#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>

namespace lh::engine {

struct OwnerNames {
    QString owner1;
    QString owner2;
};

// The names of the parcel's current owner; empty when it has none.
OwnerNames CurrentOwnerNames(const QString& parId, lh::db::Connection& db);
// Whether the owner row was entered by a user (Source "U", any case).
bool IsUserOwner(qint64 ownerId, lh::db::Connection& db);

// An owner row as the owners grid showed it (each value as read).
struct ShownOwner {
    qint64 id = 0;
    QVariant owner1;
    QVariant owner2;
    QVariant effectiveDate;
};

struct OwnerOutcome {
    enum Status {
        Written,
        ChangedElsewhere, // the row is no longer what was shown: nothing written
        Gone,             // the row (or the parcel, for AddOwner) was deleted elsewhere
        Imported,         // an imported owner: never changed here
    };
    Status status = Written;
    qint64 ownerId = 0;      // AddOwner: the new owner's identifier
    QDateTime effectiveDate; // MakeCurrentOwner: the owner's new date
    lh::db::Row stored;      // ChangedElsewhere: the row's columns as stored now
};
// The clerk's text for an outcome other than Written ("owner" or "parcel"
// names the row).
QString OwnerRefusalText(const OwnerOutcome& outcome, const QString& what = QStringLiteral("owner"));

// Adds a user-entered owner (Source "U") to the parcel; Gone when the
// parcel was deleted at another workstation (nothing added).
OwnerOutcome AddOwner(const QString& parId, const QString& owner1, const QString& owner2, const QDateTime& effectiveDate,
                      lh::db::Connection& db);
// Changes the names of a user-entered owner; Imported (nothing written) for
// an imported owner. The effective date stays.
OwnerOutcome EditOwner(const ShownOwner& shown, const QString& owner1, const QString& owner2, lh::db::Connection& db);
// Deletes a user-entered owner; Imported (nothing deleted) for an imported owner.
OwnerOutcome DeleteOwner(const ShownOwner& shown, lh::db::Connection& db);
// Makes the owner the parcel's current one: its EffectiveDate becomes one
// day after the latest EffectiveDate of the parcel's owners (its own
// included), read and written in one transaction; the new date comes back.
OwnerOutcome MakeCurrentOwner(const ShownOwner& shown, lh::db::Connection& db);

// The parcel's three mailing address lines (Paddr 1 to 3): each line the
// clerk changed (typed differs from shown) is written, only while the
// parcel still holds the line shown.
OwnerOutcome ChangeParcelAddress(const QString& parId, const std::array<QVariant, 3>& shown,
                                 const std::array<QString, 3>& typed, lh::db::Connection& db);

} // namespace lh::engine
