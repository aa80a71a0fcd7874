#include "plugins/common/csv.h"

#include "plugins/common/csvscan.h"

#include "platform/runtime/error.h"
#include "toolvane/kostring.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/stat.h>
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

// Where the first byte from `from` on that is not ASCII lies: the view's
// size when none does. Eight bytes at a time (a county's file is ASCII
// nearly throughout).
qsizetype firstNotAscii(QByteArrayView bytes, qsizetype from)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = from;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < n && uchar(p[i]) < 0x80)
        ++i;
    return i;
}

std::optional<RecordReader::Account> accountOf(const struct stat& st)
{
    RecordReader::Account a;
    a.size = qint64(st.st_size);
    a.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    a.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    a.device = quint64(st.st_dev);
    a.inode = quint64(st.st_ino);
    return a;
}

std::optional<RecordReader::Account> accountOf(int descriptor)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        return std::nullopt;
    return accountOf(st);
}

std::optional<RecordReader::Account> accountAt(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return accountOf(st);
}

QByteArray windows1252AsUtf8(QByteArrayView bytes)
{
    return tv::ko::fromAnsi(bytes.toByteArray()).toUtf8();
}

} // namespace

RecordReader::RecordReader(const QString& fileName, std::function<void()> afterEachPiece) : afterEachPiece_(std::move(afterEachPiece))
{
    // A missing file is refused outright: reading on would rebuild the fields
    // from whatever file was read before and credit them to this name.
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        throw lh::Error(53, kSource, QStringLiteral("File not found: '%1'").arg(fileName));
    file_.setFileName(fileName);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw lh::Error::permissionDenied(kSource);
    const auto opened = accountOf(file_.handle());
    if (!opened)
        throw lh::Error(57, kSource, QStringLiteral("The file '%1' could not be read.").arg(fileName));
    opened_ = *opened;
}

bool RecordReader::fill(bool keep)
{
    if (eof_)
        return false;
    piece_.resize(kPieceBytes);
    const qint64 n = file_.read(piece_.data(), kPieceBytes);
    if (n < 0)
        throw lh::Error(57, kSource, QStringLiteral("The file '%1' could not be read: %2").arg(file_.fileName(), file_.errorString()));
    if (n == 0) {
        eof_ = true;
        // The last line, which no line feed ends: a letter the file's end
        // cuts short is no UTF-8.
        if (needed_ > 0) {
            needed_ = 0;
            qsizetype windowsFrom = 0;
            lineNotUtf8(-1, &windowsFrom, keep);
        }
        lineEnded();
        return false;
    }
    if (afterEachPiece_)
        afterEachPiece_();
    QByteArrayView piece(piece_.constData(), n);
    if (atStart_) {
        atStart_ = false;
        if (piece.startsWith("\xEF\xBB\xBF")) {
            // A byte order mark, no part of the text, marks UTF-8 text.
            piece = piece.sliced(3);
            encoding_ = Encoding::Utf8;
            decidedBy_ = 1;
            byteOrderMark_ = true;
        }
    }
    const qsizetype windowsFrom = judge(piece, keep);
    if (keep) {
        buf_.append(piece.first(windowsFrom));
        if (windowsFrom < piece.size())
            buf_ += windows1252AsUtf8(piece.sliced(windowsFrom));
    }
    return true;
}

qsizetype RecordReader::judge(QByteArrayView piece, bool keep)
{
    const char* p = piece.data();
    const qsizetype n = piece.size();
    qsizetype windowsFrom = encoding_ == Encoding::Windows1252 ? 0 : n;
    qsizetype lineStart = lineBegunBefore_ ? -1 : 0;
    qsizetype i = 0;
    while (i < n) {
        if (needed_ == 0) {
            // ASCII: only its line feeds matter.
            const qsizetype to = firstNotAscii(piece, i);
            if (to > i) {
                if (const void* lf = std::memchr(p + i, '\n', size_t(to - i))) {
                    lineEnded();
                    const char* first = static_cast<const char*>(lf);
                    rawLine_ += 1 + int(std::count(first + 1, p + to, '\n'));
                    lineStart = static_cast<const char*>(::memrchr(first, '\n', size_t(p + to - first))) - p + 1;
                }
                i = to;
                continue;
            }
        }
        const uchar b = uchar(p[i]);
        if (needed_ > 0) {
            // The next byte of a letter of several bytes.
            if (b >= low_ && b <= high_) {
                --needed_;
                low_ = 0x80;
                high_ = 0xBF;
                ++i;
                continue;
            }
            // The letter is cut short: no UTF-8, and `b` is looked at again.
            needed_ = 0;
            low_ = 0x80;
            high_ = 0xBF;
            lineNotUtf8(lineStart, &windowsFrom, keep);
            continue;
        }
        // A byte that is not ASCII: the first of a letter of several bytes
        // as UTF-8 writes it (no longer than it must be, no half of a
        // UTF-16 pair, nothing beyond U+10FFFF), or no UTF-8.
        lineHasLetters_ = true;
        ++i;
        if (b >= 0xC2 && b <= 0xDF) {
            needed_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            needed_ = 2;
            low_ = b == 0xE0 ? 0xA0 : 0x80;
            high_ = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            needed_ = 3;
            low_ = b == 0xF0 ? 0x90 : 0x80;
            high_ = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            lineNotUtf8(lineStart, &windowsFrom, keep);
        }
    }
    lineBegunBefore_ = lineStart < n;
    return windowsFrom;
}

