#include "levyhall/engine/exoneration.h"

#include "levyhall/engine/rowvalues_p.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

namespace lh::engine {

namespace {

// The parcel's ordinary bills of the group and year (by their tax type's group).
const char* const kBills = "FROM AssessedValues INNER JOIN TaxTypes ON TaxTypes.ID = AssessedValues.TaxTypeID "
                           "WHERE TaxTypes.TaxGroupID=? AND AssessedValues.FiscalYear=? AND AssessedValues.PARID=? "
                           "AND AssessedValues.InterimID IS NULL AND Coalesce(AssessedValues.Interim,0)=0";

using detail::whole;

} // namespace

ExonerationValues CurrentExonerationValues(const QString& parId, qint64 taxGroupId, qint64 fiscalYear,
                                           lh::db::Connection& db)
{
    ExonerationValues out;
    out.fill(lh::Null());
    const auto row = db.row(QStringLiteral("SELECT Max(AssessedValues.[Fair Land]), Max(AssessedValues.[Fair Bldg]), "
                                           "Max(AssessedValues.[Fair Total]), Max(AssessedValues.Land), "
                                           "Max(AssessedValues.Building), Max(AssessedValues.Total) ") +
                                QString::fromLatin1(kBills),
                            {taxGroupId, fiscalYear, parId});
    if (row)
        for (int i = 0; i < 6; ++i) {
            const QVariant v = row->value(i);
            out[size_t(i)] = (!v.isValid() || lh::IsNull(v)) ? lh::Null() : QVariant(whole(v));
        }
    return out;
}

QString ExonerationRefusalText(ExonerationCheck check)
{
    switch (check) {
    case ExonerationCheck::NoBills:
        return QStringLiteral("Sorry, but this Parcel has no tax bill of this Tax Group and Fiscal Year to exonerate.");
    case ExonerationCheck::BillPaid:
        return QStringLiteral("Can't Enter an Exoneration on a Bill that has already been paid!\r\n\r\nA bill of this "
                              "Tax Group and Fiscal Year is paid or has a payment pending.");
    case ExonerationCheck::BillRemitted:
        return QStringLiteral("Can't Enter an Exoneration on a Bill that is on a remittance!\r\n\r\nA bill of this Tax "
                              "Group and Fiscal Year is on a remittance.");
    case ExonerationCheck::Allowed:
    case ExonerationCheck::Entered:
        break;
    }
    return QString();
}

ExonerationCheck CheckExoneration(const QString& parId, qint64 taxGroupId, qint64 fiscalYear, lh::db::Connection& db)
{
    const auto row = db.row(QStringLiteral("SELECT Count(*), "
                                           "Sum(CASE WHEN Coalesce(Paid,0)<>0 OR Coalesce(PaymentPending,0)<>0 THEN 1 ELSE 0 END), "
                                           "Sum(CASE WHEN Coalesce(RemittalID,0)>0 OR Coalesce(Remitted,0)<>0 THEN 1 ELSE 0 END) ") +
                                QString::fromLatin1(kBills),
                            {taxGroupId, fiscalYear, parId});
    if (!row || whole(row->value(0)) == 0)
        return ExonerationCheck::NoBills;
    if (whole(row->value(1)) > 0)
        return ExonerationCheck::BillPaid;
    if (whole(row->value(2)) > 0)
        return ExonerationCheck::BillRemitted;
    return ExonerationCheck::Allowed;
}

QString ExonerationNote(const ExonerationRequest& r)
{
    const QString crlf = QStringLiteral("\r\n");
    const auto& o = r.oldValueTexts;
    return r.enteredLine + crlf + QStringLiteral("Old Values: Fair Land=") + o[0] + QStringLiteral("  Fair Building=") +
           o[1] + QStringLiteral("  Fair Market Total=") + o[2] + crlf + QStringLiteral("            Taxable Land=") +
           o[3] + QStringLiteral("  Taxable Building=") + o[4] + QStringLiteral("  Taxable Total=") + o[5] + crlf;
}

ExonerationCheck EnterExoneration(const ExonerationRequest& r, lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    const ExonerationCheck check = CheckExoneration(r.parId, r.taxGroupId, r.fiscalYear, db);
    if (check != ExonerationCheck::Allowed)
        return check;
    const auto& v = r.newValues;
    const QList<lh::db::Row> bills = db.rows(QStringLiteral("SELECT AssessedValues.ID, AssessedValues.Rate ") +
                                                 QString::fromLatin1(kBills),
                                             {r.taxGroupId, r.fiscalYear, r.parId});
    for (const lh::db::Row& b : bills) {
        // The tax of the bill from its own rate in mills: Total x Rate / 1000,
        // exact, kept to the ten-thousandth as the money column holds it.
        const lh::Rate mills = lh::Rate::fromVariant(b.value(1));
        const lh::Currency tax = lh::Currency::fromWhole(v[5]).dividedBy(lh::Rate::fromInt(1000)).times(mills);
        db.execute(QStringLiteral("UPDATE AssessedValues SET [Fair Land]=?, [Fair Bldg]=?, [Fair Total]=?, Land=?, "
                                  "Building=?, Total=?, EffectiveDate=?, [Tax Amount]=? WHERE ID=?"),
                   {v[0], v[1], v[2], v[3], v[4], v[5], r.effectiveDate, QVariant::fromValue(tax), b.value(0)});
    }
    const QVariant notes = db.value(QStringLiteral("SELECT Notes FROM Parcels WHERE ParID=?"), {r.parId});
    const QString old = (!notes.isValid() || lh::IsNull(notes)) ? QString() : notes.toString();
    db.execute(QStringLiteral("UPDATE Parcels SET Notes=? WHERE ParID=?"), {ExonerationNote(r) + old, r.parId});
    tx.commit();
    return ExonerationCheck::Entered;
}

} // namespace lh::engine
