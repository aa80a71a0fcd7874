/*
 * Converts texts, variants and doubles into numbers and naive dates the way the runtime's
 * conversion functions do, throwing Error values on overflow, type mismatch and invalid calls. Val
 * reads as much of a text as it can and stops quietly, while ParseNumber goes through
 * detail::lexDecimal and rejects a text that isn't wholly a number; Round works on the decimal
 * text of a double. Dates are counted as date numbers from kDayZero: whole days plus the fraction
 * of a day. ParseDate splits a text into tokens, takes out at most one time of day and reads the
 * remaining numbers and month name as a date, using the app clock's year when none is given.
 * DateAdd, DateDiff and DatePart share one table of interval codes.
 */
#include "platform/runtime/convert.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/numtext_p.h"
#include "platform/runtime/variant.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lh {

// ---- numbers ---------------------------------------------------------------

double Val(const QString& text)
{
    // Blanks, tabs and line feeds are skipped anywhere in the text.
    std::string s;
    s.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // Non-ASCII characters become 0x7f, which no branch below accepts, so reading stops there.
        s.push_back(c < 128 ? char(c) : '\x7f');
    }
    size_t i = 0;
    // With an &H or &O prefix, hexadecimal or octal digits follow; reading stops at the first
    // character the base doesn't allow, so "&H1G" gives 1 and "&O19" gives 1.
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        qint64 v = 0;
        for (i = 2; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            if (d >= base)
                break;
            v = v * base + d;
            if (v > 0xFFFFFFFFLL)
                break;
        }
        // The runtime read up to 32 bits as a signed whole number.
        if (v > 0x7FFFFFFF)
            v -= 0x100000000LL;
        // The wrap above makes "&HFFFFFFFF" give -1 and "&H80000000" give -2147483648, while
        // "&H7FFFFFFF" stays positive.
        return double(v);
    }
    // Decimal part: an optional sign, then digits with at most one point; a second point or any
    // other character ends the number, so "1.2.3" reads 1.2, "12abc" reads 12 and, blanks having
    // been dropped, "1 2" reads 12.
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            num.push_back(c);
        } else if (c == '.' && !point) {
            point = true;
            num.push_back(c);
        } else {
            break;
        }
    }
    // Text with no digits before the stop, such as "", "-" or ".", is 0.
    if (!digits)
        return 0;
    // The exponent may be marked by e or d and is used only when at least one digit follows it, so
    // "5e" reads 5 and "2d3" reads 2000.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string ex = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ex.push_back(s[j++]);
        const size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ex.push_back(s[j++]);
        if (j > start)
            num += ex;
    }
    // Only a result past the double range, such as "1e999", throws overflow.
    const double v = std::strtod(num.c_str(), nullptr);
    if (std::isinf(v))
        throw Error::overflow();
    return v;
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

double Round(double value, int places)
{
    if (places < 0)
        throw Error::invalidProcedureCall();
    // NaN, infinities and more than 22 places come back unchanged.
    if (!std::isfinite(value) || places > 22)
        return value;
    // Work on the 15-digit decimal text of the double, so Round(2.675, 2)
    // sees 2.675 and gives 2.68 would be half-up; halves go to even: 2.68.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", value);
    detail::DecimalText d;
    if (!detail::lexDecimal(QString::fromLatin1(buf), d) || d.digits.empty())
        return value;
    // digits x 10^exponent, keep `places` decimals.
    const int drop = -d.exponent - places;
    // Nothing to drop: the value already has no more than `places` decimals.
    if (drop <= 0)
        return value;
    std::string ds = d.digits;
    // Dropping every digit keeps nothing, which becomes 0 below.
    std::string kept = drop >= int(ds.size()) ? std::string() : ds.substr(0, ds.size() - size_t(drop));
    int cmp;
    // cmp compares the dropped digits with half a unit of the last kept place: dropping more
    // digits than there are means below half; otherwise the first dropped digit decides, a 5
    // followed by further dropped digits counts as above half and a lone last 5 as exactly half.
    if (drop > int(ds.size()))
        cmp = -1;
    else {
        const char first = ds[ds.size() - size_t(drop)];
        cmp = first < '5' ? -1 : first > '5' ? 1 : (size_t(drop) > 1 ? 1 : 0);
    }
    // Parity of the last kept digit; an empty kept part counts as even.
    const bool odd = !kept.empty() && ((kept.back() - '0') & 1);
    // Appended piece by piece: GCC 12 at -O3 takes the inserts of a
    // concatenation from the left for overlapping copies (-Wrestrict).
    std::string text = d.negative ? "-" : "";
    // The truncated value is written as kept digits times 10^-places, e.g. kept 267 with places 2
    // gives "267e-2".
    text += kept.empty() ? std::string("0") : kept;
    text += 'e';
    text += std::to_string(-places);
    double r = std::strtod(text.c_str(), nullptr);
    // Steps up in magnitude when the dropped part is above half, or exactly half with an odd last
    // kept digit, so the result of a tie ends in an even digit.
    if (cmp > 0 || (cmp == 0 && odd)) {
        // One unit of the last kept place, added away from zero.
        const double unit = std::strtod(("1e" + std::to_string(-places)).c_str(), nullptr);
        r += d.negative ? -unit : unit;
        // Re-read through text to land on the nearest double of the decimal.
        char b2[64];
        std::snprintf(b2, sizeof b2, "%.*f", places, r);
        r = std::strtod(b2, nullptr);
    }
    return r;
}

