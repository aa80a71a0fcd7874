// A second workstation for the remittance tests: builds, prints and accepts
// a remittance on the database in its own process.
//
//   remittance_peer accept PATH TAXTYPE YEAR FROM TO
//       lists the tax type's paid bills of the year, marks those posted from
//       FROM to TO (yyyy-MM-dd), prints, writes "printed COUNT TOTAL", waits
//       for a line on standard input, accepts, and writes
//       "accepted ID COUNT TOTAL" or "changed N"
//
// An error prints its number and ends with exit code 1 (testsupport/peer.h).

#include "levyhall/engine/remittance.h"
#include "testsupport/peer.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    lh::test::Peer peer(argc, argv);
    const QStringList& a = peer.args();
    if (a.size() < 7 || a.at(1) != QLatin1String("accept"))
        return 2;
    try {
        auto db = peer.open(a.at(2));
        db.setBusyTimeout(20000);
        lh::engine::RemittanceBuilder builder(db);
        lh::engine::RemittanceCriteria c;
        c.taxTypeId = a.at(3).toLongLong();
        c.fiscalYear = a.at(4).toInt();
        builder.Build(c);
        builder.MarkRange(QDate::fromString(a.at(5), Qt::ISODate), QDate::fromString(a.at(6), Qt::ISODate), true);
        const auto p = builder.Print(QDate(2026, 6, 1));
        if (p.status != lh::engine::RemittancePrintOutcome::Printed) {
            std::printf("unprinted %d\n", int(p.status));
            return 1;
        }
        std::printf("printed %d %s\n", builder.Printed()->count(), qPrintable(builder.Printed()->total.toString()));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        const auto out = builder.Accept(QDate(2026, 6, 1));
        if (out.status == lh::engine::RemittanceAcceptOutcome::Accepted)
            std::printf("accepted %lld %d %s\n", out.remittalId, out.count, qPrintable(out.total.toString()));
        else
            std::printf("changed %d\n", int(out.changedBills.size()));
        std::fflush(stdout);
        return 0;
    } catch (const lh::Error& e) {
        return peer.failed(e);
    }
}
