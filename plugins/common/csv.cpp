#include "plugins/common/csv.h"

#include "plugins/common/csvscan.h"

#include "platform/runtime/error.h"
#include "toolvane/kostring.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace csv {

namespace {

const QString kSource = QStringLiteral("CSV");

QStringList splitValues(QByteArrayView record)
{
    QStringList values;
    scan::ForEachValue(record, [&](QByteArrayView v, QByteArray* made) { values << QString::fromUtf8(made ? QByteArrayView(*made) : v); });
    return values;
}

} // namespace

// ---- the reading rules ---------------------------------------------------------

namespace scan {

namespace {

// How many bytes at the end begin a UTF-8 sequence they do not finish.
int cutShort(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= 4 && k <= n; ++k) {
        const uchar b = uchar(bytes.at(n - k));
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte
        const int needed = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return needed > k ? int(k) : 0;
    }
    return 0;
}

} // namespace

RecordReader::RecordReader(const QString& fileName, Encoding encoding) : encoding_(encoding)
{
    // A missing file is refused outright: reading on would rebuild the fields
    // from whatever file was read before and credit them to this name.
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        throw lh::Error(53, kSource, QStringLiteral("File not found: '%1'").arg(fileName));
    file_.setFileName(fileName);
    if (!file_.open(QIODevice::ReadOnly))
        throw lh::Error::permissionDenied(kSource);
}

bool RecordReader::fill(bool keep)
{
    if (eof_)
        return false;
    // The piece goes after the bytes of a letter the last piece cut short.
    const qsizetype held = bytes_.size();
    bytes_.resize(held + kPieceBytes);
    const qint64 n = file_.read(bytes_.data() + held, kPieceBytes);
    if (n < 0)
        throw lh::Error(57, kSource, QStringLiteral("The file '%1' could not be read: %2").arg(file_.fileName(), file_.errorString()));
    bytes_.resize(held + n);
    if (encoding_ == Encoding::Windows1252) {
        eof_ = n == 0;
        if (keep)
            buf_ += tv::ko::fromAnsi(bytes_).toUtf8();
        bytes_.clear();
        return n > 0;
    }
    if (n == 0) {
        eof_ = true;
        // A sequence the file's end cuts short is no UTF-8.
        if (held == 0)
            return false;
        readOnAsWindows1252(bytes_, keep);
        return true;
    }
    // The bytes up to a letter the piece's end cuts short, which waits for
    // the next piece, go onto the text as they are once they are known to be
    // UTF-8 (no text of its own made and copied for each megabyte of the
    // file).
    const qsizetype whole = bytes_.size() - cutShort(bytes_);
    QByteArrayView text(bytes_.constData(), whole);
    if (!text.isValidUtf8()) {
        readOnAsWindows1252(bytes_, keep);
        return true;
    }
    if (keep) {
        // Whether text that reads otherwise in Windows-1252 goes out.
        asciiOut_ = asciiOut_ && std::all_of(text.cbegin(), text.cend(), [](char b) { return uchar(b) < 0x80; });
        if (atStart_ && text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3); // a byte order mark, no part of the text
        buf_ += text;
    }
    atStart_ = false;
    bytes_.remove(0, whole);
    return true;
}

void RecordReader::readOnAsWindows1252(QByteArrayView rest, bool keep)
{
    // The text already out reads otherwise in Windows-1252: the caller reads
    // the file again.
    if (!asciiOut_)
        throw NotUtf8();
    // Else it reads the same, and the reading goes on from `rest`.
    encoding_ = Encoding::Windows1252;
    if (keep)
        buf_ += tv::ko::fromAnsi(rest.toByteArray()).toUtf8();
    bytes_.clear();
}

void RecordReader::CheckRestIsUtf8()
{
    while (encoding_ == Encoding::Utf8 && fill(false)) {
    }
}

