// A second workstation for the service payment tests: takes service
// payments on the database in its own process.
//
//   reviews_peer services PATH PREFIX N   N service payments, each 1.00 cash and
//                                         a 2.00 check; payer and check number
//                                         PREFIX-i; prints "done"
//
// An error prints its number and ends with exit code 1 (testsupport/peer.h).

#include "levyhall/engine/services.h"
#include "platform/runtime/clock.h"
#include "testsupport/peer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    lh::test::Peer peer(argc, argv);
    const QStringList& a = peer.args();
    try {
        if (a.size() < 5 || a.at(1) != QLatin1String("services"))
            return 2;
        auto db = peer.open(a.at(2));
        for (int i = 0, n = a.at(4).toInt(); i < n; ++i) {
            lh::engine::ServicePayment p;
            p.from = p.checkNumber = a.at(3) + QStringLiteral("-%1").arg(i);
            p.cash = lh::Currency::fromWhole(1);
            p.checkAmount = lh::Currency::fromWhole(2);
            p.dateReceived = QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC);
            if (!lh::engine::AcceptServicePayment(db, p).accepted())
                return 3;
        }
        std::printf("done\n");
        return 0;
    } catch (const lh::Error& e) {
        return peer.failed(e);
    }
}
