#pragma once
// What the clerk is told of a box whose text is not what it takes, naming
// the box: one wording for every refusal of a date, an amount or a number,
// whoever refuses it (a column's check, a formatted box, the engine's check
// of an amount typed).
//
//   lh::MsgBox(lh::TakesText(lh::Takes::Date, QStringLiteral("Date Deposited")));
//   // "Date Deposited takes a date (mm/dd/yyyy)."

#include "platform/runtime/format.h"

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

// The same of a box that takes whole numbers between two bounds:
// "Keep Backup copies for takes a whole number from 1 to 99,999.".
inline QString WholeNumberText(const QString& box, qint64 lowest, qint64 highest)
{
    const QString f = QStringLiteral("#,##0");
    return QStringLiteral("%1 takes a whole number from %2 to %3.").arg(box, Format(lowest, f), Format(highest, f));
}

} // namespace lh
