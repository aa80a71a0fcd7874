#include "platform/runtime/moneyentry.h"

#include "platform/runtime/format.h"

namespace lh {

std::optional<QString> MoneyEntryProblem(Currency amount, const QString& what, MoneyEntryRules rules)
{
    if (amount < Currency() && !rules.allowNegative)
        return QStringLiteral("%1 cannot be negative.").arg(what);
    if (amount > MaxEnteredMoney || amount < -MaxEnteredMoney)
        return QStringLiteral("%1 cannot be more than %2.")
            .arg(what, Format(MaxEnteredMoney, lh::formats::MoneyEdit));
    if (rules.centsOnly && amount.units() % 100 != 0)
        return QStringLiteral("%1 takes dollars and cents only (two decimals).").arg(what);
    return std::nullopt;
}

Currency EnteredMoney(const QVariant& typed)
{
    try {
        return CCur(typed);
    } catch (const Error& e) {
        if (e.number() != Error::overflow().number())
            throw;
        const bool negative = typed.typeId() == QMetaType::QString
                                  ? typed.toString().contains(QLatin1Char('-')) || typed.toString().contains(QLatin1Char('('))
                                  : typed.toDouble() < 0;
        return negative ? -BeyondEnteredMoney : BeyondEnteredMoney;
    }
}

} // namespace lh
