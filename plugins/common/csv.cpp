#include "plugins/common/csv.h"

#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace csv {

namespace {

const QString kSource = QStringLiteral("CSV");
const QChar kComma = QLatin1Char(',');
const QChar kQuote = QLatin1Char('"');

BrennaFunctions& utility()
{
    static BrennaFunctions bf;
    return bf;
}

// A line is blank when nothing but spaces is left of it.
bool isBlank(const QString& line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool crLfAt(const QString& text, qsizetype i)
{
    return i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n');
}

// The file's records. A record ends at a CR LF outside quotes; a value that
// begins with a double quote runs to its closing quote, across commas and
// line breaks, a doubled quote standing for one quote. A quoted value that
// is never closed ends at the end of its line instead, so one stray quote
// does not swallow the rest of the file.
QStringList splitRecords(const QString& text)
{
    QStringList records;
    const qsizetype n = text.size();
    // From here on, any character other than a quote met inside quotes is
    // known to lie in a value that is never closed (the scan is
    // deterministic), so a later record stops there at once: the reading
    // stays linear whatever the file holds.
    qsizetype unclosedFrom = n;
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = n;
        bool inQuotes = false;
        bool fieldStart = true;
        qsizetype quoteFrom = -1;
        for (qsizetype i = start; i < n; ++i) {
            const QChar c = text[i];
            if (inQuotes) {
                if (c != kQuote) {
                    if (i >= unclosedFrom)
                        break;
                    continue;
                }
                if (i + 1 < n && text[i + 1] == kQuote)
                    ++i;
                else
                    inQuotes = false;
                continue;
            }
            if (crLfAt(text, i)) {
                end = i;
                break;
            }
            if (c == kComma) {
                fieldStart = true;
                continue;
            }
            if (c == kQuote && fieldStart) {
                inQuotes = true;
                quoteFrom = i + 1;
            }
            fieldStart = false;
        }
        if (inQuotes) {
            unclosedFrom = std::min(unclosedFrom, quoteFrom);
            end = text.indexOf(QLatin1String("\r\n"), start);
            if (end < 0)
                end = n;
        }
        records << text.mid(start, end - start);
        start = end + 2;
    }
    if (start == n && n >= 2 && crLfAt(text, n - 2))
        records << QString(); // the empty line after a final line break
    return records;
}

// The values of one record, split at commas outside quotes. A value that
// begins with a double quote loses its quotes and keeps what they enclose
// (commas and line breaks included); text after the closing quote is kept;
// a quote inside an unquoted value is an ordinary character.
template <class Sink>
void forEachValue(const QString& record, Sink&& sink)
{
    const qsizetype n = record.size();
    qsizetype i = 0;
    for (;;) {
        if (i < n && record[i] == kQuote) {
            // A quoted value: the enclosed text, then whatever follows the
            // closing quote up to the next comma.
            QString cur;
            qsizetype from = ++i;
            for (; i < n; ++i) {
                if (record[i] != kQuote)
                    continue;
                cur += QStringView(record).sliced(from, i - from);
                if (i + 1 < n && record[i + 1] == kQuote) {
                    cur += kQuote;
                    from = ++i + 1;
                    continue;
                }
                from = ++i;
                break;
            }
            if (i >= n && from < n) // never closed: the rest of the record
                cur += QStringView(record).sliced(from, n - from);
            qsizetype comma = record.indexOf(kComma, i);
            if (comma < 0)
                comma = n;
            cur += QStringView(record).sliced(i, comma - i);
            sink(std::move(cur));
            i = comma;
        } else {
            // An unquoted value, quotes inside it included, runs to the comma.
            qsizetype comma = record.indexOf(kComma, i);
            if (comma < 0)
                comma = n;
            sink(comma > i ? record.mid(i, comma - i) : QString());
            i = comma;
        }
        if (i >= n)
            break;
        ++i; // past the comma; a comma at the very end leaves one empty value
        if (i == n) {
            sink(QString());
            break;
        }
    }
}

QStringList splitValues(const QString& record)
{
    QStringList values;
    forEachValue(record, [&](QString v) { values << std::move(v); });
    return values;
}

} // namespace

// ---- Records ---------------------------------------------------------------

QVariant Records::Item(int Index) const
{
    if (Index < 0 || Index > values_.size())
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Records"));
    return Index == 0 ? QVariant() : QVariant(values_.at(Index - 1));
}

// ---- Fields ----------------------------------------------------------------

