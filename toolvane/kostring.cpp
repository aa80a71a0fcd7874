/*
 * Text helpers in the classic item-list style. Each one first sends its strings through the
 * Windows-1252 code page (ansi), so characters outside that page come back as '?' before any
 * matching. Items are counted from 1 and delimiters match without regard to case. Yes/no answers
 * are returned as -1 and 0. The code page mapping is kHigh plus its reverse map, highBack, and
 * every later function relies on it.
 */
#include "toolvane/kostring.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

namespace tv::ko {

namespace {

// Bytes 0x80..0x9F of Windows-1252. The five unassigned bytes keep their
// C1 control character, as the system's own conversion does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The reverse of kHigh, built once on first use. It maps a character back to its byte in the range
// 0x80..0x9F.
const QHash<char16_t, char>& highBack()
{
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 32; ++i)
            m.insert(kHigh[size_t(i)], char(0x80 + i));
        return m;
    }();
    return map;
}

bool startsAt(const QString& text, qsizetype pos, const QString& what, Qt::CaseSensitivity cs)
{
    // mid() stops at the end of the text, so a match that would run past the end compares shorter
    // and fails.
    return QStringView(text).mid(pos, what.size()).compare(what, cs) == 0;
}

// A character as it comes back from a trip through the code page.
QChar ansiChar(QChar c)
{
    const char16_t u = c.unicode();
    // Does the same test as toAnsi. That lets findDelimiter compare the text as ansi() would
    // return it without converting the whole text: "€" stays itself, while "Ω" becomes '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || highBack().contains(u))
        return c;
    return QChar(u'?');
}

// The next occurrence of `delimiter` (already through the code page) in
// `text` from `from`, comparing the text as it would come back from the code
// page and without regard to case, as split() below finds it; -1 when none.
// Walks the caller's text directly, so taking one item of a long text does
// not convert or split the whole of it.
qsizetype findDelimiter(const QString& text, const QString& delimiter, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype m = delimiter.size();
    // An empty delimiter never matches; callers deal with that case before calling.
    if (m == 0)
        return -1;
    const QChar first = delimiter[0].toCaseFolded();
    // The loop stops once fewer than m characters are left, so text[i + j] never runs past the
    // end.
    for (qsizetype i = from; i + m <= n; ++i) {
        if (ansiChar(text[i]).toCaseFolded() != first)
            continue;
        qsizetype j = 1;
        while (j < m && ansiChar(text[i + j]).toCaseFolded() == delimiter[j].toCaseFolded())
            ++j;
        if (j == m)
            return i;
    }
    return -1;
}

// Splits at every occurrence of the delimiter (matched without regard to case).
QStringList split(const QString& text, const QString& delimiter)
{
    if (delimiter.isEmpty())
        return {text};
    // Callers pass text that has already been through ansi(), so only the letter case has to be
    // ignored here. Empty items are kept: "a,,b" gives three items.
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

// Splits honouring quoted parts (see ItemX).
QStringList splitQuoted(const QString& text, const QString& delimiter, const QString& quote)
{
    if (quote.isEmpty())
        return split(text, delimiter);
    QStringList items;
    QString cur;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool fieldStart = true;
    while (i < n) {
        // A quote counts only at the start of an item. A quote in the middle of an item is kept as
        // an ordinary character.
        if (fieldStart && startsAt(text, i, quote, Qt::CaseSensitive)) {
            // A quoted part: runs to the next lone quote; a doubled quote is one quote.
            i += quote.size();
            while (i < n) {
                if (startsAt(text, i, quote, Qt::CaseSensitive)) {
                    // A doubled quote inside a quoted part stands for one quote: for the text
                    // "x""y", with the outer quotes, the item is x"y.
                    if (startsAt(text, i + quote.size(), quote, Qt::CaseSensitive)) {
                        cur += quote;
                        i += 2 * quote.size();
                        continue;
                    }
                    i += quote.size();
                    break;
                }
                cur += text[i++];
            }
            // Text after the closing quote and before the next delimiter is added to the same
            // item.
            fieldStart = false;
            continue;
        }
        if (!delimiter.isEmpty() && startsAt(text, i, delimiter, Qt::CaseInsensitive)) {
            items << cur;
            cur.clear();
            i += delimiter.size();
            fieldStart = true;
            continue;
        }
        cur += text[i++];
        fieldStart = false;
    }
    // The last item is always added, so an empty text gives one empty item and a trailing
    // delimiter gives a last empty item.
    items << cur;
    return items;
}

QString pick(const QStringList& items, const QString& delimiter, int itm, int count)
{
    // Both a position before 1 and one past the end give "".
    if (itm < 1 || itm > items.size())
        return {};
    if (count <= 1)
        return items[itm - 1];
    return items.mid(itm - 1, count).join(delimiter);
}

// A whole text as a number: optional sign, digits, at most one point.
std::optional<double> plainNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    return v;
}

