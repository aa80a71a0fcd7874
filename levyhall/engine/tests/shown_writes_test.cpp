// The engine's writes of the shared file, as the engine declares them
// (platform/db/sharedwrites.h): each says what keeps it from writing over
// another workstation's change, and every test program fails a write
// outside one (testsupport/statereads.h). A declared write of a shown row
// compares what was shown with what is stored in its own transaction, and
// has a row in the table of two-connection cases: changed at another
// workstation, nothing is written and the change comes back; deleted
// there, it says so. A new shown-row write without a row, or a row whose
// write is no longer declared, fails.

#include "levyhall/engine/deposits.h"
#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/owners.h"

#include "platform/db/sharedwrites.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using namespace lh::engine;

namespace {

using lh::test::at;
using lh::test::usd;

const QString kShownParcel = QStringLiteral("01-001-001.0-001.00");

// ---- the two-connection cases of the shown-row writes ---------------------------------------

// The file every case starts from: a parcel with notes, an address, a
// user-entered owner and two bills of one group and year; a payment of
// 100.00 cash and an accepted deposit of 60.00 of it.
void seedShownFile(lh::db::Connection& db)
{
    db.execute("Insert Into Parcels (ParID, Notes, [Paddr 1], [Paddr 2]) Values (?, 'Earlier note', '1 MAIN ST', 'TOWN')",
               {kShownParcel});
    db.execute("Insert Into Owners (ID, PARID, [Owner 1], [Owner 2], EffectiveDate, Source) Values (1, ?, 'SMITH', '', ?, 'U')",
               {kShownParcel, at(2020, 1, 1)});
    db.execute("Insert Into TaxGroups (ID, GroupName) Values (1, 'County/Muni')");
    db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (1, 'County', 1)");
    db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (2, 'Municipal', 1)");
    for (int type : {1, 2})
        db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, Rate, [Fair Land], [Fair Bldg], [Fair Total], "
                   "Land, Building, Total, [Tax Amount]) Values (?, ?, 2026, 5.5, 4000, 8000, 12000, 3000, 6000, 9000, 49.5)",
                   {kShownParcel, type});
    db.execute("Insert Into Payments (ID, DatePosted, CashAmount) Values (1, ?, 100)", {at(2026, 2, 2)});
    db.execute("Insert Into BankDeposits (ID, [Date], CashAmount, CheckAmount, DepositNumber) Values (1, ?, 60, 0, 4)",
               {at(2026, 3, 2)});
}

ExonerationRequest shownExonerationRequest()
{
    ExonerationRequest r;
    r.parId = kShownParcel;
    r.taxGroupId = 1;
    r.fiscalYear = 2026;
    r.newValues = {3000, 7000, 10000, 2500, 7500, 10000};
    r.effectiveDate = at(2026, 4, 1);
    r.enteredLine = QStringLiteral("Exoneration Entered: here");
    return r;
}

ShownOwner ownerAsShown(lh::db::Connection& db)
{
    const auto r = db.row("Select [Owner 1], [Owner 2], EffectiveDate From Owners Where ID=1");
    return ShownOwner{1, r->value(0), r->value(1), r->value(2)};
}

QString ownerSaid(const OwnerOutcome& o)
{
    switch (o.status) {
    case OwnerOutcome::Written: return QStringLiteral("written");
    case OwnerOutcome::ChangedElsewhere: return QStringLiteral("changed");
    case OwnerOutcome::Gone: return QStringLiteral("gone");
    case OwnerOutcome::Imported: break;
    }
    return QStringLiteral("imported");
}

// What the write depends on and changes, as a text: a write refused leaves it as it was.
QString shownRowsOf(lh::db::Connection& db, const char* table)
{
    QStringList out;
    for (const lh::db::Row& r : db.rows(lh::test::rawSql(QStringLiteral("Select * From %1 Order By 1").arg(QLatin1String(table)))))
        for (const QVariant& v : r.values())
            out << v.toString();
    return out.join(QLatin1Char('|'));
}

struct ShownCase {
    const char* function;
    const char* table; // the rows the write changes
    // Reads what the clerk is shown now and gives the write made from it:
    // "written", "changed" (changed elsewhere) or "gone" (deleted elsewhere).
    std::function<std::function<QString()>(lh::db::Connection&)> show;
    const char* changeElsewhere; // nullptr: the write depends on no value of the row
    const char* deleteElsewhere;
};