int Fields::indexOf(const QString& key) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (QString::compare(fields_[i]->Name, key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::shared_ptr<Field> Fields::Add(const QString& Name)
{
    if (indexOf(Name) >= 0)
        throw lh::Error(457, QStringLiteral("Fields"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    auto field = std::make_shared<Field>();
    field->Name = Name;
    fields_.append(field);
    return field;
}

std::shared_ptr<Field> Fields::Item(const QString& Key) const
{
    const int i = indexOf(Key);
    return i < 0 ? nullptr : fields_.at(i);
}

std::shared_ptr<Field> Fields::Item(int Position) const
{
    if (Position < 1 || Position > fields_.size())
        return nullptr;
    return fields_.at(Position - 1);
}

std::shared_ptr<Field> Fields::Item(const QVariant& vntIndexKey) const
{
    if (vntIndexKey.typeId() == QMetaType::QString)
        return Item(vntIndexKey.toString());
    bool ok = false;
    const int position = vntIndexKey.toInt(&ok);
    return ok ? Item(position) : nullptr;
}

void Fields::Remove(const QString& Key)
{
    const int i = indexOf(Key);
    if (i < 0)
        throw lh::Error::invalidProcedureCall(QStringLiteral("Fields"));
    fields_.removeAt(i);
}

void Fields::Remove(int Position)
{
    if (Position < 1 || Position > fields_.size())
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Fields"));
    fields_.removeAt(Position - 1);
}

void Fields::Remove(const QVariant& vntIndexKey)
{
    if (vntIndexKey.typeId() == QMetaType::QString)
        return Remove(vntIndexKey.toString());
    bool ok = false;
    const int position = vntIndexKey.toInt(&ok);
    if (!ok)
        throw lh::Error::typeMismatch(QStringLiteral("Fields"));
    Remove(position);
}

void Fields::Clear()
{
    while (!fields_.isEmpty())
        fields_.removeFirst();
}

// ---- CSV ---------------------------------------------------------------------

CSV::CSV() : fields_(std::make_shared<csv::Fields>()) {}

std::shared_ptr<Fields> CSV::Fields()
{
    if (!fields_)
        fields_ = std::make_shared<csv::Fields>();
    return fields_;
}

void CSV::setFields(std::shared_ptr<csv::Fields> vData)
{
    fields_ = std::move(vData);
}

void CSV::OpenFile(const QString& FileName)
{
    // A missing file is refused outright: reading on would rebuild the fields
    // from whatever file was read before and credit them to this name.
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists() || info.isDir())
        throw lh::Error(53, kSource, QStringLiteral("File not found: '%1'").arg(FileName));

    // A file that is valid UTF-8 is read as UTF-8, any other as Windows-1252.
    const QString text = utility().ReadFile(FileName, false);
    // A record ends at a CR LF outside quotes. An empty file has no lines at all.
    lines_ = splitRecords(text);

    auto fields = Fields();
    fields->Clear();
    recordCount_ = 0;
    valueCounts_.clear();
    headerWidth_ = 0;

    if (!lines_.isEmpty()) {
        for (const QString& name : splitValues(lines_.first())) {
            fields->Add(name);
            if (!QStringView(name).trimmed().isEmpty())
                headerWidth_ = fields->Count();
        }

        // Value k of each non-blank data line goes to field k. Values past the
        // last header column are not kept (ValueCounts tells of them), missing
        // ones are empty texts.
        for (const auto& field : *fields)
            field->Records().reserve(lines_.size());
        std::vector<csv::Records*> columns;
        for (const auto& field : *fields)
            columns.push_back(&field->Records());
        const qsizetype columnCount = qsizetype(columns.size());
        valueCounts_.reserve(lines_.size());
        int lineCount = 0;
        for (int i = 1; i < lines_.size(); ++i) {
            const QString& line = lines_.at(i);
            if (isBlank(line))
                continue;
            ++lineCount;
            qsizetype k = 0;
            qsizetype used = 0; // values up to the last one past the header that is not empty
            forEachValue(line, [&](QString v) {
                if (k < columnCount)
                    columns[k]->Add(std::move(v));
                else if (!QStringView(v).trimmed().isEmpty())
                    used = k + 1;
                ++k;
            });
            valueCounts_.append(int(k <= columnCount ? k : std::max(columnCount, used)));
            for (; k < columnCount; ++k)
                columns[k]->Add(QString());
        }
        recordCount_ = fields->Count() > 0 ? lineCount : 0;
    }

    fileName_ = FileName;
}

} // namespace csv
