#include "platform/runtime/currency.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/numtext_p.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace lh {

namespace {

constexpr double kTwo63 = 9223372036854775808.0;

// Halves to the even neighbour: q is the truncated quotient, r the
// remainder of the division by d (same sign as the dividend).
qint64 roundQuotientHalfEven(qint64 q, qint64 r, qint64 d)
{
    const qint64 ar = r < 0 ? -r : r;
    const qint64 twice = ar * 2; // d is at most 10^4, no overflow
    if (twice > d || (twice == d && (q & 1)))
        return r < 0 ? q - 1 : q + 1;
    return q;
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
    // Otherwise the double is read as its shortest decimal text (the digits
    // that were typed or computed: 5.45485, not 5.454849999...) and that is
    // rounded to four places, halves to the even neighbour.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    detail::DecimalText d;
    if (!detail::lexDecimal(QString::fromLatin1(buf, int(res.ptr - buf)), d))
        throw Error::overflow();
    return fromDecimal(d);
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

Currency Currency::rounded(int places) const
{
    if (places >= 4)
        return *this;
    if (places < 0)
        throw Error::invalidProcedureCall();
    qint64 d = 1;
    for (int i = places; i < 4; ++i)
        d *= 10;
    const qint64 q = units_ / d, r = units_ % d;
    const qint64 n = roundQuotientHalfEven(q, r, d);
    qint64 u;
    if (__builtin_mul_overflow(n, d, &u))
        throw Error::overflow();
    return fromUnits(u);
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

Currency Currency::operator*(double rate) const { return fromDouble(toDouble() * rate); }

Currency Currency::operator/(double divisor) const
{
    if (divisor == 0)
        throw Error::divisionByZero();
    return fromDouble(toDouble() / divisor);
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
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        throw Error::invalidUseOfNull();
    case QMetaType::Bool:
        return Currency::fromWhole(v.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        return Currency::fromWhole(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(INT64_MAX))
            throw Error::overflow();
        return Currency::fromWhole(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Currency::fromDouble(v.toDouble());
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