void RecordReader::lineNotUtf8(qsizetype lineStart, qsizetype* windowsFrom, bool keep)
{
    if (lineJudged_)
        return;
    lineJudged_ = true;
    switch (encoding_) {
    case Encoding::Windows1252: return;
    case Encoding::Utf8: throw NotOneEncoding(rawLine_, decidedBy_, false, byteOrderMark_);
    case Encoding::NotKnownYet: break;
    }
    // The first line that is not ASCII decides: the file is Windows-1252
    // from this line on, and every line before it is ASCII.
    encoding_ = Encoding::Windows1252;
    decidedBy_ = rawLine_;
    if (lineStart >= 0) {
        *windowsFrom = lineStart;
        return;
    }
    *windowsFrom = 0;
    if (keep)
        readLastLineAsWindows1252();
}

void RecordReader::lineEnded()
{
    if (lineHasLetters_ && !lineJudged_) {
        // A line that is UTF-8 throughout.
        if (encoding_ == Encoding::Windows1252)
            throw NotOneEncoding(rawLine_, decidedBy_, true, false);
        if (encoding_ == Encoding::NotKnownYet) {
            encoding_ = Encoding::Utf8;
            decidedBy_ = rawLine_;
        }
    }
    lineHasLetters_ = lineJudged_ = false;
}

void RecordReader::readLastLineAsWindows1252()
{
    // The line began in an earlier piece, whose bytes went onto the text as
    // they lie: they are the text from its last line feed on (every line
    // before it is ASCII, and the record being read begins there or before).
    const qsizetype from = buf_.lastIndexOf('\n') + 1;
    const QByteArray bytes = buf_.sliced(from);
    buf_.truncate(from);
    buf_ += windows1252AsUtf8(bytes);
    // A place of the scan in the line moves by what its letters before it became.
    const qsizetype lineAt = base_ + from;
    for (qsizetype* place : {&scan_, &quoteFrom_, &unclosedFrom_})
        if (*place > lineAt)
            *place = lineAt + windows1252AsUtf8(QByteArrayView(bytes).first(*place - lineAt)).size();
}

void RecordReader::CheckRestIsOneEncoding()
{
    while (fill(false)) {
    }
}

RecordReader::Status RecordReader::end()
{
    // The file at the end of its reading is the one opened: its size and
    // times as they were, and its name leading to it.
    const auto now = accountOf(file_.handle());
    const auto named = accountAt(file_.fileName());
    if (!now || *now != opened_ || !named || named->device != opened_.device || named->inode != opened_.inode)
        throw ChangedWhileRead(file_.fileName());
    return End;
}

RecordReader::Status RecordReader::next(QByteArrayView* record)
{
    if (done_)
        return eof_ ? end() : End;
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
                return end();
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
    return QStringLiteral("Line %1 is longer than %2 characters (a character such as an emoji counting two), longer than "
                          "any line of a tax file: the file is not read on.")
        .arg(line)
        .arg(kMaxRecordChars);
}

QString RecordReader::NotOneEncoding::text() const
{
    const QString saveAgain = QStringLiteral(": the file is not in one encoding, and its letters could be read only by guessing "
                                             "which encoding each line was written in. Save the file again in one encoding, "
                                             "UTF-8 or ANSI (Windows-1252).");
    if (byteOrderMark)
        return QStringLiteral("The file begins with a byte order mark, which marks UTF-8 text, but line %1 is not UTF-8").arg(line) +
               saveAgain;
    if (toUtf8)
        return QStringLiteral("Line %1 is UTF-8 text, but line %2 before it is not UTF-8 (it reads as ANSI, Windows-1252)")
                   .arg(line)
                   .arg(since) +
               saveAgain;
    return QStringLiteral("Line %1 is not UTF-8 text (it reads as ANSI, Windows-1252), but line %2 before it is UTF-8")
               .arg(line)
               .arg(since) +
           saveAgain;
}

QString RecordReader::ChangedWhileRead::text() const
{
    return QStringLiteral("The file '%1' changed while it was being read: another program wrote to it, or put another file "
                          "in its place, and what was read may be parts of two files. Import the file once nothing is "
                          "writing it.")
        .arg(QDir::toNativeSeparators(fileName));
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
        scan::RecordReader reader(FileName);
        QByteArrayView record;
        for (;;) {
            const auto status = reader.next(&record);
            if (status == scan::RecordReader::End)
                break;
            if (status == scan::RecordReader::LoneCarriageReturn)
                throw lh::Error(5, kSource, scan::CarriageReturnOnlyText());
            if (status == scan::RecordReader::NotPlainText)
                throw lh::Error(5, kSource, scan::NotPlainTextText());
            records << record.toByteArray();
        }
    } catch (const scan::RecordReader::Refused& e) {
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
