// Leading-number values, whole-number rounding, text to date, date
// arithmetic across month ends and leap years, the stored date text.

#include "platform/runtime/convert.h"

#include "platform/runtime/variant.h"
#include "testsupport/errors.h"
#include "testsupport/fixedclock.h"
#include "testsupport/printers.h"
#include "testsupport/values.h"

#include <gtest/gtest.h>

using namespace lh;

namespace {

using lh::test::utcAt;

} // namespace

// Val reads only the number at the start of the text and ignores the rest. Blanks inside are
// skipped (" 1 2 3" is 123), while a comma or "$" ends the number ("1,234" is 1, "$5" is 0). "D"
// marks an exponent as "E" does ("1D2" is 100). "&H" and "&O" read hex and octal: "&HFFFF" stays
// 65535, but eight hex digits give the signed value -1.
TEST(Convert, LeadingNumberValue)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12abc", 12}, {"  -3.5 kg", -3.5}, {" 1 2 3", 123}, {"1,234", 1}, {"$5", 0}, {"", 0}, {"abc", 0},
        {".5", 0.5}, {"1.2.3", 1.2}, {"1e3x", 1000}, {"2E", 2}, {"1D2", 100}, {"&H1F", 31}, {"&HFFFF", 65535},
        {"&HFFFFFFFF", -1}, {"&O17", 15}, {"+7", 7}, {"- 4", -4}, {"\t9\n", 9}, {"2024", 2024}, {"05", 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.value) << c.text;
}

