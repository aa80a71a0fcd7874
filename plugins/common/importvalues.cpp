// The import engine's reading of one value of the file: whether it is the
// text, number, amount, rate or date its column takes and fits the column
// it goes to, and the value the run writes.

#include "plugins/common/importengine.h"

#include "platform/db/errors.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

#include <bit>
#include <charconv>
#include <optional>

namespace lh::imports {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A control character: 0 to 31, DEL (127) and 128 to 159.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// A plain decimal number and nothing else: optional sign, digits, an
// optional point with digits (at least one digit in all). With `whole`, the
// digits after a point must all be 0.
bool isPlainNumber(QStringView t, bool whole)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(t[i])) {
            if (whole && t[i] != QLatin1Char('0'))
                return false;
            ++i;
            ++digits;
        }
    }
    return i == n && digits > 0;
}

// A plain number (isPlainNumber) as ASCII in `out`; false when it is too
// long for the buffer.
template <size_t N>
bool asciiOf(QStringView t, char (&out)[N], size_t& size)
{
    if (size_t(t.size()) >= N)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        out[i] = char(t[i].unicode());
    size = size_t(t.size());
    return true;
}

// The digits of a plain number's whole part, leading zeros not counted.
int wholeDigits(QStringView t)
{
    int digits = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            break;
        if (isDigit(c) && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits;
}

// Whether a plain number is below zero: a minus sign and a digit other than 0.
bool isBelowZero(QStringView t)
{
    if (!t.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : t)
        if (isDigit(c) && c != QLatin1Char('0'))
            return true;
    return false;
}

// A plain number (isPlainNumber) in units of 1/10,000, as Currency counts.
struct Units {
    qint64 value = 0;
    bool beyond = false;     // more than 14 whole digits: beyond every amount the books hold (value not set)
    bool morePlaces = false; // a digit other than 0 past the fourth decimal
};
Units unitsOf(QStringView t)
{
    Units u;
    if (wholeDigits(t) > 14) {
        u.beyond = true;
        return u;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 whole = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        whole = whole * 10 + (t[i].unicode() - '0');
    qint64 fraction = 0;
    int places = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size(); ++i) {
            if (places < 4) {
                fraction = fraction * 10 + (t[i].unicode() - '0');
                ++places;
            } else if (t[i] != QLatin1Char('0')) {
                u.morePlaces = true;
            }
        }
    }
    for (; places < 4; ++places)
        fraction *= 10;
    const qint64 units = whole * 10000 + fraction;
    u.value = negative ? -units : units;
    return u;
}

// A plain number as a double; nullopt when a double cannot hold it (beyond
// its range). A number too small for a double reads as 0.
std::optional<double> doubleOf(QStringView t)
{
    char ascii[64];
    size_t size = 0;
    double v = 0;
    if (asciiOf(t, ascii, size)) {
        const char* from = ascii + (ascii[0] == '+' ? 1 : 0); // from_chars takes no plus sign
        const std::from_chars_result r = std::from_chars(from, ascii + size, v);
        if (r.ec == std::errc::result_out_of_range)
            return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
        return r.ec == std::errc() ? std::optional<double>(v) : std::nullopt;
    }
    bool ok = false;
    v = t.toDouble(&ok);
    if (ok)
        return v;
    return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
}

} // namespace

void ImportEngine::checkText(const ImportTable& file, int specIndex, int record, QStringView text) const
{
    const int width = widths_.at(specIndex);
    if (width > 0 && text.size() > width)
        refuseValue(file, specIndex, record,
                    QStringLiteral("the text is %1 characters long; the column takes at most %2.").arg(text.size()).arg(width));
    for (QChar c : text) {
        if (isControl(c))
            refuseValue(file, specIndex, record, QStringLiteral("the text holds a control character (code %1).").arg(c.unicode()));
        if (c.unicode() >= 0xFFFE)
            refuseValue(file, specIndex, record,
                        QStringLiteral("the text holds U+%1, which is no character (a workbook holding it could not "
                                       "be opened).")
                            .arg(QString::number(c.unicode(), 16).toUpper()));
    }
}

