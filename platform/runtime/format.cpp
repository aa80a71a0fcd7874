/*
 * Turns currency, whole numbers, doubles, dates and variants into text under format strings:
 * number formats with up to four ';' sections, date formats built from runs of letters, text
 * formats with '@' and '&' placeholders, and named formats such as "Currency" or "Short Date". A
 * number first becomes its decimal digits (Dec), so rounding works on digits and not on a binary
 * double. A format string is parsed once into sections or elements, cached per thread, then
 * rendered. formatKind picks the engine, and the public Format overloads route a value by its
 * type: a date can go through the number engine as a date number, and a number through the date
 * engine.
 */
#include "platform/runtime/format.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lh {

namespace {

// ---- decimal digits of a value ------------------------------------------------

// value = 0.d1 d2 ... dn x 10^point, digits without leading or trailing zeros.
struct Dec {
    // The sign is kept apart; the digits hold only the magnitude, so rounding always goes away
    // from zero.
    bool neg = false;
    // Room for the at most 20 digits of an unsigned 64-bit value or the 15 read from a double,
    // plus one digit that roundDec may carry in front.
    char d[48];
    // Count of significant digits; zero means the value is zero.
    int n = 0;
    // Power of ten of the form 0.d1d2...: 123.45 is digits "12345", n 5, point 3; 0.05 is digits
    // "5", point -1.
    int point = 0;

