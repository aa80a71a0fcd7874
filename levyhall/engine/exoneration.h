#pragma once
// Exoneration: new fair-market and taxable values of a parcel for one tax
// group and fiscal year. Entering it rewrites the values and the effective
// date of the parcel's ordinary bills of that group and year that carry a
// rate (interim bills, and a bill with no rate such as the street-light
// bill, are left alone), recomputes each bill's tax from its own rate (Total
// x Rate / 1000, exact, to the ten-thousandth), and puts a note with the
// values it replaced at the top of the parcel's notes, before the notes as
// they are stored then. It is refused as a whole while any of those bills is
// paid, payment-pending or on an accepted remittance, and while their values
// are no longer the ones the clerk was shown (another workstation's
// exoneration, or an import, came first).
//
//   ExonerationValues shown = CurrentExonerationValues(parid, groupId, 2026, db);
//   if (CheckExoneration(parid, groupId, 2026, db) == ExonerationCheck::Allowed && clerk says Yes)
//       EnterExoneration(request, shown, db);   // checks again inside its transaction
//
// Every function takes its connection, asks nothing and traps no database
// error; every value goes in bound.

#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace lh::engine {

// Fair land, fair building, fair total, taxable land, taxable building,
// taxable total, in that order (whole dollars). A Null entry: no value.
using ExonerationValues = std::array<QVariant, 6>;

// The largest of each value over the parcel's ordinary bills of the group
// and year; Null entries when there is no such bill.
ExonerationValues CurrentExonerationValues(const QString& parId, qint64 taxGroupId, qint64 fiscalYear,
                                           lh::db::Connection& db);

enum class ExonerationCheck {
    Allowed,
    NoBills,      // the parcel has no ordinary bill of the group and year with a rate
    BillPaid,     // one of them is paid or payment-pending
    BillRemitted, // one of them is on an accepted remittance (a print not accepted holds none)
    ValueRefused, // a new value the bills cannot take (CheckExonerationValues says which)
    ChangedElsewhere, // the bills' values are no longer the ones shown: nothing written
    Entered,      // EnterExoneration wrote it
};
// The clerk's message for a refusal; empty for Allowed and Entered.
QString ExonerationRefusalText(ExonerationCheck check);

ExonerationCheck CheckExoneration(const QString& parId, qint64 taxGroupId, qint64 fiscalYear, lh::db::Connection& db);

struct ExonerationRequest {
    QString parId;
    qint64 taxGroupId = 0;
    qint64 fiscalYear = 0;
    std::array<qint64, 6> newValues{}; // fair land, fair bldg, fair total, land, building, total
    QDateTime effectiveDate;
    // The note's first line, written by the caller ("Exoneration Entered: "
    // and the date in words), and the old values as the note shows them
    // (EnterExoneration writes the values it replaced, ExonerationValueTexts).
    QString enteredLine;
    std::array<QString, 6> oldValueTexts;
};

// The display format of the values ("$ 12,000").
QString ExonerationValueFormat();
// The values as the note and the dialog show them.
std::array<QString, 6> ExonerationValueTexts(const ExonerationValues& values);

// The box names of the new values, in the order of newValues ("New Fair
// Market Land", ... "New Taxable Total").
QString ExonerationValueName(int index);

// A new value the bills cannot take: the first box (index into newValues)
// and the clerk's text naming it.
struct ExonerationValueProblem {
    int index = -1;
    QString text;
};
// Whether the request's new values can be stored: none negative, none above
// 99,999,999,999, and no bill's tax figured from the new taxable total
// negative (a bill whose rate is below zero) or above 99,999,999,999.99 (the
// tax keeps its four places). Reads the rates of the bills.
std::optional<ExonerationValueProblem> CheckExonerationValues(const ExonerationRequest& request, lh::db::Connection& db);

// The note put at the top of the parcel's notes (three lines, CR LF after
// each), before the earlier notes.
QString ExonerationNote(const ExonerationRequest& request);

// Checks again and writes in one transaction; Entered when written.
// `shown` is what the clerk was shown of the values
// (CurrentExonerationValues when the dialog was filled): the bills must
// still hold them (ChangedElsewhere otherwise, nothing written), and the
// note records them as the values replaced.
ExonerationCheck EnterExoneration(const ExonerationRequest& request, const ExonerationValues& shown, lh::db::Connection& db);

} // namespace lh::engine
