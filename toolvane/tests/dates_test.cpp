// Dates and durations in words, completion estimates, pauses and precise
// time stamps.

#include "toolvane/bf_dates.h"

#include "testsupport/errors.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using tv::BfDates;

namespace {

// Builds a date-time with an explicit UTC spec and zero defaults for the omitted time parts, so
// expected values never depend on the machine's local zone.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(Dates, LeapYearAndLastDayOfMonth)
{
    // Pins now to 15:00 on 10 Feb 2024. The no-argument LeapYear and LastDayOfMonth calls below
    // read this clock, so their expectations rest on that year and month.
    lh::test::FixedClock clock(at(2024, 2, 10, 15, 0));
    BfDates bf;
    // Inputs of several kinds are judged by their year: whole numbers, year text, date-times and
    // month/day/year text. Text that is neither a year nor a date, and a null variant, answer
    // false. 1900 is false and 2000 true, as the century rule gives.
    struct Case { QVariant v; bool leap; };
    const Case cases[] = {
        {1900, false}, {2000, true}, {QStringLiteral("2024"), true}, {at(2023, 6, 1), false}, {at(2024, 6, 1), true},
        {QStringLiteral("2/29/2024"), true}, {QStringLiteral("abc"), false}, {999, false}, {3000, false}, {QVariant(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bf.LeapYear(c.v), c.leap) << c.v.toString().toStdString();
    EXPECT_TRUE(bf.LeapYear()); // today: 2024

    // The result keeps the month and year and drops the time: 13:05 on 1 Feb 2023 gives midnight
    // on 28 Feb, and a date already on the last day comes back unchanged.
    EXPECT_EQ(bf.LastDayOfMonth(at(2024, 2, 10)), at(2024, 2, 29));
    EXPECT_EQ(bf.LastDayOfMonth(at(2023, 2, 1, 13, 5)), at(2023, 2, 28));
    EXPECT_EQ(bf.LastDayOfMonth(at(2026, 12, 31)), at(2026, 12, 31));
    EXPECT_EQ(bf.LastDayOfMonth(), at(2024, 2, 29));
}

TEST(Dates, FancyDate)
{
    // Now is Friday 11 Dec 2026 16:25:38, used by the no-argument call and by the NoDate case
    // below.
    lh::test::FixedClock clock(at(2026, 12, 11, 16, 25, 38));
    BfDates bf;
    const QDateTime d = at(2026, 12, 2, 9, 5);
    EXPECT_EQ(bf.FancyDate(d), "Wednesday December 2nd, 2026");
    // Read together with the next line and the default call, the five flags pick the weekday, the
    // long month name, the long weekday name, the four-digit year and the time of day. Here the
    // third is false, so the weekday shrinks to "Wed".
    EXPECT_EQ(bf.FancyDate(d, true, true, false, true, false), "Wed December 2nd, 2026");
    // No weekday, a short month, a two-digit year and a 12-hour time: 09:05 prints as "9:05 AM".
    EXPECT_EQ(bf.FancyDate(d, false, false, true, false, true), "Dec 2nd, 26 9:05 AM");
    // The last argument replaces the time format; "nn" gives minutes, as the stamp formats further
    // down also show, so midnight prints as "00:00".
    EXPECT_EQ(bf.FancyDate(at(2026, 1, 11), true, true, true, true, true, "hh:nn"), "Sunday January 11th, 2026 00:00");
    EXPECT_EQ(bf.FancyDate(QVariant(QStringLiteral("3/23/2025"))), "Sunday March 23rd, 2025");
    EXPECT_EQ(bf.FancyDate(), "Friday December 11th, 2026");
    // Text that will not parse and a null variant both give an empty string, not today's date.
    EXPECT_EQ(bf.FancyDate(QVariant(QStringLiteral("not a date"))), "");
    EXPECT_EQ(bf.FancyDate(QVariant()), "");

    // The caller's variable becomes the date; the "no date" value becomes now.
    QVariant v(QStringLiteral("12/1/2026"));
    // The argument is written back. Parsed text becomes a date-time at midnight, the NoDate value
    // becomes the clock's full reading with its seconds, and text that does not parse stays as it
    // was.
    bf.FancyDate(v);
    EXPECT_EQ(v.toDateTime(), at(2026, 12, 1));
    QVariant none(BfDates::NoDate());
    bf.FancyDate(none, true, true, true, true, true);
    EXPECT_EQ(none.toDateTime(), at(2026, 12, 11, 16, 25, 38));
    QVariant bad(QStringLiteral("soon"));
    bf.FancyDate(bad);
    EXPECT_EQ(bad.toString(), "soon");
}

TEST(Dates, FancyAge)
{
    // Now is 11 Dec 2026 16:25. NoDate2() as the second date makes FancyAge measure against that.
    lh::test::FixedClock clock(at(2026, 12, 11, 16, 25));
    BfDates bf;
    struct Case { QDateTime d1; QDateTime d2; bool ago; const char* expected; };
    // Today, Yesterday and Tomorrow go by calendar day, not by 24-hour spans: 23:59 on 10 Dec is
    // only 16 h 26 min before now, yet it is Yesterday. Longer spans count whole years, then
    // months, then days: 10 Jan 2024 plus 1 year is 10 Jan 2025, plus 2 months is 10 Mar, plus 5
    // days is 15 Mar. Swapping the two dates keeps the span but ends "from today". With ago false
    // no suffix is added. Parts that come to zero are left out.
    const Case cases[] = {
        {at(2026, 12, 11, 1), BfDates::NoDate2(), true, "Today"},
        {at(2026, 12, 10, 23, 59), BfDates::NoDate2(), true, "Yesterday"},
        {at(2026, 12, 12), BfDates::NoDate2(), true, "Tomorrow"},
        {at(2024, 1, 10), at(2025, 3, 15), true, "1 Year 2 Months 5 Days ago"},
        {at(2025, 3, 15), at(2024, 1, 10), true, "1 Year 2 Months 5 Days from today"},
        {at(2023, 1, 31), at(2023, 3, 1), true, "2 Months ago"},
        {at(2026, 12, 1), BfDates::NoDate2(), true, "10 Days ago"},
        {at(2026, 12, 9), BfDates::NoDate2(), false, "2 Days"},
        // six years from 29 Feb lands on 28 Feb; one month on is 28 Mar, past the
        // later date, so no days are added
        {at(2020, 2, 29), at(2026, 3, 1), true, "6 Years 1 Month ago"},
        {at(2025, 11, 11), at(2026, 12, 11), true, "1 Year 1 Month ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bf.FancyAge(c.d1, c.d2, c.ago), c.expected) << c.expected;
}

TEST(Dates, CompletionEstimates)
{
    // The fake clock makes elapsed time exact: StartETC records the start, and advanceMs moves now
    // forward by the given milliseconds.
    lh::test::FixedClock clock(at(2026, 12, 11, 16, 25, 0));
    BfDates bf;
    bf.StartETC();
    clock.advanceMs(10000);
    // Progress is accepted as a percentage or as a fraction, so 50 and 0.5 both mean half done.
    // Ten seconds for half means ten more, so completion falls at 16:25:20.
    EXPECT_EQ(bf.ETC(50, "h:mm:ss ampm"), "4:25:20 PM");
    EXPECT_EQ(bf.ETC(0.5, "h:mm:ss ampm"), "4:25:20 PM");
    EXPECT_EQ(bf.RemainingTime(0.5), "0:00:10");
    // 100 means complete, and a value above it is treated the same way.
    EXPECT_EQ(bf.RemainingTime(100), "0:00:00");
    EXPECT_EQ(bf.RemainingTime(250), "0:00:00"); // capped at complete
    // The default format is a 12-hour time without seconds. A quarter done after 10 s means 40 s
    // in all, so the end falls at 16:25:40 and shows as "4:25 PM".
    EXPECT_EQ(bf.ETC(0.25), "4:25 PM");
    // No progress yet counts as a thousandth: 10 s elapsed -> 9990 s to go.
    EXPECT_EQ(bf.RemainingTime(0), "2:46:30");
    // A duration beyond a day shows as a time of day.
    clock.advanceMs(3600 * 1000 - 10000);
    // Elapsed time is now exactly 3600 s. At 0.04 that means 90000 s in all and 86400 s to go,
    // exactly one day, which shown as a time of day wraps to 0:00:00.
    EXPECT_EQ(bf.RemainingTime(0.04), "0:00:00");
    // A fresh start.
    bf.StartETC();
    // A second StartETC discards the earlier hour. 60 s at 0.75 gives 80 s in all, so 20 s remain.
    clock.advanceMs(60000);
    EXPECT_EQ(bf.RemainingTime(0.75), "0:00:20");
}

TEST(Dates, PauseBlocksAndPTimerCounts)
{
    // No fake clock here: Pause and PTimer use real time, so the checks are lower bounds. PTimer
    // returns seconds as a double, checked with a millisecond of slack.
    BfDates bf;
    const double t0 = bf.PTimer();
    QElapsedTimer e;
    e.start();
    bf.Pause(40);
    EXPECT_GE(e.elapsed(), 40);
    EXPECT_GE(bf.PTimer() - t0, 0.039);
    e.restart();
    // A negative pause returns at once; the one-second bound only allows for a slow machine.
    bf.Pause(-5);
    EXPECT_LT(e.elapsed(), 1000);
}

TEST(Dates, SecondsInWordsAndBack)
{
    BfDates bf;
    // lng picks whole unit words, singular or plural, over one-letter units. Zero parts are
    // dropped: 172923 s is 2 days, no hours, 2 minutes and 3 seconds. Zero and negative counts
    // give empty text.
    struct Case { qint32 sec; bool lng; const char* text; };
    const Case cases[] = {
        {3600, false, "1 H"}, {7200, true, "2 Hours"}, {90061, false, "1 D  1 H  1 M  1 S"},
        {90061, true, "1 Day  1 Hour  1 Minute  1 Second"}, {172923, false, "2 D 2 M 3 S"}, {59, false, "59 S"},
        {86400, false, "1 D"}, {0, false, ""}, {-5, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bf.SecondstoFancyTime(c.sec, c.lng), c.text) << c.sec;

    struct Back { const char* text; qint32 sec; };
    // Parsing accepts the short and long forms and bare numbers. A bare number counts as seconds,
    // so "5m10" is 300 + 10 = 310. A unit letter with no number adds nothing.
    const Back backs[] = {{"2d", 172800}, {"1h 30m", 5400}, {"90", 90}, {"1 D  1 H  1 M  1 S", 90061}, {"h", 0}, {"", 0}, {"2 Hours", 7200 + 0}, {"5m10", 310}};
    for (const Back& b : backs)
        EXPECT_EQ(bf.TextToSeconds(b.text), b.sec) << b.text;
    // 24856 days is 2,147,558,400 s, just past the largest qint32 (2,147,483,647). Both that and
    // the overlong digit run raise error 6 instead of wrapping.
    EXPECT_EQ(lh::test::errorNumber([&] { bf.TextToSeconds("24856d"); }), 6);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.TextToSeconds("99999999999999999999999"); }), 6);
}

TEST(Dates, PreciseTimeStamps)
{
    // The clock reading carries 460 ms, which supplies the .46 fraction whenever no fraction is
    // passed.
    lh::test::FixedClock clock(at(2026, 12, 11, 4, 25, 38, 460));
    BfDates bf;
    // Seconds and fraction from one clock reading.
    EXPECT_EQ(bf.PT_CreateTimeStamp(), "12/11/2026 04:25:38.46AM");
    // The second argument is the fraction of a second, printed to two places. The stamp is
    // month/day/year with a 12-hour time and AM/PM without a space.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7), 0.5), "12/11/2026 04:05:07.50PM");
    // With no fraction passed, the clock's own fraction is used even for an explicit date.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7)), "12/11/2026 04:05:07.46PM");
    // NoDate takes both date and time from the clock, and 0.125 rounds to .13.
    EXPECT_EQ(bf.PT_CreateTimeStamp(BfDates::NoDate(), 0.125), "12/11/2026 04:25:38.13AM");
    // Only the fractional part of 12.004 is used, and it rounds to .00; the 12 whole seconds are
    // not added.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7), 12.004), "12/11/2026 04:05:07.00PM");
    // A fraction that rounds up to a whole second moves the stamp, across midnight too.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7), 0.996), "12/11/2026 04:05:08.00PM");
    // 59.999 s rounds to a whole minute, and the carry runs through the hour, day, month and year.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 31, 23, 59, 59), 0.999), "01/01/2027 12:00:00.00AM");
    // A {.###} group sets how many fraction digits appear, here three. A format without the group
    // prints no fraction at all.
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7), 0.25, "hh:nn:ss{.###}"), "16:05:07.250");
    EXPECT_EQ(bf.PT_CreateTimeStamp(at(2026, 12, 11, 16, 5, 7), 0.25, "mm/dd/yyyy"), "12/11/2026");
    // A brace group left open raises error 5.
    EXPECT_EQ(lh::test::errorNumber([&] { bf.PT_CreateTimeStamp(at(2026, 12, 11), 0.25, "hh:nn:ss{.##"); }), 5);

