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
#include <functional>

namespace csv::scan {

// The records of a file, one at a time, read from one open descriptor. A
// file is one encoding: UTF-8 (a byte order mark at its start no part of
// the text) or Windows-1252. Its lines are judged by their bytes: a line
// of ASCII alone reads the same in both; a line holding other bytes is
// UTF-8 when they are UTF-8 throughout, else Windows-1252. The first line
// holding other bytes (or a byte order mark, which marks UTF-8) decides
// the file's encoding, and a later line of the other kind refuses the file
// (NotOneEncoding, naming that line): its letters could be read only by
// guessing which encoding each line was written in. A line's text is
// handed out in the file's encoding once it is known: a line is judged
// before a record holding it is handed out.
//
// The reading refuses a file that changed while it was read (ChangedWhileRead):
// at its end the open file's size and times must be those it had when it
// was opened, and the file's name must still lead to it. A file another
// program wrote meanwhile would be read as parts of two files.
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
    // The bytes read from the file at a time.
    static constexpr qint64 kPieceBytes = 1 << 20;
    // The longest record read: a line of a county's file is a few hundred
    // characters, one with every column the import reads at its width about
    // 8,000, and no line of a tax file comes near this. A record growing past
    // it raises LineTooLong at once, so a file without line ends (or of one
    // endless line) is refused having read about a piece beyond it, in a few
    // megabytes of memory, whatever its size. Characters are counted as a
    // QString counts them, as a column's width is (a letter beyond U+FFFF,
    // an emoji, is two).
    static constexpr qsizetype kMaxRecordChars = qsizetype(1) << 22;
    // The file is opened here: one that does not exist raises error 53
    // (file not found), one that cannot be read 70 (permission denied).
    // `afterEachPiece`, when given, is called after each piece is read from
    // the file (a test changes the file there).
    explicit RecordReader(const QString& fileName, std::function<void()> afterEachPiece = {});

    // Why the reading refuses the file; text() says so, naming the line or
    // the file.
    struct Refused : std::exception {
        virtual QString text() const = 0;
    };
    // A record grew past kMaxRecordChars; `line` is the line it began on.
    struct LineTooLong : Refused {
        explicit LineTooLong(int l) : line(l) {}
        const char* what() const noexcept override { return "line too long"; }
        QString text() const override;
        int line;
    };
    // Line `line` is not in the encoding line `since` decided (above): it is
    // UTF-8 after a line that is not (`toUtf8`), or not UTF-8 after UTF-8
    // (`byteOrderMark`: the UTF-8 of a byte order mark, `since` 1).
    struct NotOneEncoding : Refused {
        NotOneEncoding(int l, int s, bool u, bool mark) : line(l), since(s), toUtf8(u), byteOrderMark(mark) {}
        const char* what() const noexcept override { return "not one encoding"; }
        QString text() const override;
        int line, since;
        bool toUtf8, byteOrderMark;
    };
    // The file's size, times or identity at the end of its reading are not
    // those it had at its start.
    struct ChangedWhileRead : Refused {
        explicit ChangedWhileRead(QString f) : fileName(std::move(f)) {}
        const char* what() const noexcept override { return "changed while read"; }
        QString text() const override;
        QString fileName;
    };

    // The open file's size, times and identity (the reader's own, here for
    // its helpers).
    struct Account {
        qint64 size = 0, modified = 0, changed = 0; // times in nanoseconds
        quint64 device = 0, inode = 0;
        bool operator==(const Account&) const = default;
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
    // as it grows past it, a line not in the file's encoding NotOneEncoding
    // as soon as it is read, and End comes only once the file is known not
    // to have changed while it was read (else ChangedWhileRead). A file that
    // cannot be read on raises error 57.
    Status next(QByteArrayView* record);

    // Reads the rest of the file, keeping nothing, and raises NotOneEncoding
    // when a line of it is not in the file's encoding: a refusal whose text
    // holds what was read so far stands once the file is known to be read in
    // its own encoding.
    void CheckRestIsOneEncoding();

private:
    enum class Encoding { NotKnownYet, Utf8, Windows1252 };
    // Reads one more piece of the file, onto the text when `keep`; false
    // at the file's end.
    bool fill(bool keep);
    // Judges the piece's lines (above); returns where the piece's text in
    // Windows-1252 begins (its size: none of it).
    qsizetype judge(QByteArrayView piece, bool keep);
    // The line being judged holds a byte that is not UTF-8 (`lineStart`:
    // where it begins in the piece, -1 in an earlier one), or has ended.
    void lineNotUtf8(qsizetype lineStart, qsizetype* windowsFrom, bool keep);
    void lineEnded();
    // The text's last line, put onto it as its bytes lie, made the letters
    // they are in Windows-1252.
    void readLastLineAsWindows1252();
    // End, once the file is known to be the one opened (else ChangedWhileRead).
    Status end();
    char at(qsizetype absolute) const { return buf_.at(absolute - base_); }
    // The characters of the text from `from` to `to` (places in the whole text).
    qsizetype charactersBetween(qsizetype from, qsizetype to) const;

    QFile file_;
    Account opened_;
    std::function<void()> afterEachPiece_;
    QByteArray piece_;
    bool atStart_ = true; // nothing of the file has been read yet (a byte order mark may come)
    bool eof_ = false;

    // The judging of the lines by their bytes.
    Encoding encoding_ = Encoding::NotKnownYet;
    int decidedBy_ = 0;           // the line that decided the encoding
    bool byteOrderMark_ = false;
    int rawLine_ = 1;             // the line being judged
    bool lineBegunBefore_ = false; // it began in an earlier piece
    bool lineHasLetters_ = false;  // it holds a byte that is not ASCII
    bool lineJudged_ = false;      // it holds a byte that is not UTF-8
    int needed_ = 0;               // bytes still to come of a UTF-8 letter begun
    uchar low_ = 0x80, high_ = 0xBF; // the range of the next of them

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
