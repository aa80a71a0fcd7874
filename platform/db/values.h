#pragma once
// How values travel between the program and the database file. A value
// passes between them as one StoredValue (below): its storage class and
// the number, or the bytes of a text or a blob. Every parameter bound is a
// program value made one (toStoredValue); every value read, a column of a
// row or a SQL function's argument, is one made the program's value by its
// column's field type (toProgramValue).
//
//   program (QVariant)            stored (StoredValue: storage, value)
//   -----------------------       -----------------------------------------
//   lh::Null(), Empty             Null
//   bool                          Integer 1 / 0
//   int, qlonglong                Integer
//   double                        Real
//   lh::Currency                  Real; read back rounded to four places
//   QDate / QDateTime (naive)     Text "YYYY-MM-DD HH:MM:SS" (a date alone
//                                 has 00:00:00, a time alone sits on
//                                 1899-12-30), so text order is time order
//   QString                       Text, UTF-8 (text columns are COLLATE
//                                 NOCASE); an empty text is a text, never Null
//   QByteArray                    Blob; an empty blob is a blob
//
//   StoredRoom room;
//   StoredValue s = toStoredValue(QDate(2026, 4, 30), room); // Text "2026-04-30 00:00:00"
//   toProgramValue(s, FieldType::Date);                      // QDateTime 2026-04-30 00:00:00
//   toProgramValue(statement.storedAt(0), FieldType::Text);  // what Statement::value gives
//
// What a column holds is known from its declared type: each field type has
// one declared type name (fieldTypeDeclaration) and
// reading maps the declared type back (fieldTypeOf). Columns of expressions
// (Count(*), Sum(...)) have no declared type and are read by what they hold.

#include "platform/runtime/currency.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>
#include <optional>

