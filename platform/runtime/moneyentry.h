#pragma once
// The one rule for money that comes from outside: typed by a clerk or read
// from a file. The money columns keep amounts as REAL, which holds every cent
// exactly up to 99,999,999,999.99; beyond that an amount would be stored
// changed (and near the Currency limit could not be read back at all), so
// nothing larger is taken in. Typed money is dollars and cents.
//
//   if (auto why = lh::MoneyEntryProblem(cash, QStringLiteral("Cash Amount")))
//       return Refuse(*why);          // "Cash Amount: ... more than $ 99,999,999,999.99"
//
// Stored bill values that the program computes itself (four places, as
// exoneration gives them) are not typed money and do not pass through here.

#include "platform/runtime/currency.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace lh {

// 99,999,999,999.99: the largest amount a money column holds exactly.
inline constexpr Currency MaxEnteredMoney = Currency::fromUnits(999'999'999'999'900);

struct MoneyEntryRules {
    bool allowNegative = false;  // a sign means something here (rare)
    bool centsOnly = true;       // a third decimal is refused
};

// Why `amount`, entered into the box or column named `what`, cannot be taken;
// nothing when it can. The text names the box.
std::optional<QString> MoneyEntryProblem(Currency amount, const QString& what, MoneyEntryRules rules = {});

// What a clerk typed into a money box (a number, or text such as "$ 1,234.50"
// or "(3.25)") as an amount to check above, as CCur reads it, except that an
// amount beyond the range of Currency reads as BeyondEnteredMoney (negated
// when negative): the check then refuses it as too large, naming the box,
// where CCur would fail with an overflow, and figures that add it up stay
// within range. Text that is no amount raises type mismatch (13), as CCur does.
// Text whose thousands separators stand out of place (ThousandsInPlace)
// is no amount either.
inline constexpr Currency BeyondEnteredMoney = Currency::fromUnits(MaxEnteredMoney.units() + 100);
Currency EnteredMoney(const QVariant& typed);

// Whether the thousands separators of a typed number stand in their places:
// each comma of the whole part before a group of three digits, the first
// group of one to three digits, none after the decimal point. "1,003,485.99"
// and "1003485.99" do; "1003,485.99" and "1,00.50" do not: a comma out of
// place is no grouping the clerk meant, so the text is read as no number
// rather than as one the clerk never typed.
bool ThousandsInPlace(const QString& typed);

} // namespace lh
