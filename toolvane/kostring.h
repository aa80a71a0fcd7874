#pragma once
// koString: the string functions behind the delimited-list, quoting,
// comparison, filling and checksum members of BrennaFunctions, and behind
// the keyed string array.
//
// Every text goes through the single-byte code page Windows-1252 on its way
// in (and the result on its way out), so lengths, positions and checksums
// count one byte a character: a character that code page cannot hold comes back as "?".
// Boolean answers are the 16-bit truth values, -1 for true and 0 for false.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tv::ko {

// ---- Windows-1252 -----------------------------------------------------------

// Text to Windows-1252 bytes; characters outside the code page become '?'.
QByteArray toAnsi(const QString& text);
// Windows-1252 bytes to text (each byte one character).
QString fromAnsi(const QByteArray& bytes);
// The text as it comes back from a trip through the code page.
QString ansi(const QString& text);

// ---- delimited lists ------------------------------------------------------

// Items are numbered from 1; the delimiter may be several characters long
// and is matched without regard to letter case. An empty delimiter never
// splits. An empty text holds one (empty) item.
int ItemCount(const QString& text, const QString& delimiter);
// Item `itm`; with `count` above 1, that many items from `itm` on, joined by
// the delimiter. An item below 1 or beyond the last gives "".
QString Item(const QString& text, const QString& delimiter, int itm, int count = 0);

// The same honouring quoted parts: a part that starts with the quote text
// runs to the next lone quote text, and a delimiter inside it does not split;
// a doubled quote inside it stands for one quote; the enclosing quotes are
// not part of the item. (The rules of the common comma-separated format.)
QString ItemX(const QString& text, const QString& delimiter, int itm, const QString& quote);
int ItemCountX(const QString& text, const QString& delimiter, const QString& quote);

// -1 when the two texts are equal without regard to letter case, blanks
// around either of them ignored; 0 otherwise.
int IsSame(const QString& a, const QString& b);
// The position of the first item equal to `item` (as IsSame), 0 when none.
int WhichItem(const QString& text, const QString& delimiter, const QString& item);

// Every occurrence of `find` replaced by `replacement`, in one pass from left
// to right: text just inserted is never searched again (so a replacement
// that holds the sought text cannot loop). Both values of `singlePass` give
// this one pass. An empty `find` changes nothing.
QString RepStr(const QString& text, const QString& find, const QString& replacement,
               bool singlePass, bool ignoreCase);

// The number in `number` (a text) formatted with `format` (digit places "#"
// and "0", "," for thousands separators) followed by its English ordinal
// suffix: "1st", "2nd", "3rd", "4th", "11th", "12th", "1,021st". A text that
// does not hold a number comes back unchanged.
QString th(const QString& number, const QString& format);

// `text` between `opener` and its matching closer: "[" -> "]", "(" -> ")",
// "{" -> "}", "<" -> ">"; any other character closes with itself. A longer
// opener closes with its characters' closers in reverse order.
QString Encase(const QString& text, const QString& opener);
// In single quotes / double quotes; nothing inside is changed.
QString sq(const QString& text);
QString dq(const QString& text);

// -1 when `value` lies in `range`: values and ranges "low-high" separated by
// ",". Numbers compare by value (so 1 and 01 are the same district), other
// texts as IsSame. 0 otherwise.
int IsInRange(const QString& range, const QString& value);

// `text` without any of the characters of `what` (anyOf) or without every
// occurrence of the sequence `what`.
QString Remove(const QString& text, const QString& what, bool anyOf);
// `text` keeping only the characters that occur in `what`, in their order
// (anyOf), or only the occurrences of the sequence `what`.
QString Retain(const QString& text, const QString& what, bool anyOf);
// `text` repeated `times` times ("" for 0 or less).
QString Repeat(int times, const QString& text);

// CRC-32 of the text's single-byte form (the common polynomial 0xEDB88320,
// initial value and final inversion 0xFFFFFFFF), as a signed 32-bit value.
qint32 CRC32(const QString& text);
// The same as 8 upper-case hexadecimal digits.
QString CRC32Hex(const QString& text);

// Fills a template: every occurrence of each field (exact letter case) in
// `text` replaced by its replacement, the pairs applied in order; pairs
// with an empty field are skipped.
void DInsert(QString& text, const QList<QPair<QString, QString>>& pairs);

} // namespace tv::ko
