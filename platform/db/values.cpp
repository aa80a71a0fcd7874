/*
 * Converts values between the program's QVariant forms and the file's StoredValue forms, maps
 * field types to and from declared SQL types, and reads and writes the date text the file keeps.
 * Writing runs through toStoredValue, which puts any text it makes into the caller's StoredRoom,
 * so the returned view is valid only while that room lives. Reading runs through toProgramValue,
 * which is chosen by the column's field type. coerceForField converts an assignment before it is
 * bound, while asCurrency, asDate and asFlag read values that have no declared type. The
 * stored-form helpers at the end give the CHECK condition for flag, date and money columns and
 * rewrite an older value into that form, reusing toProgramValue and the date readers.
 */
#include "platform/db/values.h"

#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

namespace lh::db {

namespace {

// The source name given with every type mismatch raised in this file, by mismatch, asCurrency and
// asDate.
const QString kValuesSource = QStringLiteral("Data.Field");

// Every date-time this file hands out is built here in UTC, so no local time zone or
// daylight-saving shift can move the wall-clock fields it was given.
QDateTime naiveDateTime(const QDate& d, const QTime& t)
{
    return QDateTime(d, t, Qt::UTC);
}

// Day 0 of a date number and the day a time alone is stored on; coerceForField counts date numbers
// from it.
QDate dayZero() { return QDate(1899, 12, 30); }

// Raises the type mismatch and never returns, so a switch case in coerceForField that ends in
// mismatch() never falls into the next case.
[[noreturn]] void mismatch()
{
    raise(ErrTypeMismatch, kValuesSource);
}

// Reads a number as an assignment writes it: blanks around it and every comma are dropped, then
// one leading dollar sign, so "$1,234.50" gives 1234.5. It gives nullopt when what is left is not
// a number.
std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// The words a flag is written as, set and clear (any case).
constexpr const char* kSetWords[] = {"True", "Yes", "On"};
constexpr const char* kClearWords[] = {"False", "No", "Off"};

// The flag a word gives, blanks around it left out; nullopt for any other text.
std::optional<bool> flagWord(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* w : kSetWords)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* w : kClearWords)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// Stored flag text: a word (flagWord), else set when the whole text is a
// finite number other than 0; any other text is clear.
bool flagOfText(const QString& text)
{
    if (const std::optional<bool> w = flagWord(text))
        return *w;
    // Only the whole trimmed text counts as a number: "2" and "-0.5" are set, while "0" and
    // "12abc" are clear.
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) && d != 0;
}

// Rounds to the nearest whole number with halves to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives
// -2.
double roundHalfEven(double v)
{
    const double r = std::nearbyint(v); // the default rounding mode is to nearest, ties to even
    return r;
}

// Narrows a stored whole number to int when it fits, so small numbers read as int and only numbers
// past the int range read as qlonglong.
QVariant wholeNumber(qint64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

} // namespace

// ---- field types -----------------------------------------------------------

QString fieldTypeDeclaration(FieldType type, int size, bool keptAsWritten)
{
    // Only a Date has a kept-as-written declaration; every other type gives an empty one, which
    // fieldTypeOf relies on to report false for it.
    if (keptAsWritten)
        return type == FieldType::Date ? QStringLiteral("DATETIME BLOB") : QString();
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Byte: return QStringLiteral("TINYINT");
    case FieldType::Integer: return QStringLiteral("SMALLINT");
    case FieldType::Long: return QStringLiteral("INTEGER");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Single: return QStringLiteral("FLOAT");
    case FieldType::Double: return QStringLiteral("DOUBLE");
    case FieldType::Date: return QStringLiteral("DATETIME");
    case FieldType::Binary: return QStringLiteral("BINARY");
    // A Text field without a positive size is declared VARCHAR(255), the same default that
    // fieldTypeOf gives back when reading.
    case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case FieldType::LongBinary: return QStringLiteral("BLOB");
    case FieldType::Memo: return QStringLiteral("LONGTEXT");
    case FieldType::Guid: return QStringLiteral("GUID");
    case FieldType::BigInt: return QStringLiteral("BIGINT");
    case FieldType::Decimal: return QStringLiteral("DECIMAL");
    case FieldType::Unknown: break;
    }
    // Unknown, or a value outside the enumerators, yields an empty declaration.
    return QString();
}

