#pragma once
// A district selection (the district selector's text) as a condition on
// parcel numbers.
//
//   DistrictFilter f = ReadDistrictFilter(db, "1,5");
//   db.rows("Select ... From AssessedValues a Where " + f.condition("a.ParID"), f.params());
//   if (!f.ignored.isEmpty()) status->setText(DistrictNote(f));
//
// The selection is "" or "ALL" (any case) for every district, else district
// values joined by ",": whole numbers, each the identifier of a Districts
// row whose Number is the prefix of its parcels' numbers ("01" for
// "01-002-..."). Each value is looked up as a bound parameter; the prefixes
// go into LIKE patterns as bound parameters with the pattern characters
// escaped.
//
// A value that is not a whole number, or names no Districts row (or a row
// with an empty Number), is left out and listed in `ignored`: it never
// widens the filter. A selection that names no value at all ("," or blanks
// between commas) is left out whole, as a value that is no number. When
// every value of a selection is left out the condition matches no parcel.
//
// This is the one reading of a district selection: the dashboard leaves
// the ignored values out and says so (DistrictNote); the remittance builder
// refuses the selection at the first of them (MakeRemittanceFilter).

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lh::engine {

struct DistrictFilter {
    bool everyDistrict = true; // "" or "ALL": no condition on the parcel number
    QStringList prefixes;      // Districts.Number of each district found, in selection order, once each
    QStringList ignored;       // the values left out, as given, in selection order, once each
    QStringList notNumbers;    // those of them that are no whole number (the rest name no district)

    // The condition on a parcel-number column, with "?" parameters in the
    // order of params(): "1" for every district, "0" when no selected
    // district was found, else "(col Like ? Escape '\' Or ...)".
    lh::db::SqlText condition(const lh::db::SqlText& column) const;
    QVariantList params() const;
};

DistrictFilter ReadDistrictFilter(lh::db::Connection& db, const QString& selection);

// A pattern for LIKE ... Escape '\' that matches the texts starting with
// `prefix` taken literally: its "%", "_" and "\" stand for themselves.
QString LiteralPrefixPattern(const QString& prefix);

// The note for the status line about the values left out ("" when none):
// "District 7 is not in the list of districts and was left out."
QString DistrictNote(const DistrictFilter& filter);

} // namespace lh::engine
