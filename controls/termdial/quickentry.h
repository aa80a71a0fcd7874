#pragma once
// The quick-entry presets of the payment periods: for each preset, the six
// dates of a year (discount, face and penalty window, each a start and an
// end, in the control's box order). Qt Core alone and header only: the
// payment-period control offers them in its list, and the imports start
// from them without loading the control (levyhall-import, month_run).

#include <QDate>
#include <QList>
#include <QStringList>

// The presets' names, in list order.
inline QStringList QuickEntryItems()
{
    return {QStringLiteral("This Year County/Municipal"), QStringLiteral("This Year School"),
            QStringLiteral("Street Lights (Kestrel Township)")};
}

// The six dates of a preset in a year; empty for an index outside 0..2.
inline QList<QDate> QuickEntryDates(int index, int year)
{
    switch (index) {
    case 0:
        return {QDate(year, 3, 1), QDate(year, 5, 1).addDays(-1), QDate(year, 5, 1),
                QDate(year, 6, 30), QDate(year, 7, 1), QDate(year, 12, 31)};
    case 1:
        return {QDate(year, 7, 1), QDate(year, 8, 31), QDate(year, 9, 1),
                QDate(year, 10, 31), QDate(year, 11, 1), QDate(year, 12, 31)};
    case 2:
        return {QDate(year, 1, 1), QDate(year, 2, 28), QDate(year, 3, 1),
                QDate(year, 6, 30), QDate(year, 7, 1), QDate(year, 12, 31)};
    default:
        return {};
    }
}