const ShownCase kShownCases[] = {
    {"EnterExoneration", "AssessedValues",
     [](lh::db::Connection& db) {
         const ExonerationValues shown = CurrentExonerationValues(kShownParcel, 1, 2026, db);
         return std::function<QString()>([&db, shown] {
             switch (EnterExoneration(shownExonerationRequest(), shown, db)) {
             case ExonerationCheck::Entered: return QStringLiteral("written");
             case ExonerationCheck::ChangedElsewhere: return QStringLiteral("changed");
             case ExonerationCheck::NoBills: return QStringLiteral("gone");
             default: return QStringLiteral("refused");
             }
         });
     },
     "Update AssessedValues Set Total=9500 Where TaxTypeID=2", "Delete From AssessedValues"},
    {"ChangeAcceptedDeposit", "BankDeposits",
     [](lh::db::Connection& db) {
         DepositChange c;
         c.depositId = 1;
         c.cash = {db.value("Select CashAmount From BankDeposits Where ID=1"), usd("70.00")};
         c.date = {db.value("Select [Date] From BankDeposits Where ID=1"), std::nullopt};
         return std::function<QString()>([&db, c] {
             switch (ChangeAcceptedDeposit(db, c).status) {
             case DepositChangeOutcome::Saved: return QStringLiteral("written");
             case DepositChangeOutcome::ChangedElsewhere: return QStringLiteral("changed");
             case DepositChangeOutcome::NoSuchDeposit: return QStringLiteral("gone");
             default: return QStringLiteral("refused");
             }
         });
     },
     "Update BankDeposits Set CashAmount=50 Where ID=1", "Delete From BankDeposits"},
    {"AddOwner", "Owners",
     [](lh::db::Connection& db) {
         return std::function<QString()>([&db] { return ownerSaid(AddOwner(kShownParcel, "JONES", "", at(2026, 1, 1), db)); });
     },
     nullptr, "Delete From Parcels"},
    {"EditOwner", "Owners",
     [](lh::db::Connection& db) {
         const ShownOwner shown = ownerAsShown(db);
         return std::function<QString()>([&db, shown] { return ownerSaid(EditOwner(shown, "SMYTH", "", db)); });
     },
     "Update Owners Set [Owner 1]='SMITHE' Where ID=1", "Delete From Owners"},
    {"DeleteOwner", "Owners",
     [](lh::db::Connection& db) {
         const ShownOwner shown = ownerAsShown(db);
         return std::function<QString()>([&db, shown] { return ownerSaid(DeleteOwner(shown, db)); });
     },
     "Update Owners Set [Owner 2]='SMITH MARY' Where ID=1", "Delete From Owners"},
    {"MakeCurrentOwner", "Owners",
     [](lh::db::Connection& db) {
         const ShownOwner shown = ownerAsShown(db);
         return std::function<QString()>([&db, shown] { return ownerSaid(MakeCurrentOwner(shown, db)); });
     },
     "Update Owners Set EffectiveDate='2024-01-01 00:00:00' Where ID=1", "Delete From Owners"},
    {"ChangeParcelAddress", "Parcels",
     [](lh::db::Connection& db) {
         const auto r = db.row("Select [Paddr 1], [Paddr 2], [Paddr 3] From Parcels");
         const std::array<QVariant, 3> shown{r->value(0), r->value(1), r->value(2)};
         return std::function<QString()>(
             [&db, shown] { return ownerSaid(ChangeParcelAddress(kShownParcel, shown, {"2 MAIN ST", "TOWN", ""}, db)); });
     },
     "Update Parcels Set [Paddr 1]='3 MAIN ST'", "Delete From Parcels"},
};

// The engine's declarations, from the declarations themselves.
QList<const lh::db::SharedWrite*> engineDeclarations()
{
    QList<const lh::db::SharedWrite*> out;
    for (const lh::db::SharedWrite* w : lh::db::SharedWrite::All())
        if (QString::fromUtf8(w->home()).startsWith(QLatin1String("levyhall/engine/")))
            out << w;
    return out;
}

} // namespace

TEST(ShownWrites, EveryShownRowWriteOfTheEngineHasItsTwoConnectionCase)
{
    const QList<const lh::db::SharedWrite*> declared = engineDeclarations();
    ASSERT_GT(declared.size(), 15); // the engine's declarations are linked
    for (const lh::db::SharedWrite* w : declared) {
        EXPECT_STRNE(w->why(), "") << w->name();
        const bool hasCase = std::any_of(std::begin(kShownCases), std::end(kShownCases),
                                         [&](const ShownCase& c) { return qstrcmp(c.function, w->name()) == 0; });
        EXPECT_EQ(hasCase, w->guard() == lh::db::WriteGuard::ShownRow) << w->name();
    }
    for (const ShownCase& c : kShownCases)
        EXPECT_TRUE(std::any_of(declared.cbegin(), declared.cend(),
                                [&](const lh::db::SharedWrite* w) {
                                    return qstrcmp(c.function, w->name()) == 0 && w->guard() == lh::db::WriteGuard::ShownRow;
                                }))
            << c.function << " is no declared write of a shown row: its case goes";
}