    // Zero is the only value with no digits, because leading zeros are never stored.
    bool isZero() const { return n == 0; }
    void trimTrailing()
    {
        // Zeros after the last nonzero digit add nothing, since `point` fixes the scale.
        while (n > 0 && d[n - 1] == '0')
            --n;
        // A value with no digits left is reset to point 0, so every zero looks the same.
        if (n == 0)
            point = 0;
    }
};

// The digits of `a` with `scale` of them after the point: a 12340 with scale 4 gives digits
// "1234", point 1, i.e. 1.234. An `a` of 0 gives no digits: zero.
Dec decOfUnsigned(unsigned long long a, int scale)
{
    Dec r;
    char tmp[24];
    int len = 0;
    // Digits come out least significant first, so they are gathered in tmp and copied back
    // reversed.
    while (a) {
        tmp[len++] = char('0' + a % 10);
        a /= 10;
    }
    for (int i = 0; i < len; ++i)
        r.d[i] = tmp[len - 1 - i];
    r.n = len;
    r.point = len - scale;
    r.trimTrailing();
    return r;
}

Dec decOf(Currency c)
{
    const qint64 u = c.units();
    // The magnitude is taken through unsigned arithmetic so that the most negative qint64, whose
    // magnitude a qint64 cannot hold, still comes out right. The units are read with four places
    // after the point.
    Dec r = decOfUnsigned(u < 0 ? 0ULL - (unsigned long long)u : (unsigned long long)u, 4);
    r.neg = u < 0;
    return r;
}

Dec decOf(qint64 v)
{
    // Same unsigned negation as for Currency, with no places after the point.
    Dec r = decOfUnsigned(v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v, 0);
    r.neg = v < 0;
    return r;
}

// A double is read with 15 significant digits, as the runtime did.
Dec decOf(double v)
{
    Dec r;
    // Zero, infinities and NaN all give the empty Dec, which reads as zero.
    if (v == 0 || !std::isfinite(v))
        return r;
    r.neg = v < 0;
    char buf[40];
    // "%.14e" writes one digit, the point and 14 more: 15 significant digits, e.g. 1234.5 as
    // "1.23450000000000e+03".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // d.dddddddddddddde+XX
    r.d[0] = buf[0];
    int k = 1;
    // Skips the leading digit and the point; the loop stops at the 'e'.
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9')
        r.d[k++] = *p++;
    r.n = k;
    // p + 1 is the signed exponent; "1.2345e+03" is 0.12345 x 10^4, so point is the exponent plus
    // one, 4.
    r.point = std::atoi(p + 1) + 1;
    // Drops the padding zeros, "123450000000000" to "12345".
    r.trimTrailing();
    return r;
}

// Rounds to `decimals` places after the point, halves away from zero.
void roundDec(Dec& x, int decimals)
{
    // keep is how many digits remain: 2.675 (digits "2675", point 1) to 2 places keeps 3; the
    // dropped '5' rounds up to "268", 2.68.
    const int keep = x.point + decimals;
    // The value has no more places than asked for: nothing changes.
    if (keep >= x.n)
        return;
    // Every digit lies beyond the kept places and below the first dropped one: 0.0004 (point -3)
    // to 0 places has keep -3 and becomes zero.
    if (keep < 0) {
        x.n = 0;
        x.point = 0;
        return;
    }
    // Only the first dropped digit decides. With keep 0, e.g. 0.6 to 0 places, n becomes 0 and the
    // carry below makes it "1", point 1.
    const bool up = x.d[keep] >= '5';
    x.n = keep;
    if (up) {
        int i = x.n - 1;
        // The carry runs left through nines, turning them to zeros.
        while (i >= 0 && x.d[i] == '9') {
            x.d[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++x.d[i];
        } else {
            std::memmove(x.d + 1, x.d, size_t(x.n));
            x.d[0] = '1';
            ++x.n;
            ++x.point;
        }
    }
    x.trimTrailing();
}

// ---- number formats ---------------------------------------------------------

struct NumElem {
    // Lit holds text; IntDigit and FracDigit are placeholders before and after the point; Exp is
    // the 'E' or 'e' of scientific form.
    enum Kind : char { Lit, IntDigit, FracDigit, Point, Exp } kind;
    char ph = '0';     // placeholder '0' or '#'
    // Set when a '+' follows the E: the exponent then shows a plus sign when it is not negative.
    bool expPlus = false;
    // The literal text, or for Exp the 'E' or 'e' as written.
    QString text = {}; // literal
};

struct NumSection {
    std::vector<NumElem> elems;
    int intCount = 0;  // integer placeholders
    // Counted from the first '0' placeholder to the last integer one: "#,#00" has 4 integer
    // placeholders and minInt 2.
    int minInt = 0;    // integer digits always shown (from the first '0')
    int fracCount = 0;
    // Set by a comma standing between integer placeholders, as in "#,##0".
    bool grouping = false;
    // "0.0%" has scale 2 (shows 0.125 as 12.5%); "#,##0," has -3 (shows 12345 as 12).
    int scale = 0;     // powers of ten: +2 per '%', -3 per scaling ','
    bool hasExp = false;
    // The exponent is padded with zeros to this many digits.
    int expMin = 0;    // '0' placeholders of the exponent
    // An empty section ("0;;0") makes formatDec fall back to another section.
    bool empty = true; // section text empty
};

struct NumFormat {
    // In order: positive, negative, zero, and Empty or Null (used by Format of a QVariant).
    std::vector<NumSection> sections;
};

QStringList splitSections(const QString& f)
{
    // Splits at ';' outside quotes and not after a backslash, keeping quotes and escapes inside
    // each section for parseNumSection: `0;"a;b"` gives "0" and `"a;b"`.
    QStringList out;
    QString cur;
    bool quote = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // The quote itself is kept in the section too; only the state flips.
        if (c == QLatin1Char('"'))
            quote = !quote;
        // Outside quotes a backslash and the character after it are copied as a pair, so "\;"
        // stays inside the section.
        if (!quote && c == QLatin1Char('\\') && i + 1 < f.size()) {
            cur += c;
            cur += f[++i];
            continue;
        }
        if (!quote && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is always added, even empty: "0;" gives two sections, and every format
    // gives at least one, so sections[0] always exists.
    out << cur;
    return out;
}

NumSection parseNumSection(const QString& s)
{
    // One pass: placeholders before the point are integer digits, after it fraction digits, after
    // an E the exponent's digits.
    NumSection sec;
    sec.empty = s.isEmpty();
    bool afterPoint = false, inExp = false;
    // Neighbouring literal characters merge into one Lit element.
    auto lit = [&](QChar c) {
        if (!sec.elems.empty() && sec.elems.back().kind == NumElem::Lit)
            sec.elems.back().text += c;
        else
            sec.elems.push_back({NumElem::Lit, 0, false, QString(c)});
    };
    // Whether these commas group or scale depends on what follows them.
    int pendingCommas = 0; // commas since the last integer placeholder
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Characters outside ASCII map to 0 and so become literals.
        const char a = c.unicode() < 128 ? char(c.unicode()) : 0;
        if (a == '"') {
            // Quoted text is literal; i ends on the closing quote, or past the end for an unclosed
            // one, and the loop's ++i steps past it.
            int j = i + 1;
            while (j < s.size() && s[j] != QLatin1Char('"'))
                lit(s[j++]);
            i = j;
        } else if (a == '\\' && i + 1 < s.size()) {
            lit(s[++i]);
        } else if ((a == '0' || a == '#') && inExp) {
            if (a == '0')
                ++sec.expMin;
        } else if (a == '0' || a == '#') {
            if (afterPoint) {
                sec.elems.push_back({NumElem::FracDigit, a});
                ++sec.fracCount;
            } else {
                // Commas followed by a placeholder, with placeholders before them, turn grouping
                // on; a leading comma (",0") does not, since intCount is still 0.
                if (pendingCommas && sec.intCount > 0)
                    sec.grouping = true;
                pendingCommas = 0;
                sec.elems.push_back({NumElem::IntDigit, a});
                ++sec.intCount;
            }
        } else if (a == ',' && !afterPoint) {
            // Only commas before the point are counted; after it a comma falls through to the
            // final branch and is literal.
            ++pendingCommas;
        } else if (a == '.' && !afterPoint && !inExp) {
            // Commas right before the point scale by a thousand each: "0,.00" shows 1234567 as
            // 1234.57.
            if (pendingCommas && sec.intCount > 0)
                sec.scale -= 3 * pendingCommas;
            pendingCommas = 0;
            afterPoint = true;
            sec.elems.push_back({NumElem::Point});
        } else if (a == '%') {
            // Each '%' multiplies by 100 and is shown as a literal.
            sec.scale += 2;
            lit(c);
        } else if ((a == 'E' || a == 'e') && i + 1 < s.size() && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-')) && !inExp) {
            NumElem e{NumElem::Exp, 0, s[i + 1] == QLatin1Char('+')};
            e.text = QString(c);
            sec.elems.push_back(e);
            sec.hasExp = true;
            inExp = true;
            // Steps over the sign as well as the E.
            ++i;
        } else {
            lit(c);
        }
    }
    // Commas at the end scale too: "#,##0,," shows 5000000 as 5.
    if (pendingCommas && sec.intCount > 0 && !afterPoint)
        sec.scale -= 3 * pendingCommas;
    // Leading zeros show from the first '0' placeholder on.
    int idx = 0;
    // minInt is the number of integer placeholders from the first '0' on: "##0" gives 1, "0##"
    // gives 3.
    for (const NumElem& e : sec.elems) {
        if (e.kind != NumElem::IntDigit)
            continue;
        if (e.ph == '0') {
            sec.minInt = sec.intCount - idx;
            break;
        }
        ++idx;
    }
    return sec;
}

// Per thread, a one-entry fast path serves the same format asked for again and again; a hash holds
// the others.
std::shared_ptr<const NumFormat> parseNumFormat(const QString& f)
{
    thread_local QString lastKey;
    thread_local std::shared_ptr<const NumFormat> last;
    thread_local QHash<QString, std::shared_ptr<const NumFormat>> cache;
    if (last && lastKey == f)
        return last;
    auto it = cache.constFind(f);
    if (it == cache.constEnd()) {
        auto nf = std::make_shared<NumFormat>();
        for (const QString& s : splitSections(f))
            nf->sections.push_back(parseNumSection(s));
        // Past 256 formats the hash is emptied whole; `last` and every caller still hold their own
        // shared pointers, so a parsed format stays alive while in use.
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(f, nf);
    }
    lastKey = f;
    last = *it;
    return last;
}

void appendAscii(QString& out, const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(p[i]);
}

// Renders |x| (already scaled) in one section.
QString renderSection(const NumSection& sec, Dec x, bool minus)
{
    QString out;
    out.reserve(32);
    // The minus goes before everything, literals included: "$#,##0.00" shows -5 as "-$5.00".
    if (minus)
        out += QLatin1Char('-');
    int expValue = 0;
    // Scientific form shifts the value so exactly nInt digits stand before the point: 12345 under
    // "0.00E+00" has nInt 1, exponent 4, and rounds to "1.23E+04".
    if (sec.hasExp && !x.isZero()) {
        const int nInt = sec.intCount > 0 ? sec.intCount : 1;
        expValue = x.point - nInt;
        x.point = nInt;
        roundDec(x, sec.fracCount);
        // 9.996 under "0.00E+00" rounds to 10.00, with two digits before the point: the exponent
        // goes up by one and the digits read again as 1.00.
        if (x.point > nInt) { // rounding carried into a new digit
            ++expValue;
            x.point = nInt;
        }
    } else {
        roundDec(x, sec.fracCount);
    }
    // Whole digits, grouped.
    std::string whole;
    // Digits past n are zeros; a value below one (point 0 or less) has no whole digits here.
    for (int i = 0; i < x.point; ++i)
        whole.push_back(i < x.n ? x.d[i] : '0');
    // Pads with zeros up to minInt: "000" shows 5 as "005", while "#.0" shows 0.3 as ".3".
    if (int(whole.size()) < sec.minInt)
        whole.insert(0, size_t(sec.minInt) - whole.size(), '0');
    const int wn = int(whole.size());
    // The whole digits fill the integer placeholders from the right; the
    // first placeholder takes every digit beyond their count.
    auto putWholeDigit = [&](int pos) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // (wn 7) gets commas before positions 1 and 4, "1,234,567".
        if (sec.grouping && pos > 0 && (wn - pos) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(whole[pos]);
    };
    // Trailing zeros under '#' fraction placeholders are not shown.
    int lastFrac = sec.fracCount;
    {
        std::vector<char> phs;
        for (const NumElem& e : sec.elems)
            if (e.kind == NumElem::FracDigit)
                phs.push_back(e.ph);
        // Cuts '#' places from the right while their digit is zero, stopping at a nonzero digit or
        // at a '0' placeholder: "0.0#" shows 1.5 as "1.5" and 1.25 as "1.25".
        while (lastFrac > 0 && phs[size_t(lastFrac - 1)] == '#') {
            const int idx = x.point + lastFrac - 1;
            if (idx >= 0 && idx < x.n && x.d[idx] != '0')
                break;
            --lastFrac;
        }
    }
    int intIdx = 0, fracIdx = 0;
    for (const NumElem& e : sec.elems) {
        switch (e.kind) {
        case NumElem::Lit:
            out += e.text;
            break;
        case NumElem::IntDigit: {
            // The index in `whole` this placeholder fills, counted from the right: with wn 5 and 3
            // placeholders they take 2, 3 and 4, and the first also writes 0 and 1. A negative
            // index (fewer digits than placeholders, beyond minInt) writes nothing.
            const int pos = wn - (sec.intCount - intIdx);
            if (intIdx == 0) {
                for (int p = 0; p <= pos; ++p)
                    putWholeDigit(p);
            } else if (pos >= 0) {
                putWholeDigit(pos);
            }
            ++intIdx;
            break;
        }
        case NumElem::Point:
            // ".00" has no integer placeholder, so the whole digits stand right before the point:
            // 12.5 shows as "12.50", 0.5 as ".50".
            if (sec.intCount == 0) // no integer placeholder: the whole digits go here
                for (int p = 0; p < wn; ++p)
                    putWholeDigit(p);
            out += QLatin1Char('.');
            break;
        case NumElem::FracDigit: {
            // A negative index lies between the point and the first digit and shows '0': 0.05
            // (point -1) under "0.00" gives "0.05".
            if (fracIdx < lastFrac) {
                const int idx = x.point + fracIdx;
                out += QLatin1Char((idx >= 0 && idx < x.n) ? x.d[idx] : '0');
            }
            ++fracIdx;
            break;
        }
        case NumElem::Exp: {
            out += e.text;
            if (expValue < 0)
                out += QLatin1Char('-');
            else if (e.expPlus)
                out += QLatin1Char('+');
            char eb[16];
            // "%0*d" pads the exponent to expMin digits; with expMin 0 at least one digit is still
            // written.
            const int len = std::snprintf(eb, sizeof eb, "%0*d", sec.expMin, std::abs(expValue));
            appendAscii(out, eb, len);
            break;
        }
        }
    }
    return out;
}

// Whether the value rounds to zero in the section.
bool roundsToZero(const NumSection& sec, Dec x)
{
    // In scientific form the leading digit is always kept, so only zero itself shows as zero.
    if (sec.hasExp)
        return x.isZero();
    roundDec(x, sec.fracCount);
    return x.isZero();
}

QString formatDec(Dec x, const QString& fmt)
{
    // Picks the first section for a positive value, the second for a negative one when it exists
    // and is not empty (its own text then carries any sign, so no minus is added), the third for
    // zero.
    const auto nf = parseNumFormat(fmt);
    const auto& secs = nf->sections;
    auto scaled = [](Dec v, const NumSection& s) {
        // Only a nonzero value is scaled; zero keeps its point of 0.
        if (!v.isZero())
            v.point += s.scale;
        return v;
    };
    const bool neg = x.neg;
    x.neg = false;
    const NumSection* sec = &secs[0];
    bool minus = false;
    if (x.isZero()) {
        if (secs.size() > 2 && !secs[2].empty)
            sec = &secs[2];
    } else if (neg) {
        if (secs.size() > 1 && !secs[1].empty)
            sec = &secs[1];
        else
            minus = true;
    }
    // A nonzero value that rounds to zero in its section takes the zero section:
    // "0.0;(0.0);\"nil\"" shows 0.04 as "nil".
    if (!x.isZero() && secs.size() > 2 && !secs[2].empty && roundsToZero(*sec, scaled(x, *sec))) {
        sec = &secs[2];
        x = Dec();
        minus = false;
    } else if (!x.isZero() && roundsToZero(*sec, scaled(x, *sec))) {
        // An amount that shows as zero shows as a plain zero.
        sec = &secs[0];
        x = Dec();
        minus = false;
    }
    return renderSection(*sec, scaled(x, *sec), minus);
}

// ---- date formats -----------------------------------------------------------

struct DateElem {
    enum Kind : char { Lit, Day, Day2, WdayShort, WdayLong, ShortDate, LongDate, Wday, Week, Month, Month2, MonShort, MonLong,
                       Quarter, DayOfYear, Year2, Year4, Hour, Hour2, Minute, Minute2, Second, Second2, AmPm, General, LongTime } kind;
    // For AmPm the two texts are joined by '/', e.g. "AM/PM" or "a/p".
    QString text = {}; // literal, or the AM and PM texts joined by '/'
};

struct DateFormat {
    std::vector<DateElem> elems;
    // Set by any AM/PM marker in the format, so every hour shows on a 12-hour clock, even one
    // written before the marker.
    bool twelveHour = false;
};

DateFormat parseDateFormat(const QString& f)
{
    // Letters match either case; a run of one letter picks its element by its length.
    DateFormat df;
    auto lit = [&](const QString& t) {
        if (!df.elems.empty() && df.elems.back().kind == DateElem::Lit)
            df.elems.back().text += t;
        else
            df.elems.push_back({DateElem::Lit, t});
    };
    // The last element that is not literal, whatever its kind; Lit when there is none.
    auto lastTimeKind = [&]() -> DateElem::Kind {
        for (auto it = df.elems.rbegin(); it != df.elems.rend(); ++it)
            if (it->kind != DateElem::Lit)
                return it->kind;
        return DateElem::Lit;
    };
    // Whether an "s" placeholder follows (skipping literals), for "m" as minutes.
    auto secondsFollow = [&](int from) {
        // Scans forward past anything that is not a date letter; any other date letter ends the
        // search with false.
        for (int j = from; j < f.size(); ++j) {
            const QChar c = f[j].toLower();
            if (c == QLatin1Char('s'))
                return true;
            if (QStringLiteral("dmyhnwqc").contains(c))
                return false;
        }
        return false;
    };
    const int n = f.size();
    for (int i = 0; i < n;) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        // Counts the same letter from i in either case, so "Dd" is a run of two.
        auto run = [&](QChar ch) {
            int j = i;
            while (j < n && f[j].toLower() == ch)
                ++j;
            return j - i;
        };
        // Quoted text is literal; an unclosed quote takes the rest of the format.
        if (c == QLatin1Char('"')) {
            int j = i + 1;
            QString t;
            while (j < n && f[j] != QLatin1Char('"'))
                t += f[j++];
            lit(t);
            i = j + 1;
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            lit(QString(f[i + 1]));
            i += 2;
        } else if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            df.elems.push_back({DateElem::AmPm, c.isUpper() ? QStringLiteral("AM/PM") : QStringLiteral("am/pm")});
            df.twelveHour = true;
            i += 5;
        } else if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            df.elems.push_back({DateElem::AmPm, c.isUpper() ? QStringLiteral("A/P") : QStringLiteral("a/p")});
            df.twelveHour = true;
            i += 3;
        } else if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            // "ampm" always shows in capitals.
            df.elems.push_back({DateElem::AmPm, QStringLiteral("AM/PM")});
            df.twelveHour = true;
            i += 4;
        } else if (l == QLatin1Char('d')) {
            const int r = run(l);
            static const DateElem::Kind k[] = {DateElem::Day, DateElem::Day2, DateElem::WdayShort, DateElem::WdayLong, DateElem::ShortDate, DateElem::LongDate};
            // d is the day, dd the day padded, ddd and dddd the weekday short and long, ddddd the
            // short date, and six or more the long date.
            df.elems.push_back({k[std::min(r, 6) - 1]});
            i += r;
        } else if (l == QLatin1Char('m')) {
            const int r = run(l);
            const DateElem::Kind last = lastTimeKind();
            // One or two m's right after an hour element, or before an "s", are minutes: "hh:mm"
            // and "mm:ss" give minutes, "mm/dd" the month; three or more are always a month name.
            const bool minute = r <= 2 && (last == DateElem::Hour || last == DateElem::Hour2 || secondsFollow(i + r));
            if (minute)
                df.elems.push_back({r == 1 ? DateElem::Minute : DateElem::Minute2});
            else
                df.elems.push_back({r == 1 ? DateElem::Month : r == 2 ? DateElem::Month2 : r == 3 ? DateElem::MonShort : DateElem::MonLong});
            i += r;
        } else if (l == QLatin1Char('y')) {
            const int r = run(l);
            // y is the day of the year, yy and yyy the year in two digits, four or more the year
            // in four.
            df.elems.push_back({r == 1 ? DateElem::DayOfYear : r <= 3 ? DateElem::Year2 : DateElem::Year4});
            i += r;
        } else if (l == QLatin1Char('h')) {
            const int r = run(l);
            df.elems.push_back({r == 1 ? DateElem::Hour : DateElem::Hour2});
            i += r;
        } else if (l == QLatin1Char('n')) {
            const int r = run(l);
            // n always stands for minutes, whatever comes around it.
            df.elems.push_back({r == 1 ? DateElem::Minute : DateElem::Minute2});
            i += r;
        } else if (l == QLatin1Char('s')) {
            const int r = run(l);
            df.elems.push_back({r == 1 ? DateElem::Second : DateElem::Second2});
            i += r;
        } else if (l == QLatin1Char('w')) {
            const int r = run(l);
            // w is the weekday number, ww or more the week of the year.
            df.elems.push_back({r == 1 ? DateElem::Wday : DateElem::Week});
            i += r;
        } else if (l == QLatin1Char('q')) {
            // q and c take one letter each; "qq" gives two quarters.
            df.elems.push_back({DateElem::Quarter});
            ++i;
        } else if (l == QLatin1Char('c')) {
            df.elems.push_back({DateElem::General});
            ++i;
        } else if (l == QLatin1Char('t') && run(l) >= 5) {
            df.elems.push_back({DateElem::LongTime});
            df.twelveHour = df.twelveHour; // the long time brings its own marker
            i += run(l);
        } else {
            lit(QString(c));
            ++i;
        }
    }
    return df;
}

