#pragma once
// Money: a signed 64-bit count of ten-thousandths of a dollar, the range of
// the original currency type (-922,337,203,685,477.5808 to
// 922,337,203,685,477.5807). Arithmetic that leaves the range raises
// lh::Error::overflow(); it never wraps. Money arithmetic never happens in
// double: a double only comes in through fromDouble (rounded to four places,
// halves to the even neighbour) and a rate product is rounded back the same way.

#include "platform/runtime/error.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace lh {

namespace detail { struct DecimalText; }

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

    // Rounded to `places` decimals (0..4), halves to the even neighbour.
    Currency rounded(int places = 2) const;

    Currency operator-() const;
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }

    // Times a whole count (exact; overflow checked).
    Currency operator*(qint64 n) const;
    // Times a rate: the product is taken in double and converted back with
    // fromDouble. A float rate is widened exactly as the original did (so
    // 0.95f is 0.949999988...).
    Currency operator*(double rate) const;
    Currency operator*(float rate) const { return *this * double(rate); }
    Currency operator*(int n) const { return *this * qint64(n); }
    // Divided by a number, through double and fromDouble; zero divides by zero.
    Currency operator/(double divisor) const;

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

inline Currency operator*(double rate, Currency c) { return c * rate; }
inline Currency operator*(float rate, Currency c) { return c * rate; }

// Conversion of any variant to money, as CCur: Currency as it is, numbers
// through fromDouble, text through Currency::parse, Boolean True = -1.
// Empty = 0; Null raises "Invalid use of Null" (94); others type mismatch.
Currency CCur(const QVariant& v);

} // namespace lh

Q_DECLARE_METATYPE(lh::Currency)
