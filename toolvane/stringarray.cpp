/*
 * Holds text key and value pairs in two parallel string lists, whose slots 1 to count_ carry the
 * pairs while slot 0 and the slots past count_ sit unused as spare room. Each lookup first asks
 * indexText whether the key text is a number, which is then taken as a checked slot through
 * indexSlot, or a name, which is found by the linear, case-sensitive slotOf. Fields inside a value
 * are cut and rejoined with splitAt and item on FieldDelimiter. ADD grows both lists together, and
 * Sort reorders them together, so a key never parts from its value. GetArrayAsString encodes the
 * pairs into lines, and CreateArrayFromSingleString reads those lines back through splitPairLine
 * and decode when it is given the same marker texts.
 */
#include "toolvane/stringarray.h"

#include "platform/runtime/error.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// The source text of every error this class raises.
const QString Source = QStringLiteral("Brenna Software StringArray Class");
const QString CrLf = QStringLiteral("\r\n");
// The lists therefore hold 101 entries, slots 0 to 100.
constexpr long InitialUBound = 100;

// Error 9; the message names the requested index and the current count.
[[noreturn]] void rangeError(long index, long count)
{
    throw lh::Error(9, Source,
                    QStringLiteral("Array out of range. Requested Index of %1 was not in the range of 1 to %2")
                        .arg(index).arg(count));
}

// A key or field given as a number: digits and "." with an optional
// leading sign, or blank. nullopt for a name.
std::optional<long> indexText(const QString& text)
{
    // A blank key yields 0, which indexSlot rejects because slots start at 1.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    int i = 0;
    if (t.at(0) == u'+' || t.at(0) == u'-')
        ++i;
    // A lone "+" or "-" is a name, not an index.
    if (i >= t.size())
        return std::nullopt;
    for (int j = i; j < t.size(); ++j) {
        if (!t.at(j).isDigit() && t.at(j) != u'.')
            return std::nullopt;
    }
    // Its leading number (a second "." ends it), rounded halves to even.
    int end = i;
    bool dot = false;
    while (end < t.size() && (t.at(end).isDigit() || (t.at(end) == u'.' && !dot))) {
        dot = dot || t.at(end) == u'.';
        ++end;
    }
    bool ok = false;
    // The sign is kept because the number starts at position 0. Text such as "." or "+." fails to
    // convert and counts as 0.
    const double d = t.left(end).toDouble(&ok);
    if (!ok)
        return 0;
    // This uses the current rounding mode, round-half-to-even by default: "2.5" gives 2, "3.5"
    // gives 4, and "1.2.3" reads as "1.2" and gives 1.
    return static_cast<long>(std::nearbyint(d));
}

QStringList splitAt(const QString& text, const QString& delimiter)
{
    if (delimiter.isEmpty())
        return {text};
    // Splitting ignores letter case and keeps empty parts, so "a||b" has 3 items and "" has 1.
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

// Item n (from 1) of a delimited text; "" outside the items.
QString item(const QString& text, const QString& delimiter, long n)
{
    const QStringList parts = splitAt(text, delimiter);
    return n >= 1 && n <= parts.size() ? parts.at(n - 1) : QString();
}

QString unquote(const QString& s)
{
    // Only a single enclosing pair of double quotes is removed, and only when both ends have one.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

// The two sides of `"key"="value"`, split at the first "=" outside quotes.
QPair<QString, QString> splitPairLine(const QString& line)
{
    // The quote flag flips at each '"', so an "=" inside a quoted key does not split the line.
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'"')
            quoted = !quoted;
        else if (line.at(i) == u'=' && !quoted) {
            QString rest = line.mid(i + 1);
            // a further unquoted "=" ends the value
            bool q = false;
            for (int j = 0; j < rest.size(); ++j) {
                if (rest.at(j) == u'"')
                    q = !q;
                else if (rest.at(j) == u'=' && !q) {
                    // For `"a"="b"=x` the value becomes `"b"` and then b, so text after a further
                    // unquoted "=" is dropped.
                    rest.truncate(j);
                    break;
                }
            }
            return {unquote(line.left(i)), unquote(rest)};
        }
    }
    // A line with no unquoted "=" becomes a key with an empty value.
    return {unquote(line), QString()};
}

QString encode(QString s, const QString& crlf, const QString& quote, const QString& equal)
{
    // CR LF is replaced first, then quotes, then "=". Once encoded, a key or value holds no '"' or
    // '=' of its own, provided the markers contain neither, so splitPairLine can split the line
    // unambiguously.
    s.replace(CrLf, crlf);
    s.replace(u'"', quote);
    s.replace(u'=', equal);
    return s;
}

