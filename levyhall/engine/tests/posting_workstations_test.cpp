// Two workstations taking payments on one database file at once: each a
// process of its own (posting_peer), 200 payments each, some of them for
// the same parcels.

#include "levyhall/engine/tests/postingfixture.h"

#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>

using namespace posting_test;

TEST(PostingWorkstations, TwoProcessesPostingAtOnceLoseAndDoubleNothing)
{
    constexpr int kParcelCount = 1200;
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    seedOffice(db, kParcelCount);

    QProcess peers[2];
    for (int i = 0; i < 2; ++i)
        peers[i].start(lh::test::binDir() + QStringLiteral("/posting_peer"),
                       {sdb.path(), QStringLiteral("DESK%1").arg(i + 1), QStringLiteral("200"), QString::number(17 + i),
                        QString::number(kParcelCount)});
    int posted = 0, checks = 0;
    for (QProcess& p : peers) {
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
        const QStringList f = out.split(QLatin1Char(' '));
        ASSERT_EQ(f.size(), 8) << out.toStdString();
        posted += f[1].toInt();
        checks += f[7].toInt();
        std::printf("%s\n", qPrintable(out));
    }
    ASSERT_GT(posted, 200);

    EXPECT_EQ(db.value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Payments"), posted);
    // No check lost, none without its payment.
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Checks"), checks);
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
    EXPECT_EQ(in.size(), posted);
    EXPECT_EQ(out.size(), posted);
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        EXPECT_EQ(it.value(), out.value(it.key())) << "payment " << it.key();
    // A bill is taken by a payment as a whole: its amount at face, pending or paid.
    EXPECT_EQ(count(db, "SELECT Count(*) FROM AssessedValues WHERE PaymentID > 0 AND "
                        "(AmountPaid <> [Tax Amount] OR (Paid = 0 AND PaymentPending = 0))"),
              0);
}