// A shared pointer, not a reference into the cache: rendering one format
// may format others ("c", long and short dates, long time), which inserts
// into the cache and may rehash or clear it.
std::shared_ptr<const DateFormat> cachedDateFormat(const QString& f)
{
    // Emptied whole past 256 formats, as for number formats; callers keep their own shared
    // pointers.
    thread_local QHash<QString, std::shared_ptr<const DateFormat>> cache;
    auto it = cache.constFind(f);
    if (it == cache.constEnd()) {
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(f, std::make_shared<const DateFormat>(parseDateFormat(f)));
    }
    return *it;
}

// Pads to at least two digits: 7 gives "07"; a wider number is left whole.
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString renderDate(const DateFormat& df, const QDateTime& v)
{
    const QDate d = v.date();
    const QTime t = v.time();
    QString out;
    for (const DateElem& e : df.elems) {
        switch (e.kind) {
        case DateElem::Lit: out += e.text; break;
        case DateElem::Day: out += QString::number(d.day()); break;
        case DateElem::Day2: out += two(d.day()); break;
        case DateElem::WdayShort: out += WeekdayName(Weekday(v), true); break;
        case DateElem::WdayLong: out += WeekdayName(Weekday(v), false); break;
        case DateElem::ShortDate: out += Format(v, formats::ShortDate); break;
        case DateElem::LongDate: out += Format(v, formats::LongDate); break;
        case DateElem::Wday: out += QString::number(Weekday(v)); break;
        case DateElem::Week: out += QString::number(DatePart(QStringLiteral("ww"), v)); break;
        case DateElem::Month: out += QString::number(d.month()); break;
        case DateElem::Month2: out += two(d.month()); break;
        case DateElem::MonShort: out += MonthName(d.month(), true); break;
        case DateElem::MonLong: out += MonthName(d.month(), false); break;
        case DateElem::Quarter: out += QString::number((d.month() - 1) / 3 + 1); break;
        case DateElem::DayOfYear: out += QString::number(d.dayOfYear()); break;
        // The last two digits of the year.
        case DateElem::Year2: out += two(d.year() % 100); break;
        // A year of fewer than four digits is padded with zeros, year 5 giving "0005".
        case DateElem::Year4: out += QString::number(d.year()).rightJustified(4, QLatin1Char('0')); break;
        case DateElem::Hour:
        case DateElem::Hour2: {
            int h = t.hour();
            if (df.twelveHour) {
                // On a 12-hour clock hours 0 and 12 both show as 12: 13:05 gives 1, 00:30 gives
                // 12.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += e.kind == DateElem::Hour ? QString::number(h) : two(h);
            break;
        }
        case DateElem::Minute: out += QString::number(t.minute()); break;
        case DateElem::Minute2: out += two(t.minute()); break;
        case DateElem::Second: out += QString::number(t.second()); break;
        case DateElem::Second2: out += two(t.second()); break;
        case DateElem::AmPm: {
            const QStringList parts = e.text.split(QLatin1Char('/'));
            // Before noon the first text, from noon on the second: "A/P" gives "A" or "P".
            out += t.hour() < 12 ? parts[0] : parts[1];
            break;
        }
        case DateElem::General: out += GeneralDate(v); break;
        case DateElem::LongTime: out += Format(v, formats::LongTime); break;
        }
    }
    return out;
}

// ---- choosing the kind of format ------------------------------------------

enum class Kind { Number, Date, Text };

Kind formatKind(const QString& f)
{
    // Any '0' or '#' outside quotes makes a number format at once; otherwise a text character wins
    // over date letters, and with neither the format is a number format: "dd/mm/yy" is Date, "@@@"
    // Text, "mm 0" Number.
    bool quote = false, dateLetter = false, textChar = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"')) {
            quote = !quote;
            continue;
        }
        if (quote)
            continue;
        // An escaped character is skipped, whatever it is.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        const char a = c.unicode() < 128 ? char(c.toLower().unicode()) : 0;
        if (a == '0' || a == '#')
            return Kind::Number;
        // The `a` test is needed because strchr finds the terminating null for a character of 0,
        // which every non-ASCII character maps to.
        if (std::strchr("dmyhnswqc", a) && a)
            dateLetter = true;
        if (a == 't' && f.mid(i, 5).compare(QLatin1String("ttttt"), Qt::CaseInsensitive) == 0)
            dateLetter = true;
        if (a == '@' || a == '&' || a == '<' || a == '>' || a == '!')
            textChar = true;
    }
    if (textChar)
        return Kind::Text;
    return dateLetter ? Kind::Date : Kind::Number;
}

