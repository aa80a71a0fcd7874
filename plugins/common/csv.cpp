#include "plugins/common/csv.h"

#include "plugins/common/csvscan.h"

#include "platform/runtime/error.h"
#include "toolvane/textfile.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace csv {

namespace {

const QString kSource = QStringLiteral("CSV");

QStringList splitValues(QStringView record)
{
    QStringList values;
    scan::ForEachValue(record, [&](QStringView v, QString* made) { values << (made ? std::move(*made) : v.toString()); });
    return values;
}

} // namespace

// ---- the reading rules ---------------------------------------------------------

namespace scan {

QString ReadText(const QString& fileName)
{
    // A missing file is refused outright: reading on would rebuild the fields
    // from whatever file was read before and credit them to this name.
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        throw lh::Error(53, kSource, QStringLiteral("File not found: '%1'").arg(fileName));
    return tv::ReadTextFile(fileName);
}

bool IsBlank(QStringView record)
{
    for (QChar c : record)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QList<Span> Records(const QString& text)
{
    QList<Span> records;
    const qsizetype n = text.size();
    // A record ends at a line feed outside quotes; a carriage return just
    // before it belongs to the line end, not to the record.
    auto recordEnd = [&](qsizetype lf) { return lf > 0 && text[lf - 1] == QLatin1Char('\r') ? lf - 1 : lf; };
    // From here on, any character other than a quote met inside quotes is
    // known to lie in a value that is never closed (the scan is
    // deterministic), so a later record stops there at once: the reading
    // stays linear whatever the file holds.
    qsizetype unclosedFrom = n;
    qsizetype start = 0;
    bool endedByLineFeed = false;
    while (start < n) {
        qsizetype lf = n;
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
            if (c == QLatin1Char('\n')) {
                lf = i;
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
            lf = text.indexOf(QLatin1Char('\n'), start);
            if (lf < 0)
                lf = n;
        }
        const qsizetype end = lf < n ? recordEnd(lf) : n;
        records.append({start, end - start});
        endedByLineFeed = lf < n;
        start = lf + 1;
    }
    if (endedByLineFeed && start == n)
        records.append({n, 0}); // the empty line after a final line break
    return records;
}

bool EndsLinesWithCarriageReturnOnly(QStringView header)
{
    for (qsizetype i = header.indexOf(QLatin1Char('\r')); i >= 0; i = header.indexOf(QLatin1Char('\r'), i + 1))
        if (i + 1 == header.size() || header[i + 1] != QLatin1Char('\n'))
            return true;
    return false;
}

QString CarriageReturnOnlyText()
{
    return QStringLiteral("The file's lines end in a carriage return alone. A line must end in a carriage return and "
                          "line feed, or in a line feed alone: save the file again with Windows or Unix line ends.");
}

} // namespace scan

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
    // A file that is valid UTF-8 is read as UTF-8, any other as Windows-1252.
    const QString text = scan::ReadText(FileName);
    // A record ends at a line end outside quotes. An empty file has no lines at all.
    const QList<scan::Span> records = scan::Records(text);
    if (!records.isEmpty() && scan::EndsLinesWithCarriageReturnOnly(scan::view(text, records.first())))
        throw lh::Error(5, kSource, scan::CarriageReturnOnlyText());
    lines_.clear();
    lines_.reserve(records.size());
    for (const scan::Span& r : records)
        lines_ << scan::view(text, r).toString();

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
            if (scan::IsBlank(line))
                continue;
            ++lineCount;
            qsizetype k = 0;
            qsizetype used = 0; // values up to the last one past the header that is not empty
            scan::ForEachValue(line, [&](QStringView v, QString* made) {
                if (k < columnCount)
                    columns[k]->Add(made ? std::move(*made) : v.toString());
                else if (!v.trimmed().isEmpty())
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