RecordReader::Status RecordReader::next(QByteArrayView* record)
{
    if (done_)
        return End;
    // The text of the records already handed out goes.
    if (start_ - base_ >= 65536 && start_ - base_ >= buf_.size() / 2) {
        buf_.remove(0, start_ - base_);
        base_ = start_;
    }
    // The record runs to its line feed (lf), or to the end of the text.
    qsizetype lf = -1;
    bool unclosed = false;
    for (;;) {
        const qsizetype n = base_ + buf_.size();
        bool more = false; // a character past the text read so far is needed
        qsizetype i = scan_;
        for (; i < n; ++i) {
            const char c = at(i);
            if (inQuotes_) {
                if (c != kQuote) {
                    // From here on, any character other than a quote met
                    // inside quotes is known to lie in a value that is never
                    // closed (the scan is deterministic), so a later record
                    // stops there at once: the reading stays linear
                    // whatever the file holds.
                    if (unclosedFrom_ >= 0 && i >= unclosedFrom_) {
                        unclosed = true;
                        break;
                    }
                    continue;
                }
                if (i + 1 == n && !eof_) {
                    more = true; // a doubled quote or a closing one
                    break;
                }
                if (i + 1 < n && at(i + 1) == kQuote)
                    ++i;
                else
                    inQuotes_ = false;
                continue;
            }
            if (c == '\n') {
                lf = i;
                break;
            }
            if (c == '\0' && first_) {
                done_ = true;
                return NotPlainText;
            }
            if (c == '\r' && first_) {
                // The header line of a file whose lines end in a carriage
                // return alone would run to the file's end.
                if (i + 1 == n && !eof_) {
                    more = true;
                    break;
                }
                if (i + 1 == n || at(i + 1) != '\n') {
                    done_ = true;
                    return LoneCarriageReturn;
                }
            }
            if (c == kComma) {
                fieldStart_ = true;
                continue;
            }
            if (c == kQuote && fieldStart_) {
                inQuotes_ = true;
                quoteFrom_ = i + 1;
            }
            fieldStart_ = false;
        }
        scan_ = i;
        if (lf >= 0 || unclosed)
            break;
        checkLength(scan_);
        if (more || !eof_) {
            fill(true);
            continue;
        }
        // The end of the text.
        if (start_ == n) {
            // Nothing is left but, after a final line break, an empty line.
            done_ = true;
            if (!endedByLineFeed_)
                return End;
            *record = QByteArrayView();
            return Record;
        }
        unclosed = inQuotes_;
        break;
    }
    if (unclosed) {
        // A quoted value never closed ends at the end of its line.
        unclosedFrom_ = unclosedFrom_ < 0 ? quoteFrom_ : std::min(unclosedFrom_, quoteFrom_);
        qsizetype from = start_;
        for (;;) {
            const qsizetype found = buf_.indexOf('\n', from - base_);
            if (found >= 0) {
                lf = base_ + found;
                break;
            }
            from = base_ + buf_.size();
            checkLength(from);
            if (!fill(true))
                break;
        }
    }
    const qsizetype n = base_ + buf_.size();
    qsizetype end = n;
    if (lf >= 0)
        end = lf > start_ && at(lf - 1) == '\r' ? lf - 1 : lf; // a carriage return before it belongs to the line end
    checkLength(end);
    *record = QByteArrayView(buf_).sliced(start_ - base_, end - start_);
    line_ += 1 + LineFeeds(*record);
    endedByLineFeed_ = lf >= 0;
    start_ = scan_ = lf >= 0 ? lf + 1 : n;
    inQuotes_ = false;
    fieldStart_ = true;
    quoteFrom_ = -1;
    if (first_) {
        first_ = false;
        if (EndsLinesWithCarriageReturnOnly(*record)) {
            done_ = true;
            return LoneCarriageReturn;
        }
    }
    if (lf < 0)
        done_ = true;
    return Record;
}