// Each write of a shown row on two connections: as shown, it lands; changed
// at the other workstation before the write, nothing is written; deleted
// there, the write says so and writes nothing.
TEST(ShownWrites, ChangedOrDeletedAtAnotherWorkstationNothingIsWritten)
{
    for (const ShownCase& c : kShownCases) {
        SCOPED_TRACE(c.function);
        const struct {
            const char* elsewhere;
            QString outcome;
        } steps[] = {{"", QStringLiteral("written")}, {c.changeElsewhere, QStringLiteral("changed")},
                     {c.deleteElsewhere, QStringLiteral("gone")}};
        for (const auto& step : steps) {
            if (!step.elsewhere)
                continue;
            SCOPED_TRACE(step.outcome.toStdString());
            lh::test::ScratchDatabase sdb;
            seedShownFile(sdb.db());
            lh::db::Connection other = lh::db::Connection::open(sdb.path());
            const std::function<QString()> write = c.show(sdb.db());
            if (*step.elsewhere)
                other.execute(lh::test::rawSql(QString::fromLatin1(step.elsewhere)));
            const QString before = shownRowsOf(sdb.db(), c.table);
            EXPECT_EQ(write(), step.outcome);
            EXPECT_FALSE(sdb.db().inTransaction());
            if (step.outcome != QLatin1String("written"))
                EXPECT_EQ(shownRowsOf(sdb.db(), c.table), before);
            else
                EXPECT_NE(shownRowsOf(sdb.db(), c.table), before);
        }
    }
}

// Another workstation corrects the cash while this clerk changes only the
// date: the date is written and the cash stays as the other stored it; a
// cash the clerk changed too is refused, nothing written.
TEST(ShownWrites, ADepositsChangeWritesOnlyWhatTheClerkChanged)
{
    lh::test::ScratchDatabase sdb;
    seedShownFile(sdb.db());
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    DepositChange c;
    c.depositId = 1;
    c.cash.shown = sdb.db().value("Select CashAmount From BankDeposits Where ID=1");
    c.date = {sdb.db().value("Select [Date] From BankDeposits Where ID=1"), QDate(2026, 3, 5)};
    c.number.shown = sdb.db().value("Select DepositNumber From BankDeposits Where ID=1");
    other.execute("Update BankDeposits Set CashAmount=50 Where ID=1");
    ASSERT_EQ(ChangeAcceptedDeposit(sdb.db(), c).status, DepositChangeOutcome::Saved);
    const auto d = ReadDeposit(sdb.db(), 1);
    EXPECT_EQ(d->cash, usd("50.00"));
    EXPECT_EQ(d->date, QDate(2026, 3, 5));
    EXPECT_EQ(d->depositNumber, 4);

    c.cash.changed = usd("60.00"); // shown 60.00, stored 50.00
    c.date = {sdb.db().value("Select [Date] From BankDeposits Where ID=1"), QDate(2026, 3, 6)};
    EXPECT_EQ(ChangeAcceptedDeposit(sdb.db(), c).status, DepositChangeOutcome::ChangedElsewhere);
    EXPECT_EQ(ReadDeposit(sdb.db(), 1)->cash, usd("50.00"));
    EXPECT_EQ(ReadDeposit(sdb.db(), 1)->date, QDate(2026, 3, 5));
}

// Two workstations exonerate one parcel at the same instant, each from the
// values its dialog showed: the second one in waits for the first, then
// finds the values changed and writes nothing; the notes hold one note,
// whose old values are the ones it replaced.
TEST(ShownWrites, TwoWorkstationsExoneratingOneParcelAtTheSameInstantOneLands)
{
    lh::test::ScratchDatabase sdb;
    seedShownFile(sdb.db());
    const ExonerationValues shown = CurrentExonerationValues(kShownParcel, 1, 2026, sdb.db());
    QProcess peer;
    {
        lh::db::Transaction tx(sdb.db());
        ASSERT_EQ(EnterExoneration(shownExonerationRequest(), shown, sdb.db()), ExonerationCheck::Entered);
        peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"),
                   {QStringLiteral("exonerate"), sdb.path(), kShownParcel, QStringLiteral("1"), QStringLiteral("2026")});
        ASSERT_TRUE(peer.waitForStarted(10000));
        ASSERT_TRUE(peer.waitForReadyRead(60000));
        ASSERT_EQ(QString::fromLatin1(peer.readLine()).trimmed(), QStringLiteral("waiting"));
        tx.commit();
    }
    ASSERT_TRUE(peer.waitForFinished(60000));
    EXPECT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed(),
              QStringLiteral("refused:%1").arg(int(ExonerationCheck::ChangedElsewhere)));
    EXPECT_EQ(sdb.db().value("Select Max(Total) From AssessedValues").toLongLong(), 10000);
    EXPECT_EQ(sdb.db().value("Select Notes From Parcels").toString(),
              "Exoneration Entered: here\r\n"
              "Old Values: Fair Land=$ 4,000  Fair Building=$ 8,000  Fair Market Total=$ 12,000\r\n"
              "            Taxable Land=$ 3,000  Taxable Building=$ 6,000  Taxable Total=$ 9,000\r\n"
              "Earlier note");

    // On a second connection of this process, from values shown before the
    // first exoneration: refused the same way.
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    EXPECT_EQ(EnterExoneration(shownExonerationRequest(), shown, other), ExonerationCheck::ChangedElsewhere);
    EXPECT_FALSE(ExonerationRefusalText(ExonerationCheck::ChangedElsewhere).isEmpty());
}