FieldType fieldTypeOf(const QString& declaredType, int* size, bool* keptAsWritten)
{
    // The declared type is matched in upper case, so "varchar(50)" and "VARCHAR(50)" read alike.
    QString t = declaredType.trimmed().toUpper();
    int sz = 0;
    const int paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        // The size is the first number inside the parentheses: "VARCHAR(50)" gives 50 and
        // "DECIMAL(10,2)" gives 10. The parenthesised part is then cut off before the name is
        // matched.
        sz = t.mid(paren + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toInt();
        t = t.left(paren).trimmed();
    }
    // A declaration may carry further words ("INTEGER PRIMARY KEY"); the first names the type.
    const QString first = t.section(QLatin1Char(' '), 0, 0);
    // An empty declaration, as an expression column reports, matches no branch and stays Unknown.
    FieldType ft = FieldType::Unknown;
    if (first == QLatin1String("BOOLEAN") || first == QLatin1String("BIT") || first == QLatin1String("YESNO")
        || first == QLatin1String("LOGICAL"))
        ft = FieldType::Boolean;
    else if (first == QLatin1String("TINYINT") || first == QLatin1String("BYTE"))
        ft = FieldType::Byte;
    else if (first == QLatin1String("SMALLINT") || first == QLatin1String("SHORT"))
        ft = FieldType::Integer;
    else if (first == QLatin1String("INTEGER") || first == QLatin1String("INT") || first == QLatin1String("LONG")
             || first == QLatin1String("COUNTER") || first == QLatin1String("AUTOINCREMENT"))
        ft = FieldType::Long;
    else if (first == QLatin1String("CURRENCY") || first == QLatin1String("MONEY"))
        ft = FieldType::Currency;
    else if (first == QLatin1String("FLOAT") || first == QLatin1String("SINGLE") || first == QLatin1String("REAL4"))
        ft = FieldType::Single;
    else if (first == QLatin1String("DOUBLE") || first == QLatin1String("REAL") || first == QLatin1String("NUMBER")
             || first == QLatin1String("NUMERIC") || first == QLatin1String("FLOAT8"))
        ft = FieldType::Double;
    else if (first == QLatin1String("DATETIME") || first == QLatin1String("DATE") || first == QLatin1String("TIME")
             || first == QLatin1String("TIMESTAMP"))
        ft = FieldType::Date;
    else if (first == QLatin1String("BINARY") || first == QLatin1String("VARBINARY"))
        ft = FieldType::Binary;
    else if (first == QLatin1String("VARCHAR") || first == QLatin1String("TEXT") || first == QLatin1String("CHAR")
             || first == QLatin1String("NVARCHAR") || first == QLatin1String("STRING") || first == QLatin1String("CHARACTER"))
        ft = FieldType::Text;
    else if (first == QLatin1String("BLOB") || first == QLatin1String("LONGBINARY") || first == QLatin1String("OLEOBJECT"))
        ft = FieldType::LongBinary;
    else if (first == QLatin1String("LONGTEXT") || first == QLatin1String("MEMO") || first == QLatin1String("CLOB"))
        ft = FieldType::Memo;
    else if (first == QLatin1String("GUID"))
        ft = FieldType::Guid;
    else if (first == QLatin1String("BIGINT"))
        ft = FieldType::BigInt;
    else if (first == QLatin1String("DECIMAL"))
        ft = FieldType::Decimal;
    else if (!first.isEmpty()) {
        // Unknown names follow SQLite's affinity rules.
        if (t.contains(QLatin1String("INT")))
            ft = FieldType::Long;
        else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
            ft = FieldType::Text;
        else if (t.contains(QLatin1String("BLOB")))
            ft = FieldType::LongBinary;
        else
            ft = FieldType::Double;
    }
    // A Text column with no size, or a size of 0 or less, reads as 255; size reports a value only
    // for Text and 0 for every other type.
    if (ft == FieldType::Text && sz <= 0)
        sz = 255;
    if (size)
        *size = ft == FieldType::Text ? sz : 0;
    // Kept as written only when the declaration has no parentheses and, trimmed and upper-cased,
    // equals the type's kept declaration. So "datetime blob" gives Date and true, "DATETIME" gives
    // Date and false, and any other type gives false because its kept declaration is empty.
    if (keptAsWritten) {
        const QString kept = fieldTypeDeclaration(ft, sz, true);
        *keptAsWritten = paren < 0 && !kept.isEmpty() && t == kept;
    }
    return ft;
}

