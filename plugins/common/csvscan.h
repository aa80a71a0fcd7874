#pragma once
// The reading rules of the comma-separated reader (csv.h), for the reader
// itself and for the import's table of a tax file (importfile.h), which
// keeps the values as places in the file's text instead of one text each.
//
//   const QString text = csv::scan::ReadText(path);          // error 53 when missing
//   for (const csv::scan::Span& r : csv::scan::Records(text))
//       csv::scan::ForEachValue(csv::scan::view(text, r), [](QStringView value, QString* made) { ... });
//
// ForEachValue hands each value as a view of the record; a value that had
// to be made (a doubled quote inside quotes, or text after the closing
// quote) comes as `made` too, which the sink may move from. An empty value
// is an empty view.

#include <QList>
#include <QString>
#include <QStringView>

namespace csv::scan {

// A record: where it starts in the text and how long it is.
struct Span {
    qsizetype from = 0;
    qsizetype size = 0;
};
inline QStringView view(const QString& text, const Span& s) { return QStringView(text).sliced(s.from, s.size); }

// The file's text: UTF-8 when it is valid UTF-8, else Windows-1252. A file
// that does not exist raises error 53 (file not found).
QString ReadText(const QString& fileName);

// The records of the text. A record ends at a line end outside quotes: a
// line feed, with the carriage return before it when there is one (the line
// end is no part of the record). A value that begins with a double quote
// runs to its closing quote, across commas and line breaks, a doubled quote
// standing for one quote. A quoted value that is never closed ends at the
// end of its line instead. A text ending in a line end has an empty last
// record; an empty text has none. A carriage return alone ends nothing.
QList<Span> Records(const QString& text);

// Whether the file's lines end in a carriage return alone: its first record
// (the header line) holds a carriage return that no line feed follows. Such
// a file is refused (CarriageReturnOnlyText says why), not read as one line.
bool EndsLinesWithCarriageReturnOnly(QStringView header);
QString CarriageReturnOnlyText();

// A record is blank when nothing but spaces is left of it.
bool IsBlank(QStringView record);

inline constexpr char16_t kComma = u',';
inline constexpr char16_t kQuote = u'"';

// The values of one record, split at commas outside quotes. A value that
// begins with a double quote loses its quotes and keeps what they enclose
// (commas and line breaks included); text after the closing quote is kept;
// a quote inside an unquoted value is an ordinary character. A comma at the
// very end leaves one empty value after it.
template <class Sink>
void ForEachValue(QStringView record, Sink&& sink)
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
            QString made;
            for (; i < n; ++i) {
                if (record[i] != kQuote)
                    continue;
                if (i + 1 < n && record[i + 1] == kQuote) {
                    simple = false;
                    made += record.sliced(from, i - from);
                    made += QChar(kQuote);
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
            qsizetype comma = record.indexOf(QChar(kComma), i);
            if (comma < 0)
                comma = n;
            if (comma > i) {
                if (simple)
                    made = record.sliced(start, end - start).toString();
                simple = false;
                made += record.sliced(i, comma - i);
            }
            if (simple)
                sink(record.sliced(start, end - start), static_cast<QString*>(nullptr));
            else
                sink(QStringView(made), &made);
            i = comma;
        } else {
            // An unquoted value, quotes inside it included, runs to the comma.
            qsizetype comma = record.indexOf(QChar(kComma), i);
            if (comma < 0)
                comma = n;
            sink(record.sliced(i, comma - i), static_cast<QString*>(nullptr));
            i = comma;
        }
        if (i >= n)
            break;
        ++i; // past the comma
        if (i == n) {
            sink(QStringView(), static_cast<QString*>(nullptr));
            break;
        }
    }
}

} // namespace csv::scan