    // The stamp splits into a whole-second date-time and a float fraction. A 12-hour stamp with PM
    // and a 24-hour stamp give the same pair, and a stamp without a fraction gives a fraction of
    // zero.
    tv::PreciseTimeDT p = bf.PT_NormalTime("12/11/2026 04:25:38.46PM");
    EXPECT_EQ(p.TimeStamp, at(2026, 12, 11, 16, 25, 38));
    EXPECT_FLOAT_EQ(p.TimeSlice, 0.46f);
    p = bf.PT_NormalTime("12/11/2026 16:25:38.46"); // digits end the text
    EXPECT_EQ(p.TimeStamp, at(2026, 12, 11, 16, 25, 38));
    EXPECT_FLOAT_EQ(p.TimeSlice, 0.46f);
    p = bf.PT_NormalTime("12/11/2026 4:25:38 PM");
    EXPECT_EQ(p.TimeStamp, at(2026, 12, 11, 16, 25, 38));
    EXPECT_EQ(p.TimeSlice, 0.0f);
    // Text before the point that is not a date yields 31 Dec 1899 while the fraction still parses.
    // The same text with no fractional part raises error 13.
    p = bf.PT_NormalTime("nonsense.5");
    EXPECT_EQ(p.TimeStamp, at(1899, 12, 31));
    EXPECT_FLOAT_EQ(p.TimeSlice, 0.5f);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.PT_NormalTime("nonsense"); }), 13);

    // 16*3600 + 25*60 + 38 = 59138 s, plus the .46 fraction, compared after narrowing to float.
    EXPECT_EQ(bf.PT_SecondsSinceMidnight("12/11/2026 04:25:38.46PM"), float(16 * 3600 + 25 * 60 + 38 + 0.46));
    // PT_IsDate allows outer spaces and a lower-case am. A stamp fails when it lacks the AM/PM
    // suffix, uses dots for slashes, or has a month or day out of range.
    EXPECT_TRUE(bf.PT_IsDate(" 12/11/2026 04:25:38.46am "));
    EXPECT_FALSE(bf.PT_IsDate("12/11/2026 16:25:38.46"));
    EXPECT_FALSE(bf.PT_IsDate("12.11.2026 04:25:38.46AM"));
    EXPECT_FALSE(bf.PT_IsDate("13/45/2026 04:25:38.46AM"));
    EXPECT_FALSE(bf.PT_IsDate(""));
}