QString formatText(const QString& s, const QString& f)
{
    // '<' and '>' change the whole text wherever they stand, the later one winning; '!' makes the
    // placeholders fill from the left.
    QString text = s;
    bool leftToRight = false;
    QString pattern;
    for (QChar c : f) {
        if (c == QLatin1Char('<'))
            text = text.toLower();
        else if (c == QLatin1Char('>'))
            text = text.toUpper();
        else if (c == QLatin1Char('!'))
            leftToRight = true;
        else
            pattern += c;
    }
    int holders = 0;
    for (QChar c : pattern)
        holders += (c == QLatin1Char('@') || c == QLatin1Char('&'));
    // With no placeholder the rest of the format is added after the text.
    if (holders == 0)
        return pattern.isEmpty() ? text : text + pattern;
    // Placeholders take characters from the right (from the left with "!");
    // "@" shows a blank where no character is left, "&" nothing.
    QString out;
    if (!leftToRight) {
        // Right to left each placeholder takes one character from the end, and the leftmost takes
        // all that remain: "@@-@@" with "12345" gives "123-45".
        int ti = text.size() - 1;
        for (int i = pattern.size() - 1; i >= 0; --i) {
            const QChar c = pattern[i];
            if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
                const bool first = --holders == 0;
                if (first) {
                    out.prepend(text.left(ti + 1));
                    // An '@' that gets no character shows a blank.
                    if (ti < 0 && c == QLatin1Char('@'))
                        out.prepend(QLatin1Char(' '));
                    ti = -1;
                } else if (ti >= 0) {
                    out.prepend(text[ti--]);
                } else if (c == QLatin1Char('@')) {
                    out.prepend(QLatin1Char(' '));
                }
            } else {
                out.prepend(c);
            }
        }
    } else {
        // From the left, the mirror of the branch above: the last placeholder takes all that
        // remain.
        int ti = 0;
        int seen = 0;
        for (QChar c : pattern) {
            if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
                ++seen;
                if (seen == holders) {
                    out += text.mid(ti);
                    if (ti >= text.size() && c == QLatin1Char('@'))
                        out += QLatin1Char(' ');
                    ti = text.size();
                } else if (ti < text.size()) {
                    out += text[ti++];
                } else if (c == QLatin1Char('@')) {
                    out += QLatin1Char(' ');
                }
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Named formats.
QString namedNumberFormat(const QString& f)
{
    // Names are matched in any case; empty when the format is not a named one.
    const QString l = f.toLower();
    if (l == QLatin1String("currency")) return QStringLiteral("$#,##0.00;($#,##0.00)");
    if (l == QLatin1String("fixed")) return QStringLiteral("0.00");
    if (l == QLatin1String("standard")) return QStringLiteral("#,##0.00");
    if (l == QLatin1String("percent")) return QStringLiteral("0.00%");
    if (l == QLatin1String("scientific")) return QStringLiteral("0.00E+00");
    return {};
}

QString namedDateFormat(const QString& f)
{
    const QString l = f.toLower();
    // The long and short forms use the program's own format strings from formats.
    if (l == QLatin1String("long date")) return QString::fromLatin1(formats::LongDate);
    if (l == QLatin1String("medium date")) return QStringLiteral("dd-mmm-yy");
    if (l == QLatin1String("short date")) return QString::fromLatin1(formats::ShortDate);
    if (l == QLatin1String("long time")) return QString::fromLatin1(formats::LongTime);
    if (l == QLatin1String("medium time")) return QStringLiteral("hh:nn AM/PM");
    if (l == QLatin1String("short time")) return QStringLiteral("hh:nn");
    return {};
}

// "Yes/No", "True/False", "On/Off": the first text for a value that is not zero.
bool namedLogical(const QString& f, QString& yes, QString& no)
{
    // Named true/false texts; false when the format names none of them.
    const QString l = f.toLower();
    if (l == QLatin1String("yes/no")) { yes = QStringLiteral("Yes"); no = QStringLiteral("No"); return true; }
    if (l == QLatin1String("true/false")) { yes = QStringLiteral("True"); no = QStringLiteral("False"); return true; }
    if (l == QLatin1String("on/off")) { yes = QStringLiteral("On"); no = QStringLiteral("Off"); return true; }
    return false;
}

bool isGeneralNumber(const QString& f) { return f.compare(QLatin1String("general number"), Qt::CaseInsensitive) == 0; }
bool isGeneralDate(const QString& f) { return f.compare(QLatin1String("general date"), Qt::CaseInsensitive) == 0; }

// A number through the number engine or, under a date format, as a date number.
QString formatNumberLike(const Dec& x, double asDouble, const QString& fmt, const std::function<QString()>& plain)
{
    // The order of the tests decides: empty or general, logical names, named number formats, date
    // formats (the value read as a date number), text formats (applied to the plain text), then
    // the number engine.
    if (fmt.isEmpty() || isGeneralNumber(fmt))
        return plain();
    QString yes, no;
    if (namedLogical(fmt, yes, no))
        return x.isZero() ? no : yes;
    const QString named = namedNumberFormat(fmt);
    if (!named.isEmpty())
        return formatDec(x, named);
    // Under a date format the number is a date number: FromDateNumber turns it into a date for the
    // date engine.
    if (isGeneralDate(fmt) || !namedDateFormat(fmt).isEmpty() || formatKind(fmt) == Kind::Date)
        return Format(FromDateNumber(asDouble), fmt);
    if (formatKind(fmt) == Kind::Text)
        return formatText(plain(), fmt);
    return formatDec(x, fmt);
}

} // namespace

// ---- public -------------------------------------------------------------------

QString MonthName(int month, bool abbreviate)
{
    static const char* names[] = {"January", "February", "March", "April", "May", "June",
                                  "July", "August", "September", "October", "November", "December"};
    // Outside 1 to 12 raises the runtime's invalid procedure call error.
    if (month < 1 || month > 12)
        throw Error::invalidProcedureCall();
    const QString n = QLatin1String(names[month - 1]);
    // The abbreviation is the first three letters.
    return abbreviate ? n.left(3) : n;
}

QString WeekdayName(int weekday, bool abbreviate)
{
    static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (weekday < 1 || weekday > 7)
        throw Error::invalidProcedureCall();
    const QString n = QLatin1String(names[weekday - 1]);
    return abbreviate ? n.left(3) : n;
}

QString NumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    // Zero, -0 included, shows as "0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[40];
    // "%.15G" gives 15 significant digits with trailing zeros dropped, and the exponent form for
    // very large or very small values.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    // printf writes E+20 / E-05 as the runtime did; only trim a "+0" pad.
    return QString::fromLatin1(buf);
}

