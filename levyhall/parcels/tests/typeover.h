#pragma once
// A parcel number typed over the one an entry shows, as a clerk (or a
// scanner without its "{") does: a click into District, then the keys
// queued to the window (testsupport/typing.h), each reaching the part that
// has the focus when its turn comes. The entry's change report, which the
// host may answer by writing the number back, comes where the test says:
// after `pause` keys (the clerk pausing there, or the machine busy), and at
// the end.

#include "levyhall/parcels/parcelentry.h"
#include "testsupport/typing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace parcel_test {

// Delivers the keys queued so far, then the change report if one is due.
inline void reportChangeNow(ParcelEntry* entry)
{
    QCoreApplication::processEvents();
    QTimer* report = entry->changeTimer();
    if (report->isActive())
        report->start(0);
    QElapsedTimer waited;
    waited.start();
    while (report->isActive() && waited.elapsed() < 5000)
        QTest::qWait(1);
}

// Lets the change report under way come, up to five seconds; true when
// none is pending any more.
inline bool waitForReport(ParcelEntry* entry)
{
    QElapsedTimer waited;
    waited.start();
    while (entry->changeTimer()->isActive() && waited.elapsed() < 5000)
        QTest::qWait(10);
    return !entry->changeTimer()->isActive();
}

inline void typeOver(ParcelEntry* entry, const QString& shown, const QString& typed, int pause)
{
    // The report comes only where reportChangeNow sends it, not after 250 ms of the test's own pace.
    entry->changeTimer()->setInterval(24 * 3600 * 1000);
    entry->setValue(shown);
    reportChangeNow(entry);
    QTest::mouseClick(entry->part(0), Qt::LeftButton);
    lh::test::queueKeys(entry, typed.left(pause));
    reportChangeNow(entry);
    lh::test::queueKeys(entry, typed.mid(pause));
    reportChangeNow(entry);
}

} // namespace parcel_test
