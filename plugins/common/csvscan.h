#pragma once
// The reading rules of the comma-separated reader (csv.h), for the reader
// itself and for the import's table of a tax file (importfile.h). A file is
// read record by record, so that what it holds beyond the record being read
// is never in memory twice: a county's file is read with memory for its
// values, not for the file.
//
//   csv::scan::RecordReader reader(path);        // error 53 when missing
//   QByteArrayView record;                       // its text in UTF-8
//   while (reader.next(&record) == csv::scan::RecordReader::Record)
//       csv::scan::ForEachValue(record, [](QByteArrayView value, QByteArray* made) { ... });
//
// The text is handed out in UTF-8, whatever the file's encoding: a file of
// UTF-8 as its bytes lie, a Windows-1252 file's letters made UTF-8. Commas,
// quotes and line ends are the same single bytes in both, never part of a
// letter of several bytes. ForEachValue hands each value as a view of the
// record; a value that had to be made (a doubled quote inside quotes, or
// text after the closing quote) comes as `made` too, which the sink may
// move from. An empty value is an empty view.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <algorithm>
#include <exception>

namespace csv::scan {

// The records of a file, one at a time. The file's text is UTF-8 when the
// whole file is valid UTF-8 (a byte order mark at its start is no part of
// it), else Windows-1252. A reader told to read UTF-8
// that meets bytes that are not goes on in Windows-1252 when all the text
// it has handed out is ASCII (it reads the same in both); else it raises
// NotUtf8, and the file is read again as Windows-1252 (ReadRecords below
// does both; CheckRestIsUtf8 tells before a refusal whose text depends on
// what was read so far).
//
// A record ends at a line end outside quotes: a line feed, with the
// carriage return before it when there is one (the line end is no part of
// the record). A value that begins with a double quote runs to its closing
// quote, across commas and line breaks, a doubled quote standing for one
// quote. A quoted value that is never closed ends at the end of its line
// instead. A text ending in a line end has an empty last record; an empty
// text has none. A carriage return alone ends nothing.
class RecordReader {
public:
    enum class Encoding { Utf8, Windows1252 };
    // The bytes read from the file at a time.
    static constexpr qint64 kPieceBytes = 1 << 20;
    // The longest record read: a line of a county's file is a few hundred
    // characters, one with every column the import reads at its width about
    // 8,000, and no line of a tax file comes near this. A record growing past
    // it raises LineTooLong at once, so a file without line ends (or of one
    // endless line) is refused having read about a piece beyond it, in a few
    // megabytes of memory, whatever its size. Characters are counted as a
    // QString counts them (a letter beyond U+FFFF is two).
    static constexpr qsizetype kMaxRecordChars = qsizetype(1) << 22;
    // The file is opened here: one that does not exist raises error 53
    // (file not found), one that cannot be read 70 (permission denied).
    explicit RecordReader(const QString& fileName, Encoding encoding = Encoding::Utf8);

    // The text is not UTF-8, and text that reads otherwise in Windows-1252
    // has gone out (a reader of Encoding::Utf8 only).
    struct NotUtf8 : std::exception {
        const char* what() const noexcept override { return "not UTF-8"; }
    };
    // A record grew past kMaxRecordChars; `line` is the line it began on.
    struct LineTooLong : std::exception {
        explicit LineTooLong(int l) : line(l) {}
        const char* what() const noexcept override { return "line too long"; }
        // Why the file is refused, naming the line.
        QString text() const;
        int line;
    };

    enum Status {
        Record,          // `record` holds the next record
        End,             // no record is left
        LoneCarriageReturn, // the first record holds a carriage return no line feed follows (below)
        NotPlainText,       // the first record holds a NUL character (NotPlainTextText)
    };
    // The next record's text in UTF-8, a view that holds until the next call. The first
    // record, the header line, is refused as soon as it is known to hold a
    // carriage return that no line feed follows: the file's lines end in a
    // carriage return alone, and it would be read as one line (the whole
    // file). A record longer than kMaxRecordChars raises LineTooLong as soon
    // as it grows past it. A file that cannot be read on raises error 57.
    Status next(QByteArrayView* record);

    // Reads the rest of the file and raises NotUtf8 when it is not UTF-8
    // and what was read so far reads otherwise in Windows-1252.
    void CheckRestIsUtf8();

private:
    // Reads one more piece of the file, onto the text when `keep`; false
    // at the file's end.
    bool fill(bool keep);
    // Bytes that are not UTF-8 met: `rest` and what follows are read as
    // Windows-1252, or NotUtf8 raised.
    void readOnAsWindows1252(QByteArrayView rest, bool keep);
    char at(qsizetype absolute) const { return buf_.at(absolute - base_); }
    // The characters of the text from `from` to `to` (places in the whole text).
    qsizetype charactersBetween(qsizetype from, qsizetype to) const;

