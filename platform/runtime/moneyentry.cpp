/*
 * Checks money that comes from outside before it is taken. EnteredMoney turns what a clerk typed
 * into a Currency, screening text through ThousandsInPlace and turning an overflow into
 * BeyondEnteredMoney. MoneyEntryProblem then refuses anything outside the rules and names the box.
 * A too-large amount is therefore reported as too large, not as an overflow.
 */
#include "platform/runtime/moneyentry.h"

#include "platform/runtime/format.h"

#include <QStringList>

namespace lh {

std::optional<QString> MoneyEntryProblem(Currency amount, const QString& what, MoneyEntryRules rules)
{
    if (amount < Currency() && !rules.allowNegative)
        return QStringLiteral("%1 cannot be negative.").arg(what);
    if (amount > MaxEnteredMoney || amount < -MaxEnteredMoney)
        return QStringLiteral("%1 cannot be more than %2.")
            .arg(what, Format(MaxEnteredMoney, lh::formats::MoneyEdit));
    // Units are ten-thousandths of a dollar (MaxEnteredMoney's units end in 900 for .99), so 1.235
    // is 12350 units, leaves 50 and is refused.
    if (rules.centsOnly && amount.units() % 100 != 0)
        return QStringLiteral("%1 takes dollars and cents only (two decimals).").arg(what);
    return std::nullopt;
}

bool ThousandsInPlace(const QString& typed)
{
    if (!typed.contains(QLatin1Char(',')))
        return true;
    // The digits, separators and decimal point as typed, signs and blanks aside.
    QString number;
    for (const QChar c : typed)
        if (c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'))
            number += c;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    if (point >= 0 && number.indexOf(QLatin1Char(','), point) >= 0)
        return false;
    // "1003,485.99" gives the groups "1003" and "485" and fails on the first; "1,00.50" fails on
    // "00".
    const QStringList groups = number.left(point >= 0 ? point : number.size()).split(QLatin1Char(','));
    if (groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups.at(i).size() != 3)
            return false;
    return true;
}

Currency EnteredMoney(const QVariant& typed)
{
    if (typed.typeId() == QMetaType::QString && !ThousandsInPlace(typed.toString()))
        throw Error::typeMismatch();
    try {
        return CCur(typed);
    } catch (const Error& e) {
        // Only an overflow is replaced; type mismatch and any other error go on to the caller.
        if (e.number() != Error::overflow().number())
            throw;
        const bool negative = typed.typeId() == QMetaType::QString
                                  ? typed.toString().contains(QLatin1Char('-')) || typed.toString().contains(QLatin1Char('('))
                                  : typed.toDouble() < 0;
        return negative ? -BeyondEnteredMoney : BeyondEnteredMoney;
    }
}

} // namespace lh
