#pragma once
// Values the tests write again and again: stored dates and amounts.
// Test sources of one program are compiled in batches, so helpers like these
// live here once instead of in each source.

#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace lh::test {

// A date and time as the books store them (no time zone).
inline QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return lh::naive(QDate(y, m, d), QTime(hh, mm, ss));
}

// The same moment in UTC, for the conversions that take one.
inline QDateTime utcAt(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC);
}

// An amount written as the clerk types it: "1234.50".
inline lh::Currency usd(const char* text) { return lh::Currency::parse(QString::fromLatin1(text)); }

} // namespace lh::test