    QFile file_;
    Encoding encoding_;
    QByteArray bytes_; // the piece read, after the bytes of a letter the last piece cut short
    bool asciiOut_ = true; // the buffer's text so far came from ASCII bytes alone (it reads the same in Windows-1252)
    bool atStart_ = true;  // nothing of the file has been read yet (a byte order mark may come)
    bool eof_ = false;

    QByteArray buf_;     // the text from base_ on, in UTF-8
    qsizetype base_ = 0; // place of buf_[0] in the whole text
    qsizetype start_ = 0; // the record being read (places in the whole text)
    qsizetype scan_ = 0;
    bool inQuotes_ = false, fieldStart_ = true;
    qsizetype quoteFrom_ = -1;
    qsizetype unclosedFrom_ = -1; // from here on a quoted value is known never to close (-1: nowhere yet)
    bool first_ = true, endedByLineFeed_ = false, done_ = false;
    int line_ = 1; // the line the record being read begins on
    // Raises LineTooLong when the record being read runs past `end` and
    // past the bound.
    void checkLength(qsizetype end) const;
};

// Calls `read` with a RecordReader of the file and gives back what it
// gives: the file read as UTF-8 when it is valid UTF-8, else as
// Windows-1252. A file whose first bytes that are not UTF-8 come after
// text that is not ASCII is read a second time, by a second call of `read`.
template <class Read>
auto ReadRecords(const QString& fileName, Read&& read)
{
    try {
        RecordReader reader(fileName);
        return read(reader);
    } catch (const RecordReader::NotUtf8&) {
        RecordReader reader(fileName, RecordReader::Encoding::Windows1252);
        return read(reader);
    }
}

// Whether the file's lines end in a carriage return alone: its first record
// (the header line) holds a carriage return that no line feed follows. Such
// a file is refused (CarriageReturnOnlyText says why), not read as one line.
bool EndsLinesWithCarriageReturnOnly(QByteArrayView header);
QString CarriageReturnOnlyText();
// Why a file whose header line holds a NUL character is refused: no tax
// file's text holds one, and a file saved as Unicode (UTF-16, two bytes a
// character) holds one beside every letter; read on, it would be refused
// for whatever its NULs happen to break first.
QString NotPlainTextText();

// A record is blank when nothing but spaces is left of it.
bool IsBlank(QByteArrayView record);
// A value (UTF-8) is white space alone, as QString::trimmed takes white
// space: nothing is left of it trimmed.
bool IsWhiteSpace(QByteArrayView value);

inline constexpr char kComma = ',';
inline constexpr char kQuote = '"';

// The line feeds a record holds (inside quoted values).
inline int LineFeeds(QByteArrayView record) { return int(std::count(record.cbegin(), record.cend(), '\n')); }

// Where the next comma from `from` lies: the record's size when none does.
inline qsizetype NextComma(QByteArrayView record, qsizetype from)
{
    return std::find(record.cbegin() + from, record.cend(), kComma) - record.cbegin();
}

// The values of one record, split at commas outside quotes. A value that
// begins with a double quote loses its quotes and keeps what they enclose
// (commas and line breaks included); text after the closing quote is kept;
// a quote inside an unquoted value is an ordinary character. A comma at the
// very end leaves one empty value after it.
template <class Sink>
void ForEachValue(QByteArrayView record, Sink&& sink)
{
    const qsizetype n = record.size();
    qsizetype i = 0;
    for (;;) {
        if (i < n && record[i] == kQuote) {
            // A quoted value: the enclosed text, then whatever follows the
            // closing quote up to the next comma. `made` is used only once
            // the value is no longer one piece of the record.
            const qsizetype start = ++i;
            qsizetype from = start;
            qsizetype end = -1;
            bool simple = true;
            QByteArray made;
            for (; i < n; ++i) {
                if (record[i] != kQuote)
                    continue;
                if (i + 1 < n && record[i + 1] == kQuote) {
                    simple = false;
                    made += record.sliced(from, i - from);
                    made += kQuote;
                    from = ++i + 1;
                    continue;
                }
                end = i;
                break;
            }
            if (end < 0) { // never closed: the rest of the record
                end = n;
            } else {
                ++i; // past the closing quote
            }
            if (!simple)
                made += record.sliced(from, end - from);
            const qsizetype comma = NextComma(record, i);
            if (comma > i) {
                if (simple)
                    made = record.sliced(start, end - start).toByteArray();
                simple = false;
                made += record.sliced(i, comma - i);
            }
            if (simple)
                sink(record.sliced(start, end - start), static_cast<QByteArray*>(nullptr));
            else
                sink(QByteArrayView(made), &made);
            i = comma;
        } else {
            // An unquoted value, quotes inside it included, runs to the comma.
            const qsizetype comma = NextComma(record, i);
            sink(record.sliced(i, comma - i), static_cast<QByteArray*>(nullptr));
            i = comma;
        }
        if (i >= n)
            break;
        ++i; // past the comma
        if (i == n) {
            sink(QByteArrayView(), static_cast<QByteArray*>(nullptr));
            break;
        }
    }
}

} // namespace csv::scan
