/*
 * Implements the variant arithmetic and comparison behind the BrennaFunctions counters and clamps.
 * kindOf sorts each value into a Kind. arith applies the add and subtract rules to those kinds:
 * numbers widen to int, 64-bit, currency or double, and dates are worked as day numbers.
 * compareVariants gives a three-way order, or nullopt for Null. INC, Dec and their A/B forms go
 * through AddToVariant and SubtractFromVariant, while the variant min, max, clamp and Between
 * members rest on compareVariants.
 */
#include "toolvane/bf_numbers.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "toolvane/kostring.h"

#include <QDateTime>
#include <QUuid>

namespace tv {

namespace {

const QString kSource = QStringLiteral("Toolvane");

lh::Error invalidUseOfNull() { return {94, kSource, QStringLiteral("Invalid use of Null")}; }

// The kinds of value the variant rules tell apart, numbers in widening order.
enum class Kind { Empty, Null, Int, Long, Double, Currency, Date, Text, Other };

Kind kindOf(const QVariant& v)
{
    if (lh::IsEmpty(v))
        return Kind::Empty;
    if (lh::IsNull(v))
        return Kind::Null;
    switch (v.typeId()) {
    // Bool counts as Int here, and wholeOf reads True as -1.
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return Kind::Int;
    // UInt goes to Long because its top values do not fit an int; ULongLong goes to Double because
    // its top values exceed qint64.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Long;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QString:
        return Kind::Text;
    default:
        break;
    }
    // Currency is a custom metatype, so it is recognised by metaType and not in the switch.
    if (v.metaType() == QMetaType::fromType<lh::Currency>())
        return Kind::Currency;
    return Kind::Other;
}

// A text that reads wholly as a number (blanks around, thousands
// separators, a leading "$", brackets for a negative amount).
std::optional<double> textNumber(const QString& text) { return lh::ParseNumber(text); }

qint64 wholeOf(const QVariant& v)
{
    // True is -1, so True + 1 gives int 0.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    return v.toLongLong();
}

double doubleOf(const QVariant& v, Kind k)
{
    switch (k) {
    case Kind::Empty: return 0.0;
    case Kind::Int:
    case Kind::Long: return double(wholeOf(v));
    case Kind::Currency: return v.value<lh::Currency>().toDouble();
    case Kind::Text: return *textNumber(v.toString());
    default: return v.toDouble();
    }
}

// Days from 30 December 1899, the time as fraction.
double dateNumber(const QVariant& v)
{
    // A plain date is placed at midnight UTC, which makes it a whole day number.
    if (v.typeId() == QMetaType::QDate)
        return lh::ToDateNumber(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    return lh::ToDateNumber(v.toDateTime());
}

QVariant dateFromNumber(double n, bool withTime)
{
    const QDateTime dt = lh::FromDateNumber(n);
    // A result outside years 100 to 9999 raises overflow rather than giving an out-of-range date.
    if (dt.date().year() < 100 || dt.date().year() > 9999)
        throw lh::Error::overflow(kSource);
    return withTime ? QVariant(dt) : QVariant(dt.date());
}

// value + sign * amount under the variant rules.
QVariant arith(const QVariant& value, const QVariant& amount, int sign)
{
    Kind a = kindOf(value);
    Kind b = kindOf(amount);
    // Null is checked before the type checks, so Null plus an unsupported type gives Null, not a
    // mismatch.
    if (a == Kind::Null || b == Kind::Null)
        return lh::Null();
    if (a == Kind::Other || b == Kind::Other)
        throw lh::Error::typeMismatch(kSource);
    if (a == Kind::Empty && b == Kind::Empty)
        return 0;
    // Two texts join when added ("12" + "3" = "123"); when subtracted, both must read as numbers
    // ("12" - "3" = 9.0).
    if (a == Kind::Text && b == Kind::Text) {
        if (sign > 0)
            return value.toString() + amount.toString();
        const auto x = textNumber(value.toString());
        const auto y = textNumber(amount.toString());
        if (!x || !y)
            throw lh::Error::typeMismatch(kSource);
        return *x - *y;
    }
    // Empty beside a text: adding gives the text, and subtracting reruns with 0 in Empty's place,
    // so Empty - "4" traces to 0 - 4.0 = -4.0.
    if (a == Kind::Empty && b == Kind::Text)
        return sign > 0 ? QVariant(amount.toString()) : arith(0, amount, sign);
    if (a == Kind::Text && b == Kind::Empty)
        return sign > 0 ? QVariant(value.toString()) : arith(value, 0, sign);
    // A text that holds a number takes part as that number (a double).
    if (a == Kind::Text) {
        if (!textNumber(value.toString()))
            throw lh::Error::typeMismatch(kSource);
        a = Kind::Double;
    }
    if (b == Kind::Text) {
        if (!textNumber(amount.toString()))
            throw lh::Error::typeMismatch(kSource);
        b = Kind::Double;
    }
    // Empty next to a number acts as integer 0.
    if (a == Kind::Empty)
        a = Kind::Int;
    if (b == Kind::Empty)
        b = Kind::Int;

    if (a == Kind::Date || b == Kind::Date) {
        // Date minus date gives the day difference as a double, and date plus date is a mismatch.
        if (a == Kind::Date && b == Kind::Date && sign < 0)
            return dateNumber(value) - dateNumber(amount);
        if (a == Kind::Date && b == Kind::Date)
            throw lh::Error::typeMismatch(kSource);
        const double x = a == Kind::Date ? dateNumber(value) : doubleOf(value, a);
        const double y = b == Kind::Date ? dateNumber(amount) : doubleOf(amount, b);
        // The time part is kept when the date side is a QDateTime or either operand has a
        // fraction: QDate + 1 gives a QDate, and QDate + 0.5 gives a QDateTime.
        const bool withTime = (a == Kind::Date ? value : amount).typeId() == QMetaType::QDateTime
                              || x != std::trunc(x) || y != std::trunc(y);
        return dateFromNumber(x + sign * y, withTime);
    }

    const Kind wide = std::max(a, b);
    if (wide == Kind::Int || wide == Kind::Long) {
        // The sum is taken in 128 bits so the range check itself cannot overflow; int 2147483647 +
        // 1 no longer fits an int and comes back as qint64 2147483648.
        const __int128 r = __int128(wholeOf(value)) + sign * __int128(wholeOf(amount));
        if (wide == Kind::Int && r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())
            return int(r);
        if (r < std::numeric_limits<qint64>::min() || r > std::numeric_limits<qint64>::max())
            throw lh::Error::overflow(kSource);
        return qint64(r);
    }
    // Currency mixed with whole numbers is summed exactly in units, with whole numbers scaled by
    // Currency::Scale; any Double operand sends the sum to floating point.
    if (wide == Kind::Currency && a != Kind::Double && b != Kind::Double) {
        auto units = [](const QVariant& v, Kind k) -> __int128 {
            return k == Kind::Currency ? __int128(v.value<lh::Currency>().units())
                                       : __int128(wholeOf(v)) * lh::Currency::Scale;
        };
        const __int128 r = units(value, a) + sign * units(amount, b);
        if (r < std::numeric_limits<qint64>::min() || r > std::numeric_limits<qint64>::max())
            throw lh::Error::overflow(kSource);
        return QVariant::fromValue(lh::Currency::fromUnits(qint64(r)));
    }
    const double r = doubleOf(value, a) + sign * doubleOf(amount, b);
    // An infinite or NaN sum raises overflow.
    if (!std::isfinite(r))
        throw lh::Error::overflow(kSource);
    return r;
}

bool isEmptyText(const QVariant& v)
{
    // An empty QString counts like Empty, so Limit treats it as a missing bound while 0 remains a
    // bound.
    return lh::IsEmpty(v) || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

namespace detail {

std::optional<int> compareVariants(const QVariant& x, const QVariant& y)
{
    Kind a = kindOf(x);
    Kind b = kindOf(y);
    // Null is checked before Other, so comparing Null with any type never raises.
    if (a == Kind::Null || b == Kind::Null)
        return std::nullopt;
    if (a == Kind::Other || b == Kind::Other)
        throw lh::Error::typeMismatch(kSource);
    auto sgn = [](auto d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    // Empty beside a text takes the text side and compares as "" against it.
    const bool aText = a == Kind::Text || (a == Kind::Empty && b == Kind::Text);
    const bool bText = b == Kind::Text || (b == Kind::Empty && a == Kind::Text);
    // Case-sensitive comparison by UTF-16 code unit, so "B" sorts before "a".
    if (aText && bText)
        return sgn(QString::compare(x.toString(), y.toString(), Qt::CaseSensitive));
    auto number = [&](const QVariant& v, Kind k, bool& isNumber) -> double {
        isNumber = true;
        if (k == Kind::Date)
            return dateNumber(v);
        if (k == Kind::Text) {
            const auto n = textNumber(v.toString());
            isNumber = n.has_value();
            return n.value_or(0.0);
        }
        return doubleOf(v, k);
    };
    bool xn = true;
    bool yn = true;
    // Compared, not subtracted: the difference of two far-apart 64-bit
    // values does not fit.
    auto order = [](qint64 p, qint64 q) { return p < q ? -1 : (p > q ? 1 : 0); };
    if (a == Kind::Currency && b == Kind::Currency)
        return order(x.value<lh::Currency>().units(), y.value<lh::Currency>().units());
    // Whole kinds, with Empty as 0, compare as qint64 and never pass through a double.
    if ((a == Kind::Int || a == Kind::Long || a == Kind::Empty) && (b == Kind::Int || b == Kind::Long || b == Kind::Empty))
        return order(wholeOf(x), wholeOf(y));
    // All other pairs go through doubles, with dates as day numbers and texts by their numeric
    // reading.
    const double dx = number(x, a, xn);
    const double dy = number(y, b, yn);
    // A number is less than a text that holds no number.
    if (!xn && yn)
        return 1;
    if (xn && !yn)
        return -1;
    if (!xn && !yn)
        return sgn(QString::compare(x.toString(), y.toString(), Qt::CaseSensitive));
    // Only the sign of the difference is kept, so -0.0 and 0.0 tie.
    return sgn(dx - dy);
}

} // namespace detail

void AddToVariant(QVariant& value, const QVariant& amount) { value = arith(value, amount, 1); }
void SubtractFromVariant(QVariant& value, const QVariant& amount) { value = arith(value, amount, -1); }

QString NewGuidText()
{
    const QUuid id = QUuid::createUuid();
    // A null UUID means none could be made, and the empty text reports that.
    if (id.isNull())
        return QString();
    return id.toString(QUuid::WithBraces).toUpper();
}

void BfNumbers::INC(QVariant& Value, const QVariant& Step) const { AddToVariant(Value, Step); }
void BfNumbers::Dec(QVariant& Value, const QVariant& Step) const { SubtractFromVariant(Value, Step); }

QVariant BfNumbers::IncA(QVariant& Value, const QVariant& Step) const
{
    // The old value is copied first; if the add raises, the exception leaves before anything is
    // assigned, so Value stays as it was.
    const QVariant old = Value;
    INC(Value, Step);
    return old;
}

QVariant BfNumbers::DecA(QVariant& Value, const QVariant& Step) const
{
    const QVariant old = Value;
    Dec(Value, Step);
    return old;
}

QVariant BfNumbers::IncB(QVariant& Value, const QVariant& Step) const
{
    INC(Value, Step);
    return Value;
}

QVariant BfNumbers::DecB(QVariant& Value, const QVariant& Step) const
{
    Dec(Value, Step);
    return Value;
}

QVariant BfNumbers::MinVal(const QVariant& Val1, const QVariant& Val2) const
{
    const auto c = detail::compareVariants(Val1, Val2);
    // A Null on either side makes c empty, so MinVal then returns Val2.
    return c && *c <= 0 ? Val1 : Val2;
}

QVariant BfNumbers::MaxVal(const QVariant& Val1, const QVariant& Val2) const
{
    const auto c = detail::compareVariants(Val1, Val2);
    return c && *c >= 0 ? Val1 : Val2;
}

QVariant BfNumbers::GetMin(const QVariant& V1, const QVariant& V2) const
{
    const auto c = detail::compareVariants(V1, V2);
    // Unlike MinVal, a Null on either side returns V1 here, and so does a tie.
    return c && *c > 0 ? V2 : V1;
}

QVariant BfNumbers::GetMax(const QVariant& V1, const QVariant& V2) const
{
    const auto c = detail::compareVariants(V1, V2);
    return c && *c < 0 ? V2 : V1;
}

void BfNumbers::Max(QVariant& Val1, const QVariant& Limit) const
{
    const auto c = detail::compareVariants(Val1, Limit);
    // A Null in either argument leaves Val1 as it is.
    if (c && *c > 0)
        Val1 = Limit;
}

void BfNumbers::Min(QVariant& Val1, const QVariant& Limit) const
{
    const auto c = detail::compareVariants(Val1, Limit);
    // This raises Val1 to the floor: 3 with Limit 5 becomes 5.
    if (c && *c < 0)
        Val1 = Limit;
}

void BfNumbers::Limit(QVariant& Val1, const QVariant& MinV, const QVariant& MaxV) const
{
    // The floor is applied before the cap, so an inverted pair such as MinV 10 and MaxV 5 leaves
    // any number at 5.
    if (!isEmptyText(MinV))
        Min(Val1, MinV);
    if (!isEmptyText(MaxV))
        Max(Val1, MaxV);
}

bool BfNumbers::Between(const QVariant& V1, QVariant& Min, QVariant& Max) const
{
    const auto order = detail::compareVariants(Min, Max);
    // A Null bound raises before anything is swapped.
    if (!order)
        throw invalidUseOfNull();
    if (*order > 0)
        std::swap(Min, Max);
    // Three-valued "And": False wins over Null, Null over True.
    const auto low = detail::compareVariants(Min, V1);
    const auto high = detail::compareVariants(V1, Max);
    // A comparison that is certainly out of range answers False even if the other comparison is
    // Null; only a Null that leaves the answer open reaches the raise.
    if ((low && *low > 0) || (high && *high > 0))
        return false;
    if (!low || !high)
        throw invalidUseOfNull();
    return true;
}

bool BfNumbers::IsEven(const QVariant& Num) const
{
    // Texts that read as numbers count; Null, Other and unreadable texts give False.
    const Kind k = kindOf(Num);
    double v = 0;
    switch (k) {
    case Kind::Empty:
        v = 0;
        break;
    case Kind::Int:
    case Kind::Long:
    case Kind::Double:
    case Kind::Currency:
        v = doubleOf(Num, k);
        break;
    case Kind::Date:
        v = dateNumber(Num);
        break;
    case Kind::Text: {
        const auto n = textNumber(Num.toString());
        if (!n)
            return false;
        v = *n;
        break;
    }
    default:
        return false;
    }
    // Infinities and NaN are never even.
    if (!std::isfinite(v))
        return false;
    // nearbyint rounds half to even in the default mode: 2.5 becomes 2 and 3.5 becomes 4, both
    // even; -4 gives fmod -0.0, which equals 0.0.
    return std::fmod(std::nearbyint(v), 2.0) == 0.0;
}

qint32 BfNumbers::GetCRC32(const QString& Str) const { return ko::CRC32(Str); }
QString BfNumbers::GetCRC32Hex(const QString& Str) const { return ko::CRC32Hex(Str); }

} // namespace tv