QString GeneralDate(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // Less than one second past midnight counts as midnight.
    const bool midnight = value.time().msecsSinceStartOfDay() < 1000;
    // 30 December 1899 is the day a bare time is put on (see Format of a QVariant holding a
    // QTime), so a time on it shows as a time alone; at midnight that day it shows the short date.
    if (value.date() == QDate(1899, 12, 30) && !midnight)
        return Format(value, formats::LongTime);
    if (midnight)
        return Format(value, formats::ShortDate);
    return Format(value, formats::ShortDateTime);
}

QString QtDateFormat(const QString& format)
{
    QString out;
    // A named format is translated through the format string it names.
    for (const DateElem& e : cachedDateFormat(namedDateFormat(format).isEmpty() ? format : namedDateFormat(format))->elems) {
        QString part;
        switch (e.kind) {
        case DateElem::Lit: {
            // Qt takes a letter for a placeholder: literal letters and
            // quotes go between quotes.
            const bool plain = std::none_of(e.text.cbegin(), e.text.cend(), [](QChar c) { return c.isLetter() || c == u'\''; });
            // Qt reads letters as placeholders, so literal text holding a letter or a quote is
            // quoted with single quotes, a quote inside doubled.
            out += plain ? e.text : u'\'' + QString(e.text).replace(u'\'', QStringLiteral("''")) + u'\'';
            continue;
        }
        case DateElem::Day: part = QStringLiteral("d"); break;
        case DateElem::Day2: part = QStringLiteral("dd"); break;
        case DateElem::WdayShort: part = QStringLiteral("ddd"); break;
        case DateElem::WdayLong: part = QStringLiteral("dddd"); break;
        // Translated in turn; if a named format cannot be translated, its part is empty and the
        // whole result becomes empty.
        case DateElem::ShortDate: part = QtDateFormat(formats::ShortDate); break;
        case DateElem::LongDate: part = QtDateFormat(formats::LongDate); break;
        case DateElem::LongTime: part = QtDateFormat(formats::LongTime); break;
        case DateElem::Month: part = QStringLiteral("M"); break;
        case DateElem::Month2: part = QStringLiteral("MM"); break;
        case DateElem::MonShort: part = QStringLiteral("MMM"); break;
        case DateElem::MonLong: part = QStringLiteral("MMMM"); break;
        case DateElem::Year2: part = QStringLiteral("yy"); break;
        case DateElem::Year4: part = QStringLiteral("yyyy"); break;
        case DateElem::Hour: part = QStringLiteral("h"); break;
        case DateElem::Hour2: part = QStringLiteral("hh"); break;
        case DateElem::Minute: part = QStringLiteral("m"); break;
        case DateElem::Minute2: part = QStringLiteral("mm"); break;
        case DateElem::Second: part = QStringLiteral("s"); break;
        case DateElem::Second2: part = QStringLiteral("ss"); break;
        case DateElem::AmPm:
            // "A/P" and "a/p" get no part, which makes the whole result empty.
            if (e.text == QLatin1String("AM/PM"))
                part = QStringLiteral("AP");
            else if (e.text == QLatin1String("am/pm"))
                part = QStringLiteral("ap");
            break;
        case DateElem::Wday:
        case DateElem::Week:
        case DateElem::Quarter:
        case DateElem::DayOfYear:
        case DateElem::General:
            break;
        }
        // Any element with no Qt counterpart (weekday number, week, quarter, day of year, "c",
        // A/P) makes the whole translation empty.
        if (part.isEmpty())
            return {};
        out += part;
    }
    return out;
}

