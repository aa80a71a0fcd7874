#include "platform/runtime/currency.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/numtext_p.h"
#include "platform/runtime/variant.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace lh {

namespace {

constexpr double kTwo63 = 9223372036854775808.0;

using i128 = __int128;

constexpr i128 kI64Max = INT64_MAX;
constexpr i128 kI64Min = INT64_MIN;

i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// num / den (den > 0) rounded to a whole number as `mode` says.
i128 divideRounded(i128 num, i128 den, RoundingMode mode)
{
    i128 q = num / den; // truncated toward zero
    const i128 r = num % den;
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (mode == RoundingMode::HalfAwayFromZero || (q & 1))))
        q += num < 0 ? -1 : 1;
    return q;
}

qint64 toUnits(i128 v)
{
    if (v > kI64Max || v < kI64Min)
        throw Error::overflow();
    return qint64(v);
}

// The shortest decimal text of a binary floating-point number, as DecimalText.
template <class F>
detail::DecimalText shortestDecimal(F value)
{
    if (!std::isfinite(value))
        throw Error::overflow();
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    detail::DecimalText d;
    if (!detail::lexDecimal(QString::fromLatin1(buf, int(res.ptr - buf)), d))
        throw Error::overflow();
    return d;
}

} // namespace

Currency Currency::fromWhole(qint64 dollars)
{
    qint64 u;
    if (__builtin_mul_overflow(dollars, Scale, &u))
        throw Error::overflow();
    return fromUnits(u);
}

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw Error::overflow();
    const double scaled = value * double(Scale);
    if (!(scaled > -kTwo63 * 1.0001 && scaled < kTwo63 * 1.0001))
        throw Error::overflow();
    // Most amounts scale to a whole count exactly.
    if (std::fabs(scaled) < 9007199254740992.0 && scaled == std::trunc(scaled))
        return fromUnits(qint64(scaled));
    // An amount stored from a whole count of ten-thousandths comes back as
    // the double nearest that count / 10000 (toStored). Up to fifteen
    // digits no other decimal of as few digits lies as near, so that count
    // is what the shortest text below would give, found without the text.
    if (std::fabs(scaled) < 1e15) {
        const double whole = std::nearbyint(scaled);
        if (whole / double(Scale) == value)
            return fromUnits(qint64(whole));
        // An amount of more places (a rate's product) rounds as `scaled`
        // does unless it lies near a half: the shortest text's own value
        // times 10^4 is within 1.2 units in the last place of `scaled` (0.61
        // for the text against the double, as 10^4 < 1.23 * 2^13, and half a
        // unit for the multiplication), so from two units away from the half
        // both round to `whole`, and only amounts nearer a half need their
        // text.
        const double size = std::fabs(scaled);
        const double ulp = std::nextafter(size, INFINITY) - size;
        if (0.5 - std::fabs(scaled - whole) > 2 * ulp)
            return fromUnits(qint64(whole));
    }
    // Otherwise the double is read as its shortest decimal text (the digits
    // that were typed or computed: 5.45485, not 5.454849999...) and that is
    // rounded to four places, halves to the even neighbour.
    return fromDecimal(shortestDecimal(value));
}