namespace lh::db {

// Field types. The numbers are stored in LhFieldInfo and passed by callers
// (AddFieldIfMissing takes 4 Long, 10 Text, 12 Memo), so they never change.
enum class FieldType : int {
    Unknown = 0,
    Boolean = 1,
    Byte = 2,
    Integer = 3,   // 16-bit
    Long = 4,      // 32-bit
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    Guid = 15,
    BigInt = 16,
    Decimal = 20,
};

// The declared type written into CREATE TABLE for a field type; `size` is
// used for Text ("VARCHAR(50)"). Text and Memo columns get COLLATE NOCASE
// from the definitions layer, not from here.
// `keptAsWritten`: the declaration of a column that converts nothing
// written to it (FieldDef::keptAsWritten), "DATETIME BLOB" for a Date (a
// date by its first word, no affinity by SQLite's rule for a name that
// holds "BLOB"); empty for the other types, which have none.
QString fieldTypeDeclaration(FieldType type, int size = 0, bool keptAsWritten = false);
// The field type of a declared type (as PRAGMA table_info or
// sqlite3_column_decltype report it); `size` receives a Text size,
// `keptAsWritten` whether it is the type's declaration without conversion.
FieldType fieldTypeOf(const QString& declaredType, int* size = nullptr, bool* keptAsWritten = nullptr);
// Whether values of the type are text (Text, Memo).
bool isTextType(FieldType type);
// Readable type name ("Text", "Currency", ...).
QString fieldTypeName(FieldType type);

// ---- dates -------------------------------------------------------------

// The stored text of a naive date-time: "YYYY-MM-DD HH:MM:SS".
QString toStoredDate(const QDateTime& value);
// The same text written into `out` (room for kStoredDateMax characters,
// no NUL added); returns its length. For binding without a QString between.
inline constexpr int kStoredDateMax = 32;
int storedDateChars(const QDateTime& value, char* out);
QString toStoredDate(const QDate& value);
// Whether the stored text holds the date as it is: a four-digit year
// without a sign, 0001 to 9999 (text order is then time order).
bool isStorableDate(const QDate& value);
// Reads stored date text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "T" between,
// fractional seconds ignored); nullopt for anything else.
std::optional<QDateTime> fromStoredDate(const QString& text);
// The same for text as the engine holds it (UTF-8), without a QString
// between, for the two forms this layer writes ("YYYY-MM-DD HH:MM:SS",
// "YYYY-MM-DD"); nullopt for anything else (fromStoredDate reads the rest).
std::optional<QDateTime> storedDateOf(const char* text, qsizetype length);
// Replaces every #date# literal that stands outside quoted text, bracketed
// names and comments with the stored date text in single quotes (the date
// read as lh::ParseDate reads a date's text, the one reader of it):
// "Where D>=#03/05/2006#" -> "Where D>='2006-03-05 00:00:00'". A #...#
// pair that does not hold a date raises error 3075.
QString convertDateLiterals(const QString& sql);

// ---- values --------------------------------------------------------------

// A value as the file holds it, the one form in which the data layer
// binds a parameter and reads a column of a row or a SQL function's
// argument: its storage class (the engine's own numbers), and the whole
// number, the real, or the bytes of a text (UTF-8) or a blob. The bytes
// are a view, never a copy: read from a row, of the engine's bytes, valid
// for as long as the row stands (until the statement's next step or
// reset; a function's argument, until it returns); made for binding, of
// the program value or of the room toStoredValue wrote it into.
enum class Storage { Integer = 1, Real, Text, Blob, Null };
struct StoredValue {
    Storage storage = Storage::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;
};

// The value read from a column of the given type, as the program sees it:
// Null as lh::Null(), Currency as lh::Currency, Boolean as bool, dates as
// naive QDateTime, whole numbers as int (qlonglong when too big), text as
// a QString of its own.
QVariant toProgramValue(const StoredValue& stored, FieldType type);

// A program value as the file holds it (the table above), for binding: a
// blob views the value's own bytes; a text or a date is written into
// `room` (a short one stays on the stack), which must outlive the result.
// Empty and Null are Null. An unsigned number above the largest stored
// integer raises overflow (6), never wraps.
using StoredRoom = QVarLengthArray<char, 256>;
StoredValue toStoredValue(const QVariant& value, StoredRoom& room);

// A program value converted for a column of the given type, as an assignment
// to that column converts it: text into a number, date, money or flag
// column is read as one ("12.50", "3/5/2006", "True"); a value that cannot be
// converted raises 3464 (type mismatch). Empty becomes Null.
QVariant coerceForField(const QVariant& value, FieldType type);

// ---- values computed in SQL ------------------------------------------------
// A column of an expression (Sum(Amount), Max(DatePosted), a CASE) has no
// declared type, so it reads as what SQLite holds: a money total as a double
// (ten checks of 0.10 sum to 0.99999999999999989), a date as its stored text.
// Money code reads such values through these, never through toDouble().
//
// Money in SQL: every connection has two functions that take an amount as
// reading it from a money column gives it (asCurrency below: a REAL rounded
// to four places, halves to even; a whole number as dollars; text that is
// an amount), so SQL never rounds an amount otherwise than the program:
//   SumMoney(x)    the exact sum, added in whole ten-thousandths (never a
//                  floating-point Sum(), which drifts over many rows). Null
//                  adds nothing; no row gives 0. Read it with currency()
//                  (Row::currency, Statement::currency, currencyValue). Up
//                  to 99,999,999,999.9999 it is a REAL, which SQL compares
//                  as a number; past that the exact amount as text, which
//                  currency() takes exactly or, past the money range, raises
//                  overflow (6) for that figure alone, the statement's other
//                  columns still read.
//   MoneyUnits(x)  one amount as a whole count of ten-thousandths (Null
//                  stays Null), to compare amounts or read them as units.
// An amount that is no amount (other text, a blob) fails the statement with
// type mismatch (3464), one past the money range with overflow (6).
//   db.currencyValue("Select SumMoney(Amount) From Checks Where PaymentID=?", {id});
//   "Select SumMoney(AmountPaid) Filter (Where Paid<>0), Count(*) From AssessedValues"

// As money: Currency as it is; a number rounded to four places, halves to
// even (0.99999999999999989 is 1.0000); money or number text parsed. Null
// and Empty (a sum over no rows, no row at all) are 0. Anything else raises
// 3464 (type mismatch); an amount past the money range, overflow 6.
lh::Currency asCurrency(const QVariant& value);
// As a date: a naive QDateTime as it is; stored date text, or a date as the
// clerk writes it (lh::ParseDate), read as one. Null and Empty give nullopt. Anything else
// raises 3464.
std::optional<QDateTime> asDate(const QVariant& value);

// ---- flags ----------------------------------------------------------------
// A flag is read one way in C++: a number is set when not 0. A text,
// blanks around it left out, is set when it is True, Yes or On (any case)
// or a finite number other than 0, and clear when it is False, No or Off,
// empty, or any other text. Null is clear. Written, a flag is 1 or 0: a
// bool binds as one, and an assignment to a flag column (coerceForField)
// takes the words and numbers and refuses any other text. What a file's
// flag column holds is 0, 1 or Null (the stored forms, below), so SQL asks
// it plainly: set is x<>0, clear coalesce(x,0)=0.

// As a flag, as above: a Boolean as it is; money and numbers set when not
// 0; text as above. Null, Empty, dates and anything else are clear.
bool asFlag(const QVariant& value);

// ---- the stored forms --------------------------------------------------------
// A flag, a date and an amount each have one stored form in the file, or
// Null, and the file itself keeps it: every Boolean, Date and Currency
// column of a table of the file carries a CHECK of its form
// (storedforms.h), so the sqlite3 shell and every other writer meets the
// refusal as the program does.
//   flag    0 or 1                                  x IN (0,1)
//   date    the stored text "YYYY-MM-DD HH:MM:SS" of a day and time that
//           exist, from the year 0001 to 9999 (isStorableDate, the dates
//           every reader of the program takes)
//                                                    datetime(x,'+0 days') IS x AND substr(x,1,4) IS NOT '0000'
//   amount  a number within the money range          x BETWEEN -922337203685477 AND 922337203685477
// Every reader therefore reads the one form: a flag in SQL as x<>0 or
// coalesce(x,0)=0, dates compared as their texts, amounts as numbers.

// Whether a column of the type has one stored form (Boolean, Date, Currency).
bool hasStoredForm(FieldType type);
// The condition the column's value meets in its stored form, as a CHECK
// writes it (Null meets it); empty for a type without one.
QString storedFormSql(FieldType type, QStringView column);
// What a column of the type holds, in the words of the file's refusal: "a
// flag is 0, 1 or Null"; empty for a type without a stored form.
QString storedFormRule(FieldType type);
// A value as a file of an earlier release may hold it, in its stored form,
// read as the program reads the column (toProgramValue): a flag's words and
// numbers (-1, 2 and 0.5 are set), a date's text in every form the clerk's
// boxes take (lh::ParseDate) and the other stored forms (fromStoredDate),
// an amount's number or text (lh::Currency::tryParse). Null, and text that
// is empty or blanks, give Null. A value already in its stored form comes
// back as it is. nullopt: no reading (a date that is no date or a number
// in a date column, an amount that is no amount or lies past the money
// range, a blob).
std::optional<QVariant> storedFormOf(FieldType type, const StoredValue& value);

} // namespace lh::db
