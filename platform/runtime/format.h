#pragma once
// Format strings: the runtime's Format function, with fixed US English names
// and separators whatever the machine's locale ("," thousands, "." decimals,
// "/" dates, ":" times, January..December, Sunday..Saturday, AM/PM).
//
// Number formats: up to four sections separated by ";" for a positive value,
// a negative value, zero and Null/empty, e.g.
//   "$ ###,##0.00;($ ###,##0.00);$ 0.00;$ 0.00"   "####0 Days;;Null"   "00"
//   "#.00"   "##0"   "###,##0 Items"   "0.0000"   "0%"
// Digits "0" (always shown) and "#" (shown when significant), "." decimal
// point, "," thousands (between digit placeholders) or scaling (just before
// the point or the end), "%" percent, E+/E- scientific, "\x" and "..."
// literal, other characters literal. A negative section drops the minus sign;
// an empty section falls back to the first (with minus sign for negatives);
// a value that rounds to zero in its section shows as zero (the zero
// section, else the first section without a sign). Numbers round half away
// from zero to the shown places (Currency exactly, a double read with 15
// significant digits, so 1.005 shows as 1.01 under "0.00").
// Named number formats: "General Number", "Currency", "Fixed", "Standard",
// "Percent", "Scientific", "Yes/No", "True/False", "On/Off".
//
// Date formats: d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm, q, y yy yyyy,
// h hh, n nn, s ss, ttttt, AM/PM am/pm A/P a/p AMPM (the 12-hour marker, any
// of them makes h and hh count on a 12-hour clock), "c", "/", ":", literals;
// case-insensitive ("MMM d, yyyy" = "mmm d, yyyy"); "m" after an hour is
// minutes. Named date formats: "General Date", "Long Date", "Medium Date",
// "Short Date", "Long Time", "Medium Time", "Short Time".
//
// Text formats ("@", "&", "<", ">", "!") are applied to text values.

#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// The money formats the program shows and edits amounts in, one name each,
// declared here once; a screen, a report or the engine takes the name,
// never the format spelled out.
namespace lh::formats {
// An amount shown: "$ 1,234.50", "($ 1,234.50)", zero and none "$ 0.00".
inline constexpr char Money[] = "$ ###,##0.00;($ ###,##0.00);$ 0.00;$ 0.00";
// The same with zero and none as "$0.00" (the deposit, dashboard and refund screens).
inline constexpr char MoneyBareZero[] = "$ ###,##0.00;($ ###,##0.00);$0.00;$0.00";
// An amount being typed: "$ 1,234.50"; and with its negatives in brackets.
inline constexpr char MoneyEdit[] = "$ ###,##0.00";
inline constexpr char MoneyEditSigned[] = "$ ###,##0.00;($ ###,##0.00)";
// An amount in a line of text: "$1,234.50".
inline constexpr char MoneyInText[] = "$#,##0.00";
// The street-light bill's box: an amount with its cents only where it has
// them ("$ 1,234.5"), zero "Null" and none "$0.00".
inline constexpr char MoneyShortOrNull[] = "$ ###,###.##;;Null;$0.00";
// Whole dollars (assessed values): "$ 12,500", "($ 12,500)", "$ 0"; typed "$12,500".
inline constexpr char Dollars[] = "$ ###,###,##0;($ ###,###,##0);$ 0;$ 0";
inline constexpr char DollarsEdit[] = "$###,###,##0";
// The change of a payment: "Over $ 2.50", "(Short $ 2.50)", "$ 0.00".
inline constexpr char OverShort[] = "Over $ ###,##0.00;(Short $ ###,##0.00);$ 0.00;$ 0.00";
// The runtime's named money format: "$1,234.50", "($1,234.50)".
inline constexpr char Currency[] = "Currency";

// The date formats, one name each, declared here beside the money formats;
// a screen, a control, a report or a sheet takes the name, never the
// format spelled out.
// The examples are of Thursday, March 5, 2026 at 4:25:38 PM.
// A date shown short: "3/5/2026" (the runtime's Short Date: the grids, the
// property sheet, the status bars, the owners' and checks' lists).
inline constexpr char ShortDate[] = "m/d/yyyy";
// A date and its time: "3/5/2026 4:25:38 PM" (a grid's or the property
// sheet's date whose time is not midnight, as GeneralDate gives it).
inline constexpr char ShortDateTime[] = "m/d/yyyy h:nn:ss AM/PM";
// A date in whole months and days: "03/05/2026" (what a date box takes
// through its mask and shows on the remittance screens, a report's date
// column, a spreadsheet's date cell).
inline constexpr char Date[] = "mm/dd/yyyy";
// The same with its weekday: "Thu 03/05/2026" (the date boxes of posting,
// deposits, refunds, services and exonerations without the focus, the
// cleared date of a deposit).
inline constexpr char DateWithWeekday[] = "ddd mm/dd/yyyy";
// With a two-digit year: "03/05/26" (the parcel screen's bills).
inline constexpr char DateShortYear[] = "mm/dd/yy";
// Written out: "Thursday, March 5, 2026" (the runtime's Long Date: a
// report's heading), "March 5, 2026" (a report's date line), "March 5,2026"
// (a school bill's DATED line).
inline constexpr char LongDate[] = "dddd, mmmm d, yyyy";
inline constexpr char MonthDayYear[] = "mmmm d, yyyy";
inline constexpr char MonthDayYearTight[] = "mmmm d,yyyy";
// With the month's short name: "Mar 5, 2026" (a date box without the focus),
// "Mar 5" (a printed bill's payment window), "Mar - 5" (the parcel screen's
// payment windows), "Thu Mar" (the about box's build day, before its
// ordinal).
inline constexpr char ShortMonthDayYear[] = "mmm d, yyyy";
inline constexpr char ShortMonthDay[] = "mmm d";
inline constexpr char ShortMonthDashDay[] = "mmm - d";
inline constexpr char WeekdayShortMonth[] = "ddd mmm";
// A time of day: "4:25 PM" (a status bar, a note's time stamp, the about
// box's build time, when a long task ends); with its seconds "4:25:38 PM"
// (the runtime's Long Time: the log's time).
inline constexpr char TimeOfDay[] = "h:nn AM/PM";
inline constexpr char LongTime[] = "h:nn:ss AM/PM";
// Hours, minutes and seconds on a 24-hour clock: "16:25:38"; a span of
// under a day taken as a time, "1:05:30" (the time a long task has left).
inline constexpr char HoursMinutesSeconds[] = "h:nn:ss";
// A date and time stamped on a page or a heading: "Thursday March 5, 2026
// 04:25 PM" (the finder's printed list), "03-05-2026 04:25PM" (the structure
// update's report), "Thu 3/5/2026 4:25 PM" (a plug-in's about box: its
// program file's date).
inline constexpr char PrintedOn[] = "dddd mmmm d, yyyy hh:nn ampm";
inline constexpr char DashedDateTime[] = "mm-dd-yyyy hh:nnampm";
inline constexpr char WeekdayDateTime[] = "ddd m/d/yyyy h:nn AMPM";
// A date and time in a file's name, with no character a name cannot hold:
// "03-05-26 4 PM" (a backup archive), "2026-03-05 162538" (a bill's PDF
// without a printer).
inline constexpr char ArchiveHour[] = "mm-dd-yy h ampm";
inline constexpr char FileNameStamp[] = "yyyy-mm-dd hhnnss";
// A precise time stamp: "03/05/2026 04:25:38.27PM", "{.##}" the hundredths
// of its second (BfDates' time stamps, which read it back).
inline constexpr char PreciseStamp[] = "mm/dd/yyyy hh:nn:ss{.##}AMPM";
// A spreadsheet's date and time: "03/05/2026 16:25:38" (the spreadsheet's
// own format code reads it alike: "mm" after an hour is minutes).
inline constexpr char SheetDateTime[] = "mm/dd/yyyy hh:mm:ss";
} // namespace lh::formats

