// A workstation that takes payments, for the two-workstation posting test:
//
//   posting_peer PATH MACHINE PAYMENTS SEED PARCELS
//
// opens the database, and takes PAYMENTS payments one after the other, each
// for one or two parcels picked at random among the first PARCELS, paid in
// turn all in cash, by a check and cash, or by two checks over the amount
// with the rest refunded. A payment whose bill the other workstation took
// meanwhile is refused by Post and dropped. Prints one line at the end:
//   posted N refused N empty N checks N
// and exits 0; anything unexpected prints "error ..." and exits 1.

#include "levyhall/engine/posting.h"
#include "platform/db/sessions.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace lh::engine;

namespace {
QString parcel(int i) { return QStringLiteral("01-001-001.0-%1.00").arg(i, 3, 10, QLatin1Char('0')); }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6)
        return 2;
    lh::db::setMachineName(a.at(2));
    const int payments = a.at(3).toInt();
    QRandomGenerator random(a.at(4).toUInt());
    const int parcels = a.at(5).toInt();
    const QDateTime date = lh::naive(QDate(2026, 5, 1));
    int posted = 0, refused = 0, empty = 0, checks = 0;
    try {
        lh::db::Connection db = lh::db::Connection::open(a.at(1));
        PaymentPosting pay(db);
        for (int i = 0; i < payments; ++i) {
            pay.StartNewPayment();
            const int n = 1 + int(random.bounded(2));
            for (int k = 0; k < n; ++k) {
                const ParcelLoad load = pay.AddParcel(parcel(1 + int(random.bounded(parcels))), BillsToLoad::All, date);
                if (load.status != ParcelLoad::Added && load.status != ParcelLoad::AlreadyInPayment) {
                    std::printf("error load %d\n", int(load.status));
                    return 1;
                }
            }
            const PostingTotals t = pay.Totals(lh::Currency());
            if (t.linesInUse == 0) {
                ++empty;
                continue;
            }
            const lh::Currency due = t.taxSubTotal;
            lh::Currency cash;
            int made = 0;
            switch (i % 3) {
            case 0:
                cash = due;
                break;
            case 1:
                pay.AddCheck(QStringLiteral("%1-%2").arg(a.at(2)).arg(i), due - lh::Currency::fromWhole(1));
                cash = lh::Currency::fromWhole(1);
                made = 1;
                break;
            default:
                pay.AddCheck(QStringLiteral("%1-%2a").arg(a.at(2)).arg(i), due);
                pay.AddCheck(QStringLiteral("%1-%2b").arg(a.at(2)).arg(i), lh::Currency::fromWhole(7));
                pay.SaveRefund({a.at(2), QString(), QString(), lh::Currency::fromWhole(7)});
                made = 2;
                break;
            }
            const PostOutcome done = pay.Post(date, cash);
            if (done.status == PostOutcome::Posted) {
                ++posted;
                checks += made;
            } else if (done.status == PostOutcome::BillNotOpen) {
                ++refused;
            } else {
                std::printf("error post %d\n", int(done.status));
                return 1;
            }
        }
    } catch (const lh::Error& e) {
        std::printf("error %ld %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    std::printf("posted %d refused %d empty %d checks %d\n", posted, refused, empty, checks);
    return 0;
}