void ImportEngine::checkCell(const ImportTable& file, int specIndex, int record)
{
    const Cell kind = specs_.at(specIndex).Kind;
    if (kind == Cell::NotRead)
        return;
    const QStringView text = file.Value(fileColumn_.at(specIndex), record);
    if (kind == Cell::Text)
        return checkText(file, specIndex, record, text); // kept in the table as it stands
    if (kind == Cell::ParcelId) {
        if (text.trimmed().isEmpty())
            refuseValue(file, specIndex, record, QStringLiteral("the parcel number is empty."));
        // The parcel number is printed as a bar code on the bills, which
        // carries the printable characters 32 to 126 only.
        for (QChar c : text) {
            const ushort code = c.unicode();
            if (code >= 32 && code <= 126)
                continue;
            const bool control = isControl(c);
            refuseValue(file, specIndex, record,
                        (control ? QStringLiteral("the parcel number holds a control character (code %1)").arg(code)
                                 : QStringLiteral("the parcel number holds the character '%1' (code %2)").arg(c).arg(code)) +
                            QStringLiteral(", which a bill's bar code cannot carry."));
        }
        return checkText(file, specIndex, record, text);
    }

    const size_t slot = slotOf(record, specIndex);
    const QStringView t = text.trimmed();
    const bool emptyAllowed = kind == Cell::WholeOrEmpty || kind == Cell::DecimalOrEmpty || kind == Cell::MoneyOrEmpty ||
                              kind == Cell::DateOrEmpty;
    if (t.isEmpty()) {
        if (!emptyAllowed)
            refuseValue(file, specIndex, record, QStringLiteral("the value is empty; a number is needed."));
        nulls_[slot] = 1;
        return;
    }
    switch (kind) {
    case Cell::Whole:
    case Cell::WholeOrEmpty: {
        // A number whose decimals are all 0, within a whole-number column.
        if (!isPlainNumber(t, true))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a whole number.").arg(text));
        const Units u = unitsOf(t);
        const qint64 v = u.value / 10000;
        if (!isBelowZero(t) && (u.beyond || v > std::numeric_limits<qint32>::max()))
            refuseValue(file, specIndex, record,
                        QStringLiteral("'%1' is larger than 2,147,483,647, the largest whole number the column takes.").arg(text));
        if (u.beyond || v < std::numeric_limits<qint32>::min())
            refuseValue(file, specIndex, record,
                        QStringLiteral("'%1' is smaller than -2,147,483,648, the smallest whole number the column takes.").arg(text));
        slots_[slot] = v;
        return;
    }
    case Cell::DecimalOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        const std::optional<double> v = doubleOf(t);
        if (!v)
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is larger than the largest number the column takes.").arg(text));
        slots_[slot] = std::bit_cast<qint64>(*v);
        return;
    }
    case Cell::Rate: {
        // Mills: tax per 1000 of the assessed value. Below 0 a bill would pay
        // money out; above 1000 it would tax more than the whole value.
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        if (isBelowZero(t))
            refuseValue(file, specIndex, record, QStringLiteral("the rate '%1' cannot be negative.").arg(t));
        const std::optional<double> v = wholeDigits(t) > 4 ? std::nullopt : doubleOf(t);
        if (!v || *v > kMaxRate)
            refuseValue(file, specIndex, record,
                        QStringLiteral("the rate '%1' is more than %2 mills, the largest rate the column takes "
                                       "(a tax of the whole assessed value).")
                            .arg(t)
                            .arg(kMaxRate));
        slots_[slot] = std::bit_cast<qint64>(*v == 0 ? 0.0 : *v); // -0 is 0
        return;
    }
    case Cell::Money:
    case Cell::MoneyOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not an amount.").arg(text));
        const Units u = unitsOf(t);
        // A tax is never negative, and no larger than a money column holds
        // exactly; a file's amounts may keep more than two decimals, up to
        // the four the column keeps.
        const lh::Currency v = u.beyond ? (isBelowZero(t) ? -lh::BeyondEnteredMoney : lh::BeyondEnteredMoney)
                                        : lh::Currency::fromUnits(u.value);
        const QString what = QStringLiteral("the amount '%1'").arg(t);
        if (const auto why = lh::MoneyEntryProblem(v, what, {false, false}))
            refuseValue(file, specIndex, record, *why);
        if (u.morePlaces)
            refuseValue(file, specIndex, record, QStringLiteral("%1 has more decimals than the column keeps (four).").arg(what));
        slots_[slot] = v.units();
        return;
    }
    case Cell::DateOrEmpty: {
        const std::optional<QDateTime> d = lh::ParseDate(t.toString());
        if (!d || d->date().year() < 1900)
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a date.").arg(text));
        slots_[slot] = d->date().toJulianDay();
        return;
    }
    default:
        return;
    }
}

QVariant ImportEngine::cell(int record, int specIndex) const
{
    const Cell kind = specs_.at(specIndex).Kind;
    switch (kind) {
    case Cell::NotRead:
        return {};
    case Cell::Text:
    case Cell::ParcelId: {
        // The table's own text, not copied: the value is bound or copied
        // while the engine (and its table) lives.
        const QStringView v = table_.Value(fileColumn_.at(specIndex), record);
        return QString::fromRawData(v.data(), v.size());
    }
    default:
        break;
    }
    const size_t slot = slotOf(record, specIndex);
    if (nulls_[slot])
        return lh::Null();
    switch (kind) {
    case Cell::DecimalOrEmpty:
    case Cell::Rate:
        return std::bit_cast<double>(slots_[slot]);
    case Cell::Money:
    case Cell::MoneyOrEmpty:
        return QVariant::fromValue(lh::Currency::fromUnits(slots_[slot]));
    case Cell::DateOrEmpty:
        return QDate::fromJulianDay(slots_[slot]);
    default:
        return int(slots_[slot]);
    }
}

// The interim bill's rate comes from its own line: the kind of change, the
// change and the months billed must all be there for every tax the line
// bills, none of them below 0, and the rate they give must be one a bill may
// have, as a rate read from a county file must (0 to kMaxRate mills).
} // namespace lh::imports