QChar closerOf(QChar c)
{
    switch (c.unicode()) {
    case u'[': return u']';
    case u'(': return u')';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return c;
    }
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        const auto it = highBack().constFind(u);
        out.append(it != highBack().constEnd() ? *it : '?');
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Bytes outside 0x80..0x9F map to the character with the same value.
        out.append(u >= 0x80 && u <= 0x9F ? QChar(kHigh[u - 0x80]) : QChar(u));
    }
    return out;
}

QString ansi(const QString& text) { return fromAnsi(toAnsi(text)); }

int ItemCount(const QString& text, const QString& delimiter)
{
    const QString d = ansi(delimiter);
    if (d.isEmpty())
        return 1;
    int n = 1;
    // Each delimiter found starts one more item: "a;;b" with ";" gives 3. A text without the
    // delimiter, including an empty text, gives 1.
    for (qsizetype at = findDelimiter(text, d, 0); at >= 0; at = findDelimiter(text, d, at + d.size()))
        ++n;
    return n;
}

QString Item(const QString& text, const QString& delimiter, int itm, int count)
{
    const QString d = ansi(delimiter);
    if (itm < 1)
        return {};
    // With no delimiter, the whole text is item 1 and there are no others.
    if (d.isEmpty())
        return itm == 1 ? ansi(text) : QString();
    // The start of item `itm`.
    qsizetype start = 0;
    // Skips itm-1 delimiters. If the text runs out first, the item does not exist and "" is
    // returned.
    for (int k = 1; k < itm; ++k) {
        const qsizetype at = findDelimiter(text, d, start);
        if (at < 0)
            return {};
        start = at + d.size();
    }
    // That item, or `count` items from it joined by the delimiter.
    QStringList items;
    const int wanted = count <= 1 ? 1 : count;
    // If fewer than count items remain, the loop takes what is left. Item("a;b;c", ";", 2, 5)
    // gives "b;c". The delimiter used to join is the caller's own spelling, not the case found in
    // the text.
    while (int(items.size()) < wanted) {
        const qsizetype at = findDelimiter(text, d, start);
        items << ansi(text.mid(start, at < 0 ? -1 : at - start));
        if (at < 0)
            break;
        start = at + d.size();
    }
    return items.join(d);
}

QString ItemX(const QString& text, const QString& delimiter, int itm, const QString& quote)
{
    // A count of 0 makes pick return a single item, so the empty delimiter passed to it is never
    // used for joining.
    return pick(splitQuoted(ansi(text), ansi(delimiter), ansi(quote)), QString(), itm, 0);
}

int ItemCountX(const QString& text, const QString& delimiter, const QString& quote)
{
    return int(splitQuoted(ansi(text), ansi(delimiter), ansi(quote)).size());
}

int IsSame(const QString& a, const QString& b)
{
    // Leading and trailing spaces do not count: " ABC " and "abc" give -1.
    return QString::compare(ansi(a).trimmed(), ansi(b).trimmed(), Qt::CaseInsensitive) == 0 ? -1 : 0;
}

int WhichItem(const QString& text, const QString& delimiter, const QString& item)
{
    const QStringList items = split(ansi(text), ansi(delimiter));
    // The -1 from IsSame is true as an int, so the first matching item wins. The result counts
    // from 1, with 0 when no item matches.
    for (int i = 0; i < items.size(); ++i)
        if (IsSame(items[i], item))
            return i + 1;
    return 0;
}

QString RepStr(const QString& text, const QString& find, const QString& replacement,
               bool /*singlePass*/, bool ignoreCase)
{
    const QString t = ansi(text);
    const QString f = ansi(find);
    if (f.isEmpty())
        return t;
    const QString r = ansi(replacement);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    // Scans from left to right and never scans a replacement again: RepStr("aaa", "aa", "b") gives
    // "ba". The singlePass argument has no effect.
    for (;;) {
        const qsizetype at = t.indexOf(f, from, cs);
        if (at < 0)
            break;
        out += QStringView(t).mid(from, at - from);
        out += r;
        from = at + f.size();
    }
    out += QStringView(t).mid(from);
    return out;
}

QString th(const QString& number, const QString& format)
{
    const QString v = ansi(number);
    const std::optional<double> value = plainNumber(v);
    if (!value)
        return v;
    const QString fmt = ansi(format);
    // Whole number, halves to the even neighbour.
    const double r = std::nearbyint(*value);
    const bool negative = r < 0;
    QString digits = QString::number(std::abs(r), 'f', 0);
    // Each '0' in the format is one minimum digit, so "000" turns 7 into "007".
    const qsizetype minDigits = fmt.count(u'0');
    while (digits.size() < minDigits)
        digits.prepend(u'0');
    if (fmt.contains(u',')) {
        // Inserts from the right every three digits: "1012" becomes "1,012".
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    }
    const qint64 whole = qint64(std::abs(r));
    const int lastTwo = int(whole % 100);
    QString suffix = QStringLiteral("th");
    // Numbers ending in 11 to 13 always take "th": 1012 gives "1,012th" and 22 gives "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (whole % 10) {
        case 1: suffix = QStringLiteral("st"); break;
        case 2: suffix = QStringLiteral("nd"); break;
        case 3: suffix = QStringLiteral("rd"); break;
        default: break;
        }
    }
    return (negative ? QStringLiteral("-") : QString()) + digits + suffix;
}