QString decode(QString s, const QString& crlf, const QString& quote, const QString& equal)
{
    // Empty markers are skipped so that an empty text is never used as the search text of a
    // replace.
    if (!crlf.isEmpty())
        s.replace(crlf, CrLf);
    if (!quote.isEmpty())
        s.replace(quote, QStringLiteral("\""));
    if (!equal.isEmpty())
        s.replace(equal, QStringLiteral("="));
    return s;
}

// The list is cut or padded with empty texts to exactly `size` entries, so UBound() becomes size -
// 1.
QStringList resized(QStringList list, qsizetype size)
{
    if (list.size() > size)
        list.resize(size);
    while (list.size() < size)
        list.append(QString());
    return list;
}

} // namespace

StringArray::StringArray() { Clear(); }

void StringArray::setCount(long n)
{
    // The count may only move within the existing slots; no slots are added or cleared here.
    if (n < 0 || n > UBound())
        throw lh::Error(9, Source, QStringLiteral("Subscript out of range"));
    count_ = n;
}

void StringArray::setFieldNames(const QString& names)
{
    fieldNames_ = names;
    // Empty names still count as 1 field, because splitting "" gives one empty part.
    fieldCount_ = splitAt(names, QStringLiteral(",")).size();
}

long StringArray::GetFieldIndex(const QString& sfield) const
{
    const QStringList names = splitAt(fieldNames_, QStringLiteral(","));
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).trimmed().compare(sfield.trimmed(), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

long StringArray::slotOf(const QString& sKey) const
{
    // The search is exact and case-sensitive, and it returns the first match, which matters when
    // duplicates exist because CheckForExistanceOnAdd is off.
    for (long i = 1; i <= count_; ++i) {
        if (keys_.at(i) == sKey)
            return i;
    }
    return -1;
}

long StringArray::GetKeyIndex(const QString& sKey) const { return slotOf(sKey); }

void StringArray::ADD(const QString& sKey, const QString& Value)
{
    if (CheckForExistanceOnAdd) {
        const long s = slotOf(sKey);
        // Replacing an existing key does not sort, even when AutoSort is set.
        if (s > 0) {
            values_[s] = Value;
            return;
        }
    }
    if (UBound() <= count_) {
        // From 100 the lists grow to 150, so 151 entries. The max with count_ + 1 covers small
        // bounds: a bound of 0, left after an empty setKeysArray, would otherwise stay 0.
        const long grown = std::max<long>(static_cast<long>(std::nearbyint(UBound() * 1.5)), count_ + 1);
        keys_ = resized(keys_, grown + 1);
        values_ = resized(values_, grown + 1);
    }
    ++count_;
    keys_[count_] = sKey;
    values_[count_] = Value;
    if (AutoSort)
        Sort();
}

void StringArray::Sort()
{
    if (count_ < 2)
        return;
    // QString::compare with case sensitivity orders by UTF-16 code units, so "B" sorts before "a".
    const QStringList& main = byValues_ ? values_ : keys_;
    std::vector<long> order(count_);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](long a, long b) { return QString::compare(main.at(a), main.at(b), Qt::CaseSensitive) < 0; });
    // The originals stay untouched while k and v are filled, so every order[i] still reads its
    // pre-sort slot. Slots beyond count_ are carried over as they are.
    QStringList k = keys_;
    QStringList v = values_;
    for (long i = 0; i < count_; ++i) {
        k[i + 1] = keys_.at(order[i]);
        v[i + 1] = values_.at(order[i]);
    }
    keys_ = k;
    values_ = v;
}

void StringArray::SortByValues(bool byValues)
{
    byValues_ = byValues;
    Sort();
}

QString StringArray::Keys(long Index) const
{
    if (Index < 1 || Index > count_)
        rangeError(Index, count_);
    return keys_.at(Index);
}

long StringArray::indexSlot(const QString& sKey) const
{
    // Called only after indexText has returned a value, so the dereference sees a number.
    const long i = *indexText(sKey);
    if (i < 1 || i > count_)
        rangeError(i, count_);
    return i;
}

long StringArray::fieldNumber(const QString& sfield) const
{
    // A numeric field text wins over a name, so a field named "2" can only be reached as field 2.
    if (const auto n = indexText(sfield))
        return *n;
    return GetFieldIndex(sfield);
}

void StringArray::checkField(long n) const
{
    if (n < 1 || n > fieldCount_)
        throw lh::Error(9, Source,
                        QStringLiteral("Field Index out of range. Requested Index of %1 was not in the range of 1 to %2")
                            .arg(n).arg(fieldCount_));
}