qsizetype RecordReader::charactersBetween(qsizetype from, qsizetype to) const
{
    // A letter is one character for its first byte (a byte that does not
    // continue a sequence), and one more for a letter beyond U+FFFF (of four
    // bytes).
    qsizetype characters = 0;
    for (qsizetype i = from; i < to; ++i) {
        const uchar b = uchar(at(i));
        characters += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return characters;
}

void RecordReader::checkLength(qsizetype end) const
{
    // A letter is at least one byte: the characters are counted only once
    // the bytes are past the bound.
    if (end - start_ > kMaxRecordChars && charactersBetween(start_, end) > kMaxRecordChars)
        throw LineTooLong(line_);
}

QString RecordReader::LineTooLong::text() const
{
    return QStringLiteral("Line %1 is longer than %2 characters, longer than any line of a tax file: the file is not "
                          "read on.")
        .arg(line)
        .arg(kMaxRecordChars);
}

bool IsBlank(QByteArrayView record)
{
    return std::all_of(record.cbegin(), record.cend(), [](char c) { return c == ' '; });
}

bool IsWhiteSpace(QByteArrayView value)
{
    // Text of ASCII alone is judged by its bytes; a letter of several bytes
    // may be a space too (a no-break space), as QString::trimmed takes it.
    if (std::all_of(value.cbegin(), value.cend(), [](char c) { return uchar(c) < 0x80; }))
        return value.trimmed().isEmpty();
    return QString::fromUtf8(value).trimmed().isEmpty();
}

bool EndsLinesWithCarriageReturnOnly(QByteArrayView header)
{
    for (qsizetype i = header.indexOf('\r'); i >= 0; i = header.indexOf('\r', i + 1))
        if (i + 1 == header.size() || header[i + 1] != '\n')
            return true;
    return false;
}

QString NotPlainTextText()
{
    return QStringLiteral("The file is not plain text: its first line holds NUL characters, as a file saved as Unicode "
                          "(UTF-16) does. Save the file again as plain text (UTF-8 or ANSI).");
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
    // The file's lines (records), in UTF-8. An empty file has no lines at all.
    QByteArrayList records;
    try {
        records = scan::ReadRecords(FileName, [](scan::RecordReader& reader) {
            QByteArrayList read;
            QByteArrayView record;
            for (;;) {
                const auto status = reader.next(&record);
                if (status == scan::RecordReader::End)
                    return read;
                if (status == scan::RecordReader::LoneCarriageReturn)
                    throw lh::Error(5, kSource, scan::CarriageReturnOnlyText());
                if (status == scan::RecordReader::NotPlainText)
                    throw lh::Error(5, kSource, scan::NotPlainTextText());
                read << record.toByteArray();
            }
        });
    } catch (const scan::RecordReader::LineTooLong& e) {
        throw lh::Error(5, kSource, e.text());
    }
    lines_.clear();
    for (const QByteArray& record : std::as_const(records))
        lines_ << QString::fromUtf8(record);

    auto fields = Fields();
    fields->Clear();
    recordCount_ = 0;
    valueCounts_.clear();
    headerWidth_ = 0;

    if (!records.isEmpty()) {
        for (const QString& name : splitValues(records.first())) {
            fields->Add(name);
            if (!QStringView(name).trimmed().isEmpty())
                headerWidth_ = fields->Count();
        }

        // Value k of each non-blank data line goes to field k. Values past the
        // last header column are not kept (ValueCounts tells of them), missing
        // ones are empty texts.
        for (const auto& field : *fields)
            field->Records().reserve(records.size());
        std::vector<csv::Records*> columns;
        for (const auto& field : *fields)
            columns.push_back(&field->Records());
        const qsizetype columnCount = qsizetype(columns.size());
        valueCounts_.reserve(records.size());
        int lineCount = 0;
        for (int i = 1; i < records.size(); ++i) {
            const QByteArray& line = records.at(i);
            if (scan::IsBlank(line))
                continue;
            ++lineCount;
            qsizetype k = 0;
            qsizetype used = 0; // values up to the last one past the header that is not empty
            scan::ForEachValue(line, [&](QByteArrayView v, QByteArray* made) {
                if (k < columnCount)
                    columns[k]->Add(QString::fromUtf8(made ? QByteArrayView(*made) : v));
                else if (!scan::IsWhiteSpace(v))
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