QString GeneralText(const QVariant& value)
{
    if (!value.isValid())
        return {};
    // Currency is a user type, so it is checked before the switch on typeId.
    if (value.userType() == qMetaTypeId<Currency>())
        return value.value<Currency>().toString();
    switch (value.typeId()) {
    case QMetaType::Nullptr: return QStringLiteral("Null");
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return NumberText(value.toDouble());
    case QMetaType::QDateTime: return GeneralDate(value.toDateTime());
    // A date alone stands at midnight UTC, so GeneralDate shows it as a short date.
    case QMetaType::QDate: return GeneralDate(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC));
    default: return value.toString();
    }
}

QString Format(Currency value, const QString& format)
{
    // A number format that is not named, not general, not logical and longer than two characters
    // goes straight to formatDec with Currency's own four places; every other format goes through
    // formatNumberLike.
    const Dec x = decOf(value);
    if (!format.isEmpty() && formatKind(format) == Kind::Number && namedNumberFormat(format).isEmpty()
        && !isGeneralNumber(format) && format.size() > 2) {
        QString yes, no;
        if (!namedLogical(format, yes, no))
            return formatDec(x, format);
    }
    // The double is needed only when a date format reads the value as a date number.
    return formatNumberLike(x, value.toDouble(), format, [&] { return value.toString(); });
}

