// The format strings the program writes out, each with the text it must give.

#include "platform/runtime/format.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"
#include "testsupport/printers.h"
#include "testsupport/values.h"

#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using lh::Currency;
using lh::Format;

namespace {

using lh::test::utcAt;

// Builds a Currency from Latin-1 text through Currency::parse, so a malformed text throws.
Currency money(const char* t) { return Currency::parse(QString::fromLatin1(t)); }

} // namespace

// Sections run positive;negative;zero;empty. A zero takes the third section ("Null" under
// MoneyShortOrNull, "?" under "###0.0000;;?;0.0000"), and an empty QVariant takes the fourth
// ("$0.00", "0.0000"). An empty negative section falls back to the first with a minus sign, so -5
// under "####0;;" gives "-5".
TEST(Format, NumberFormatsOfTheProgram)
{
    // The program's money formats by their names (format.h), each with the
    // texts it gives; and the variants screens once spelled out, which give
    // the same texts as the name that replaced them.
    const QString money4 = lh::formats::Money;
    const QString imbalance = lh::formats::OverShort;
    struct Case { QVariant value; QString format; QString expected; };
    // Rounding is half away from zero: 0.005 gives $ 0.01, 2.5 under "0" gives 3, and 1.005 gives
    // 1.01 although the nearest double to 1.005 lies just below it. A carry can add a group, as
    // 999.995 giving $ 1,000.00 shows. A negative that rounds to zero drops its sign and its
    // parentheses, as with -0.004, and -0.4 under "0.00;(0)".
    const Case cases[] = {
        // money (Currency values)
        {QVariant::fromValue(money("1234567.891")), money4, "$ 1,234,567.89"},
        {QVariant::fromValue(money("-12.5")), money4, "($ 12.50)"},
        {QVariant::fromValue(money("0")), money4, "$ 0.00"},
        {QVariant(), money4, "$ 0.00"},
        {lh::Null(), money4, "$ 0.00"},
        {QVariant::fromValue(money("0.004")), money4, "$ 0.00"},
        {QVariant::fromValue(money("-0.004")), money4, "$ 0.00"},
        {QVariant::fromValue(money("0.005")), money4, "$ 0.01"},
        {QVariant::fromValue(money("12.5")), imbalance, "Over $ 12.50"},
        {QVariant::fromValue(money("-12.5")), imbalance, "(Short $ 12.50)"},
        {QVariant::fromValue(money("0")), imbalance, "$ 0.00"},
        {QVariant::fromValue(money("999.995")), lh::formats::MoneyEdit, "$ 1,000.00"},
        {QVariant::fromValue(money("-5")), lh::formats::MoneyEdit, "-$ 5.00"},
        {QVariant::fromValue(money("1234.5")), "$ ###,###,##0.00;($ ###,###,##0.00);$ 0.00;$ 0.00", "$ 1,234.50"},
        {QVariant::fromValue(money("-1234.5")), lh::formats::MoneyEditSigned, "($ 1,234.50)"},
        {QVariant::fromValue(money("0")), lh::formats::MoneyBareZero, "$0.00"},
        {QVariant::fromValue(money("1234.56")), lh::formats::MoneyShortOrNull, "$ 1,234.56"},
        {QVariant::fromValue(money("0")), lh::formats::MoneyShortOrNull, "Null"},
        {QVariant(), lh::formats::MoneyShortOrNull, "$0.00"},
        {QVariant::fromValue(money("-3")), lh::formats::MoneyShortOrNull, "-$ 3."},
        {QVariant::fromValue(money("1234567.5")), lh::formats::Dollars, "$ 1,234,568"},
        {QVariant::fromValue(money("-2.5")), lh::formats::Dollars, "($ 3)"},
        {QVariant::fromValue(money("1234567.5")), lh::formats::DollarsEdit, "$1,234,568"},
        {QVariant::fromValue(money("1234.5")), "$###,##0.00", "$1,234.50"},
        {QVariant::fromValue(money("1234.5")), "$##,###,##0.00", "$1,234.50"},
        {QVariant::fromValue(money("1234.5")), lh::formats::MoneyInText, "$1,234.50"},
        {QVariant::fromValue(money("-1234.5")), "Currency", "($1,234.50)"},
        {QVariant::fromValue(money("0.5")), "#.00", ".50"},
        {QVariant::fromValue(money("0")), "#.00", ".00"},
        {QVariant::fromValue(money("123.456")), "#.00", "123.46"},
        {QVariant(0.0), ".00", ".00"},
        {QVariant(2.0), "0.00", "2.00"},
        {QVariant(12.5), "####0.00", "12.50"},
        {QVariant::fromValue(money("-0.004")), lh::formats::MoneyEditSigned, "$ 0.00"},
        {QVariant(-0.004), "0.00", "0.00"},
        {QVariant(-0.4), "0.00;(0)", "0.00"},
        // whole numbers and the parts of a parcel number
        {QVariant(1), "00", "01"},
        {QVariant(23), "000", "023"},
        {QVariant(4.5), "000.0", "004.5"},
        {QVariant(6.7), "000.00", "006.70"},
        {QVariant(5), "00", "05"},
        {QVariant(12), "00", "12"},
        {QVariant(123), "00", "123"},
        {QVariant(2026), "0000", "2026"},
        {QVariant(7), "0000;;0000", "0007"},
        {QVariant(0), "0000;;0000", "0000"},
        {QVariant(42), "000000;;000000", "000042"},
        {QVariant(0), "000000;;000000", "000000"},
        {QVariant(1234567), "###,##0", "1,234,567"},
        {QVariant(0), "###,##0", "0"},
        {QVariant(1234), "###,##0 Items", "1,234 Items"},
        {QVariant(3), "###,##0 Items", "3 Items"},
        {QVariant(45.6), "##0", "46"},
        {QVariant(0.4), "##0", "0"},
        {QVariant(123456789), "##,###,##0", "123,456,789"},
        {QVariant(1e25), "#,##0", "10,000,000,000,000,000,000,000,000"},
        {QVariant(123), "####0", "123"},
        {QVariant(0), "####0;;", "0"},
        {QVariant(-5), "####0;;", "-5"},
        {QVariant(77), "###0", "77"},
        {QVariant(30), "####0 Days;;Null", "30 Days"},
        {QVariant(0), "####0 Days;;Null", "Null"},
        {QVariant(30), "####0 Days", "30 Days"},
        {QVariant(24), "####0 Hours;;Null", "24 Hours"},
        {QVariant(6), "####0 Hours", "6 Hours"},
        {QVariant(2006), "####0;;Null", "2006"},
        {QVariant(0), "####0;;Null", "Null"},
        {QVariant(1001), "####0;;Not Entered", "1001"},
        {QVariant(0), "####0;;Not Entered", "Not Entered"},
        {QVariant(11), "##", "11"},
        {QVariant(1234567), "###,###,###", "1,234,567"},
        {QVariant(12.34567), "###0.0000", "12.3457"},
        {QVariant(12.5), "###0.0000;;?;0.0000", "12.5000"},
        {QVariant(0), "###0.0000;;?;0.0000", "?"},
        {QVariant(), "###0.0000;;?;0.0000", "0.0000"},
        {QVariant(2.5), "##,###0.00 %;##,###0.00 %;Null", "250.00 %"},
        {QVariant(0.025), "##,###0.00 %;##,###0.00 %;Null", "2.50 %"},
        {QVariant(-0.025), "##,###0.00 %;##,###0.00 %;Null", "2.50 %"},
        {QVariant(0), "##,###0.00 %;##,###0.00 %;Null", "Null"},
        {QVariant(1.5), "#0.00", "1.50"},
        {QVariant(2.0), "0.00", "2.00"},
        {QVariant(1.005), "0.00", "1.01"},
        {QVariant(2.5), "0", "3"},
        {QVariant(1234567.0), "#,", "1235"},
        {QVariant(1234.5), "Standard", "1,234.50"},
        {QVariant(0.125), "Percent", "12.50%"},
        {QVariant(1234.5), "Scientific", "1.23E+03"},
        {QVariant(0.000123), "0.0E-00", "1.2E-04"},
        {QVariant(3), "Yes/No", "Yes"},
        {QVariant(false), "True/False", "False"},
        {QVariant(1234.5), "Fixed", "1234.50"},
        {QVariant(1234.5), "General Number", "1234.5"},
        {QVariant(5.0), "\"No. \"0", "No. 5"},
        {QVariant(QStringLiteral("1,234.5")), lh::formats::MoneyEdit, "$ 1,234.50"},
        {QVariant(QStringLiteral("abc")), "0.00", "abc"},
        {QVariant(QStringLiteral("abc")), ">", "ABC"},
        {QVariant(QStringLiteral("12")), "@@@@", "  12"},
    };
    // Other pieces the table covers: "%" multiplies by 100 (0.025 gives 2.50 %), and a trailing
    // comma divides by 1000 (1234567 under "#," gives 1235). Quoted text is copied, 0 placeholders
    // pad with zeros while # adds none, "@" pads text on the left with spaces, ">" upper-cases it,
    // and text that is no number passes through unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, c.format), c.expected) << c.format.toStdString() << " of " << c.value.toString().toStdString();
    // The typed overloads agree with the variant one.
    EXPECT_EQ(Format(money("-12.5"), money4), "($ 12.50)");
    // The Currency, qint64 and double overloads give the texts the variant cases give for the same
    // values and formats.
    EXPECT_EQ(Format(qint64(5), "00"), "05");
    EXPECT_EQ(Format(-1234.567, "#,##0.00"), "-1,234.57");
}