namespace lh {

// The runtime's Format(value, format). Chooses by the value's type:
// Currency and numbers (and text that reads as a number) take number formats,
// dates (and text that reads as a date, when the format is a date format)
// take date formats; Empty and Null take the fourth section of a number format
// or give "" otherwise; Booleans format as -1/0. Without a format: the
// runtime's plain text of the value (GeneralText).
QString Format(const QVariant& value, const QString& format = {});
QString Format(double value, const QString& format);
QString Format(qint64 value, const QString& format);
inline QString Format(int value, const QString& format) { return Format(qint64(value), format); }
QString Format(Currency value, const QString& format);
QString Format(const QDateTime& value, const QString& format);
QString Format(const QDate& value, const QString& format);
inline QString Format(const char* text, const QString& format) { return Format(QVariant(QString::fromUtf8(text)), format); }

// The runtime's plain text of a value (CStr): numbers with up to 15
// significant digits, no thousands separators ("1234.5", "-0.25", "1E+20"),
// Currency as Currency::toString, dates as GeneralDate, Booleans "True" /
// "False", Empty "", Null "Null".
QString GeneralText(const QVariant& value);
QString NumberText(double value);

// General date text: "12/11/2026 4:25:38 PM"; the date alone when the time
// is midnight ("12/11/2026"); the time alone on day 0 (30 Dec 1899).
QString GeneralDate(const QDateTime& value);

// A date format in Qt's display-format letters, for a Qt date editor that
// shows its date as the format does (QDateTimeEdit::setDisplayFormat):
// QtDateFormat(lh::formats::ShortDate) is "M/d/yyyy". Days, weekday and
// month names, months, years, hours, minutes, seconds, AM/PM and literals;
// empty for a format holding what Qt's letters cannot say (a weekday or
// week number, a quarter, the day of the year).
QString QtDateFormat(const QString& format);

// US month and weekday names (1 = January; 1 = Sunday).
QString MonthName(int month, bool abbreviate = false);
QString WeekdayName(int weekday, bool abbreviate = false);

} // namespace lh