bool isTextType(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

// A name for messages; Unknown and any value outside the enumerators both give "Unknown".
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Byte: return QStringLiteral("Byte");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Long: return QStringLiteral("Long");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::Single: return QStringLiteral("Single");
    case FieldType::Double: return QStringLiteral("Double");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Binary: return QStringLiteral("Binary");
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::LongBinary: return QStringLiteral("LongBinary");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Guid: return QStringLiteral("GUID");
    case FieldType::BigInt: return QStringLiteral("BigInt");
    case FieldType::Decimal: return QStringLiteral("Decimal");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

// ---- dates -----------------------------------------------------------------

int storedDateChars(const QDateTime& value, char* out)
{
    // For a year from 0 to 9999 the text is written digit by digit and is always exactly 19
    // characters. The buffer must still hold kStoredDateMax characters, because the general path
    // for other years may write more before being cut to that maximum.
    const QDate d = value.date();
    const QTime t = value.time();
    int year = d.year();
    if (year < 0 || year > 9999) {
        // Outside four digits: rare enough for the general formatting.
        const QByteArray text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                    .arg(year, 4, 10, QLatin1Char('0'))
                                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                    .arg(t.second(), 2, 10, QLatin1Char('0'))
                                    .toLatin1()
                                    .left(kStoredDateMax);
        std::copy(text.begin(), text.end(), out);
        return int(text.size());
    }
    // Writes v as two decimal digits; every caller passes 0 to 99, which the year halves and the
    // date and time fields always are.
    auto two = [](char* at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
    };
    // The year is written as two pairs, so 2026 becomes "20" then "26", and year 7 becomes "0007".
    two(out, year / 100);
    two(out + 2, year % 100);
    out[4] = '-';
    two(out + 5, d.month());
    out[7] = '-';
    two(out + 8, d.day());
    out[10] = ' ';
    two(out + 11, t.hour());
    out[13] = ':';
    two(out + 14, t.minute());
    out[16] = ':';
    two(out + 17, t.second());
    return 19;
}

QString toStoredDate(const QDateTime& value)
{
    // The buffer is left unset because storedDateChars fills exactly the count it returns, and
    // only that many characters are read.
    char buf[kStoredDateMax];
    return QString::fromLatin1(buf, storedDateChars(value, buf));
}

QString toStoredDate(const QDate& value)
{
    // A date alone is stored at midnight, as "YYYY-MM-DD 00:00:00".
    return toStoredDate(naiveDateTime(value, QTime(0, 0)));
}

bool isStorableDate(const QDate& value) { return value.isValid() && value.year() >= 1 && value.year() <= 9999; }

namespace {

// codeOf lets exactStoredDate read engine bytes (char) and QString characters (QChar) with one
// body; a char is taken as unsigned, so a UTF-8 lead byte is never negative.
int codeOf(char c) { return static_cast<unsigned char>(c); }
int codeOf(QChar c) { return c.unicode(); }

// The two forms this layer writes, "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD",
// read by hand: most dates a statement reads are in one of them.
template <class Char>
std::optional<QDateTime> exactStoredDate(const Char* p, qsizetype n)
{
    // Only the two exact lengths qualify. Blanks around the text, a "T" or fractional seconds are
    // left for the regular expression in fromStoredDate.
    if (n != 10 && n != 19)
        return std::nullopt;
    // Reads a fixed count of ASCII digits at a position and fails on any other character, such as
    // a sign or a blank inside a field.
    auto number = [p](int at, int digits, int& out) {
        int v = 0;
        for (int k = 0; k < digits; ++k) {
            const int c = codeOf(p[at + k]);
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    auto is = [p](int at, char c) { return codeOf(p[at]) == c; };
    // The time fields stay 0 for the ten-character form, so "2026-04-30" reads as midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !is(4, '-') || !number(5, 2, month) || !is(7, '-') || !number(8, 2, day))
        return std::nullopt;
    if (n == 19
        && (!is(10, ' ') || !number(11, 2, hour) || !is(13, ':') || !number(14, 2, minute) || !is(16, ':')
            || !number(17, 2, second)))
        return std::nullopt;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // QDate and QTime reject impossible fields such as month 13 or 2026-02-30, so only real days
    // and times give a value.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return naiveDateTime(d, t);
}

} // namespace

std::optional<QDateTime> storedDateOf(const char* text, qsizetype length)
{
    return exactStoredDate(text, length);
}

std::optional<QDateTime> fromStoredDate(const QString& text)
{
    // The exact forms are tried first because they need no regular expression; only other shapes
    // reach the pattern.
    if (auto d = exactStoredDate(text.constData(), text.size()))
        return d;
    // Static, so it is compiled once and shared by all calls. The pattern allows blanks around the
    // text, a one- or two-digit month, day and hour, a space or T before the time, and optional
    // seconds with a fraction that is matched but never read.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A time group that is absent captures an empty string, which toInt reads as 0, so "2026-4-5"
    // gives 2026-04-05 00:00:00.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return naiveDateTime(d, t);
}

QString convertDateLiterals(const QString& sql)
{
    // Text with no '#' in it is returned as it is.
    if (!sql.contains(QLatin1Char('#')))
        return sql;
    QString out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        // skipQuoted returns a position past i only when a quoted or otherwise skipped span starts
        // at i. That span is copied unchanged, so a '#' inside it is never read as a date.
        const int skip = sqltext::skipQuoted(sql, i);
        if (skip > i) {
            out += QStringView(sql).mid(i, skip - i);
            i = skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char('#')) {
            // A '#' with no closing '#' after it falls through and is copied as an ordinary
            // character.
            const int close = int(sql.indexOf(QLatin1Char('#'), i + 1));
            if (close > i) {
                const QString inner = sql.mid(i + 1, close - i - 1);
                const auto dt = lh::ParseDate(inner);
                // Text between the marks that lh::ParseDate cannot read fails the whole
                // conversion, quoting the literal with its marks.
                if (!dt)
                    raise(ErrSyntax, QStringLiteral("Data.Database"), QStringLiteral("#") + inner + QStringLiteral("#"));
                // Written in the stored form, so the literal compares as text against stored
                // dates, whose text order is time order.
                out += QLatin1Char('\'') + toStoredDate(*dt) + QLatin1Char('\'');
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// ---- values ----------------------------------------------------------------

QVariant toProgramValue(const StoredValue& s, FieldType type)
{
    // Null storage reads as Null for every field type, before the type is looked at.
    if (s.storage == Storage::Null)
        return lh::Null();
    // text and numeric decode only in the branches that call them; numeric reads text as a number
    // (0 when it is none) and gives 0 for a blob.
    const auto text = [&] { return QString::fromUtf8(s.bytes); };
    auto numeric = [&]() -> double {
        switch (s.storage) {
        case Storage::Integer: return double(s.integer);
        case Storage::Real: return s.real;
        case Storage::Text: return text().trimmed().toDouble();
        default: return 0; // a blob
        }
    };
    // A case that returns decides by field type; one that breaks falls to the storage-class switch
    // at the end, which reads the value by what it holds.
    switch (type) {
    case FieldType::Boolean:
        // Flag text follows flagOfText, so "Yes" is true and "abc" false. Any number other than 0
        // is true, so -1 and 0.5 are both set.
        if (s.storage == Storage::Text)
            return flagOfText(text());
        return numeric() != 0;
    case FieldType::Currency:
        // Money text that lh::Currency::tryParse refuses comes back as the text itself, not as an
        // error.
        if (s.storage == Storage::Text) {
            const QString t = text();
            if (auto c = lh::Currency::tryParse(t))
                return QVariant::fromValue(*c);
            return t;
        }
        return QVariant::fromValue(lh::Currency::fromStored(numeric()));
    case FieldType::Date:
        // Readers are tried cheapest first: the exact byte forms, then the looser stored forms,
        // then lh::ParseDate. Text that none of them reads is returned as text.
        if (s.storage == Storage::Text) {
            // The two forms this layer writes, without a QString between.
            if (auto d = storedDateOf(s.bytes.data(), s.bytes.size()))
                return *d;
            const QString t = text();
            if (auto d = fromStoredDate(t))
                return *d;
            if (auto d = lh::ParseDate(t))
                return *d;
            return t;
        }
        // A number in a date column is returned as a double; it is not converted to a date.
        return numeric();
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Guid:
        // Numbers in a text column read as their decimal text, a real with up to 15 significant
        // digits, so 0.1 reads as "0.1".
        if (s.storage == Storage::Integer)
            return QString::number(s.integer);
        if (s.storage == Storage::Real)
            return QString::number(s.real, 'g', 15);
        return text(); // a text, or a blob's bytes read as one
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        // Whole numbers read as int or qlonglong by size; a real is not rounded, and a blob reads
        // as a byte array.
        if (s.storage == Storage::Integer)
            return wholeNumber(s.integer);
        if (s.storage == Storage::Real)
            return s.real;
        if (s.storage == Storage::Text)
            return text();
        return s.bytes.toByteArray();
    // BigInt gives qlonglong even for small numbers, unlike the other whole-number types.
    case FieldType::BigInt:
        if (s.storage == Storage::Integer)
            return qlonglong(s.integer);
        break;
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Decimal:
        if (s.storage == Storage::Integer || s.storage == Storage::Real)
            return numeric();
        break;
    case FieldType::Binary:
    case FieldType::LongBinary:
        if (s.storage == Storage::Blob)
            return s.bytes.toByteArray();
        break;
    case FieldType::Unknown:
        break;
    }
    // Reads by storage class alone. This is used for Unknown and for any storage class a type's
    // case leaves, such as text in a Double column.
    switch (s.storage) {
    case Storage::Integer: return wholeNumber(s.integer);
    case Storage::Real: return s.real;
    case Storage::Text: return text();
    default: return s.bytes.toByteArray();
    }
}

StoredValue toStoredValue(const QVariant& v, StoredRoom& room)
{
    StoredValue s;
    // An invalid QVariant and lh::Null both leave the default StoredValue, whose storage is Null.
    if (!v.isValid() || lh::IsNull(v))
        return s;
    // A text made here is written into the room and viewed there.
    const auto written = [&](QByteArrayView bytes) {
        // Clearing first lets the room be refilled. s.bytes views the room's buffer, so s is valid
        // only while the room is neither changed nor destroyed.
        room.clear();
        room.append(bytes.data(), bytes.size());
        s.storage = Storage::Text;
        s.bytes = QByteArrayView(room.constData(), room.size());
    };
    const int tid = v.typeId();
    const lh::NumberType number = lh::numberType(v);
    // Currency is checked before the number kinds and stored as a Real taken from toStored.
    if (tid == qMetaTypeId<lh::Currency>()) {
        s.storage = Storage::Real;
        s.real = v.value<lh::Currency>().toStored();
    } else if (number == lh::NumberType::Signed || number == lh::NumberType::Unsigned) {
        const std::optional<qint64> whole = lh::wholeNumber(v);
        if (!whole)
            throw lh::Error::overflow();
        s.storage = Storage::Integer;
        s.integer = *whole;
    } else if (number == lh::NumberType::Floating) {
        s.storage = Storage::Real;
        s.real = v.toDouble();
    } else {
        switch (tid) {
        case QMetaType::Bool:
            s.storage = Storage::Integer;
            s.integer = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QDateTime:
            // The room is grown to the largest date text, filled in place by storedDateChars and
            // shrunk to the count written, so no QString is made.
            room.resize(kStoredDateMax);
            room.resize(storedDateChars(*static_cast<const QDateTime*>(v.constData()), room.data()));
            s.storage = Storage::Text;
            s.bytes = QByteArrayView(room.constData(), room.size());
            break;
        case QMetaType::QDate:
            written(toStoredDate(v.toDate()).toLatin1());
            break;
        case QMetaType::QTime:
            // A time alone is stored on 1899-12-30, so 14:30 becomes "1899-12-30 14:30:00".
            written(toStoredDate(naiveDateTime(dayZero(), v.toTime())).toLatin1());
            break;
        case QMetaType::QByteArray:
            s.storage = Storage::Blob;
            // A blob views the QByteArray held inside the caller's QVariant rather than the room,
            // so that QVariant must outlive the result.
            s.bytes = *static_cast<const QByteArray*>(v.constData());
            break;
        case QMetaType::QString: {
            // A text of plain ASCII (most of a county file's) is its own
            // UTF-8: written into the room as it is, with no conversion.
            const QString& t = *static_cast<const QString*>(v.constData());
            // The room is sized at one byte per character and filled until the first character at
            // or above 0x80. When n reaches the full size, every character was ASCII and the room
            // already holds the text's UTF-8.
            room.resize(t.size());
            qsizetype n = 0;
            for (const QChar c : t) {
                if (c.unicode() >= 0x80)
                    break;
                room[n++] = char(c.unicode());
            }
            if (n == t.size()) {
                s.storage = Storage::Text;
                s.bytes = QByteArrayView(room.constData(), room.size());
            } else {
                // Otherwise the partial ASCII copy is discarded by written, which clears the room
                // and writes the full UTF-8 encoding.
                written(t.toUtf8());
            }
            break;
        }
        default:
            // Any other type is bound as its QVariant text in UTF-8.
            written(v.toString().toUtf8());
            break;
        }
    }
    return s;
}

QVariant coerceForField(const QVariant& value, FieldType type)
{
    // Null and invalid values become Null for every field type.
    if (!value.isValid() || lh::IsNull(value))
        return lh::Null();
    const int tid = value.typeId();
    const bool isCurrency = tid == qMetaTypeId<lh::Currency>();
    const bool isText = tid == QMetaType::QString;
    const bool isBool = tid == QMetaType::Bool;
    const bool isDate = tid == QMetaType::QDateTime || tid == QMetaType::QDate;
    // asDouble gives the numeric reading used by the number, flag, money and date columns. True is
    // -1, false is 0, text goes through numberOf, and a date has no reading, so a date assigned to
    // a number column mismatches.
    auto asDouble = [&]() -> std::optional<double> {
        if (isCurrency)
            return value.value<lh::Currency>().toDouble();
        if (isBool)
            return value.toBool() ? -1.0 : 0.0;
        if (isText)
            return numberOf(value.toString());
        if (isDate)
            return std::nullopt;
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    };

    switch (type) {
    case FieldType::Boolean: {
        if (isBool)
            return value.toBool();
        // Flag words are tried before numbers, so "Off" is false and "2" is true; text that is
        // neither raises a mismatch.
        if (isText)
            if (const std::optional<bool> w = flagWord(value.toString()))
                return *w;
        if (auto d = asDouble())
            return *d != 0;
        mismatch();
    }
    case FieldType::Currency: {
        if (isCurrency)
            return value;
        // Text into a money column is read only by lh::Currency::tryParse; it never falls back to
        // numberOf.
        if (isText) {
            if (auto c = lh::Currency::tryParse(value.toString()))
                return QVariant::fromValue(*c);
            mismatch();
        }
        if (auto d = asDouble())
            return QVariant::fromValue(lh::Currency::fromDouble(*d));
        mismatch();
    }
    case FieldType::Date: {
        if (tid == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // A QDateTime keeps its date and wall-clock time, and its time zone is dropped.
            return naiveDateTime(dt.date(), dt.time());
        }
        if (tid == QMetaType::QDate)
            return naiveDateTime(value.toDate(), QTime(0, 0));
        if (tid == QMetaType::QTime)
            return naiveDateTime(dayZero(), value.toTime());
        if (isText) {
            if (auto d = lh::ParseDate(value.toString()))
                return *d;
            mismatch();
        }
        // Worked numbers: 1.25 gives 1899-12-31 06:00:00. For -1.5, the floor is -2, the fraction
        // is 0.5 and the day is ceil(-1.5) = -1, so the result is 1899-12-29 12:00:00. A fraction
        // that rounds up to a whole day wraps to 00:00:00 of the same day.
        if (auto d = asDouble()) {
            // a date number: days from 30 December 1899, the fraction the time of day
            const double days = std::floor(*d);
            const double frac = std::fabs(*d - days);
            const qint64 secs = qint64(std::llround(frac * 86400.0));
            return naiveDateTime(dayZero().addDays(qint64(*d < 0 ? std::ceil(*d) : days)), QTime(0, 0).addSecs(int(secs % 86400)));
        }
        mismatch();
    }
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Guid:
        // Text columns take a readable form: True or False for a flag, the amount's text, dates in
        // lh::GeneralDate's form and doubles with 15 significant digits; anything else goes
        // through QVariant::toString.
        if (isBool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (isCurrency)
            return value.value<lh::Currency>().toString();
        if (tid == QMetaType::QDateTime)
            return lh::GeneralDate(value.toDateTime());
        if (tid == QMetaType::QDate)
            return lh::GeneralDate(naiveDateTime(value.toDate(), QTime(0, 0)));
        if (tid == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::BigInt: {
        auto d = asDouble();
        if (!d)
            mismatch();
        // Rounding happens before the range check: 2.5 stores 2 in an Integer column, while 255.5
        // rounds to 256 and mismatches in a Byte column.
        const double r = roundHalfEven(*d);
        double lo = -2147483648.0, hi = 2147483647.0;
        if (type == FieldType::Byte) { lo = 0; hi = 255; }
        if (type == FieldType::Integer) { lo = -32768; hi = 32767; }
        // BigInt's bounds are a round 9.2e18, which lies inside the qlonglong range.
        if (type == FieldType::BigInt) { lo = -9.2e18; hi = 9.2e18; }
        if (r < lo || r > hi)
            mismatch();
        // Byte, Integer and Long are returned as int, and BigInt as qlonglong.
        return type == FieldType::BigInt ? QVariant(qlonglong(r)) : QVariant(int(r));
    }
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Decimal: {
        auto d = asDouble();
        if (!d)
            mismatch();
        // Single rounds the value through float and returns it as a double, so 0.1 becomes
        // 0.100000001490116....
        return type == FieldType::Single ? double(float(*d)) : *d;
    }
    case FieldType::Binary:
    case FieldType::LongBinary:
        if (tid == QMetaType::QByteArray)
            return value;
        // Anything else put into a binary column becomes the UTF-8 bytes of its text.
        return value.toString().toUtf8();
    case FieldType::Unknown:
        break;
    }
    // Unknown columns take the value unchanged.
    return value;
}

// ---- values computed in SQL -----------------------------------------------------

lh::Currency asCurrency(const QVariant& v)
{
    // Null and invalid values give a default-constructed lh::Currency.
    if (!v.isValid() || lh::IsNull(v))
        return {};
    if (v.userType() == qMetaTypeId<lh::Currency>())
        return v.value<lh::Currency>();
    switch (lh::numberType(v)) {
    case lh::NumberType::Signed:
    case lh::NumberType::Unsigned:
        // Whole numbers are read as dollars, so 12 gives 12.0000; a whole number with no qint64
        // reading raises overflow.
        if (const auto whole = lh::wholeNumber(v))
            return lh::Currency::fromWhole(*whole);
        throw lh::Error::overflow();
    case lh::NumberType::Floating:
        return lh::Currency::fromStored(v.toDouble());
    case lh::NumberType::None:
        break;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return lh::Currency::fromWhole(v.toLongLong());
    case QMetaType::QString:
        // Text is parsed with lh::Currency::parse. An overflow error is rethrown, while any other
        // parse failure ends in the type mismatch below.
        try {
            return lh::Currency::parse(v.toString());
        } catch (const lh::Error& e) {
            if (e.number() == lh::Error::overflow().number())
                throw; // an amount, but past the money range
        }
        break;
    default:
        break;
    }
    raise(ErrTypeMismatch, kValuesSource);
}

std::optional<QDateTime> asDate(const QVariant& v)
{
    if (!v.isValid() || lh::IsNull(v))
        return std::nullopt;
    // QTime, numbers and every other type are refused with a type mismatch, as is text that
    // neither reader takes.
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return naiveDateTime(d.date(), d.time());
    }
    case QMetaType::QDate:
        return naiveDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (auto d = fromStoredDate(t))
            return d;
        if (auto d = lh::ParseDate(t))
            return d;
        break;
    }
    default:
        break;
    }
    raise(ErrTypeMismatch, kValuesSource);
}

bool asFlag(const QVariant& v)
{
    if (!v.isValid() || lh::IsNull(v))
        return false;
    // Money is set when it is not zero; it is checked by userType before the built-in types.
    if (v.userType() == qMetaTypeId<lh::Currency>())
        return !v.value<lh::Currency>().isZero();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
        return flagOfText(v.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        // Dates and times are always clear, whatever their value.
        return false;
    default: {
        // Other types are set when they convert to a number other than 0; a value with no numeric
        // reading is clear.
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && d != 0;
    }
    }
}

// ---- the stored forms ----------------------------------------------------------

namespace {

// The money range as the stored form bounds it: the whole dollars of
// lh::Currency's range (922,337,203,685,477.5807), written as a whole
// number, which every engine reads exactly (a REAL written with a
// fraction of that size is read exactly only with long double arithmetic).
const char* const kMoneyBound = "922337203685477";

} // namespace

bool hasStoredForm(FieldType type)
{
    // These are exactly the three types for which storedFormSql and storedFormRule give text.
    return type == FieldType::Boolean || type == FieldType::Date || type == FieldType::Currency;
}

QString storedFormSql(FieldType type, QStringView column)
{
    switch (type) {
    case FieldType::Boolean:
        // Null IN (0,1) is Null, which a CHECK lets pass, so a Null flag meets the condition.
        return QStringLiteral("%1 IN (0,1)").arg(column);
    case FieldType::Date:
        // datetime() writes a day that exists: 2026-02-30 comes back as
        // 2026-03-02 (with a modifier), a text of another shape otherwise.
        // It takes the year 0000, which no date of the program has
        // (isStorableDate: 0001 to 9999; past 9999 it gives Null).
        return QStringLiteral("datetime(%1,'+0 days') IS %1 AND substr(%1,1,4) IS NOT '0000'").arg(column);
    case FieldType::Currency:
        // A text or a blob sorts after every number: neither is between.
        return QStringLiteral("%1 BETWEEN -%2 AND %2").arg(column, QLatin1String(kMoneyBound));
    default:
        return QString();
    }
}

QString storedFormRule(FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("a flag is 0, 1 or Null");
    case FieldType::Date:
        return QStringLiteral("a date is the text YYYY-MM-DD HH:MM:SS of a day and time from the year 0001 to 9999 or Null");
    case FieldType::Currency:
        return QStringLiteral("an amount is a number from -%1 to %1 or Null").arg(QLatin1String(kMoneyBound));
    default:
        return QString();
    }
}

std::optional<QVariant> storedFormOf(FieldType type, const StoredValue& s)
{
    // Types without a stored form, and Null, both give Null before the blob and blank checks.
    if (!hasStoredForm(type) || s.storage == Storage::Null)
        return lh::Null();
    if (s.storage == Storage::Blob)
        return std::nullopt;
    // Text made only of blanks counts as Null before any type reads it.
    if (s.storage == Storage::Text && QString::fromUtf8(s.bytes).trimmed().isEmpty())
        return lh::Null();
    const auto inRange = [](double v) {
        // The bound is parsed once from kMoneyBound, so this check and the SQL CHECK use the same
        // figure.
        static const double bound = QByteArray(kMoneyBound).toDouble();
        return v >= -bound && v <= bound;
    };
    switch (type) {
    case FieldType::Boolean:
        // A flag that is already 0 or 1 is kept. Every other value is read as toProgramValue reads
        // a flag, so -1, 2, 0.5 and "Yes" become 1, and "abc" becomes 0.
        if (s.storage == Storage::Integer && (s.integer == 0 || s.integer == 1))
            return qlonglong(s.integer);
        return qlonglong(toProgramValue(s, type).toBool() ? 1 : 0);
    case FieldType::Date: {
        const QVariant read = toProgramValue(s, type);
        // Only a reading that gives a QDateTime in the years 0001 to 9999 is rewritten as the
        // stored text, so "2006-3-5" becomes "2006-03-05 00:00:00".
        if (read.typeId() != QMetaType::QDateTime || !isStorableDate(read.toDateTime().date()))
            return std::nullopt; // a number, or a text no reader of a date takes
        return toStoredDate(read.toDateTime());
    }
    case FieldType::Currency: {
        // Numbers within the range keep their storage class, while money text is parsed and comes
        // back as the amount's Real from toStored.
        if (s.storage == Storage::Integer)
            return inRange(double(s.integer)) ? std::optional<QVariant>(qlonglong(s.integer)) : std::nullopt;
        if (s.storage == Storage::Real)
            return inRange(s.real) ? std::optional<QVariant>(s.real) : std::nullopt;
        const std::optional<lh::Currency> amount = lh::Currency::tryParse(QString::fromUtf8(s.bytes));
        if (!amount || !inRange(amount->toStored()))
            return std::nullopt; // no amount, or one past the money range
        return amount->toStored();
    }
    default:
        return lh::Null();
    }
}

} // namespace lh::db
