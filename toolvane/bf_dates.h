#pragma once
// Dates, durations and precise timer members of BrennaFunctions: dates and
// ages in words, completion estimates, pauses, the high-resolution timer,
// and precise time stamps (date-and-time texts carrying a fraction of a
// second, "12/11/2026 04:25:38.46AM").
//
// Dates are naive QDateTime values (platform/runtime/clock.h); the time
// comes from lh::appClock(). (Wait, with the wait timer, is in bf_files.h.)

#include "toolvane/bf_core.h"

#include "platform/runtime/format.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tv {

// A precise time stamp taken apart: the date and time in whole seconds and
// the fraction of a second (0 <= TimeSlice < 1).
struct PreciseTimeDT {
    QDateTime TimeStamp;
    float TimeSlice = 0;
};

enum PTmrCompare { pTmr_Equal = 0, pTmr_Greater = 1, pTmr_Lessthan = 2 };

class BfDates : public virtual BfCore {
public:
    // The "no date given" value of optional date arguments: 1 January 100,
    // read as now (or today) by the members below.
    static QDateTime NoDate();
    // FancyAge's "today": 1 January 1400.
    static QDateTime NoDate2();
    // The default layout of a precise time stamp.
    static QString DefaultStampFormat() { return QString::fromLatin1(lh::formats::PreciseStamp); }

    // A year number (as a number or text between 1000 and 3000) or a date;
    // False for anything else.
    bool LeapYear(const QVariant& tDate = QVariant(NoDate())) const;
    QDateTime LastDayOfMonth(const QDateTime& D = NoDate()) const;

    // "Friday December 11th, 2026" and the like; "" when Dte is not a date
    // (nor a text that reads as one). The caller's variable becomes the date
    // (the current date and time when it held NoDate()).
    QString FancyDate(QVariant& Dte, bool LongMonth = true, bool WkDay = true, bool LongWeekDay = true,
                      bool LongYear = true, bool DisplayTime = false,
                      const QString& TimeFormat = QString::fromLatin1(lh::formats::TimeOfDay)) const;
    QString FancyDate(const QVariant& Dte = QVariant(NoDate()), bool LongMonth = true, bool WkDay = true,
                      bool LongWeekDay = true, bool LongYear = true, bool DisplayTime = false,
                      const QString& TimeFormat = QString::fromLatin1(lh::formats::TimeOfDay)) const;

    // "Today", "Yesterday", "Tomorrow", "1 Year 2 Months 5 Days ago",
    // "3 Days from today".
    QString FancyAge(const QDateTime& Date1, const QDateTime& Date2 = NoDate2(), bool Ago = true) const;

    // Completion estimates from the start time (per thread) and the progress
    // (a fraction, or a percentage when above 1).
    QString ETC(double PercentComplete, const QString& Fmt = QString::fromLatin1(lh::formats::TimeOfDay)) const;
    QString RemainingTime(double PercentComplete, const QString& Fmt = QString::fromLatin1(lh::formats::HoursMinutesSeconds)) const;
    void StartETC() const;

    // Blocks the calling thread (no events processed); negative counts as 0.
    void Pause(qint32 mSeconds) const;
    // Seconds from the high-resolution monotonic counter.
    double PTimer() const;

    // 90061 -> "1 D  1 H  1 M  1 S"; with LngNames "1 Day  1 Hour  1 Minute  1 Second".
    QString SecondstoFancyTime(qint32 Sec, bool LngNames = false) const;
    // "1h 30m" -> 5400, "2d" -> 172800, "90" -> 90; overflow (6) beyond 32 bits.
    qint32 TextToSeconds(const QString& txt) const;

    // Precise time stamps. TimeStamp NoDate() is now and sTimeSlice -1000 the
    // fraction of the current second; both come from one reading of the
    // clock. Only the fraction of sTimeSlice counts.
    QString PT_CreateTimeStamp(const QDateTime& TimeStamp = NoDate(), double sTimeSlice = -1000,
                               const QString& Fmt = DefaultStampFormat()) const;
    PreciseTimeDT PT_NormalTime(const QString& PTime) const;
    // "S", "MS", "N", "H", "D" from whole milliseconds; other intervals as
    // lh::DateDiff of the two time stamps.
    double PT_DateDiff(const QString& Interval, const QString& OlderTime, const QString& NewerTime) const;
    QString PT_DateAdd(const QString& Interval, float Number, const QString& PT_Time) const;
    float PT_SecondsSinceMidnight(const QString& PT_TimeStamp) const;
    QString PT_LowestTime(const QString& FirstTime, const QString& SecondTime) const;
    QString PT_HighestTime(const QString& FirstTime, const QString& SecondTime) const;
    bool PT_IsDate(const QString& PT_Time) const;
};

} // namespace tv
