#pragma once
// Money: a signed 64-bit count of ten-thousandths of a dollar, so its range
// is -922,337,203,685,477.5808 to 922,337,203,685,477.5807 and four places
// are kept exactly (stored amounts and rates carry four). Arithmetic that leaves the range raises
// lh::Error::overflow(); it never wraps. Money arithmetic never happens in
// double: a double only comes in through fromDouble (rounded to four places,
// halves to the even neighbour), and a product with a rate is computed
// exactly (lh::Rate, a decimal) and then rounded once.
//
//   Currency due = face.times(rate, 2, RoundingMode::HalfAwayFromZero); // to whole cents
//   Currency c = amount * 0.015;     // exact, rounded to four places half to even

#include "platform/runtime/error.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace lh {

namespace detail { struct DecimalText; }

// How a value halfway between two results is rounded.
enum class RoundingMode {
    HalfEven,         // to the even neighbour (banker's rounding): 2.125 -> 2.12
    HalfAwayFromZero, // away from zero: 2.125 -> 2.13, -2.125 -> -2.13
};

// An exact decimal multiplier: mantissa x 10^-scale, scale 0..18. Rates,
// percentages and divisors of money are Rates, so a product with money is
// exact before it is rounded. A double or float comes in as the shortest
// decimal text that reads back as it (0.98f is 0.98, 0.015 is 0.015), which
// is the number that was typed or stored. More than 18 decimals round half
// to even; a value beyond the range raises overflow.
class Rate {
public:
    static constexpr int MaxScale = 18;

    constexpr Rate() = default; // zero
    static constexpr Rate fromInt(qint64 n) { Rate r; r.mantissa_ = n; return r; }
    static Rate fromParts(qint64 mantissa, int scale);
    static Rate fromDouble(double value);
    static Rate fromFloat(float value);
    // Decimal text ("0.98", "2.5", "-1e-3"); type mismatch (13) for other text.
    static Rate parse(const QString& text);
    // A number read from the database or a variant: whole numbers exactly,
    // doubles and floats as above, text through parse, Currency exactly.
    // Empty and Null are 0.
    static Rate fromVariant(const QVariant& value);
    static constexpr Rate one() { return fromInt(1); }
    // percent / 100, exact: percent(Rate::parse("2.5")) is 0.025.
    static Rate percent(const Rate& percent);

    constexpr qint64 mantissa() const { return mantissa_; }
    constexpr int scale() const { return scale_; }
    double toDouble() const;
    // The single-precision value nearest the rate (0.98 gives 0.98f).
    float toFloat() const { return float(toDouble()); }
    // Plain decimal text without trailing zeros: "0.975", "1", "-0.5".
    QString toString() const;

    friend Rate operator+(const Rate& a, const Rate& b);
    friend Rate operator-(const Rate& a, const Rate& b);
    Rate operator-() const;
    friend bool operator==(const Rate& a, const Rate& b);
    friend std::strong_ordering operator<=>(const Rate& a, const Rate& b);
    bool isZero() const { return mantissa_ == 0; }

private:
    static Rate fromDecimal(const detail::DecimalText& d);
    qint64 mantissa_ = 0;
    int scale_ = 0;
};

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    // Exact: a count of ten-thousandths.
    static constexpr Currency fromUnits(qint64 units) { Currency c; c.units_ = units; return c; }
    constexpr qint64 units() const { return units_; }

    // Whole dollars; overflow when out of range.
    static Currency fromWhole(qint64 dollars);
    // Rounded to four places, halves to the even neighbour; the double is
    // taken as its shortest decimal text (5.45485 is a half, and gives
    // 5.4548). Overflow when out of range or not finite.
    static Currency fromDouble(double value);
    double toDouble() const { return double(units_) / Scale; }

    // The database keeps money as REAL rounded to four places: these are the
    // two sides of that column.
    static Currency fromStored(double stored) { return fromDouble(stored); }
    double toStored() const { return toDouble(); }

    // Text as a clerk types it: blanks ignored, an optional "$", thousands
    // separators ",", a decimal point, a sign before (or "-" after) the
    // number, or the whole amount in brackets for a negative amount:
    // "1,234.5", "$ 1,234.50", "(12.50)", "-$3", "3.25-". More than four
    // decimals round half to even. Throws lh::Error::typeMismatch() for
    // text that is not an amount (also the empty text), overflow when too big.
    static Currency parse(const QString& text);
    static std::optional<Currency> tryParse(const QString& text);

    // Plain text, as the runtime's CStr gives it: "-1234.5", "0", "12.0001"
    // (no thousands separator, no trailing zeros). Format() gives display text.
    QString toString() const;

    // Rounded to `places` decimals (0..4), halves as `mode` says.
    Currency rounded(int places = 2, RoundingMode mode = RoundingMode::HalfEven) const;

    Currency operator-() const;
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }

    // Times a whole count (exact; overflow checked).
    Currency operator*(qint64 n) const;
    // Times a rate, exactly, then rounded to `places` decimals (0..4) as
    // `mode` says. Overflow when the rounded result leaves the range.
    Currency times(const Rate& rate, int places = 4, RoundingMode mode = RoundingMode::HalfEven) const;
    // Times a rate, rounded to four places half to even. A double or float
    // rate is taken as its decimal text (Rate::fromDouble, Rate::fromFloat):
    // 212,075.33 x 0.015 is 3181.12995 exactly, 3181.1300 at four places.
    Currency operator*(const Rate& rate) const { return times(rate); }
    Currency operator*(double rate) const { return times(Rate::fromDouble(rate)); }
    Currency operator*(float rate) const { return times(Rate::fromFloat(rate)); }
    Currency operator*(int n) const { return *this * qint64(n); }
    // Divided exactly, rounded to four places half to even; zero raises
    // division by zero (11).
    Currency dividedBy(const Rate& divisor, int places = 4, RoundingMode mode = RoundingMode::HalfEven) const;
    Currency operator/(double divisor) const { return dividedBy(Rate::fromDouble(divisor)); }

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) { return a.units_ <=> b.units_; }

    constexpr bool isZero() const { return units_ == 0; }

    // Sum of a range of Currency values (overflow checked).
    template <class Range>
    static Currency sum(const Range& values)
    {
        Currency total;
        for (const Currency& v : values)
            total += v;
        return total;
    }

    static constexpr Currency max() { return fromUnits(INT64_MAX); }
    static constexpr Currency min() { return fromUnits(INT64_MIN); }

private:
    static Currency fromDecimal(const detail::DecimalText& d);
    qint64 units_ = 0;
};

inline Currency operator*(const Rate& rate, Currency c) { return c * rate; }
inline Currency operator*(double rate, Currency c) { return c * rate; }
inline Currency operator*(float rate, Currency c) { return c * rate; }

// Conversion of any variant to money, as CCur: Currency as it is, numbers
// through fromDouble, text through Currency::parse, Boolean True = -1.
// Empty = 0; Null raises "Invalid use of Null" (94); others type mismatch.
Currency CCur(const QVariant& v);

} // namespace lh

Q_DECLARE_METATYPE(lh::Currency)