TEST(Format, DateFormatsOfTheProgram)
{
    const QDateTime pm = utcAt(2026, 12, 11, 16, 25, 38);
    // pm falls in the afternoon and am in the hour after midnight, which a 12-hour format writes
    // as 12.
    const QDateTime am = utcAt(2026, 1, 5, 0, 7, 9);
    struct Case { QDateTime value; QString format; QString expected; };
    // Letters read in either case, so "MMMM D,YYYY" acts as "mmmm d,yyyy". m right after h, as in
    // "h:mm", is minutes and otherwise month, while nn is always minutes. An AM/PM marker switches
    // to a 12-hour clock and keeps its own case ("am/pm" writes pm, "a/p" writes p); without one,
    // h runs to 23. y is the day of the year (334 days before December plus 11 gives 345), and q
    // is the quarter.
    const Case cases[] = {
        {pm, "mm/dd/yyyy", "12/11/2026"},
        {am, "mm/dd/yyyy", "01/05/2026"},
        {am, "m/d/yyyy", "1/5/2026"},
        {pm, "ddd mm/dd/yyyy", "Fri 12/11/2026"},
        {am, "ddd mm/dd/yyyy", "Mon 01/05/2026"},
        {utcAt(2006, 3, 5, 16, 0), "mm-dd-yy h ampm", "03-05-06 4 PM"},
        {am, "mm-dd-yy h ampm", "01-05-26 12 AM"},
        {utcAt(2026, 1, 5, 12, 30), "mm-dd-yy h ampm", "01-05-26 12 PM"},
        {pm, "MMM d, yyyy", "Dec 11, 2026"},
        {am, "MMM d, yyyy", "Jan 5, 2026"},
        {pm, "MMMM D,YYYY", "December 11,2026"},
        {pm, "YYYY", "2026"},
        {pm, "mm/dd/yy", "12/11/26"},
        {utcAt(2005, 7, 4), "mm/dd/yy", "07/04/05"},
        {pm, "MMM - d", "Dec - 11"},
        {am, "mmm d", "Jan 5"},
        {pm, "h:nn ampm", "4:25 PM"},
        {am, "h:nn ampm", "12:07 AM"},
        {pm, "h:mm ampm", "4:25 PM"},
        {pm, "h:mm:ss", "16:25:38"},
        {pm, "h:nn:ssAMPM", "4:25:38PM"},
        {pm, "mm/dd/yyyy hh:nn:ssAMPM", "12/11/2026 04:25:38PM"},
        {pm, "DDD MMM ", "Fri Dec "},
        {pm, "dddd mmmm d, yyyy hh:nn ampm", "Friday December 11, 2026 04:25 PM"},
        {pm, "mm-dd-yyyy hh:nnampm", "12-11-2026 04:25PM"},
        {pm, "ddd m/d/yyyy h:nn AMPM", "Fri 12/11/2026 4:25 PM"},
        {pm, "Short Date", "12/11/2026"},
        {am, "Short Date", "1/5/2026"},
        {pm, "Long Date", "Friday, December 11, 2026"},
        {pm, "Medium Date", "11-Dec-26"},
        {pm, "Long Time", "4:25:38 PM"},
        {pm, "Short Time", "16:25"},
        {pm, "dddd", "Friday"},
        {pm, "ddd", "Fri"},
        {pm, "mmmm", "December"},
        {pm, "mmm", "Dec"},
        {pm, "yy", "26"},
        {pm, "hh:nn a/p", "04:25 p"},
        {pm, "hh:nn AM/PM", "04:25 PM"},
        {pm, "hh:nn am/pm", "04:25 pm"},
        {pm, "General Date", "12/11/2026 4:25:38 PM"},
        {utcAt(2026, 12, 11), "General Date", "12/11/2026"},
        {pm, "q \"quarter\"", "4 quarter"},
        {pm, "y", "345"},
        {pm, "ddddd", "12/11/2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, c.format), c.expected) << c.format.toStdString();
    // Dates inside variants and as text.
    EXPECT_EQ(Format(QVariant(pm), "mm/dd/yyyy"), "12/11/2026");
    EXPECT_EQ(Format(QVariant(QDate(2026, 2, 3)), "mm/dd/yyyy"), "02/03/2026");
    EXPECT_EQ(Format(QVariant(QTime(16, 5)), "h:nn ampm"), "4:05 PM");
    EXPECT_EQ(Format(QVariant(QStringLiteral("2/3/2026")), "mm/dd/yyyy"), "02/03/2026");
    // A date number under a date format (durations as a time of day).
    EXPECT_EQ(Format(3725.0 / 86400.0, "h:mm:ss"), "1:02:05");
}

// Long dates, short dates, long times and "c" format their part with a
// further date format while the outer one is being written; that must not
// disturb the outer format, wherever the formats seen before leave the
// format cache (filling it up, growing it, starting it afresh).
TEST(Format, DateFormatsInsideDateFormatsAcrossManyFormats)
{
    const QDateTime pm = utcAt(2026, 12, 11, 16, 25, 38);
    // n counts across the whole test, so each "\"n\" yyyy" text is new to the cache. Before the
    // nested check of a given gap, the cache has taken 1 + 2 + … + gap fresh formats (45150 by the
    // end), so the nested check meets the cache at many different fill levels.
    int n = 0;
    for (int gap = 1; gap <= 300; ++gap) {
        for (int k = 0; k < gap; ++k) {
            ++n;
            ASSERT_EQ(Format(pm, QStringLiteral("\"%1\" yyyy").arg(n)), QStringLiteral("%1 2026").arg(n));
        }
        // dddddd is the long date, c the general date, ttttt the long time and ddddd the short
        // date. The "#gap" literal makes f itself a new format on each pass.
        const QString f = QStringLiteral("\"#%1\" dddddd / c / ttttt / ddddd").arg(gap);
        const QString expected =
            QStringLiteral("#%1 Friday, December 11, 2026 / 12/11/2026 4:25:38 PM / 4:25:38 PM / 12/11/2026").arg(gap);
        ASSERT_EQ(Format(pm, f), expected) << gap;
    }
}

// The program's date formats by their names (format.h), each with the texts
// it gives; and the same format in Qt's letters, for a Qt date editor,
// gives the same text (Qt's own reading of its letters is the judge).
TEST(Format, NamedDateFormatsAndTheirQtLetters)
{
    struct Case { const char* format; QDateTime value; QString expected; };
    const Case cases[] = {
        {lh::formats::ShortDate, utcAt(2026, 3, 5), "3/5/2026"},
        {lh::formats::ShortDate, utcAt(1999, 12, 31, 23, 59, 59), "12/31/1999"},
        {lh::formats::ShortDateTime, utcAt(2026, 3, 5, 16, 25, 38), "3/5/2026 4:25:38 PM"},
        {lh::formats::ShortDateTime, utcAt(2026, 12, 11, 0, 0, 1), "12/11/2026 12:00:01 AM"},
        {lh::formats::TimeOfDay, utcAt(2026, 3, 5, 16, 5, 38), "4:05 PM"},
        {lh::formats::TimeOfDay, utcAt(2026, 3, 5, 9, 30), "9:30 AM"},
        {lh::formats::Date, utcAt(2026, 3, 5), "03/05/2026"},
        {lh::formats::Date, utcAt(812, 11, 25), "11/25/0812"},
        {lh::formats::SheetDateTime, utcAt(2026, 3, 5, 16, 5, 8), "03/05/2026 16:05:08"},
        {lh::formats::DateWithWeekday, utcAt(2026, 3, 5), "Thu 03/05/2026"},
        {lh::formats::DateShortYear, utcAt(2026, 12, 15), "12/15/26"},
        {lh::formats::DateShortYear, utcAt(2009, 3, 5), "03/05/09"},
        {lh::formats::LongDate, utcAt(2026, 3, 5), "Thursday, March 5, 2026"},
        {lh::formats::MonthDayYear, utcAt(2026, 12, 15), "December 15, 2026"},
        {lh::formats::MonthDayYearTight, utcAt(2026, 3, 5), "March 5,2026"},
        {lh::formats::ShortMonthDayYear, utcAt(2026, 3, 5), "Mar 5, 2026"},
        {lh::formats::ShortMonthDay, utcAt(2026, 12, 15), "Dec 15"},
        {lh::formats::ShortMonthDashDay, utcAt(2026, 3, 5), "Mar - 5"},
        {lh::formats::WeekdayShortMonth, utcAt(2026, 12, 15), "Tue Dec"},
        {lh::formats::LongTime, utcAt(2026, 3, 5, 0, 5, 7), "12:05:07 AM"},
        {lh::formats::HoursMinutesSeconds, utcAt(2026, 3, 5, 16, 25, 38), "16:25:38"},
        {lh::formats::HoursMinutesSeconds, utcAt(1899, 12, 30, 1, 5, 30), "1:05:30"},
        {lh::formats::PrintedOn, utcAt(2026, 3, 5, 16, 5), "Thursday March 5, 2026 04:05 PM"},
        {lh::formats::DashedDateTime, utcAt(2026, 3, 5, 9, 5), "03-05-2026 09:05AM"},
        {lh::formats::WeekdayDateTime, utcAt(2026, 3, 5, 16, 25), "Thu 3/5/2026 4:25 PM"},
        {lh::formats::ArchiveHour, utcAt(2026, 3, 5, 0, 30), "03-05-26 12 AM"},
        {lh::formats::FileNameStamp, utcAt(2026, 3, 5, 16, 5, 8), "2026-03-05 160508"},
    };
    // Each named format must give the expected text through Format. QtDateFormat must also turn it
    // into a non-empty Qt pattern that QDateTime::toString renders identically; 0812 shows a
    // four-digit year kept for an early year.
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.value, QString::fromLatin1(c.format)), c.expected) << c.format;
        const QString qt = lh::QtDateFormat(QString::fromLatin1(c.format));
        ASSERT_FALSE(qt.isEmpty()) << c.format;
        EXPECT_EQ(c.value.toString(qt), c.expected) << c.format << " as " << qt.toStdString();
    }
    // The short date maps to Qt's M/d/yyyy, which writes one or two digits for month and day.
    EXPECT_EQ(lh::QtDateFormat(lh::formats::ShortDate), "M/d/yyyy");
    // Literals (quotes among them) and names read by Qt as the runtime writes them.
    const QString named = QStringLiteral("dddd, \"'Dec'\" d \\(mmmm\\)");
    EXPECT_EQ(Format(utcAt(2026, 12, 11), named), "Friday, 'Dec' 11 (December)");
    EXPECT_EQ(utcAt(2026, 12, 11).toString(lh::QtDateFormat(named)), "Friday, 'Dec' 11 (December)");
    // What Qt's letters cannot say gives none.
    for (const char* f : {"q", "yyyy w", "ww", "y", "A/P"})
        EXPECT_EQ(lh::QtDateFormat(QString::fromLatin1(f)), QString()) << f;
}

