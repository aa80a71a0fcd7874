#include "levyhall/engine/owners.h"

#include "levyhall/engine/rowvalues_p.h"

namespace lh::engine {

using detail::text;

OwnerNames CurrentOwnerNames(const QString& parId, lh::db::Connection& db)
{
    const auto row = db.row(QStringLiteral("SELECT [Owner 1], [Owner 2] FROM qCurrentOwners WHERE PARID=?"), {parId});
    if (!row)
        return {};
    return {text(row->value(0)), text(row->value(1))};
}

bool IsUserOwner(qint64 ownerId, lh::db::Connection& db)
{
    const QVariant source = db.value(QStringLiteral("SELECT Source FROM Owners WHERE ID=?"), {ownerId});
    return text(source).trimmed().compare(QLatin1String("U"), Qt::CaseInsensitive) == 0;
}

qint64 AddOwner(const QString& parId, const QString& owner1, const QString& owner2, const QDateTime& effectiveDate,
                lh::db::Connection& db)
{
    return db.insert(QStringLiteral("INSERT INTO Owners (PARID, [Owner 1], [Owner 2], EffectiveDate, Source) VALUES "
                                    "(?, ?, ?, ?, 'U')"),
                     {parId, owner1, owner2, effectiveDate});
}

bool EditOwner(qint64 ownerId, const QString& owner1, const QString& owner2, lh::db::Connection& db)
{
    return db.execute(QStringLiteral("UPDATE Owners SET [Owner 1]=?, [Owner 2]=? WHERE ID=? AND "
                                     "upper(trim(Coalesce(Source,'')))='U'"),
                      {owner1, owner2, ownerId}) > 0;
}

bool DeleteOwner(qint64 ownerId, lh::db::Connection& db)
{
    return db.execute(QStringLiteral("DELETE FROM Owners WHERE ID=? AND upper(trim(Coalesce(Source,'')))='U'"),
                      {ownerId}) > 0;
}

QDateTime MakeCurrentOwner(qint64 ownerId, lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    const QVariant parId = db.value(QStringLiteral("SELECT PARID FROM Owners WHERE ID=?"), {ownerId});
    if (!parId.isValid())
        throw lh::Error(3021, QStringLiteral("lh::engine"), QStringLiteral("No current record."));
    // The latest date of the parcel's owners: the current owner's.
    const std::optional<QDateTime> latest =
        db.dateValue(QStringLiteral("SELECT EffectiveDate FROM qCurrentOwners WHERE PARID=?"), {parId});
    const QDateTime when = latest ? lh::DateAdd(QStringLiteral("d"), 1, *latest) : lh::Today();
    db.execute(QStringLiteral("UPDATE Owners SET EffectiveDate=? WHERE ID=?"), {when, ownerId});
    tx.commit();
    return when;
}

} // namespace lh::engine
