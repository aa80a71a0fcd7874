/*
 * Reads, checks and rewrites the fair-market and taxable values of a parcel's rated ordinary bills
 * for one tax group and fiscal year, all selected by the shared kBills clause.
 * CurrentExonerationValues fills the dialog, and its result later serves as the shown snapshot.
 * CheckExoneration and CheckExonerationValues decide the refusals. EnterExoneration repeats both
 * checks inside its own transaction, compares the stored values with the shown ones, then updates
 * every matching bill and puts a note at the top of the parcel's notes. taxOf recomputes each
 * bill's tax from the new taxable total and that bill's own rate.
 */
#include "levyhall/engine/exoneration.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

namespace lh::engine {

namespace {

// The parcel's ordinary bills of the group and year (by their tax type's
// group) that carry a rate. A bill without one (the street-light bill: an
// amount and no values) is not taxed from the assessment: an exoneration
// neither reads, checks nor rewrites it, and it keeps its amount.
const lh::db::SqlText kBills = "FROM AssessedValues INNER JOIN TaxTypes ON TaxTypes.ID = AssessedValues.TaxTypeID "
                               "WHERE TaxTypes.TaxGroupID=? AND AssessedValues.FiscalYear=? AND AssessedValues.PARID=? "
                               "AND AssessedValues.InterimID IS NULL AND Coalesce(AssessedValues.Interim,0)=0 "
                               "AND AssessedValues.Rate IS NOT NULL";

using detail::isBlank;
using detail::text;
using detail::whole;

// The tax of a bill from its taxable total and its own rate in mills:
// Total x Rate / 1000, exact, kept to the ten-thousandth as the money column
// holds it. A tax beyond the range of money reads as the largest amount.
lh::Currency taxOf(qint64 total, const QVariant& rate)
{
    try {
        // The whole-dollar total is divided by 1000 first, then multiplied by the rate. Example: a
        // total of 12000 at rate 25.5 gives 12 x 25.5 = 306.0000.
        return lh::Currency::fromWhole(total).dividedBy(lh::Rate::fromInt(1000)).times(lh::Rate::fromVariant(rate));
    } catch (const lh::Error& e) {
        // Only an overflow is turned into the largest amount, so the value check sees an amount at
        // the top of the range instead of an exception. Any other error still propagates.
        if (e.number() != lh::Error::overflow().number())
            throw;
        return lh::Currency::max();
    }
}

} // namespace

ExonerationValues CurrentExonerationValues(const QString& parId, qint64 taxGroupId, qint64 fiscalYear,
                                           lh::db::Connection& db)
{
    ExonerationValues out;
    // With no matching bill the aggregates come back blank and every slot stays Null. Otherwise
    // each slot holds the largest value across the bills, converted to a whole number.
    out.fill(lh::Null());
    const auto row = db.row("SELECT Max(AssessedValues.[Fair Land]), Max(AssessedValues.[Fair Bldg]), "
                            "Max(AssessedValues.[Fair Total]), Max(AssessedValues.Land), "
                            "Max(AssessedValues.Building), Max(AssessedValues.Total) " +
                                kBills,
                            {taxGroupId, fiscalYear, parId});
    if (row)
        for (int i = 0; i < 6; ++i) {
            const QVariant v = row->value(i);
            out[size_t(i)] = isBlank(v) ? lh::Null() : QVariant(whole(v));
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
    case ExonerationCheck::ValueRefused:
        return QStringLiteral("The new values must be whole dollar amounts from $ 0 to $ 99,999,999,999.");
    case ExonerationCheck::ChangedElsewhere:
        return QStringLiteral("The values of this Parcel's bills of this Tax Group and Fiscal Year were changed at another "
                              "workstation since they were shown.\r\n\r\nNothing was entered. The Current values show "
                              "what is stored now; please check the new values before accepting again.");
    case ExonerationCheck::Allowed:
    case ExonerationCheck::Entered:
        break;
    }
    return QString();
}

ExonerationCheck CheckExoneration(const QString& parId, qint64 taxGroupId, qint64 fiscalYear, lh::db::Connection& db)
{
    const detail::BillStates bill("AssessedValues");
    const auto row = db.row(lh::db::SqlText("SELECT Count(*), Sum(CASE WHEN %1 THEN 1 ELSE 0 END), Sum(CASE WHEN %2 THEN 1 ELSE 0 END) ")
                                    .arg(bill.paidOrPending(), bill.held()) +
                                kBills,
                            {taxGroupId, fiscalYear, parId});
    // Count is checked first because the Sum columns are blank when no bill matches. When a bill
    // is both paid and remitted, BillPaid is reported.
    if (!row || whole(row->value(0)) == 0)
        return ExonerationCheck::NoBills;
    if (whole(row->value(1)) > 0)
        return ExonerationCheck::BillPaid;
    if (whole(row->value(2)) > 0)
        return ExonerationCheck::BillRemitted;
    return ExonerationCheck::Allowed;
}

QString ExonerationValueName(int index)
{
    static const char* const names[6] = {"New Fair Market Land", "New Fair Market Building", "New Fair Market Total",
                                         "New Taxable Land",     "New Taxable Building",     "New Taxable Total"};
    // An index out of range gives an empty name instead of reading past the table.
    return index >= 0 && index < 6 ? QString::fromLatin1(names[index]) : QString();
}

std::optional<ExonerationValueProblem> CheckExonerationValues(const ExonerationRequest& r, lh::db::Connection& db)
{
    // Whole dollars up to the largest amount a money column holds exactly.
    constexpr qint64 maxWhole = lh::MaxEnteredMoney.units() / lh::Currency::Scale;
    for (int i = 0; i < 6; ++i) {
        const qint64 v = r.newValues[size_t(i)];
        // Values beyond maxWhole are clamped to the Currency extremes instead of being built with
        // fromWhole. An oversized entry is then reported by MoneyEntryProblem without the
        // conversion itself overflowing.
        const lh::Currency value = v > maxWhole    ? lh::Currency::max()
                                   : v < -maxWhole ? lh::Currency::min()
                                                   : lh::Currency::fromWhole(v);
        if (auto why = lh::MoneyEntryProblem(value, ExonerationValueName(i)))
            return ExonerationValueProblem{i, *why};
    }
    // Each rated bill's tax from the new taxable total must itself be storable. A negative rate
    // gives a negative tax, which is refused, and centsOnly false lets the four decimal places
    // stand. The problem is blamed on box 5, the taxable total.
    for (const lh::db::Row& b :
         db.rows("SELECT AssessedValues.Rate " + kBills, {r.taxGroupId, r.fiscalYear, r.parId}))
        if (auto why = lh::MoneyEntryProblem(taxOf(r.newValues[5], b.value(0)),
                                             QStringLiteral("The tax figured from the New Taxable Total"),
                                             {.allowNegative = false, .centsOnly = false}))
            return ExonerationValueProblem{5, *why};
    return std::nullopt;
}

QString ExonerationValueFormat() { return lh::formats::Dollars; }

std::array<QString, 6> ExonerationValueTexts(const ExonerationValues& values)
{
    std::array<QString, 6> texts;
    for (size_t i = 0; i < 6; ++i)
        texts[i] = lh::Format(values[i], ExonerationValueFormat());
    return texts;
}

QString ExonerationNote(const ExonerationRequest& r)
{
    const QString crlf = QStringLiteral("\r\n");
    const auto& o = r.oldValueTexts;
    // The note is the entered line, then "Old Values:" with the three fair values, then an
    // indented line with the three taxable ones, each line ended by CR LF.
    return r.enteredLine + crlf + QStringLiteral("Old Values: Fair Land=") + o[0] + QStringLiteral("  Fair Building=") +
           o[1] + QStringLiteral("  Fair Market Total=") + o[2] + crlf + QStringLiteral("            Taxable Land=") +
           o[3] + QStringLiteral("  Taxable Building=") + o[4] + QStringLiteral("  Taxable Total=") + o[5] + crlf;
}

ExonerationCheck EnterExoneration(const ExonerationRequest& request, const ExonerationValues& shown, lh::db::Connection& db)
{
    // The declared-write scope and the transaction cover every read and write below. Each early
    // return leaves before commit, so nothing is committed.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::EnterExoneration);
    lh::db::Transaction tx(db);
    const ExonerationCheck check = CheckExoneration(request.parId, request.taxGroupId, request.fiscalYear, db);
    if (check != ExonerationCheck::Allowed)
        return check;
    if (CheckExonerationValues(request, db))
        return ExonerationCheck::ValueRefused;
    // The values replaced are the ones the clerk decided from, read in the
    // write's own transaction; the note records them.
    const ExonerationValues stored = CurrentExonerationValues(request.parId, request.taxGroupId, request.fiscalYear, db);
    // The values are compared one by one as Long fields. Any difference from what the clerk saw
    // means another write came first, so the whole entry is refused.
    for (size_t i = 0; i < 6; ++i)
        if (!lh::db::SameShownValue(shown[i], stored[i], lh::db::FieldType::Long))
            return ExonerationCheck::ChangedElsewhere;
    lh::db::ComparedAsShown(db);
    ExonerationRequest r = request;
    // The old texts come from the values read here, not from the caller, so the note records what
    // was actually replaced.
    r.oldValueTexts = ExonerationValueTexts(stored);
    const auto& v = r.newValues;
    const QList<lh::db::Row> bills = db.rows("SELECT AssessedValues.ID, AssessedValues.Rate " +
                                                 kBills,
                                             {r.taxGroupId, r.fiscalYear, r.parId});
    // Every rated bill gets the same six values and effective date, but its own tax from its own
    // rate.
    for (const lh::db::Row& b : bills) {
        const lh::Currency tax = taxOf(v[5], b.value(1));
        db.execute("UPDATE AssessedValues SET [Fair Land]=?, [Fair Bldg]=?, [Fair Total]=?, Land=?, "
                   "Building=?, Total=?, EffectiveDate=?, [Tax Amount]=? WHERE ID=?",
                   {v[0], v[1], v[2], v[3], v[4], v[5], r.effectiveDate, QVariant::fromValue(tax), b.value(0)});
    }
    const QString old = text(db.value("SELECT Notes FROM Parcels WHERE ParID=?", {r.parId}));
    // The note goes in front of the notes as read in this transaction, so the newest exoneration
    // stays on top.
    db.execute("UPDATE Parcels SET Notes=? WHERE ParID=?", {ExonerationNote(r) + old, r.parId});
    tx.commit();
    return ExonerationCheck::Entered;
}

} // namespace lh::engine