TEST(Format, GeneralTextOfValues)
{
    // GeneralDate leaves out a midnight time and writes the date alone. The last two cases show
    // that one day prints a time other than midnight alone, yet prints its midnight as a date.
    EXPECT_EQ(lh::GeneralDate(utcAt(2026, 12, 11)), "12/11/2026");
    EXPECT_EQ(lh::GeneralDate(utcAt(2026, 12, 11, 0, 0, 1)), "12/11/2026 12:00:01 AM");
    EXPECT_EQ(lh::GeneralDate(utcAt(1899, 12, 30, 13, 5, 0)), "1:05:00 PM");
    EXPECT_EQ(lh::GeneralDate(utcAt(1899, 12, 30)), "12/30/1899");
    // NumberText writes 0.1 + 0.2 as 0.3 rather than the shortest text 0.30000000000000004 that
    // Rate::fromDouble keeps. It switches to E+ form for 1e20 and keeps all 15 digits of
    // 123456789012345.
    EXPECT_EQ(lh::NumberText(1234.5), "1234.5");
    EXPECT_EQ(lh::NumberText(-0.25), "-0.25");
    EXPECT_EQ(lh::NumberText(0.1 + 0.2), "0.3");
    EXPECT_EQ(lh::NumberText(1e20), "1E+20");
    EXPECT_EQ(lh::NumberText(123456789012345.0), "123456789012345");
    // GeneralText writes a Currency without trailing zeros, a boolean as True, Null as "Null" and
    // an empty variant as an empty string.
    EXPECT_EQ(lh::GeneralText(QVariant::fromValue(money("12.50"))), "12.5");
    EXPECT_EQ(lh::GeneralText(QVariant(true)), "True");
    EXPECT_EQ(lh::GeneralText(lh::Null()), "Null");
    EXPECT_EQ(lh::GeneralText(QVariant()), "");
    // Format with no format string gives the same general text.
    EXPECT_EQ(Format(QVariant(12.5)), "12.5");
}