int CInt(double value)
{
    // Halves go to even before the range check: 32767.4 gives 32767, 32767.5 rounds to 32768 and
    // throws, and NaN fails both comparisons and throws too.
    const double r = RoundHalfEven(value);
    if (!(r >= -32768.0 && r <= 32767.0))
        throw Error::overflow();
    return int(r);
}

qint32 CLng(double value)
{
    // Same rule on the 32-bit range: 2147483647.5 rounds to 2147483648 and throws.
    const double r = RoundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw Error::overflow();
    return qint32(r);
}

std::optional<double> ParseNumber(const QString& text)
{
    detail::DecimalText d;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = t[1].toUpper() == QLatin1Char('H');
        bool ok = false;
        const qlonglong v = t.mid(2).toLongLong(&ok, hex ? 16 : 8);
        if (!ok || v > 0xFFFFFFFFLL || v < 0)
            return std::nullopt;
        return double(v > 0x7FFFFFFF ? v - 0x100000000LL : v);
    }
    if (!detail::lexDecimal(t, d))
        return std::nullopt;
    // When lexDecimal accepts the text but finds no digits, the number is 0.
    if (d.digits.empty())
        return 0.0;
    // Rebuilt as sign, digits and exponent so that strtod rounds once to the nearest double; an
    // infinite result means the text is no number.
    const std::string s = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
    const double v = std::strtod(s.c_str(), nullptr);
    if (std::isinf(v))
        return std::nullopt;
    return v;
}

double CDbl(const QVariant& value)
{
    if (!value.isValid())
        return 0;
    if (value.userType() == qMetaTypeId<Currency>())
        return value.value<Currency>().toDouble();
    if (isNumberType(value))
        return value.toDouble();
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        throw Error::invalidUseOfNull();
    case QMetaType::Bool:
        // True is -1 and false is 0.
        return value.toBool() ? -1 : 0;
    case QMetaType::QString: {
        const auto v = ParseNumber(value.toString());
        if (!v)
            throw Error::typeMismatch();
        return *v;
    }
    case QMetaType::QDateTime:
        return ToDateNumber(value.toDateTime());
    case QMetaType::QDate:
        // A plain date is midnight of that day, so 31 December 1899 gives 1.0.
        return ToDateNumber(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC));
    default:
        throw Error::typeMismatch();
    }
}

int CInt(const QVariant& value) { return CInt(CDbl(value)); }
qint32 CLng(const QVariant& value) { return CLng(CDbl(value)); }

bool IsNumeric(const QVariant& value)
{
    if (!value.isValid())
        return true; // Empty counts as 0
    if (value.userType() == qMetaTypeId<Currency>() || isNumberType(value))
        return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return true;
    case QMetaType::QString:
        return ParseNumber(value.toString()).has_value();
    default:
        return false;
    }
}

// ---- dates -----------------------------------------------------------------

