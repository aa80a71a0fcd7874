#pragma once
// What the clerk is told of a box whose text is not what it takes, naming
// the box: one wording for every refusal of a date, an amount or a number,
// whoever refuses it (a column's check, a formatted box, the engine's check
// of an amount typed).
//
//   lh::MsgBox(lh::TakesText(lh::Takes::Date, QStringLiteral("Date Deposited")));
//   // "Date Deposited takes a date (mm/dd/yyyy)."

#include <QString>

namespace lh {

enum class Takes { Date, Amount, Number };

inline QString TakesText(Takes what, const QString& box)
{
    switch (what) {
    case Takes::Date:
        return QStringLiteral("%1 takes a date (mm/dd/yyyy).").arg(box);
    case Takes::Amount:
        return QStringLiteral("%1 takes an amount of dollars and cents.").arg(box);
    case Takes::Number:
        break;
    }
    return QStringLiteral("%1 takes a number.").arg(box);
}

} // namespace lh