QString Format(double value, const QString& format)
{
    return formatNumberLike(decOf(value), value, format, [&] { return NumberText(value); });
}

QString Format(qint64 value, const QString& format)
{
    return formatNumberLike(decOf(value), double(value), format, [&] { return QString::number(value); });
}

QString Format(const QDateTime& value, const QString& format)
{
    if (!value.isValid())
        return {};
    if (format.isEmpty() || isGeneralDate(format))
        return GeneralDate(value);
    const QString named = namedDateFormat(format);
    if (!named.isEmpty())
        return renderDate(*cachedDateFormat(named), value);
    // Under a number format a date shows as its date number, e.g. under "0.00".
    if (formatKind(format) == Kind::Number || !namedNumberFormat(format).isEmpty() || isGeneralNumber(format))
        return Format(ToDateNumber(value), format);
    return renderDate(*cachedDateFormat(format), value);
}

QString Format(const QDate& value, const QString& format)
{
    if (!value.isValid())
        return {};
    // A date alone stands at midnight UTC.
    return Format(QDateTime(value, QTime(0, 0), Qt::UTC), format);
}

QString Format(const QVariant& value, const QString& format)
{
    // An invalid value and a Null value are handled here.
    if (!value.isValid() || IsNull(value)) {
        // Empty and Null take a number format's fourth section.
        if (formatKind(format) == Kind::Number && namedNumberFormat(format).isEmpty()) {
            const QStringList secs = splitSections(format);
            // The fourth section shows for them: "0;-0;0;\"none\"" shows "none".
            if (secs.size() >= 4)
                return renderSection(parseNumSection(secs[3]), Dec(), false);
        }
        // Only an invalid value, not a Null one, is shown as zero under a number format that has
        // no fourth section; otherwise the result is empty.
        if (!value.isValid() && !format.isEmpty() && formatKind(format) == Kind::Number && namedNumberFormat(format).isEmpty())
            return Format(qint64(0), format);
        return {};
    }
    if (value.userType() == qMetaTypeId<Currency>())
        return Format(value.value<Currency>(), format);
    switch (numberType(value)) {
    case NumberType::Signed:
    case NumberType::Unsigned:
        // Every digit of a whole number; one above the largest qint64 as a double.
        if (const auto whole = wholeNumber(value))
            return Format(*whole, format);
        return Format(value.toDouble(), format);
    case NumberType::Floating:
        return Format(value.toDouble(), format);
    case NumberType::None:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: {
        QString yes, no;
        if (namedLogical(format, yes, no))
            return value.toBool() ? yes : no;
        if (format.isEmpty())
            return GeneralText(value);
        // True shows as -1 under a number or date format.
        return Format(qint64(value.toBool() ? -1 : 0), format);
    }
    case QMetaType::QDateTime:
        return Format(naive(value.toDateTime()), format);
    case QMetaType::QDate:
        return Format(value.toDate(), format);
    case QMetaType::QTime:
        // A time alone is put on 30 December 1899, so GeneralDate shows it as a time.
        return Format(QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC), format);
    default:
        break;
    }
    const QString text = value.toString();
    if (format.isEmpty())
        return text;
    const Kind kind = formatKind(format);
    if (kind == Kind::Text)
        return formatText(text, format);
    // Under a date format text is read first as a date, then as a number; under any other format
    // as a number first.
    const bool dateFmt = kind == Kind::Date || isGeneralDate(format) || !namedDateFormat(format).isEmpty();
    if (dateFmt) {
        if (const auto d = ParseDate(text))
            return Format(*d, format);
        if (const auto n = ParseNumber(text))
            return Format(*n, format);
        // Text read as neither shows as it is.
        return text;
    }
    if (const auto n = ParseNumber(text))
        return Format(*n, format);
    if (const auto d = ParseDate(text))
        return Format(*d, format);
    return text;
}

} // namespace lh