TEST(Format, MoneyFormatAgreesWithPythonDecimal)
{
    // Random amounts (and the half-cent edges) in the four-section money
    // format, against Python's decimal rounding (halves away from zero, as
    // the format engine rounds) and its thousands grouping.
    QList<qint64> units = {0, 50, -50, 49, -49, 150, 250, -250, 99995, -99995, 9999950, Currency::max().units(), Currency::min().units()};
    QRandomGenerator gen(20261211); // fixed seed: a failure repeats
    auto* rng = &gen;
    // A 64-bit draw is reduced to ±1e12 units (±100,000,000.0000) and divided by 10^0 to 10^7, so
    // sizes run from eight whole digits down to single dollars. The fixed list holds the half-cent
    // ties 50 and 250 units, 49 just below a tie, and 99995 and 9999950, where rounding carries to
    // 10.00 and 1,000.00.
    for (int i = 0; i < 2000; ++i)
        units << (qint64(rng->generate64() % 2000000000000ULL) - 1000000000000LL) / qint64(std::pow(10, rng->bounded(0, 8)));
    QStringList input;
    for (qint64 u : units)
        input << QString::number(u);
    QProcess p;
    // Python's ROUND_HALF_UP rounds Decimal halves away from zero, and "{:,.2f}" groups thousands
    // with commas. A value that rounds to zero prints "$ 0.00" whatever its sign, so -49 units
    // expects no parentheses.
    p.start("python3", {"-c", R"(
import sys
from decimal import Decimal, ROUND_HALF_UP
for line in sys.stdin:
    v = (Decimal(int(line)) / 10000).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)
    if v > 0: print('$ {:,.2f}'.format(v))
    elif v < 0: print('($ {:,.2f})'.format(-v))
    else: print('$ 0.00')
)"});
    // The script gets every amount on its own line in one run, and the test waits up to 10 s for
    // it to start and 60 s for it to finish. A missing or short answer fails the count check
    // before any comparison.
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write(input.join('\n').toUtf8() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), units.size());
    for (int i = 0; i < units.size(); ++i)
        EXPECT_EQ(Format(Currency::fromUnits(units[i]), "$ ###,##0.00;($ ###,##0.00);$ 0.00;$ 0.00"), expected[i]) << units[i];
}
