// A second workstation for the money engine's tests: runs engine routines
// on the database in its own process.
//
//   engine_peer toggle PATH CHECKID N   N times: flips the check's cleared flag
//                                       (one transaction), then updates the paid
//                                       state of its payment; prints "done"
//
// An error prints its number and ends with exit code 1.

#include "levyhall/engine/billrules.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString cmd = a.at(1);
    try {
        auto db = lh::db::Connection::open(a.at(2));
        if (cmd == QLatin1String("toggle") && a.size() >= 5) {
            const qint64 check = a.at(3).toLongLong();
            const int n = a.at(4).toInt();
            for (int i = 0; i < n; ++i) {
                db.execute(QStringLiteral("Update Checks Set ClearedBank = 1 - coalesce(ClearedBank, 0) Where ID=?"), {check});
                UpdatePaymentPaidStatus(check, db);
            }
            std::printf("done\n");
            return 0;
        }
    } catch (const lh::Error& e) {
        std::printf("%ld\n", e.number());
        std::fflush(stdout);
        return 1;
    }
    return 2;
}