TEST(Dates, PreciseDifferencesAndAddition)
{
    lh::test::FixedClock clock(at(2026, 12, 11, 9, 0));
    BfDates bf;
    const QString a = "12/11/2026 04:25:38.25AM", b = "12/11/2026 04:25:38.75AM";
    // Unit codes ignore case, and the result is the second stamp minus the first, so swapping the
    // stamps flips the sign.
    EXPECT_EQ(bf.PT_DateDiff("MS", a, b), 500);
    EXPECT_EQ(bf.PT_DateDiff("ms", b, a), -500);
    // Fractions count and midnight is crossed: 23:59:59.90 to 00:00:00.10 the next day is 0.2 s.
    EXPECT_EQ(bf.PT_DateDiff("S", "12/11/2026 11:59:59.90PM", "12/12/2026 12:00:00.10AM"), 0.2);
    // N gives minutes, H hours and D days, all with fractional results: 90 s is 1.5 N, and 12
    // hours is 0.5 D.
    EXPECT_EQ(bf.PT_DateDiff("N", "12/11/2026 04:00:00.00AM", "12/11/2026 04:01:30.00AM"), 1.5);
    EXPECT_EQ(bf.PT_DateDiff("H", "12/11/2026 04:00:00.00AM", "12/11/2026 05:30:00.00AM"), 1.5);
    EXPECT_EQ(bf.PT_DateDiff("D", "12/10/2026 04:00:00.00PM", "12/11/2026 04:00:00.00AM"), 0.5);
    // yyyy and m count calendar boundaries crossed, not elapsed spans. A hundredth of a second
    // across New Year is one year, and 31 Jan to 1 Mar, only 29 days, is two months.
    EXPECT_EQ(bf.PT_DateDiff("yyyy", "12/31/2026 11:59:59.99PM", "01/01/2027 12:00:00.00AM"), 1);
    EXPECT_EQ(bf.PT_DateDiff("m", "01/31/2026 11:00:00.00AM", "03/01/2026 11:00:00.00AM"), 2);

    // Fractional amounts carry into the seconds: .46 + .8 = 1.26, so 38.46 becomes 39.26.
    EXPECT_EQ(bf.PT_DateAdd("S", 0.8f, "12/11/2026 04:25:38.46AM"), "12/11/2026 04:25:39.26AM");
    EXPECT_EQ(bf.PT_DateAdd("MS", 250, "12/11/2026 04:25:38.75AM"), "12/11/2026 04:25:39.00AM");
    EXPECT_EQ(bf.PT_DateAdd("ms", -500, "12/11/2026 04:25:38.25AM"), "12/11/2026 04:25:37.75AM");
    // A carry past midnight moves the date: 11:59:59.46 PM plus 2 s is 12:00:01.46 AM the next
    // day.
    EXPECT_EQ(bf.PT_DateAdd("S", 2, "12/11/2026 11:59:59.46PM"), "12/12/2026 12:00:01.46AM");
    EXPECT_EQ(bf.PT_DateAdd("N", 1.5f, "12/11/2026 04:25:38.46AM"), "12/11/2026 04:27:08.46AM");
    EXPECT_EQ(bf.PT_DateAdd("H", 12, "12/11/2026 04:25:38.46AM"), "12/11/2026 04:25:38.46PM");
    EXPECT_EQ(bf.PT_DateAdd("D", -11, "12/11/2026 04:25:38.46AM"), "11/30/2026 04:25:38.46AM");
    // Month and year additions clamp to the last valid day: 31 Jan plus a month in 2024 is 29 Feb,
    // and 29 Feb 2024 plus a year is 28 Feb 2025.
    EXPECT_EQ(bf.PT_DateAdd("m", 1, "01/31/2024 04:25:38.46AM"), "02/29/2024 04:25:38.46AM");
    EXPECT_EQ(bf.PT_DateAdd("yyyy", 1, "02/29/2024 04:25:38.46AM"), "02/28/2025 04:25:38.46AM");

    // Equal stamps: the lowest gives the second text, the highest the first.
    EXPECT_EQ(bf.PT_LowestTime(a, b), a);
    EXPECT_EQ(bf.PT_LowestTime(b, a), a);
    EXPECT_EQ(bf.PT_HighestTime(a, b), b);
    // a2 is the same instant as a written another way, with no leading zero and a space before AM,
    // so the returned text shows which argument a tie picks.
    const QString a2 = "12/11/2026 4:25:38.25 AM";
    EXPECT_EQ(bf.PT_LowestTime(a, a2), a2);
    EXPECT_EQ(bf.PT_HighestTime(a, a2), a);
}