// CInt and CLng round half to even, so 2.5 goes to 2, -2.5 to -2 and 3.5 to 4.
TEST(Convert, WholeNumbersRoundHalfToEven)
{
    struct Case { double in; int out; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(CInt(c.in), c.out) << c.in;
        EXPECT_EQ(CLng(c.in), c.out) << c.in;
    }
    // 32767.5 rounds to the even 32768, one past the top, so it fails with 6; -32768.6 rounds to
    // -32769 and fails the same way, while -32768.4 rounds back inside the range.
    EXPECT_EQ(lh::test::errorNumber([] { CInt(32767.5); }), 6);
    EXPECT_EQ(lh::test::errorNumber([] { CInt(-32768.6); }), 6);
    EXPECT_EQ(CInt(-32768.4), -32768);
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(lh::test::errorNumber([] { CLng(2147483647.5); }), 6);
    // Text here takes blanks and thousands commas, so " 1,234.5 " is 1234.5 and rounds to the even
    // 1234. Text with trailing letters fails with 13, where Val would give 12. True converts to -1
    // and an empty variant to 0, while Null fails.
    EXPECT_EQ(CLng(QVariant(QStringLiteral(" 1,234.5 "))), 1234);
    EXPECT_EQ(CLng(QVariant(true)), -1);
    EXPECT_EQ(CLng(QVariant()), 0);
    EXPECT_EQ(lh::test::errorNumber([] { CLng(QVariant(QStringLiteral("12abc"))); }), 13);
    EXPECT_EQ(lh::test::errorNumber([] { CLng(Null()); }), 94);
    // Round keeps half to even at the given digit: 2.675 goes up to 2.68 and 0.125 goes down to
    // 0.12, each landing on the even digit.
    EXPECT_DOUBLE_EQ(Round(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(Round(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(Round(-2.5), -2);
    // A dollar sign and a thousands comma still count as numeric, but a date's slashes do not.
    EXPECT_TRUE(IsNumeric(QVariant(QStringLiteral("$1,000"))));
    EXPECT_FALSE(IsNumeric(QVariant(QStringLiteral("1/2/2026"))));
}

TEST(Convert, TextToDate)
{
    // The fixed clock supplies the year for a text that has none, so "12/11" reads as 2026.
    test::FixedClock clock(utcAt(2026, 12, 12, 9, 30));
    struct Case { const char* text; QDateTime expected; };
    // Two-digit years up to 29 land in the 2000s and 30 upward in the 1900s. A time alone falls on
    // 1899-12-30, the day numbered zero, and a month with a year gives the first of that month. 12
    // AM is hour 0 and 12 PM is hour 12.
    const Case cases[] = {
        {"12/11/2026", utcAt(2026, 12, 11)},
        {"1/2/2026", utcAt(2026, 1, 2)},
        {"01/02/2026", utcAt(2026, 1, 2)},
        {"1-2-26", utcAt(2026, 1, 2)},
        {"1/2/29", utcAt(2029, 1, 2)},
        {"1/2/30", utcAt(1930, 1, 2)},
        {"12/31/99", utcAt(1999, 12, 31)},
        {"2/29/2024", utcAt(2024, 2, 29)},
        {"2026-12-11", utcAt(2026, 12, 11)},
        {"2026-12-11 16:25:38", utcAt(2026, 12, 11, 16, 25, 38)},
        {"12/11/2026 4:25:38 PM", utcAt(2026, 12, 11, 16, 25, 38)},
        {"12/11/2026 4:25 pm", utcAt(2026, 12, 11, 16, 25)},
        {"12/11/2026 12:05 AM", utcAt(2026, 12, 11, 0, 5)},
        {"12/11/2026 12:05 PM", utcAt(2026, 12, 11, 12, 5)},
        {"12/11/2026 04:25:38.46AM", utcAt(2026, 12, 11, 4, 25, 38).addMSecs(460)},
        {"12/11/2026 16:25", utcAt(2026, 12, 11, 16, 25)},
        {"4:25 PM", utcAt(1899, 12, 30, 16, 25)},
        {"4 PM", utcAt(1899, 12, 30, 16, 0)},
        {"Dec 11, 2026", utcAt(2026, 12, 11)},
        {"December 11 2026", utcAt(2026, 12, 11)},
        {"11 December 2026", utcAt(2026, 12, 11)},
        {"Friday, December 11, 2026", utcAt(2026, 12, 11)},
        {"Fri 12/11/2026", utcAt(2026, 12, 11)},
        {"12/11", utcAt(2026, 12, 11)},
        {"12/2026", utcAt(2026, 12, 1)},
    };
    for (const Case& c : cases) {
        const auto d = ParseDate(QString::fromLatin1(c.text));
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(*d, c.expected) << c.text;
    }
    // Each of these is refused: Feb 30, Feb 29 of a common year, month 13 or 0, hour 25, hour 13
    // with PM, minute 61, a lone number, a month or PM alone, and a five-digit year.
    for (const char* bad : {"", "  ", "abc", "2/30/2026", "2/29/2023", "13/1/2026", "0/1/2026", "12/11/2026 25:00", "12/11/2026 13:00 PM",
                            "1/2/3/4", "12/11/2026 4:61", "5", "12.5", "Dec", "PM", "1/1/99999"}) {
        EXPECT_FALSE(ParseDate(QString::fromLatin1(bad)).has_value()) << bad;
    }
    EXPECT_TRUE(IsDate(QVariant(QStringLiteral("2/29/2024"))));
    EXPECT_FALSE(IsDate(QVariant(QStringLiteral("2/29/2023"))));
    EXPECT_EQ(CDate(QVariant(QStringLiteral("1/2/2026"))), utcAt(2026, 1, 2));
    // A number converts as days from 1899-12-30, with the fraction as the time of day, so 45000.5
    // is noon on 2023-03-15.
    EXPECT_EQ(CDate(QVariant(45000.5)), utcAt(2023, 3, 15, 12, 0));
    EXPECT_EQ(lh::test::errorNumber([] { CDate(QVariant(QStringLiteral("soon"))); }), 13);
    EXPECT_EQ(lh::test::errorNumber([] { CDate(Null()); }), 94);
}

TEST(Convert, DateNumbersAndStoredText)
{
    // Before day zero the whole part counts days back, but the fraction still counts forward. So
    // -1.25 is one day back to Dec 29 plus a quarter day, 06:00, not 1.25 days back.
    EXPECT_EQ(ToDateNumber(utcAt(1899, 12, 30)), 0.0);
    EXPECT_EQ(ToDateNumber(utcAt(1899, 12, 31)), 1.0);
    EXPECT_EQ(ToDateNumber(utcAt(1899, 12, 29, 6)), -1.25);
    EXPECT_EQ(FromDateNumber(-1.25), utcAt(1899, 12, 29, 6));
    EXPECT_EQ(FromDateNumber(46367.75), utcAt(2026, 12, 11, 18));
    // A date as early as Jan 1 of year 100 survives the trip to a number and back, while 1e9 days
    // is out of range and fails with 6.
    EXPECT_EQ(FromDateNumber(ToDateNumber(utcAt(100, 1, 1))), utcAt(100, 1, 1));
    EXPECT_EQ(lh::test::errorNumber([] { FromDateNumber(1e9); }), 6);
}

TEST(Convert, DateAdditionAcrossMonthEndsAndLeapYears)
{
    struct Case { const char* interval; double n; QDateTime from; QDateTime expected; };
    // Adding months keeps the day but clamps it to the month's last, so Jan 31 plus a month is Feb
    // 29 in 2024 and Feb 28 in 2023; a quarter is three months. "w" and "y" add days as "d" does.
    // A fractional count rounds half to even, so 1.5 and 2.5 both add two days. Interval names
    // ignore case.
    const Case cases[] = {
        {"m", 1, utcAt(2024, 1, 31), utcAt(2024, 2, 29)},
        {"m", 1, utcAt(2023, 1, 31), utcAt(2023, 2, 28)},
        {"m", -1, utcAt(2024, 3, 31, 10, 30), utcAt(2024, 2, 29, 10, 30)},
        {"m", 13, utcAt(2025, 12, 15), utcAt(2027, 1, 15)},
        {"q", 1, utcAt(2025, 11, 30), utcAt(2026, 2, 28)},
        {"yyyy", 1, utcAt(2024, 2, 29), utcAt(2025, 2, 28)},
        {"YYYY", 4, utcAt(2024, 2, 29), utcAt(2028, 2, 29)},
        {"d", 1, utcAt(2024, 2, 28), utcAt(2024, 2, 29)},
        {"d", 1, utcAt(2023, 2, 28), utcAt(2023, 3, 1)},
        {"d", -1, utcAt(2026, 1, 1), utcAt(2025, 12, 31)},
        {"d", 1.5, utcAt(2026, 1, 1), utcAt(2026, 1, 3)},
        {"d", 2.5, utcAt(2026, 1, 1), utcAt(2026, 1, 3)},
        {"w", 3, utcAt(2026, 1, 1), utcAt(2026, 1, 4)},
        {"ww", 2, utcAt(2026, 12, 25), utcAt(2027, 1, 8)},
        {"y", 10, utcAt(2026, 12, 25), utcAt(2027, 1, 4)},
        {"h", 25, utcAt(2026, 12, 31, 23, 0), utcAt(2027, 1, 2, 0, 0)},
        {"n", -90, utcAt(2026, 1, 1, 0, 30), utcAt(2025, 12, 31, 23, 0)},
        {"s", 86401, utcAt(2024, 2, 28, 12), utcAt(2024, 2, 29, 12, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateAdd(QString::fromLatin1(c.interval), c.n, c.from), c.expected) << c.interval << " " << c.n;
    // An unknown interval, a result past the supported years and a date before Jan 1 of year 100
    // all fail with 5.
    EXPECT_EQ(lh::test::errorNumber([] { DateAdd("x", 1, utcAt(2026, 1, 1)); }), 5);
    EXPECT_EQ(lh::test::errorNumber([] { DateAdd("yyyy", 8000, utcAt(2026, 1, 1)); }), 5);
    EXPECT_EQ(lh::test::errorNumber([] { DateAdd("d", -1, utcAt(100, 1, 1)); }), 5);
}

TEST(Convert, DateDifferencesCountBoundaries)
{
    struct Case { const char* interval; QDateTime a; QDateTime b; qint64 expected; };
    // DateDiff counts boundaries crossed, not time elapsed. One minute across New Year counts as a
    // year, and 2024's Feb 28 23:00 to Mar 1 01:00 crosses two midnights, so 2 days. "w" counts
    // whole seven-day spans, so 13 days is 1, and "ww" counts Sundays crossed.
    const Case cases[] = {
        {"yyyy", utcAt(2025, 12, 31, 23, 59), utcAt(2026, 1, 1), 1},
        {"yyyy", utcAt(2026, 1, 1), utcAt(2026, 12, 31), 0},
        {"m", utcAt(2026, 1, 31), utcAt(2026, 2, 1), 1},
        {"m", utcAt(2025, 1, 10), utcAt(2024, 11, 30), -2},
        {"q", utcAt(2026, 3, 31), utcAt(2026, 4, 1), 1},
        {"d", utcAt(2024, 2, 28, 23, 0), utcAt(2024, 3, 1, 1, 0), 2},
        {"d", utcAt(2023, 2, 28), utcAt(2023, 3, 1), 1},
        {"d", utcAt(2026, 12, 11, 20, 0), utcAt(2026, 12, 11, 1, 0), 0},
        {"y", utcAt(2024, 1, 1), utcAt(2025, 1, 1), 366},
        {"w", utcAt(2026, 12, 1), utcAt(2026, 12, 14), 1},
        {"w", utcAt(2026, 12, 14), utcAt(2026, 12, 1), -1},
        {"ww", utcAt(2026, 12, 12), utcAt(2026, 12, 13), 1},   // Saturday to Sunday
        {"ww", utcAt(2026, 12, 13), utcAt(2026, 12, 19), 0},   // Sunday to Saturday
        {"h", utcAt(2026, 12, 11, 10, 59, 59), utcAt(2026, 12, 11, 11, 0, 0), 1},
        {"n", utcAt(2026, 12, 11, 10, 0, 59), utcAt(2026, 12, 11, 10, 1, 0), 1},
        {"s", utcAt(2026, 12, 11), utcAt(2026, 12, 12), 86400},
        {"s", utcAt(1899, 12, 29, 23, 59, 59), utcAt(1899, 12, 30), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateDiff(QString::fromLatin1(c.interval), c.a, c.b), c.expected) << c.interval;
    // With Monday as the first day, Sunday to Monday crosses one week start.
    EXPECT_EQ(DateDiff("ww", utcAt(2026, 12, 13), utcAt(2026, 12, 14), vbMonday), 1);
}

TEST(Convert, DateSerialPartsAndWeekdays)
{
    // DateSerial carries parts out of range. Month 13 becomes January of the next year, and day 0
    // the last day of the month before. Month -1 of 2024 is November 2023, whose day 31 runs on to
    // Dec 1. The two-digit years 26 and 45 become 2026 and 1945.
    EXPECT_EQ(DateSerial(2024, 13, 1), utcAt(2025, 1, 1));
    EXPECT_EQ(DateSerial(2024, 3, 0), utcAt(2024, 2, 29));
    EXPECT_EQ(DateSerial(2023, 3, 0), utcAt(2023, 2, 28));
    EXPECT_EQ(DateSerial(2024, 0, 1), utcAt(2023, 12, 1));
    EXPECT_EQ(DateSerial(2024, -1, 31), utcAt(2023, 12, 1));
    EXPECT_EQ(DateSerial(26, 12, 11), utcAt(2026, 12, 11));
    EXPECT_EQ(DateSerial(45, 1, 1), utcAt(1945, 1, 1));
    EXPECT_EQ(DateSerial(2024, 2, 30), utcAt(2024, 3, 1));
    EXPECT_EQ(lh::test::errorNumber([] { DateSerial(10000, 1, 1); }), 6);
    // Hours past 24 carry into the next day after day zero, so 25:00 is 01:00 on 1899-12-31.
    EXPECT_EQ(TimeSerial(25, 0, 0), utcAt(1899, 12, 31, 1));
    EXPECT_EQ(TimeSerial(16, 25, 38), utcAt(1899, 12, 30, 16, 25, 38));

    const QDateTime fri = utcAt(2026, 12, 11, 16, 25, 38);
    // Weekday numbers from the first day of the week, Sunday by default. Friday is 6, or 5 when
    // Monday is first, or 7 when Saturday is.
    EXPECT_EQ(Weekday(fri), 6);
    EXPECT_EQ(Weekday(utcAt(2026, 12, 13)), 1);
    EXPECT_EQ(Weekday(fri, vbMonday), 5);
    EXPECT_EQ(Weekday(fri, vbSaturday), 7);
    // Packing year, month and day into one number checks all three in a single comparison.
    EXPECT_EQ(Year(fri) * 10000 + Month(fri) * 100 + Day(fri), 20261211);
    EXPECT_EQ(Hour(fri) * 10000 + Minute(fri) * 100 + Second(fri), 162538);
    EXPECT_EQ(DatePart("q", fri), 4);
    EXPECT_EQ(DatePart("y", fri), 345);
    // Weeks of "ww" start on Sunday, so Saturday Jan 3 2026 is still week 1 and Sunday Jan 4
    // begins week 2.
    EXPECT_EQ(DatePart("ww", utcAt(2026, 1, 3)), 1);
    EXPECT_EQ(DatePart("ww", utcAt(2026, 1, 4)), 2);
    EXPECT_EQ(DateOnly(fri), utcAt(2026, 12, 11));
    EXPECT_EQ(TimeOnly(fri), utcAt(1899, 12, 30, 16, 25, 38));

    // Timer gives the seconds since midnight of the clock's time, with milliseconds as the
    // fraction: 9:30:15.250 is 32400 + 1800 + 15.25 = 34215.25.
    test::FixedClock clock(utcAt(2026, 12, 12, 9, 30, 15).addMSecs(250));
    EXPECT_DOUBLE_EQ(Timer(), 9 * 3600 + 30 * 60 + 15.25);
    EXPECT_EQ(Today(), utcAt(2026, 12, 12));
}
