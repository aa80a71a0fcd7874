/*
 * Implements BfDates: calendar helpers, dates and ages in words, per-thread completion estimates,
 * duration text read and written, and precise time stamps. A precise stamp is text whose first "."
 * starts the fraction of a second. For the comparison and arithmetic members, PT_NormalTime splits
 * that text into a PreciseTimeDT and stampMs turns it into one millisecond count, and PT_DateAdd
 * rebuilds text through PT_CreateTimeStamp. StartETC stores a start time in a thread-local that
 * ETC and RemainingTime read; without it the first estimate sets the start and reports zero
 * remaining. NoDate and NoDate2 at midnight mark an omitted date argument and are replaced by now
 * or today.
 */
#include "toolvane/bf_dates.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"
#include "toolvane/kostring.h"

#include <QThread>
#include <chrono>
#include <cmath>

namespace tv {

namespace {

// PT_IsDate reports under the library's own title, whatever the caller's AppTitle.
const QString kLibraryErrorTitle = QStringLiteral("[Toolvane] Program Error");

// The start of the current completion estimate, per thread; invalid = not started.
thread_local QDateTime t_etcStart;

// True only for the marker date at exactly midnight; an invalid value, or any other time on that
// day, is a real date.
bool isNoDate(const QDateTime& d, const QDate& marker)
{
    return d.isValid() && d.date() == marker && d.time() == QTime(0, 0);
}

// Keeps date, hour, minute and second, drops the milliseconds, and builds the result in UTC
// whatever the input's time spec.
QDateTime wholeSeconds(const QDateTime& d)
{
    const QTime t = d.time();
    return QDateTime(d.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

// Milliseconds of a stamp on one line (whole seconds plus the slice).
qint64 stampMs(const PreciseTimeDT& p)
{
    // Example: a stamp 10 seconds after midnight on lh::DayZero()'s date with slice 0.46 gives
    // 10000 + 460 = 10460; dates before that day give negative counts.
    const QDateTime t = wholeSeconds(p.TimeStamp);
    return lh::DayZero().date().daysTo(t.date()) * 86400000LL + t.time().msecsSinceStartOfDay()
           + std::llround(double(p.TimeSlice) * 1000.0);
}

// Position of the "." and its run of digits ("" when there is no ".").
QString fractionPiece(const QString& text)
{
    // Only the first "." counts, so "04:25:38.46AM" gives ".46" and the AM marker stays outside
    // the piece.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    int end = dot + 1;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.mid(dot, end - dot);
}

// "2 Months " / "1 Month " (an age), or "2 Days" / "1 Day " plus a blank when
// `blankAfter` (a duration).
QString unitText(qint64 n, const char* unit, bool duration, bool blankAfter = false)
{
    // Age mode: 2 gives "2 Months ", 1 gives "1 Month ". Duration mode with blankAfter: "2 Days "
    // and "1 Day  ", so a singular part is followed by two blanks.
    QString s = QString::number(n) + QLatin1Char(' ') + QLatin1String(unit);
    if (duration)
        s += n > 1 ? QStringLiteral("s") : QStringLiteral(" ");
    else
        s += n > 1 ? QStringLiteral("s ") : QStringLiteral(" ");
    if (blankAfter)
        s += QLatin1Char(' ');
    return s;
}

} // namespace

QDateTime BfDates::NoDate() { return QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC); }
QDateTime BfDates::NoDate2() { return QDateTime(QDate(1400, 1, 1), QTime(0, 0), Qt::UTC); }

bool BfDates::LeapYear(const QVariant& tDate) const
{
    QVariant v = tDate;
    // A NoDate() argument stands for today; only a QDateTime holding it is replaced, not text of
    // the same date.
    if (v.typeId() == QMetaType::QDateTime && isNoDate(v.toDateTime(), QDate(100, 1, 1)))
        v = lh::Today();
    int year = 0;
    // A number strictly between 1000 and 3000 that lh::IsDate does not accept is a year, so 2024
    // or "2024" works; a value lh::IsDate accepts is always read as a date.
    const double n = lh::Val(lh::GeneralText(v));
    const bool isDate = lh::IsDate(v);
    if (n > 1000 && n < 3000 && !isDate)
        year = int(n);
    else if (isDate)
        year = lh::CDate(v).date().year();
    else
        return false;
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

QDateTime BfDates::LastDayOfMonth(const QDateTime& D) const
{
    const QDateTime d = isNoDate(D, QDate(100, 1, 1)) ? lh::Today() : D;
    // Asks lh::DateSerial for day 0 of the next month (month 13 for December), the day before that
    // month's first, which is the last day of d's month.
    return lh::DateSerial(d.date().year(), d.date().month() + 1, 0);
}

QString BfDates::FancyDate(QVariant& Dte, bool LongMonth, bool WkDay, bool LongWeekDay, bool LongYear, bool DisplayTime,
                           const QString& TimeFormat) const
{
    if (!lh::IsDate(Dte))
        return {};
    QDateTime d = lh::CDate(Dte);
    if (isNoDate(d, QDate(100, 1, 1)))
        d = lh::Now();
    // Writes the date back into the caller's variant, so a NoDate() argument comes back as the
    // moment used.
    Dte = d;
    // The runtime's names, a year of four digits or its last two.
    const QString weekday = WkDay ? lh::WeekdayName(lh::Weekday(d), !LongWeekDay) : QString();
    const QString month = lh::MonthName(d.date().month(), !LongMonth);
    const QString day = ko::th(QString::number(d.date().day()), QStringLiteral("##"));
    const int y = d.date().year();
    // Short years keep the last two digits, padded: 2026 gives "26", 2005 gives "05".
    const QString year = LongYear ? QString::number(y).rightJustified(4, QLatin1Char('0'))
                                  : QString::number(y % 100).rightJustified(2, QLatin1Char('0'));
    const QString time = DisplayTime ? QLatin1Char(' ') + lh::Format(d, TimeFormat) : QString();
    // trimmed() drops the leading blank left when WkDay is off and the weekday is empty.
    return (weekday + QLatin1Char(' ') + month + QLatin1Char(' ') + day + QStringLiteral(", ") + year + time).trimmed();
}

QString BfDates::FancyDate(const QVariant& Dte, bool LongMonth, bool WkDay, bool LongWeekDay, bool LongYear, bool DisplayTime,
                           const QString& TimeFormat) const
{
    // The copy takes the write-back, so the caller's value stays as it was.
    QVariant copy = Dte;
    return FancyDate(copy, LongMonth, WkDay, LongWeekDay, LongYear, DisplayTime, TimeFormat);
}

QString BfDates::FancyAge(const QDateTime& Date1, const QDateTime& Date2, bool Ago) const
{
    QDate a = Date1.date();
    // Only dates count; the times of day on both sides are dropped.
    QDate b = isNoDate(Date2, QDate(1400, 1, 1)) ? lh::Today().date() : Date2.date();
    if (a == b)
        return QStringLiteral("Today");
    bool future = false;
    // Ordering the pair lets one path count forward; `future` keeps the direction for the wording.
    if (a > b) {
        std::swap(a, b);
        future = true;
    }
    if (a.daysTo(b) == 1)
        return future ? QStringLiteral("Tomorrow") : QStringLiteral("Yesterday");
    auto dt = [](const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); };
    QString text;
    // Whole years, truncated: 2020-01-01 to 2023-03-06 is 1160 days, 3.17 years, so 3 Years; a
    // moves to 2023-01-01, the months step adds 2 Months (to 2023-03-01) and 5 Days remain, giving
    // "3 Years 2 Months 5 Days ago".
    const qint64 years = qint64(double(a.daysTo(b)) / 365.25);
    if (years > 0) {
        text += unitText(years, "Year", false);
        a = lh::DateAdd(QStringLiteral("yyyy"), double(years), dt(a)).date();
    }
    // Months count calendar-month boundaries; a negative day rest adds nothing.
    const qint64 months = lh::DateDiff(QStringLiteral("m"), dt(a), dt(b));
    if (months > 0) {
        text += unitText(months, "Month", false);
        a = lh::DateAdd(QStringLiteral("m"), double(months), dt(a)).date();
    }
    const qint64 days = a.daysTo(b);
    if (days > 0)
        text += unitText(days, "Day", false);
    // Collapses any run of blanks to one before trimming.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text = text.trimmed();
    if (Ago)
        text += future ? QStringLiteral(" from today") : QStringLiteral(" ago");
    return text;
}

// Restarts the estimate for the calling thread only; other threads keep their own start.
void BfDates::StartETC() const { t_etcStart = lh::Now(); }

namespace {
// Seconds still to go for a progress p, from the estimate's start to now.
double remainingSeconds(double p, const QDateTime& now)
{
    // Values above 1 are percentages, so 25 becomes 0.25; exactly 1 stays a fraction and means
    // done, not one percent.
    if (p > 1)
        p /= 100;
    if (p > 1)
        p = 1;
    // No progress (or a negative one) counts as a thousandth, so the
    // estimate never divides by zero nor lies in the past.
    if (p <= 0)
        p = 0.001;
    // Without StartETC the first call starts the clock now, so it reports zero seconds remaining.
    if (!t_etcStart.isValid())
        t_etcStart = now;
    const double e = double(lh::DateDiff(QStringLiteral("s"), t_etcStart, now));
    // Elapsed time scaled up to the whole job, minus what has passed: 120 s at 25 gives 120 / 0.25
    // - 120 = 360 s.
    return e / p - e;
}
} // namespace

QString BfDates::ETC(double PercentComplete, const QString& Fmt) const
{
    const QDateTime now = lh::Now();
    const double rest = remainingSeconds(PercentComplete, now);
    // The finish moment: now plus the remaining seconds rounded to whole seconds.
    return lh::Format(now.addSecs(std::llround(rest)), Fmt);
}

QString BfDates::RemainingTime(double PercentComplete, const QString& Fmt) const
{
    const QDateTime now = lh::Now();
    const double rest = remainingSeconds(PercentComplete, now);
    // The remaining time is laid out as a clock reading on lh::DayZero(), so Fmt shows it as
    // hours, minutes and seconds.
    return lh::Format(lh::DayZero().addSecs(std::llround(rest)), Fmt);
}

void BfDates::Pause(qint32 mSeconds) const
{
    // Zero and negative counts return at once.
    if (mSeconds > 0)
        QThread::msleep(ulong(mSeconds));
}

double BfDates::PTimer() const
{
    // steady_clock's epoch is unspecified, so only the difference between two readings has
    // meaning.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return double(ns) / 1e9;
}

QString BfDates::SecondstoFancyTime(qint32 Sec, bool LngNames) const
{
    qint64 rest = Sec;
    QString text;
    // Trace for 90061: one day leaves 3661, one hour leaves 61, one minute leaves 1 second; zero
    // or negative input gives an empty string.
    if (rest > 86399) {
        const qint64 days = rest / 86400;
        text += unitText(days, "Day", true, true);
        rest -= days * 86400;
    }
    if (rest >= 3600) {
        const qint64 hours = rest / 3600;
        text += unitText(hours, "Hour", true, true);
        rest -= hours * 3600;
    }
    if (rest >= 60) {
        const qint64 minutes = rest / 60;
        text += unitText(minutes, "Minute", true, true);
        rest -= minutes * 60;
    }
    if (rest > 0)
        text += unitText(rest, "Second", true);
    if (!LngNames) {
        // Plural names come before singular ones, or "Days" would turn into "Ds".
        static const char* const pairs[][2] = {{"Days", "D"}, {"Day", "D"}, {"Hours", "H"}, {"Hour", "H"},
                                               {"Minutes", "M"}, {"Minute", "M"}, {"Seconds", "S"}, {"Second", "S"}};
        for (const auto& p : pairs)
            text.replace(QLatin1String(p[0]), QLatin1String(p[1]), Qt::CaseSensitive);
    }
    return text.trimmed();
}

qint32 BfDates::TextToSeconds(const QString& txt) const
{
    // Keeps what ko::Retain leaves of the upper-cased text from the digits and unit letters, so
    // "1h 30m" is read as "1H30M".
    const QString kept = ko::Retain(txt.toUpper(), QStringLiteral("1234567890DHMS"), true);
    qint64 total = 0;
    QString number;
    // Each unit letter multiplies the digits gathered since the last letter; a letter with no
    // digits before it adds 0.
    auto add = [&](qint64 unit) {
        bool ok = true;
        const qint64 n = number.isEmpty() ? 0 : number.toLongLong(&ok);
        qint64 part = 0;
        // Digits too long for 64 bits fail toLongLong, and products or sums past 64 bits fail the
        // overflow checks; each case raises the overflow error.
        if (!ok || __builtin_mul_overflow(n, unit, &part) || __builtin_add_overflow(total, part, &total))
            throw lh::Error::overflow();
        number.clear();
    };
    for (const QChar c : kept) {
        switch (c.unicode()) {
        case 'D': add(86400); break;
        case 'H': add(3600); break;
        case 'M': add(60); break;
        case 'S': add(1); break;
        default: number += c; break;
        }
    }
    // Trailing digits without a letter are seconds: "90" gives 90, "1M30" gives 90.
    add(1);
    // The 64-bit total must still fit the 32-bit result.
    if (total > INT32_MAX)
        throw lh::Error::overflow();
    return qint32(total);
}

QString BfDates::PT_CreateTimeStamp(const QDateTime& TimeStamp, double sTimeSlice, const QString& Fmt) const
{
    // One reading of the clock gives both the seconds and their fraction.
    const QDateTime now = lh::Now();
    QDateTime stamp = isNoDate(TimeStamp, QDate(100, 1, 1)) ? now : TimeStamp;
    // -1000 asks for the current millisecond; any other value keeps only its fraction, so 5.25
    // gives 0.25.
    const double f = sTimeSlice == -1000 ? now.time().msec() / 1000.0 : sTimeSlice - std::trunc(sTimeSlice);
    stamp = wholeSeconds(stamp);

    const int open = Fmt.indexOf(QLatin1Char('{'));
    // A "}" is searched only after the "{"; a layout with one brace but not the other, or with "}"
    // only before "{", is rejected.
    const int close = open < 0 ? Fmt.indexOf(QLatin1Char('}')) : Fmt.indexOf(QLatin1Char('}'), open);
    if (open < 0 && close < 0)
        return lh::Format(stamp, Fmt);
    if (open < 0 || close < 0)
        throw lh::Error::invalidProcedureCall();
    QString head = Fmt.left(open);
    const QString fracFmt = Fmt.mid(open + 1, close - open - 1);
    const QString tail = Fmt.mid(close + 1);
    // The head gets the layout's AMPM part too, so its hour is formatted as the whole layout asks;
    // withoutMarkers then removes the marker text, leaving it to the tail.
    if (Fmt.contains(QLatin1String("AMPM"), Qt::CaseInsensitive))
        head += QLatin1String("AMPM");
    auto withoutMarkers = [](QString s) {
        for (const char* m : {"AM", "PM", "am", "pm"})
            s.remove(QLatin1String(m), Qt::CaseSensitive);
        return s;
    };
    // The all-zero fraction of the same width: ".00" for a ".00" layout.
    const QString zeros = QLatin1Char('.') + QString(qMax(0, int(fracFmt.size()) - 1), QLatin1Char('0'));
    // Example: f 0.456 with ".00" gives ".46"; f 0.996 gives "1.00".
    const QString fText = lh::Format(f, fracFmt);
    QString datePart, fracPart;
    if (fText.startsWith(QLatin1String("1."))) {
        // The fraction rounds up to a whole second.
        stamp = stamp.addSecs(1);
        // Formatted after the carry, so 04:25:59 with 0.996 gives 04:26:00 with zeros; the tail
        // also sees the new second.
        datePart = withoutMarkers(lh::Format(stamp, head));
        fracPart = zeros;
    } else {
        datePart = withoutMarkers(lh::Format(stamp, head));
        // A bare "." becomes zeros; a shorter text is padded with zeros and a longer one cut to
        // the layout's width.
        if (fText == QLatin1String("."))
            fracPart = zeros;
        else
            fracPart = fText.size() < fracFmt.size() ? fText + QString(fracFmt.size() - fText.size(), QLatin1Char('0'))
                                                     : fText.left(fracFmt.size());
    }
    QString out = datePart + fracPart;
    if (!tail.isEmpty())
        out += lh::Format(stamp, tail);
    return out;
}

PreciseTimeDT BfDates::PT_NormalTime(const QString& PTime) const
{
    PreciseTimeDT r;
    const QString piece = fractionPiece(PTime);
    // Without a "." the whole text is read as a date with no fraction.
    if (piece.isEmpty()) {
        r.TimeSlice = 0;
        r.TimeStamp = lh::CDate(QVariant(PTime));
        return r;
    }
    // The piece keeps its dot, so ".46" reads as 0.46 of a second.
    r.TimeSlice = float(lh::Val(piece));
    QString rest = PTime;
    // Removing the piece joins the seconds to the rest again: "04:25:38.46AM" becomes
    // "04:25:38AM".
    rest.remove(piece);
    // Text that does not parse falls back to lh::FromDateNumber(1) rather than failing.
    if (const auto d = lh::ParseDate(rest))
        r.TimeStamp = *d;
    else
        r.TimeStamp = lh::FromDateNumber(1);
    return r;
}

double BfDates::PT_DateDiff(const QString& Interval, const QString& OlderTime, const QString& NewerTime) const
{
    const PreciseTimeDT older = PT_NormalTime(OlderTime);
    const PreciseTimeDT newer = PT_NormalTime(NewerTime);
    const QString iv = Interval.toUpper();
    // Both sides in milliseconds including their slices: 38.46 to 40.10 in the same minute is 1640
    // ms, 1.64 for "S".
    const double ms = double(stampMs(newer) - stampMs(older));
    if (iv == QLatin1String("S"))
        return ms / 1000.0;
    if (iv == QLatin1String("MS"))
        return ms;
    if (iv == QLatin1String("N"))
        return ms / 60000.0;
    if (iv == QLatin1String("H"))
        return ms / 3600000.0;
    if (iv == QLatin1String("D"))
        return ms / 86400000.0;
    // Any other interval passes Interval as given to lh::DateDiff on the whole-second stamps,
    // ignoring both slices.
    return double(lh::DateDiff(Interval, older.TimeStamp, newer.TimeStamp));
}

QString BfDates::PT_DateAdd(const QString& Interval, float Number, const QString& PT_Time) const
{
    const PreciseTimeDT p = PT_NormalTime(PT_Time);
    const QString iv = Interval.toUpper();
    QDateTime stamp = wholeSeconds(p.TimeStamp);
    qint64 sliceMs = std::llround(double(p.TimeSlice) * 1000.0);
    if (iv == QLatin1String("S") || iv == QLatin1String("MS")) {
        // Whole milliseconds: the slice carries into (or borrows from) the seconds.
        const qint64 delta = iv == QLatin1String("MS") ? std::llround(double(Number)) : std::llround(double(Number) * 1000.0);
        const qint64 total = sliceMs + delta;
        qint64 secs = total / 1000;
        sliceMs = total % 1000;
        // Example: slice 460 ms and Number -0.5 with "S": total -40 truncates to 0 seconds and -40
        // ms, borrowed into -1 second and 960 ms.
        if (sliceMs < 0) {
            sliceMs += 1000;
            --secs;
        }
        stamp = lh::DateAdd(QStringLiteral("s"), double(secs), stamp);
    } else if (iv == QLatin1String("N") || iv == QLatin1String("H") || iv == QLatin1String("D")) {
        // Minutes, hours and days become whole seconds, rounded, and the slice is kept as it was.
        const double unit = iv == QLatin1String("N") ? 60 : iv == QLatin1String("H") ? 3600 : 86400;
        stamp = lh::DateAdd(QStringLiteral("s"), std::round(double(Number) * unit), stamp);
    } else {
        // Other intervals go to lh::DateAdd unchanged; the slice stays.
        stamp = lh::DateAdd(Interval, double(Number), stamp);
    }
    // The result is always laid out in DefaultStampFormat, whatever layout PT_Time had.
    return PT_CreateTimeStamp(stamp, double(sliceMs) / 1000.0, DefaultStampFormat());
}

float BfDates::PT_SecondsSinceMidnight(const QString& PT_TimeStamp) const
{
    const PreciseTimeDT p = PT_NormalTime(PT_TimeStamp);
    const QTime t = p.TimeStamp.time();
    // Example: "04:25:38.46AM" gives 4*3600 + 25*60 + 38 + 0.46 = 15938.46; the date is ignored.
    return float(double(t.hour() * 3600 + t.minute() * 60 + t.second()) + double(p.TimeSlice));
}

QString BfDates::PT_LowestTime(const QString& FirstTime, const QString& SecondTime) const
{
    const qint64 a = stampMs(PT_NormalTime(FirstTime));
    const qint64 b = stampMs(PT_NormalTime(SecondTime));
    // Equal times return SecondTime; the texts come back as given, not reformatted.
    return a < b ? FirstTime : SecondTime;
}

QString BfDates::PT_HighestTime(const QString& FirstTime, const QString& SecondTime) const
{
    const qint64 a = stampMs(PT_NormalTime(FirstTime));
    const qint64 b = stampMs(PT_NormalTime(SecondTime));
    // Equal times return FirstTime.
    return a < b ? SecondTime : FirstTime;
}

bool BfDates::PT_IsDate(const QString& PT_Time) const
{
    try {
        const QString t = PT_Time.trimmed().toUpper();
        // Exactly one "." is required: a date written with dots, or a stamp without a fraction, is
        // rejected.
        if (t.count(QLatin1Char('.')) != 1)
            return false;
        // AM or PM must appear in the text, so stamps on the 24-hour clock are rejected.
        if (!t.contains(QLatin1String("AM")) && !t.contains(QLatin1String("PM")))
            return false;
        QString rest = t;
        rest.remove(fractionPiece(t));
        return lh::IsDate(QVariant(rest));
    } catch (const lh::Error& e) {
        // Errors are shown under the library's title and the answer is false.
        lh::MsgBox(ErrorEntry(e.number(), e.description(), e.source(), QStringLiteral("Function 'PT_IsDate' of Module 'modExtension'")),
                   lh::vbInformation, kLibraryErrorTitle);
    } catch (const std::exception& e) {
        lh::MsgBox(ErrorEntry(0, QString::fromLocal8Bit(e.what()), QString(), QStringLiteral("Function 'PT_IsDate' of Module 'modExtension'")),
                   lh::vbInformation, kLibraryErrorTitle);
    }
    return false;
}

} // namespace tv
