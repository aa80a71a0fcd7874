/*
 * Writes the owners and mailing address shown on the parcel screen, each inside a declared-write
 * scope and a transaction. Every change first goes through refusal, which compares a ShownRow of
 * what the clerk saw against the stored row and, for an owner id, checks the Source mark. Only
 * when that passes is the row written or deleted and the transaction committed. AddOwner checks
 * the parcel row instead of an owner, and MakeCurrentOwner derives the new date from the parcel's
 * current owner.
 */
#include "levyhall/engine/owners.h"

#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow.h"

namespace lh::engine {

using detail::text;

namespace {

// An owner row as the clerk was shown it: a write of it depends on every
// value the owners grid showed.
lh::db::ShownRow shownOwnerRow(const ShownOwner& shown)
{
    // The three grid values become conditions of the write, so a change to any of them elsewhere
    // makes the write come back as ChangedElsewhere.
    lh::db::ShownRow row(QStringLiteral("Owners"), QStringLiteral("ID"), shown.id);
    row.depends(QStringLiteral("Owner 1"), shown.owner1)
        .depends(QStringLiteral("Owner 2"), shown.owner2)
        .depends(QStringLiteral("EffectiveDate"), shown.effectiveDate);
    return row;
}

// Compares the row in the caller's transaction: nullopt while it is as
// shown and the owner was entered here, else the outcome to give.
std::optional<OwnerOutcome> refusal(lh::db::Connection& db, const lh::db::ShownRow& row, qint64 ownerId)
{
    // Order matters here. A deleted row is Gone before any value comparison, and the Source check
    // runs only on a row that is still as shown. An ownerId of 0 skips the Source check, which
    // AddOwner, MakeCurrentOwner and ChangeParcelAddress rely on.
    const lh::db::ShownCheck check = lh::db::CompareShown(db, row);
    OwnerOutcome out;
    if (check.status == lh::db::ShownCheck::Deleted) {
        out.status = OwnerOutcome::Gone;
        return out;
    }
    if (check.status == lh::db::ShownCheck::Changed) {
        out.status = OwnerOutcome::ChangedElsewhere;
        out.stored = check.stored;
        return out;
    }
    if (ownerId > 0 && !IsUserOwner(ownerId, db)) {
        out.status = OwnerOutcome::Imported;
        return out;
    }
    return std::nullopt;
}

} // namespace

OwnerNames CurrentOwnerNames(const QString& parId, lh::db::Connection& db)
{
    const auto row = db.row("SELECT [Owner 1], [Owner 2] FROM qCurrentOwners WHERE PARID=?", {parId});
    // A parcel with no current owner gives two empty names.
    if (!row)
        return {};
    return {text(row->value(0)), text(row->value(1))};
}

bool IsUserOwner(qint64 ownerId, lh::db::Connection& db)
{
    const QVariant source = db.value("SELECT Source FROM Owners WHERE ID=?", {ownerId});
    // Source is trimmed and compared without case, so "u" or " U " count as user entries. Any
    // other Source, empty included, does not.
    return text(source).trimmed().compare(QLatin1String("U"), Qt::CaseInsensitive) == 0;
}

QString OwnerRefusalText(const OwnerOutcome& outcome, const QString& what)
{
    switch (outcome.status) {
    case OwnerOutcome::ChangedElsewhere:
        return lh::db::ChangedElsewhereText(what);
    case OwnerOutcome::Gone:
        return lh::db::DeletedElsewhereText(what);
    case OwnerOutcome::Imported:
        return QStringLiteral("Sorry, but only user entered Owner information can be changed.");
    case OwnerOutcome::Written:
        break;
    }
    return QString();
}

OwnerOutcome AddOwner(const QString& parId, const QString& owner1, const QString& owner2, const QDateTime& effectiveDate,
                      lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::AddOwner);
    lh::db::Transaction tx(db);
    // The owner is added to the parcel the clerk was shown, which must still be there.
    if (auto no = refusal(db, lh::db::ShownRow(QStringLiteral("Parcels"), QStringLiteral("ParID"), parId), 0))
        return *no;
    OwnerOutcome out;
    // Source is written as 'U' so the new owner can later be edited and deleted here.
    out.ownerId = db.insert("INSERT INTO Owners (PARID, [Owner 1], [Owner 2], EffectiveDate, Source) VALUES "
                            "(?, ?, ?, ?, 'U')",
                            {parId, owner1, owner2, effectiveDate});
    tx.commit();
    return out;
}

OwnerOutcome EditOwner(const ShownOwner& shown, const QString& owner1, const QString& owner2, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::EditOwner);
    lh::db::ShownRow row = shownOwnerRow(shown);
    // The change list is built before the transaction. Only the names change; the date stays as a
    // condition only.
    row.change(QStringLiteral("Owner 1"), shown.owner1, owner1).change(QStringLiteral("Owner 2"), shown.owner2, owner2);
    lh::db::Transaction tx(db);
    if (auto no = refusal(db, row, shown.id))
        return *no;
    lh::db::WriteShown(db, row);
    tx.commit();
    return {};
}

OwnerOutcome DeleteOwner(const ShownOwner& shown, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::DeleteOwner);
    lh::db::Transaction tx(db);
    if (auto no = refusal(db, shownOwnerRow(shown), shown.id))
        return *no;
    db.execute("DELETE FROM Owners WHERE ID=?", {shown.id});
    tx.commit();
    return {};
}

OwnerOutcome MakeCurrentOwner(const ShownOwner& shown, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::MakeCurrentOwner);
    lh::db::Transaction tx(db);
    // Imported owners may be made current too: only their date changes.
    if (auto no = refusal(db, shownOwnerRow(shown), 0))
        return *no;
    // The parcel is read from the owner row inside the transaction, after the row was confirmed as
    // still present.
    const QVariant parId = db.value("SELECT PARID FROM Owners WHERE ID=?", {shown.id});
    // The latest date of the parcel's owners: the current owner's.
    const std::optional<QDateTime> latest =
        db.dateValue("SELECT EffectiveDate FROM qCurrentOwners WHERE PARID=?", {parId});
    OwnerOutcome out;
    // The new date is one day after the parcel's latest owner date, this owner's own included, so
    // this owner becomes the latest. When no date is found it falls back to today.
    out.effectiveDate = latest ? lh::DateAdd(QStringLiteral("d"), 1, *latest) : lh::Today();
    db.execute("UPDATE Owners SET EffectiveDate=? WHERE ID=?", {out.effectiveDate, shown.id});
    tx.commit();
    return out;
}

OwnerOutcome ChangeParcelAddress(const QString& parId, const std::array<QVariant, 3>& shown,
                                 const std::array<QString, 3>& typed, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::ChangeParcelAddress);
    lh::db::ShownRow row(QStringLiteral("Parcels"), QStringLiteral("ParID"), parId);
    for (size_t i = 0; i < 3; ++i)
        if (typed[i] != text(shown[i]))
            row.change(QStringLiteral("Paddr %1").arg(i + 1), shown[i], typed[i]);
    lh::db::Transaction tx(db);
    if (auto no = refusal(db, row, 0))
        return *no;
    lh::db::WriteShown(db, row);
    tx.commit();
    return {};
}

} // namespace lh::engine
