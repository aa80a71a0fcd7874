#pragma once
// Conversions and date arithmetic of the runtime: the leading-number value
// of a text, whole numbers rounded half to even, text to date, date parts,
// date addition and differences. Dates are naive QDateTime values (see
// clock.h); the runtime's date number (days from 30 December 1899, the
// fraction being the time of day) is available through ToDateNumber and
// FromDateNumber. Dates run from 1 January 100 to 31 December 9999.

#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace lh {

// ---- numbers ---------------------------------------------------------------

// The number at the start of a text (Val): blanks, tabs and line feeds are
// skipped everywhere, an optional sign, digits, one ".", an exponent
// ("E" or "D"), and the "&H"/"&O" prefixes for hexadecimal and octal; 0 when
// the text does not begin with a number. "12abc" -> 12, " 1 2 3" -> 123,
// "$5" -> 0, "1,234" -> 1.
double Val(const QString& text);

// A double rounded to the nearest whole number, halves to the even
// neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2).
double RoundHalfEven(double value);
// Rounded to `places` decimals, halves to the even neighbour, as the
// runtime's Round (which works on the decimal value of the double).
double Round(double value, int places = 0);

// Whole numbers as CInt (16-bit) and CLng (32-bit): rounded half to even;
// overflow (error 6) out of range. The variant forms take numbers,
// Currency, Booleans (True = -1), Empty (0) and text that reads fully as a
// number ("12.5", " 1,234 ", "$3" -> type mismatch for anything else);
// Null raises "Invalid use of Null".
int CInt(double value);
qint32 CLng(double value);
int CInt(const QVariant& value);
qint32 CLng(const QVariant& value);
// CDbl: the same inputs as CLng, not rounded.
double CDbl(const QVariant& value);

// Whether a variant is a number or text that reads fully as one (IsNumeric).
bool IsNumeric(const QVariant& value);
// Reads a whole text as a number (blanks around, thousands separators, a
// leading "$", sign, brackets for negative, exponent); nullopt otherwise.
std::optional<double> ParseNumber(const QString& text);

// ---- dates -----------------------------------------------------------------

// Days from 30 December 1899 with the time as fraction (the runtime's date
// number; negative days before 1899 keep a positive time fraction).
double ToDateNumber(const QDateTime& value);
QDateTime FromDateNumber(double number);
// Day 0: 30 December 1899, midnight (a time alone sits on this day).
QDateTime DayZero();

// Text to date (CDate/DateValue), US order month/day/year: the one reader
// of a date as text, for the clerk's boxes, the data layer's date literals
// (#3/5/2006#) and date text stored where a date belongs:
//   "12/11/2026", "1/2/2026", "1-2-26", "2026-12-11" (year first),
//   "2026-12-11T16:25:38" (the stored form with a T),
//   "12/11/2026 4:25:38 PM", "12/11/2026 16:25", "4:25 PM" (time alone, on
//   day 0), "Dec 11, 2026", "11 December 2026", "December 11 2026",
//   "12/11" (current year), with optional weekday name.
// Two-digit years: 00..29 -> 2000..2029, 30..99 -> 1930..1999.
// Blank text and anything else -> nullopt.
std::optional<QDateTime> ParseDate(const QString& text);
// IsDate: a date value, or text that ParseDate reads.
bool IsDate(const QVariant& value);
// CDate: dates as they are, text through ParseDate, numbers as date numbers;
// type mismatch otherwise, "Invalid use of Null" for Null.
QDateTime CDate(const QVariant& value);

// Date parts.
int Year(const QDateTime& d);
int Month(const QDateTime& d);
int Day(const QDateTime& d);
int Hour(const QDateTime& d);
int Minute(const QDateTime& d);
int Second(const QDateTime& d);

// Weekday numbers and the first day of the week (vbSunday = 1 ... vbSaturday = 7).
enum FirstDayOfWeek { vbUseSystemDayOfWeek = 0, vbSunday = 1, vbMonday, vbTuesday, vbWednesday, vbThursday, vbFriday, vbSaturday };
enum FirstWeekOfYear { vbUseSystem = 0, vbFirstJan1 = 1, vbFirstFourDays = 2, vbFirstFullWeek = 3 };
// 1..7, 1 being `firstDay` (Sunday unless told).
int Weekday(const QDateTime& d, int firstDay = vbSunday);

// The date without its time / the time on day 0.
QDateTime DateOnly(const QDateTime& d);
QDateTime TimeOnly(const QDateTime& d);

// DateSerial: out-of-range months and days roll over (month 13 is January of
// the next year, day 0 the last day of the previous month); years 0..29 are
// 2000..2029 and 30..99 1930..1999, as the runtime read them. Overflow
// (error 6) outside 100..9999.
QDateTime DateSerial(int year, int month, int day);
// TimeSerial on day 0; hours, minutes and seconds roll over.
QDateTime TimeSerial(int hour, int minute, int second);

// Intervals, case-insensitive: "yyyy" years, "q" quarters, "m" months,
// "y" day of year, "d" days, "w" weekdays, "ww" weeks, "h" hours, "n"
// minutes, "s" seconds. An unknown interval raises invalid procedure call.
//
// DateAdd: months, quarters and years keep the day, clamped to the month's
// last day (31 Jan + 1 month = 28/29 Feb); "y", "d", "w" add days, "ww"
// weeks. A fractional number is rounded to a whole one, halves to even.
// A result outside 100..9999 raises invalid procedure call (5).
QDateTime DateAdd(const QString& interval, double number, const QDateTime& date);
// DateDiff: the number of interval boundaries crossed from date1 to date2
// (negative when date2 is earlier): "yyyy" year boundaries, "m" month
// boundaries, "d"/"y" midnights, "ww" week starts (firstDay), "w" whole weeks,
// "h"/"n"/"s" hour, minute and second boundaries.
qint64 DateDiff(const QString& interval, const QDateTime& date1, const QDateTime& date2, int firstDay = vbSunday);
// DatePart: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s".
int DatePart(const QString& interval, const QDateTime& date, int firstDay = vbSunday, int firstWeek = vbFirstJan1);

// Seconds since midnight with fraction (the runtime's Timer), from lh::appClock().
double Timer();
// The current date and time / today at midnight, from lh::appClock().
QDateTime Now();
QDateTime Today();

} // namespace lh