namespace {
// Date number 0 is midnight of this day.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Dates are allowed only in years 100 to 9999, and must be valid QDates.
bool inRange(const QDate& d) { return d.isValid() && d.year() >= 100 && d.year() <= 9999; }

// Two-digit years: 0 to 29 become 2000 to 2029 and 30 to 99 become 1930 to 1999, so 29 is 2029 and
// 30 is 1930; other years stay as given.
int windowYear(int y)
{
    if (y >= 0 && y < 30)
        return 2000 + y;
    if (y >= 30 && y < 100)
        return 1900 + y;
    return y;
}

// Milliseconds from day zero (negative before it), on a continuous line.
qint64 lineMs(const QDateTime& d)
{
    // Unlike date numbers, a time before day zero still counts forward within its day: 29 December
    // 1899 06:00 is -18 hours.
    return kDayZero.daysTo(d.date()) * kMsPerDay + d.time().msecsSinceStartOfDay();
}

// Division rounding toward minus infinity: floorDiv(-1, 7) is -1 where C++'s / gives 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

QDateTime DayZero() { return QDateTime(kDayZero, QTime(0, 0), Qt::UTC); }

double ToDateNumber(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const qint64 days = kDayZero.daysTo(value.date());
    const double frac = value.time().msecsSinceStartOfDay() / double(kMsPerDay);
    // Before day zero the fraction is subtracted so that day and fraction share the sign: 29
    // December 1899 06:00 is -1.25, not -0.75.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

QDateTime FromDateNumber(double number)
{
    if (!std::isfinite(number) || number < -657434.0 || number >= 2958466.0)
        throw Error::overflow();
    double whole = std::trunc(number);
    // The fraction is taken by magnitude and rounded to whole milliseconds; one that rounds to a
    // full day moves the date one day away from zero, so 1.9999999999 gives day 2 at 00:00.
    qint64 ms = std::llround(std::fabs(number - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += number < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

namespace {

// One piece of a date text; a Sep holds 1 for "/" or "-" and 0 for blanks and commas, so
// blank-skipping can tell them apart.
struct Tok {
    enum Kind { Num, Month, Weekday, AmPm, Colon, Point, Sep } kind;
    int value = 0;  // number, month 1..12, 0 = AM / 1 = PM
    int digits = 0; // digits of a number
};

// Words of three letters or more match the month whose English name they begin, such as "Dec" or
// "decem"; shorter words never match.
int monthFromName(const QString& w)
{
    static const char* names[] = {"january", "february", "march", "april", "may", "june",
                                  "july", "august", "september", "october", "november", "december"};
    if (w.size() < 3)
        return 0;
    const QString l = w.toLower();
    for (int i = 0; i < 12; ++i) {
        const QString n = QLatin1String(names[i]);
        if (n.startsWith(l) || (l == QLatin1String("sept") && i == 8))
            return i + 1;
    }
    return 0;
}

// Same prefix rule for weekday names; only the fact that one was seen is kept, as a token the date
// reading drops.
bool isWeekdayName(const QString& w)
{
    static const char* names[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    if (w.size() < 3)
        return false;
    const QString l = w.toLower();
    for (const char* n : names)
        if (QString::fromLatin1(n).startsWith(l))
            return true;
    return false;
}

// Appends tokens to toks and returns false on any character or word it can't place, or on a number
// of more than nine digits.
bool tokenize(const QString& text, QList<Tok>& toks)
{
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace() || c == QLatin1Char(',')) {
            toks.push_back({Tok::Sep});
            ++i;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('-')) {
            toks.push_back({Tok::Sep, 1});
            ++i;
        } else if (c == QLatin1Char(':')) {
            toks.push_back({Tok::Colon});
            ++i;
        } else if (c == QLatin1Char('.')) {
            toks.push_back({Tok::Point});
            ++i;
        } else if (c.isDigit() && c.unicode() < 128) {
            int v = 0, d = 0;
            // Only ASCII digits count; other Unicode digits are neither letters nor punctuation
            // here, so they make the text fail.
            while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
                // Only the first nine digits are accumulated so the value stays within int; d
                // keeps counting so a longer number is rejected just after.
                if (d < 9)
                    v = v * 10 + text[i].digitValue();
                ++d;
                ++i;
            }
            if (d > 9)
                return false;
            toks.push_back({Tok::Num, v, d});
        } else if ((c == QLatin1Char('T') || c == QLatin1Char('t')) && i > 0 && text[i - 1].isDigit() && i + 1 < n
                   && text[i + 1].isDigit()) {
            // "2006-03-05T16:05:09": the stored form's date and time
            toks.push_back({Tok::Sep});
            ++i;
        } else if (c.isLetter()) {
            int j = i;
            while (j < n && text[j].isLetter())
                ++j;
            const QString w = text.mid(i, j - i);
            const QString u = w.toUpper();
            // Single letters "A" and "P" are markers too; month and weekday names need three
            // letters, so they never clash with these.
            if (u == QLatin1String("AM") || u == QLatin1String("A"))
                toks.push_back({Tok::AmPm, 0});
            else if (u == QLatin1String("PM") || u == QLatin1String("P"))
                toks.push_back({Tok::AmPm, 1});
            else if (int m = monthFromName(w))
                toks.push_back({Tok::Month, m});
            else if (isWeekdayName(w))
                toks.push_back({Tok::Weekday});
            else
                return false;
            i = j;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QDateTime> ParseDate(const QString& text)
{
    QList<Tok> toks;
    if (!tokenize(text.trimmed(), toks))
        return std::nullopt;

    // Pull out the time: h:n[:s[.fff]] [AM|PM], or h AM|PM.
    bool haveTime = false;
    int hh = 0, mi = 0, ss = 0, ms = 0;
    QList<Tok> rest;
    // i may jump past the time and its marker at the end of an iteration, so every token is looked
    // at once.
    for (int i = 0; i < toks.size(); ++i) {
        const Tok& t = toks[i];
        const bool colonNext = i + 1 < toks.size() && toks[i + 1].kind == Tok::Colon;
        int j = i;
        // Skips only blank or comma separators, so in "10 / PM" the marker doesn't bind to the
        // number and is rejected as a marker without a time.
        auto skipBlanks = [&](int k) {
            while (k < toks.size() && toks[k].kind == Tok::Sep && toks[k].value == 0)
                ++k;
            return k;
        };
        // An h:n[:s[.f]] time whose hour and minute have at most two digits: "16:05:09.5" gives
        // 16, 5, 9 and 500 ms.
        if (t.kind == Tok::Num && colonNext && !haveTime) {
            if (t.digits > 2)
                return std::nullopt;
            hh = t.value;
            j = i + 2;
            if (j >= toks.size() || toks[j].kind != Tok::Num || toks[j].digits > 2)
                return std::nullopt;
            mi = toks[j].value;
            ++j;
            if (j + 1 < toks.size() && toks[j].kind == Tok::Colon && toks[j + 1].kind == Tok::Num && toks[j + 1].digits <= 2) {
                ss = toks[j + 1].value;
                j += 2;
                if (j + 1 < toks.size() && toks[j].kind == Tok::Point && toks[j + 1].kind == Tok::Num) {
                    // fraction of a second: first three digits
                    QString f = QString::number(toks[j + 1].value).rightJustified(toks[j + 1].digits, QLatin1Char('0'));
                    ms = f.left(3).leftJustified(3, QLatin1Char('0')).toInt();
                    j += 2;
                }
            }
            haveTime = true;
        } else if (t.kind == Tok::Num && !haveTime && t.digits <= 2) {
            const int k = skipBlanks(i + 1);
            if (k < toks.size() && toks[k].kind == Tok::AmPm) {
                hh = t.value;
                haveTime = true;
                j = k; // the marker is read below
            } else {
                rest.push_back(t);
                continue;
            }
        } else {
            if (t.kind == Tok::AmPm)
                return std::nullopt; // a marker without a time
            rest.push_back(t);
            continue;
        }
        // Optional AM/PM after the time.
        const int k = skipBlanks(j);
        if (k < toks.size() && toks[k].kind == Tok::AmPm) {
            // With a marker the hour must be 1 to 12; 12 AM becomes 0 and 1 PM becomes 13.
            if (hh < 1 || hh > 12)
                return std::nullopt;
            if (toks[k].value == 1 && hh != 12)
                hh += 12;
            else if (toks[k].value == 0 && hh == 12)
                hh = 0;
            i = k;
        } else {
            // j is the token after the time; the loop's ++i lands on it.
            i = j - 1;
        }
    }
    // Fields QTime would not take are rejected here, so "24:00" and "10:60" fail.
    if (haveTime && (hh > 23 || mi > 59 || ss > 59))
        return std::nullopt;

    // The date: numbers and a month name; separators only between them.
    QList<Tok> parts;
    // Separators and weekdays are dropped; a colon or point left over, as from a second time,
    // rejects the text.
    for (const Tok& t : rest) {
        if (t.kind == Tok::Num || t.kind == Tok::Month)
            parts.push_back(t);
        else if (t.kind == Tok::Colon || t.kind == Tok::Point)
            return std::nullopt;
    }
    QDate date;
    int monthNames = 0;
    for (const Tok& t : parts)
        monthNames += t.kind == Tok::Month;
    // A year of one or two digits is windowed; three or more digits are taken as written, so
    // "0029" is year 29 and then fails the range check.
    auto yearOf = [](const Tok& t) { return t.digits <= 2 ? windowYear(t.value) : t.value; };
    const int curYear = appClock().now().date().year();
    // A time alone falls on day zero: "3 PM" is 30 December 1899 15:00.
    if (parts.isEmpty()) {
        if (!haveTime)
            return std::nullopt;
        date = kDayZero;
    } else if (monthNames > 1) {
        return std::nullopt;
    } else if (monthNames == 1) {
        int m = 0;
        QList<Tok> nums;
        for (const Tok& t : parts)
            (t.kind == Tok::Month ? m = t.value : (nums.push_back(t), 0));
        if (nums.size() == 2) {
            // "Dec 11, 2026", "11 Dec 2026", "2026 Dec 11"
            if (nums[0].digits >= 3 || nums[0].value > 31)
                date = QDate(yearOf(nums[0]), m, nums[1].value);
            else
                date = QDate(yearOf(nums[1]), m, nums[0].value);
        } else if (nums.size() == 1) {
            // "Dec 11" (this year) or "December 2026"
            if (nums[0].digits >= 3 || nums[0].value > 31)
                date = QDate(yearOf(nums[0]), m, 1);
            else
                date = QDate(curYear, m, nums[0].value);
        } else {
            return std::nullopt;
        }
    } else if (parts.size() == 3) {
        if (parts[0].digits >= 3) // year first: 2026-12-11
            date = QDate(parts[0].value, parts[1].value, parts[2].value);
        else
            date = QDate(yearOf(parts[2]), parts[0].value, parts[1].value);
    } else if (parts.size() == 2) {
        // Two numbers are month and year when the second can't be a day, else month and day in the
        // current year: "12/2026" is 1 December 2026 and "12/11" is 11 December this year.
        if (parts[1].digits >= 3 || parts[1].value > 31) // 12/2026
            date = QDate(yearOf(parts[1]), parts[0].value, 1);
        else
            date = QDate(curYear, parts[0].value, parts[1].value);
    } else {
        return std::nullopt;
    }
    // Impossible fields such as month 13 or 30 February give an invalid QDate, which is rejected
    // here.
    if (!inRange(date) && date != kDayZero)
        return std::nullopt;
    return QDateTime(date, QTime(hh, mi, ss, ms), Qt::UTC);
}

bool IsDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    case QMetaType::QDate:
        return value.toDate().isValid();
    case QMetaType::QTime:
        return value.toTime().isValid();
    case QMetaType::QString:
        return ParseDate(value.toString()).has_value();
    default:
        return false;
    }
}

QDateTime CDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        throw Error::invalidUseOfNull();
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        if (!d.isValid())
            throw Error::typeMismatch();
        return naive(d);
    }
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            throw Error::typeMismatch();
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            throw Error::typeMismatch();
        // A time alone lies on day zero, as date numbers between 0 and 1 do.
        return QDateTime(kDayZero, value.toTime(), Qt::UTC);
    case QMetaType::QString: {
        if (const auto d = ParseDate(value.toString()))
            return *d;
        // A text holding a number is a date number.
        if (const auto n = ParseNumber(value.toString()))
            return FromDateNumber(*n);
        throw Error::typeMismatch();
    }
    default:
        if (!value.isValid())
            return DayZero();
        if (IsNumeric(value))
            return FromDateNumber(CDbl(value));
        throw Error::typeMismatch();
    }
}

int Year(const QDateTime& d) { return d.date().year(); }
int Month(const QDateTime& d) { return d.date().month(); }
int Day(const QDateTime& d) { return d.date().day(); }
int Hour(const QDateTime& d) { return d.time().hour(); }
int Minute(const QDateTime& d) { return d.time().minute(); }
int Second(const QDateTime& d) { return d.time().second(); }

int Weekday(const QDateTime& d, int firstDay)
{
    if (firstDay == vbUseSystemDayOfWeek)
        firstDay = vbSunday;
    if (firstDay < 1 || firstDay > 7)
        throw Error::invalidProcedureCall();
    // Qt numbers Monday 1 to Sunday 7; the shift makes Sunday 1, then days count from firstDay, so
    // a Monday is 2 with firstDay 1 and 1 with firstDay 2.
    const int sundayBased = d.date().dayOfWeek() % 7 + 1; // Sunday = 1
    return (sundayBased - firstDay + 7) % 7 + 1;
}

QDateTime DateOnly(const QDateTime& d) { return QDateTime(d.date(), QTime(0, 0), Qt::UTC); }
QDateTime TimeOnly(const QDateTime& d) { return QDateTime(kDayZero, d.time(), Qt::UTC); }

QDateTime DateSerial(int year, int month, int day)
{
    // Months outside 1 to 12 roll into the year and days outside the month roll through addDays:
    // (2026, 13, 0) is 31 December 2026 and (2026, 0, 1) is 1 December 2025; the year is windowed
    // first.
    qint64 y = windowYear(year);
    qint64 m = month;
    y += floorDiv(m - 1, 12);
    m = m - 1 - floorDiv(m - 1, 12) * 12 + 1;
    // Checked before building the first of the month, so QDate never sees a year out of range.
    if (y < 100 || y > 9999)
        throw Error::overflow();
    const QDate first(int(y), int(m), 1);
    const QDate d = first.addDays(qint64(day) - 1);
    if (!inRange(d))
        throw Error::overflow();
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

QDateTime TimeSerial(int hour, int minute, int second)
{
    // Fields may spill into each other: TimeSerial(0, 90, 0) is 5400 seconds, a date number of
    // 0.0625, which is 01:30 on day zero.
    const qint64 secs = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    // Negative times count back from day zero, as date numbers do.
    return FromDateNumber(double(secs) / 86400.0);
}

namespace {
enum class Iv { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Codes are trimmed and case-insensitive; "y" is day of year, "w" weekday and "n" minute, and any
// other text throws.
Iv interval(const QString& s)
{
    const QString l = s.trimmed().toLower();
    if (l == QLatin1String("yyyy")) return Iv::Year;
    if (l == QLatin1String("q")) return Iv::Quarter;
    if (l == QLatin1String("m")) return Iv::Month;
    if (l == QLatin1String("y")) return Iv::DayOfYear;
    if (l == QLatin1String("d")) return Iv::Day;
    if (l == QLatin1String("w")) return Iv::Weekday;
    if (l == QLatin1String("ww")) return Iv::Week;
    if (l == QLatin1String("h")) return Iv::Hour;
    if (l == QLatin1String("n")) return Iv::Minute;
    if (l == QLatin1String("s")) return Iv::Second;
    throw Error::invalidProcedureCall();
}
} // namespace

QDateTime DateAdd(const QString& intervalText, double number, const QDateTime& date)
{
    const Iv iv = interval(intervalText);
    if (!date.isValid())
        throw Error::invalidProcedureCall();
    // The count is rounded half to even first, so adding 2.5 days adds 2.
    const double r = RoundHalfEven(number);
    if (!(std::fabs(r) < 1e12))
        throw Error::invalidProcedureCall();
    const qint64 n = qint64(r);
    QDateTime out;
    // QDate::addMonths clamps the day to the target month's end, so 31 January plus one month is
    // the last day of February.
    auto addMonths = [&](qint64 months) {
        if (std::llabs(months) > 12 * 10000)
            throw Error::invalidProcedureCall();
        return QDateTime(date.date().addMonths(int(months)), date.time(), Qt::UTC);
    };
    switch (iv) {
    case Iv::Year: out = addMonths(n * 12); break;
    case Iv::Quarter: out = addMonths(n * 3); break;
    case Iv::Month: out = addMonths(n); break;
    // Day of year, day and weekday all add plain days.
    case Iv::DayOfYear:
    case Iv::Day:
    case Iv::Weekday:
        if (std::llabs(n) > 4000000)
            throw Error::invalidProcedureCall();
        out = QDateTime(date.date().addDays(n), date.time(), Qt::UTC);
        break;
    case Iv::Week:
        if (std::llabs(n) > 600000)
            throw Error::invalidProcedureCall();
        out = QDateTime(date.date().addDays(n * 7), date.time(), Qt::UTC);
        break;
    case Iv::Hour:
    case Iv::Minute:
    case Iv::Second: {
        const qint64 unit = iv == Iv::Hour ? 3600 : iv == Iv::Minute ? 60 : 1;
        if (std::llabs(n) > 400000000000LL / unit)
            throw Error::invalidProcedureCall();
        // Hours, minutes and seconds move along the continuous millisecond line, so going back one
        // hour from 00:30 lands on 23:30 the day before.
        const qint64 total = lineMs(date) + n * unit * 1000;
        const qint64 days = floorDiv(total, kMsPerDay);
        out = QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(total - days * kMsPerDay)), Qt::UTC);
        break;
    }
    }
    // The year range is checked once on the result, after the move.
    if (!inRange(out.date()))
        throw Error::invalidProcedureCall();
    return out;
}

qint64 DateDiff(const QString& intervalText, const QDateTime& d1, const QDateTime& d2, int firstDay)
{
    const Iv iv = interval(intervalText);
    if (firstDay == vbUseSystemDayOfWeek)
        firstDay = vbSunday;
    const QDate a = d1.date(), b = d2.date();
    switch (iv) {
    case Iv::Year: return b.year() - a.year();
    case Iv::Quarter: return (b.year() * 4 + (b.month() - 1) / 3) - (a.year() * 4 + (a.month() - 1) / 3);
    case Iv::Month: return (qint64(b.year()) * 12 + b.month()) - (qint64(a.year()) * 12 + a.month());
    case Iv::DayOfYear:
    case Iv::Day: return a.daysTo(b);
    // Whole days divided by 7, truncated toward zero: 13 days give 1 and -13 days give -1.
    case Iv::Weekday: return a.daysTo(b) / 7;
    case Iv::Week: {
        // Count the first days of the week between the two dates.
        const qint64 ja = a.toJulianDay(), jb = b.toJulianDay();
        // Julian day 0 was a Monday; shift so that weeks start on firstDay.
        const qint64 shift = (firstDay + 5) % 7; // Sunday -> 6, Monday -> 0
        return floorDiv(jb - shift, 7) - floorDiv(ja - shift, 7);
    }
    // floorDiv keeps the boundary count right for times before day zero, where lineMs is negative.
    case Iv::Hour: return floorDiv(lineMs(d2), 3600000) - floorDiv(lineMs(d1), 3600000);
    case Iv::Minute: return floorDiv(lineMs(d2), 60000) - floorDiv(lineMs(d1), 60000);
    case Iv::Second: return floorDiv(lineMs(d2), 1000) - floorDiv(lineMs(d1), 1000);
    }
    return 0;
}

int DatePart(const QString& intervalText, const QDateTime& date, int firstDay, int firstWeek)
{
    const Iv iv = interval(intervalText);
    const QDate d = date.date();
    switch (iv) {
    case Iv::Year: return d.year();
    case Iv::Quarter: return (d.month() - 1) / 3 + 1;
    case Iv::Month: return d.month();
    case Iv::DayOfYear: return d.dayOfYear();
    case Iv::Day: return d.day();
    case Iv::Weekday: return Weekday(date, firstDay);
    case Iv::Week: {
        if (firstWeek == vbUseSystem)
            firstWeek = vbFirstJan1;
        const QDateTime jan1(QDate(d.year(), 1, 1), QTime(0, 0), Qt::UTC);
        const int offset = Weekday(jan1, firstDay) - 1; // days of week 1 before 1 January
        // Week 1 holds 1 January; with offset 3, 5 January (day 5) is week (4 + 3) / 7 + 1 = 2.
        int week = (d.dayOfYear() - 1 + offset) / 7 + 1;
        // Week 1 has 7 - offset days of the year: first-four-days drops it when those are 3 or
        // fewer, first-full-week whenever they are fewer than 7.
        if (firstWeek == vbFirstFourDays && offset >= 4)
            --week;
        else if (firstWeek == vbFirstFullWeek && offset > 0)
            --week;
        if (week == 0) // belongs to the last week of the year before
            return DatePart(intervalText, QDateTime(QDate(d.year() - 1, 12, 31), QTime(0, 0), Qt::UTC), firstDay, firstWeek);
        return week;
    }
    case Iv::Hour: return date.time().hour();
    case Iv::Minute: return date.time().minute();
    case Iv::Second: return date.time().second();
    }
    return 0;
}

// Seconds since midnight of the app clock's time, milliseconds as the fraction; it falls back to 0
// at midnight.
double Timer() { return appClock().now().time().msecsSinceStartOfDay() / 1000.0; }
QDateTime Now() { return appClock().now(); }
QDateTime Today() { return DateOnly(appClock().now()); }

} // namespace lh
