// Workstations taking payments on one database file at once, each a process
// of its own (posting_peer): two taking 200 payments each, some of them for
// the same parcels; three typing receipt numbers.

#include "levyhall/engine/tests/postingfixture.h"

#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>

#include <memory>
#include <vector>

using namespace posting_test;

namespace {

struct Totals {
    int posted = 0, checks = 0, receipts = 0;
};

// Runs the peers at once on the database; adds up their lines.
Totals runPeers(const QString& path, const QList<QStringList>& peerArguments)
{
    Totals t;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (const QStringList& arguments : peerArguments) {
        peers.push_back(std::make_unique<QProcess>());
        peers.back()->start(lh::test::binDir() + QStringLiteral("/posting_peer"), QStringList{path} + arguments);
    }
    for (auto& p : peers) {
        EXPECT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        const QStringList f = out.split(QLatin1Char(' '));
        EXPECT_EQ(f.size(), 10) << out.toStdString();
        if (f.size() != 10)
            continue;
        t.posted += f[1].toInt();
        t.checks += f[7].toInt();
        t.receipts += f[9].toInt();
        std::printf("%s\n", qPrintable(out));
    }
    return t;
}

// The books after the peers: every payment whole, no receipt number twice.
void checkBooks(lh::db::Connection& db, const Totals& t)
{
    EXPECT_EQ(db.value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Payments"), t.posted);
    // No check lost, none without its payment.
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Checks"), t.checks);
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Checks WHERE PaymentID NOT IN (SELECT ID FROM Payments)"), 0);
    // No receipt number of a counter on two parcels or two payments.
    EXPECT_EQ(count(db, "SELECT Count(*) FROM (SELECT TG.ReceiptCounterID, AV.ReceiptNumber FROM AssessedValues AV "
                        "JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID "
                        "WHERE AV.PaymentID > 0 GROUP BY TG.ReceiptCounterID, AV.ReceiptNumber "
                        "HAVING Count(DISTINCT AV.PaymentID) > 1 OR Count(DISTINCT AV.PARID) > 1)"),
              0);
    // Every payment's money is its bills' amounts paid plus its refund.
    QHash<qint64, lh::Currency> in, out;
    for (const auto& r : db.rows("SELECT ID, CashAmount FROM Payments"))
        in[r.value(0).toLongLong()] += lh::CCur(r.value(1));
    for (const auto& r : db.rows("SELECT PaymentID, Amount FROM Checks"))
        in[r.value(0).toLongLong()] += lh::CCur(r.value(1));
    for (const auto& r : db.rows("SELECT PaymentID, AmountPaid FROM AssessedValues WHERE PaymentID > 0"))
        out[r.value(0).toLongLong()] += lh::CCur(r.value(1));
    for (const auto& r : db.rows("SELECT PaymentID, Amount FROM Refunds"))
        out[r.value(0).toLongLong()] += lh::CCur(r.value(1));
    EXPECT_EQ(in.size(), t.posted);
    EXPECT_EQ(out.size(), t.posted);
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        EXPECT_EQ(it.value(), out.value(it.key())) << "payment " << it.key();
    // A bill is taken by a payment as a whole: its amount at face, pending or paid.
    EXPECT_EQ(count(db, "SELECT Count(*) FROM AssessedValues WHERE PaymentID > 0 AND "
                        "(AmountPaid <> [Tax Amount] OR (Paid = 0 AND PaymentPending = 0))"),
              0);
}

// An office of `parcels` parcels and `desks` workstations taking `payments`
// payments each at once; the books checked after.
Totals runOffice(int parcels, int desks, int payments, int seed, const QStringList& mode = {})
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    seedOffice(db, parcels);
    QList<QStringList> peers;
    for (int i = 0; i < desks; ++i)
        peers << QStringList{QStringLiteral("DESK%1").arg(i + 1), QString::number(payments), QString::number(seed + i),
                             QString::number(parcels)} + mode;
    const Totals t = runPeers(sdb.path(), peers);
    checkBooks(db, t);
    return t;
}

} // namespace

TEST(PostingWorkstations, TwoProcessesPostingAtOnceLoseAndDoubleNothing)
{
    EXPECT_GT(runOffice(1200, 2, 200, 17).posted, 200);
}

TEST(PostingWorkstations, ThreeProcessesTypingReceiptNumbersNeverPostOneTwice)
{
    // Numbers typed are the ones the counters handed out a moment ago,
    // often to another workstation's payment not posted yet: Post refuses
    // the second payment to hold one, which is numbered again.
    const Totals t = runOffice(600, 3, 80, 41, {QStringLiteral("type")});
    std::printf("Posts refused for a receipt number: %d\n", t.receipts);
    EXPECT_GT(t.posted, 150);
}