QString Encase(const QString& text, const QString& opener)
{
    const QString o = ansi(opener);
    QString closer;
    // The closer mirrors the opener in reverse order, with bracket pairs swapped: "[(" gives
    // "[(text)]". Characters with no partner repeat themselves, so "**" gives "**text**".
    for (qsizetype i = o.size() - 1; i >= 0; --i)
        closer += closerOf(o[i]);
    return o + ansi(text) + closer;
}

QString sq(const QString& text) { return QLatin1Char('\'') + ansi(text) + QLatin1Char('\''); }
QString dq(const QString& text) { return QLatin1Char('"') + ansi(text) + QLatin1Char('"'); }

int IsInRange(const QString& range, const QString& value)
{
    const QString val = ansi(value).trimmed();
    const std::optional<double> num = plainNumber(val);
    for (const QString& raw : split(ansi(range), QStringLiteral(","))) {
        const QString entry = raw.trimmed();
        // A range "low-high": the hyphen is not the entry's first character.
        const qsizetype dash = entry.indexOf(u'-', 1);
        if (dash > 0) {
            const QString low = entry.left(dash).trimmed();
            const QString high = entry.mid(dash + 1).trimmed();
            const auto lo = plainNumber(low);
            const auto hi = plainNumber(high);
            // IsInRange("1-5,10", "3") gives -1 from this numeric test. A value of 7 matches
            // neither entry and gives 0.
            if (num && lo && hi) {
                if (*num >= *lo && *num <= *hi)
                    return -1;
                continue;
            }
            // If either bound is not a number, the range is compared as text without regard to
            // case: "b" lies in "a-c".
            if (!lo || !hi) {
                if (QString::compare(val, low, Qt::CaseInsensitive) >= 0
                    && QString::compare(val, high, Qt::CaseInsensitive) <= 0)
                    return -1;
                continue;
            }
            // The bounds are numbers but the value is not, so the entry cannot match.
            continue;
        }
        if (num) {
            if (const auto e = plainNumber(entry); e && *e == *num)
                return -1;
        }
        if (IsSame(entry, val))
            return -1;
    }
    return 0;
}

QString Remove(const QString& text, const QString& what, bool anyOf)
{
    const QString t = ansi(text);
    const QString w = ansi(what);
    if (w.isEmpty())
        return t;
    if (!anyOf)
        return RepStr(t, w, QString(), true, false);
    QString out;
    for (QChar c : t)
        if (!w.contains(c))
            out += c;
    return out;
}

QString Retain(const QString& text, const QString& what, bool anyOf)
{
    const QString t = ansi(text);
    const QString w = ansi(what);
    if (w.isEmpty())
        return {};
    // Returns what once for each occurrence QString::count finds in the text, so the result is
    // only copies of what.
    if (!anyOf)
        return w.repeated(t.count(w));
    QString out;
    for (QChar c : t)
        if (w.contains(c))
            out += c;
    return out;
}

QString Repeat(int times, const QString& text)
{
    return times > 0 ? ansi(text).repeated(times) : QString();
}

qint32 CRC32(const QString& text)
{
    // The byte-at-a-time table of the reflected CRC-32, built once on first use. The checksum is
    // taken over the code-page bytes, not UTF-16.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char b : toAnsi(text))
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    // The final XOR is applied and the result is reinterpreted as signed, so half of all checksums
    // are negative.
    return qint32(crc ^ 0xFFFFFFFFu);
}

QString CRC32Hex(const QString& text)
{
    // The unsigned value is shown as exactly 8 upper-case hex digits with leading zeros.
    return QStringLiteral("%1").arg(quint32(CRC32(text)), 8, 16, QLatin1Char('0')).toUpper();
}

void DInsert(QString& text, const QList<QPair<QString, QString>>& pairs)
{
    QString t = ansi(text);
    // Pairs are applied in order, each to the result of the one before, so a later pair can
    // rewrite text an earlier replacement put in. Fields match case-sensitively. The text goes
    // through ansi() even when there are no pairs.
    for (const auto& [field, replacement] : pairs) {
        if (field.isEmpty())
            continue;
        t = RepStr(t, field, replacement, true, false);
    }
    text = t;
}

} // namespace tv::ko