QString StringArray::Value(const QString& sKey, const QString& sDefault, const QString& sfield) const
{
    QString result;
    // A numeric key outside 1 to Count() raises error 9 instead of returning sDefault.
    if (indexText(sKey)) {
        result = values_.at(indexSlot(sKey));
    } else {
        const long s = slotOf(sKey);
        result = s > 0 ? values_.at(s) : sDefault;
    }
    if (!sfield.isEmpty())
        result = item(result, FieldDelimiter, fieldNumber(sfield));
    return result;
}

void StringArray::setValue(const QString& sKey, const QString& NewValue, const QString& sfield)
{
    const long slot = indexText(sKey) ? indexSlot(sKey) : slotOf(sKey);
    if (slot < 1) {
        if (sfield.isEmpty()) {
            ADD(sKey, NewValue);
            return;
        }
        const long n = fieldNumber(sfield);
        checkField(n);
        // With 3 fields, setting field 2 of a new key to "x" stores "|x|".
        QStringList fields;
        for (long i = 1; i <= fieldCount_; ++i)
            fields << (i == n ? NewValue : QString());
        ADD(sKey, fields.join(FieldDelimiter));
        return;
    }
    if (sfield.isEmpty()) {
        values_[slot] = NewValue;
        return;
    }
    const long n = fieldNumber(sfield);
    checkField(n);
    const QString old = values_.at(slot);
    QStringList fields;
    // All FieldCount() fields are rebuilt, so with 3 fields the old value "a|b|c|d" set at field 1
    // to "z" becomes "z|b|c", and extra fields are lost.
    for (long i = 1; i <= fieldCount_; ++i)
        fields << (i == n ? NewValue : item(old, FieldDelimiter, i));
    values_[slot] = fields.join(FieldDelimiter);
}

void StringArray::Remove(const QString& sKey)
{
    const long s = slotOf(sKey);
    if (s < 1)
        return;
    // Only the first pair with that key goes. An empty slot is appended to each list so UBound()
    // stays the same.
    keys_.removeAt(s);
    values_.removeAt(s);
    keys_.append(QString());
    values_.append(QString());
    --count_;
}

void StringArray::Clear()
{
    // Field names, FieldDelimiter, the flags and byValues_ are left as they are.
    count_ = 0;
    keys_ = resized({}, InitialUBound + 1);
    values_ = resized({}, InitialUBound + 1);
}

void StringArray::recountRun()
{
    long n = 0;
    // Keys "", "a", "b", "", "c" give a count of 2: the run stops at the first empty key after
    // slot 0.
    while (n + 1 <= UBound() && !keys_.at(n + 1).isEmpty())
        ++n;
    count_ = n;
}

void StringArray::setKeysArray(const QStringList& keys)
{
    // An empty list becomes a single slot 0, so UBound() is 0 rather than -1.
    keys_ = keys.isEmpty() ? QStringList{QString()} : keys;
    values_ = resized(values_, keys_.size());
    recountRun();
}

void StringArray::setValuesArray(const QStringList& values)
{
    values_ = values.isEmpty() ? QStringList{QString()} : values;
    keys_ = resized(keys_, values_.size());
    recountRun();
}

void StringArray::GetArrays(QStringList& keys, QStringList& values) const
{
    keys = keys_;
    values = values_;
}

void StringArray::SetArrays(const QStringList& keys, const QStringList& values)
{
    Clear();
    keys_ = keys.isEmpty() ? QStringList{QString()} : keys;
    values_ = resized(values, keys_.size());
    count_ = 0;
    // The search runs from the top. Keys "", "a", "", "b" give a count of 3, where recountRun
    // would give 1.
    for (long i = UBound(); i >= 0; --i) {
        if (!keys_.at(i).isEmpty()) {
            count_ = i;
            break;
        }
    }
}

QString StringArray::GetArrayAsString(const QString& CRLFString, const QString& QuoteString,
                                      const QString& EqualString) const
{
    QStringList lines;
    for (long i = 1; i <= count_; ++i) {
        lines << u'"' + encode(keys_.at(i), CRLFString, QuoteString, EqualString) + QStringLiteral("\"=\"")
                     + encode(values_.at(i), CRLFString, QuoteString, EqualString) + u'"';
    }
    // Lines are joined without a trailing CR LF, and an empty array gives "".
    return lines.join(CrLf);
}

void StringArray::CreateArrayFromSingleString(const QString& Text, const QString& CRLFString,
                                              const QString& QuoteString, const QString& EqualString)
{
    Clear();
    for (const QString& line : Text.split(CrLf)) {
        if (line.isEmpty())
            continue; // the writer never writes an empty line
        const auto [key, value] = splitPairLine(line);
        // ADD applies CheckForExistanceOnAdd and AutoSort, so repeated keys collapse to their last
        // value and the result may be reordered.
        ADD(decode(key, CRLFString, QuoteString, EqualString), decode(value, CRLFString, QuoteString, EqualString));
    }
}
