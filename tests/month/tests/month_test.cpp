// The month played whole, by two workstations at once, and cut off by power
// failures; and the ledger checker shown to name each kind of fault.

#include "tests/month/ledger.h"
#include "tests/month/month.h"
#include "testsupport/scratch.h"
#include "testsupport/sqltext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using lh::month::CheckLedger;

// The month_run program, looked for in the test binaries' folder.
QString monthRun() { return lh::test::binDir() + QStringLiteral("/month_run"); }

// Outcome of one month_run process: status stays -1 when the run timed out or did not exit
// normally, and out holds its standard output and error merged.
struct MonthRun {
    int status = -1;
    QString out;
};

// Runs month_run with the given arguments and waits up to four minutes; a run still going then is
// killed and waited for, so no process outlives the test, and comes back with status -1 and "timed
// out".
MonthRun runMonth(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(monthRun(), args);
    MonthRun r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("timed out");
        return r;
    }
    r.out = QString::fromUtf8(p.readAll());
    // A crash or kill gives -1 rather than its exit code, so it can never pass as status 0.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Status 0 means neither the report nor the ledger check named a fault; the counts below then show
// that the month did each kind of work, not only that it did nothing wrong.
TEST(Month, SmallMonthTiesOut)
{
    lh::test::ScratchDir dir;
    const MonthRun r = runMonth({QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--size"), QStringLiteral("96"),
                            dir.path(QStringLiteral("month.db"))});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    // The month did each kind of work.
    EXPECT_TRUE(r.out.contains(QLatin1String(" 3 services"))) << r.out.toStdString();
    // The leading space in each searched text keeps a count such as 11 from matching 1, and 10
    // from matching 0.
    EXPECT_TRUE(r.out.contains(QLatin1String(" 1 bounced"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String(" 0 deposits"))) << r.out.toStdString();
    for (const char* done : {" 0 posted", " 0 refunds", " 0 backed out", " 0 remittances"})
        EXPECT_FALSE(r.out.contains(QLatin1String(done))) << done << "\n" << r.out.toStdString();
}

// Two workstations started at once on a missing file (as the README
// suggests): the file is made once and its files imported once. The files
// are large enough for the two to overlap; the month itself is not played.
TEST(Month, TwoWorkstationsStartedOnAMissingFileMakeItOnce)
{
    lh::test::ScratchDir dir;
    const QString db = dir.path(QStringLiteral("month.db"));
    // Large enough that the two imports take long enough to run at the same time.
    const int size = 3000;
    QProcess a, b;
    // Both are started before either is waited for, so they meet on the missing file.
    for (QProcess* p : {&a, &b}) {
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(monthRun(), {QStringLiteral("--check-only"), QStringLiteral("--size"), QString::number(size), db});
    }
    ASSERT_TRUE(a.waitForFinished(240000));
    ASSERT_TRUE(b.waitForFinished(240000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAll().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAll().toStdString();
    lh::db::Connection c = lh::db::Connection::open(db);
    // Three bills per parcel: 3000 parcels give 9000 rows, and an import done twice would give
    // 18000.
    EXPECT_EQ(c.value("Select Count(*) From AssessedValues").toInt(), size * 3); // county, municipal, school
    EXPECT_EQ(c.value("Select Count(*) From TaxTypes").toInt(), 3);
    // Neither process leaves a *.new file behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.new")}, QDir::Files), QStringList());
}

TEST(Month, TwoWorkstationsAtOnceShareNoReceiptNumber)
{
    lh::test::ScratchDir dir;
    const QString db = dir.path(QStringLiteral("month.db"));
    const QStringList common{QStringLiteral("--size"), QStringLiteral("96"), db};
    // The file is made and imported first, so the two workstations below only play the month.
    ASSERT_EQ(runMonth(QStringList{QStringLiteral("--check-only")} + common).status, 0);

    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->setProcessChannelMode(QProcess::MergedChannels);
    // Different seeds and the shares 0/2 and 1/2, so each takes its half of the parcels.
    a.start(monthRun(), QStringList{QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--share"), QStringLiteral("0/2")} + common);
    b.start(monthRun(), QStringList{QStringLiteral("--seed"), QStringLiteral("6"), QStringLiteral("--share"), QStringLiteral("1/2")} + common);
    ASSERT_TRUE(a.waitForFinished(240000));
    ASSERT_TRUE(b.waitForFinished(240000));
    const QString outA = QString::fromUtf8(a.readAll()), outB = QString::fromUtf8(b.readAll());
    EXPECT_EQ(a.exitCode(), 0) << outA.toStdString();
    EXPECT_EQ(b.exitCode(), 0) << outB.toStdString();

    // A third run checks the books both left together, where faults such as one receipt number on
    // two payments would show.
    const MonthRun after = runMonth(QStringList{QStringLiteral("--check-only")} + common);
    EXPECT_EQ(after.status, 0) << after.out.toStdString();
    // Both did their share of the posting.
    lh::db::Connection c = lh::db::Connection::open(db);
    // Between them, more than 60 of the 96 parcels were paid.
    EXPECT_GT(c.value("Select Count(*) From Payments").toInt(), 60);
    // Three services each, as in the single month.
    EXPECT_EQ(c.value("Select Count(*) From Services").toInt(), 6);
}

// Power cuts: the month is killed at a random moment, the file opened again
// and checked, and the month taken up again where it stopped.
TEST(Month, PowerCutsLeaveTheBooksWhole)
{
    lh::test::ScratchDir dir;
    const QString db = dir.path(QStringLiteral("month.db"));
    // A fixed seed makes the kill delays the same from run to run.
    QRandomGenerator rng(20261213);
    int killedInFlight = 0;
    // Each round plays a month with its own seed, 100 + round, on the same file left by the round
    // before.
    for (int round = 0; round < 12; ++round) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(monthRun(), {QStringLiteral("--seed"), QString::number(100 + round), QStringLiteral("--size"),
                             QStringLiteral("96"), db});
        ASSERT_TRUE(p.waitForStarted());
        // Waits between 20 and 1519 ms before the cut.
        QThread::msleep(20 + rng.bounded(1500));
        // A month that already finished is not killed and not counted.
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killedInFlight;
        }
        p.waitForFinished();
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        // Cut before the file was moved into place: the next round makes it again.
        if (!QFile::exists(db))
            continue; // cut before the file was moved into place
        // month_run sets the database up before checking even with --check-only, so this run also
        // imports into a file that holds no bill yet.
        const MonthRun check = runMonth({QStringLiteral("--check-only"), QStringLiteral("--size"), QStringLiteral("96"), db});
        ASSERT_EQ(check.status, 0) << check.out.toStdString();
    }
    // At least 3 of the 12 rounds must really be cut, or the test shows little.
    EXPECT_GE(killedInFlight, 3);
    // And a last month runs to its end on the same file.
    const MonthRun last = runMonth({QStringLiteral("--seed"), QStringLiteral("999"), QStringLiteral("--size"), QStringLiteral("96"), db});
    EXPECT_EQ(last.status, 0) << last.out.toStdString();
}

// The checker itself: a finished month, then one fault put into a copy of
// its file at a time, each named.
class Ledger : public ::testing::Test {
protected:
    // One finished month of 40 parcels, played in this process rather than through month_run, is
    // shared by every test of the suite.
    static void SetUpTestSuite()
    {
        dir_ = new lh::test::ScratchDir;
        lh::month::MonthOptions o;
        o.seed = 3;
        o.size = 40;
        lh::month::SetUpDatabase(path(), o);
        lh::db::Connection db = lh::db::Connection::open(path());
        const lh::month::MonthReport r = lh::month::PlayMonth(db, o);
        // A failed assertion here only leaves this function.
        ASSERT_TRUE(r.faults.isEmpty()) << r.faults.join(QLatin1Char('\n')).toStdString();
        // Closed so that the file can be copied whole by each case.
        db.close();
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path() { return dir_->path(QStringLiteral("month.db")); }
    static lh::test::ScratchDir* dir_;
};
// Set in SetUpTestSuite and deleted in TearDownTestSuite, together with the scratch folder.
lh::test::ScratchDir* Ledger::dir_ = nullptr;

TEST_F(Ledger, NamesEachFault)
{
    {
        lh::db::Connection db = lh::db::Connection::open(path());
        // The untouched file ties out, so each fault named below comes from its one change.
        EXPECT_EQ(CheckLedger(db), QStringList());
    }
    // The fault put in, the SQL that puts it there, and a phrase the checker must say about it.
    struct Case {
        const char* fault;
        const char* sql;
        const char* named;
    };
    const Case cases[] = {
        {"a deposit's check amount wrong", "Update BankDeposits Set CheckAmount = CheckAmount + 0.01 Where ID = (Select Min(ID) From BankDeposits)",
         "is not the sum of its checks"},
        {"more cash deposited than taken", "Update BankDeposits Set CashAmount = CashAmount + 100000 Where ID = (Select Min(ID) From BankDeposits)",
         "cash on hand is negative"},
        {"a service lost under its check", "Delete From Services Where ID = (Select Min(ServiceID) From Checks Where ServiceID > 0)",
         "does not exist"},
        {"a check's amount changed", "Update Checks Set Amount = Amount + 1 Where ID = (Select Min(ID) From Checks Where PaymentID > 0)",
         "checks"},
        {"a bill paid without payment",
         "Update AssessedValues Set Paid = 1 Where ID = (Select Min(ID) From AssessedValues Where PaymentID = 0)",
         "paid without a payment"},
        {"a bill paid with a check not cleared",
         "Update AssessedValues Set Paid = 1, PaymentPending = 0 Where PaymentID = (Select PaymentID From Checks Where "
         "ClearedBank = 0 And PaymentID > 0 Limit 1)",
         "has not cleared"},
        {"a receipt number on two payments",
         "Update AssessedValues Set ReceiptNumber = (Select ReceiptNumber From AssessedValues Where PaymentID > 0 And TaxTypeID = "
         "(Select TaxTypeID From AssessedValues Where PaymentID > 0 Order By ID Limit 1) Order By ID Limit 1) Where ID = "
         "(Select ID From AssessedValues Where PaymentID > 0 And PaymentID <> (Select PaymentID From AssessedValues Where PaymentID > 0 "
         "Order By ID Limit 1) And TaxTypeID = (Select TaxTypeID From AssessedValues Where PaymentID > 0 Order By ID Limit 1) Order By ID Limit 1)",
         "receipt number"},
        {"a remitted bill not paid", "Update AssessedValues Set Paid = 0, PaymentPending = 1 Where ID = (Select Min(ID) From AssessedValues Where Remitted = 1)",
         "remitted but not paid"},
        {"a remittance without its row", "Delete From Remittals Where ID = (Select Min(ID) From Remittals)",
         "on no accepted remittance"},
        {"a refund lost", "Delete From Refunds Where ID = (Select Min(ID) From Refunds)", "refund"},
        {"a payment lost under its bills", "Delete From Payments Where ID = (Select Min(PaymentID) From AssessedValues Where PaymentID > 0)",
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh copy for each case, so the faults of earlier cases do not add up.
        const QString copy = dir_->path(QStringLiteral("copy.db"));
        // QFile::copy does not overwrite an existing file, so the copy of the last case is removed
        // first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path(), copy));
        lh::db::Connection db = lh::db::Connection::open(copy);
        // The change must touch at least one row, or the case would check nothing.
        ASSERT_GE(db.execute(lh::test::rawSql(QString::fromLatin1(c.sql))), 1);
        const QStringList faults = CheckLedger(db);
        // The phrase is looked for in all the faults joined, so the checker may name other faults
        // as well.
        EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(QLatin1String(c.named))) << faults.join(QLatin1Char('\n')).toStdString();
        db.close();
    }
}

} // namespace