std::optional<Currency> Currency::tryParse(const QString& text)
{
    try {
        return parse(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

Currency Currency::parse(const QString& text)
{
    detail::DecimalText d;
    if (!detail::lexDecimal(text, d))
        throw Error::typeMismatch();
    return fromDecimal(d);
}

Currency Currency::fromDecimal(const detail::DecimalText& d)
{
    if (d.digits.empty())
        return {};
    // units = digits x 10^(exponent + 4), rounded half to even.
    const int shift = d.exponent + 4;
    const std::string& ds = d.digits;
    size_t keep = ds.size();
    if (shift < 0) {
        const size_t cut = size_t(-shift);
        keep = cut >= ds.size() ? 0 : ds.size() - cut;
    }
    // Whole part of the count.
    unsigned __int128 v = 0;
    const unsigned __int128 limit = (unsigned __int128)INT64_MAX + 1;
    for (size_t i = 0; i < keep; ++i) {
        v = v * 10 + unsigned(ds[i] - '0');
        if (v > limit)
            throw Error::overflow();
    }
    if (shift > 0) {
        for (int i = 0; i < shift; ++i) {
            v *= 10;
            if (v > limit)
                throw Error::overflow();
        }
    } else if (shift < 0) {
        // Compare the dropped digits with one half.
        const size_t cut = size_t(-shift);
        int cmp; // -1 below a half, 0 exactly, 1 above
        if (cut > ds.size()) {
            cmp = -1; // the first dropped digit is a leading zero
        } else {
            const char first = ds[keep];
            if (first < '5')
                cmp = -1;
            else if (first > '5')
                cmp = 1;
            else
                cmp = keep + 1 < ds.size() ? 1 : 0; // digits carry no trailing zeros
        }
        if (cmp > 0 || (cmp == 0 && (v & 1)))
            ++v;
        if (v > limit)
            throw Error::overflow();
    }
    if (d.negative)
        return fromUnits(v == limit ? INT64_MIN : -qint64(v));
    if (v == limit)
        throw Error::overflow();
    return fromUnits(qint64(v));
}

QString Currency::toString() const
{
    char buf[32];
    char* p = buf + sizeof buf;
    *--p = 0;
    unsigned long long a = units_ < 0 ? 0ULL - (unsigned long long)units_ : (unsigned long long)units_;
    unsigned frac = unsigned(a % Scale);
    unsigned long long whole = a / Scale;
    if (frac) {
        int places = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --places;
        }
        for (int i = 0; i < places; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (units_ < 0)
        *--p = '-';
    return QString::fromLatin1(p);
}

Currency Currency::rounded(int places, RoundingMode mode) const
{
    if (places >= 4)
        return *this;
    if (places < 0)
        throw Error::invalidProcedureCall();
    const i128 d = pow10(4 - places);
    return fromUnits(toUnits(divideRounded(units_, d, mode) * d));
}

Currency Currency::operator-() const
{
    if (units_ == INT64_MIN)
        throw Error::overflow();
    return fromUnits(-units_);
}

Currency& Currency::operator+=(Currency o)
{
    qint64 u; // the variable keeps its value when the result does not fit
    if (__builtin_add_overflow(units_, o.units_, &u))
        throw Error::overflow();
    units_ = u;
    return *this;
}

Currency& Currency::operator-=(Currency o)
{
    qint64 u; // the variable keeps its value when the result does not fit
    if (__builtin_sub_overflow(units_, o.units_, &u))
        throw Error::overflow();
    units_ = u;
    return *this;
}

Currency Currency::operator*(qint64 n) const
{
    qint64 u;
    if (__builtin_mul_overflow(units_, n, &u))
        throw Error::overflow();
    return fromUnits(u);
}

Currency Currency::times(const Rate& rate, int places, RoundingMode mode) const
{
    if (places < 0 || places > 4)
        throw Error::invalidProcedureCall();
    // units x mantissa is below 2^126: exact in 128 bits.
    const i128 product = i128(units_) * rate.mantissa();
    const i128 d = pow10(rate.scale() + 4 - places);
    return fromUnits(toUnits(divideRounded(product, d, mode) * pow10(4 - places)));
}

Currency Currency::dividedBy(const Rate& divisor, int places, RoundingMode mode) const
{
    if (divisor.isZero())
        throw Error::divisionByZero();
    if (places < 0 || places > 4)
        throw Error::invalidProcedureCall();
    // units x 10^scale / mantissa, with 4 - places fewer decimals.
    i128 num = i128(units_) * pow10(divisor.scale());
    i128 den = divisor.mantissa();
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 p = pow10(4 - places);
    return fromUnits(toUnits(divideRounded(num, den * p, mode) * p));
}

// ---- Rate ------------------------------------------------------------------------

Rate Rate::fromParts(qint64 mantissa, int scale)
{
    if (scale < 0) {
        const i128 v = i128(mantissa) * pow10(-scale);
        return fromParts(toUnits(v), 0);
    }
    Rate r;
    if (scale > MaxScale + 37) {
        return r; // far below the last kept decimal
    } else if (scale > MaxScale) {
        r.mantissa_ = toUnits(divideRounded(mantissa, pow10(scale - MaxScale), RoundingMode::HalfEven));
        r.scale_ = MaxScale;
    } else {
        r.mantissa_ = mantissa;
        r.scale_ = scale;
    }
    // Trailing zeros go, so equal rates have equal parts.
    while (r.scale_ > 0 && r.mantissa_ % 10 == 0) {
        r.mantissa_ /= 10;
        --r.scale_;
    }
    return r;
}

Rate Rate::fromDecimal(const detail::DecimalText& d)
{
    if (d.digits.empty())
        return {};
    // value = digits x 10^exponent; keep at most MaxScale decimals.
    const std::string& ds = d.digits;
    const int scale = -d.exponent;
    size_t keep = ds.size();
    int dropped = 0;
    if (scale > MaxScale) {
        dropped = scale - MaxScale;
        keep = size_t(dropped) >= ds.size() ? 0 : ds.size() - size_t(dropped);
    }
    i128 v = 0;
    for (size_t i = 0; i < keep; ++i) {
        v = v * 10 + (ds[i] - '0');
        if (v > kI64Max)
            throw Error::overflow();
    }
    if (dropped > 0) {
        // Halves to even on the dropped digits.
        int cmp = -1;
        if (size_t(dropped) <= ds.size()) {
            const char first = ds[keep];
            cmp = first < '5' ? -1 : first > '5' ? 1 : (keep + 1 < ds.size() ? 1 : 0);
        }
        if (cmp > 0 || (cmp == 0 && (v & 1)))
            ++v;
    }
    if (scale < 0) {
        for (int i = 0; i < -scale; ++i) {
            v *= 10;
            if (v > kI64Max)
                throw Error::overflow();
        }
    }
    if (v > kI64Max)
        throw Error::overflow();
    return fromParts(d.negative ? -qint64(v) : qint64(v), std::clamp(scale, 0, MaxScale));
}

Rate Rate::fromDouble(double value) { return fromDecimal(shortestDecimal(value)); }
Rate Rate::fromFloat(float value) { return fromDecimal(shortestDecimal(value)); }

Rate Rate::parse(const QString& text)
{
    detail::DecimalText d;
    if (!detail::lexDecimal(text, d))
        throw Error::typeMismatch();
    return fromDecimal(d);
}

Rate Rate::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr)
        return {};
    if (v.userType() == qMetaTypeId<Currency>())
        return fromParts(v.value<Currency>().units(), 4);
    switch (numberType(v)) {
    case NumberType::Signed:
    case NumberType::Unsigned:
        if (const auto whole = wholeNumber(v))
            return fromInt(*whole);
        throw Error::overflow();
    case NumberType::Floating:
        return v.typeId() == QMetaType::Float ? fromFloat(v.toFloat()) : fromDouble(v.toDouble());
    case NumberType::None:
        break;
    }
    if (v.typeId() == QMetaType::Bool)
        return fromInt(v.toBool() ? -1 : 0);
    return parse(v.toString());
}

Rate Rate::percent(const Rate& p) { return fromParts(p.mantissa_, p.scale_ + 2); }

double Rate::toDouble() const
{
    // Through the decimal text, so the nearest double is found.
    return toString().toDouble();
}

QString Rate::toString() const
{
    const bool neg = mantissa_ < 0;
    const unsigned long long a = neg ? 0ULL - (unsigned long long)mantissa_ : (unsigned long long)mantissa_;
    QString digits = QString::number(a);
    if (scale_ > 0) {
        if (digits.size() <= scale_)
            digits = QString(scale_ - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale_, QLatin1Char('.'));
    }
    return neg ? QLatin1Char('-') + digits : digits;
}

namespace {
// Both rates brought to one scale; false when that leaves the range.
bool align(const Rate& a, const Rate& b, i128& x, i128& y, int& scale)
{
    scale = std::max(a.scale(), b.scale());
    x = i128(a.mantissa()) * pow10(scale - a.scale());
    y = i128(b.mantissa()) * pow10(scale - b.scale());
    return true;
}
} // namespace

Rate operator+(const Rate& a, const Rate& b)
{
    i128 x, y;
    int scale;
    align(a, b, x, y, scale);
    return Rate::fromParts(toUnits(x + y), scale);
}

Rate operator-(const Rate& a, const Rate& b)
{
    i128 x, y;
    int scale;
    align(a, b, x, y, scale);
    return Rate::fromParts(toUnits(x - y), scale);
}

Rate Rate::operator-() const
{
    if (mantissa_ == INT64_MIN)
        throw Error::overflow();
    return fromParts(-mantissa_, scale_);
}

bool operator==(const Rate& a, const Rate& b) { return a.mantissa_ == b.mantissa_ && a.scale_ == b.scale_; }

std::strong_ordering operator<=>(const Rate& a, const Rate& b)
{
    i128 x, y;
    int scale;
    align(a, b, x, y, scale);
    return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

namespace {
// QVariant conversions to and from Currency, so v.toDouble(), v.toString()
// and v.value<Currency>() work across the types the data layer and the
// controls hand around. A conversion that would overflow fails (no value).
template <class From>
void registerToCurrency(bool (*f)(const From&, Currency*))
{
    QMetaType::registerConverterFunction(
        [f](const void* from, void* to) { return f(*static_cast<const From*>(from), static_cast<Currency*>(to)); },
        QMetaType::fromType<From>(), QMetaType::fromType<Currency>());
}

const bool g_registered = [] {
    QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
    QMetaType::registerConverter<Currency, QString>(&Currency::toString);
    registerToCurrency<double>(+[](const double& d, Currency* c) {
        try { *c = Currency::fromDouble(d); return true; } catch (const Error&) { return false; }
    });
    registerToCurrency<int>(+[](const int& i, Currency* c) { *c = Currency::fromWhole(i); return true; });
    registerToCurrency<qlonglong>(+[](const qlonglong& i, Currency* c) {
        try { *c = Currency::fromWhole(i); return true; } catch (const Error&) { return false; }
    });
    registerToCurrency<QString>(+[](const QString& t, Currency* c) {
        const auto v = Currency::tryParse(t);
        if (v)
            *c = *v;
        return v.has_value();
    });
    return true;
}();
} // namespace

Currency CCur(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    switch (numberType(v)) {
    case NumberType::Signed:
    case NumberType::Unsigned:
        if (const auto whole = wholeNumber(v))
            return Currency::fromWhole(*whole);
        throw Error::overflow();
    case NumberType::Floating:
        return Currency::fromDouble(v.toDouble());
    case NumberType::None:
        break;
    }
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        throw Error::invalidUseOfNull();
    case QMetaType::Bool:
        return Currency::fromWhole(v.toBool() ? -1 : 0);
    case QMetaType::QString:
        return Currency::parse(v.toString());
    case QMetaType::QByteArray:
        return Currency::parse(QString::fromUtf8(v.toByteArray()));
    case QMetaType::QDateTime:
        return Currency::fromDouble(ToDateNumber(v.toDateTime()));
    case QMetaType::QDate:
        return Currency::fromDouble(ToDateNumber(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC)));
    default:
        throw Error::typeMismatch();
    }
}

} // namespace lh
