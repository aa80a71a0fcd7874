// Data-layer helpers and the Preferences table.

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/preferences.h"
#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/heldwrite.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace lh::db;

namespace {

class HelpersTest : public ::testing::Test {
protected:
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompter;
};

TEST_F(HelpersTest, GetSqlValueFormatsTheFirstRow)
{
    Connection& db = sdb.db();
    EXPECT_EQ(GSV("SELECT Count(*) FROM Checks", db), QVariant(QStringLiteral("0")));
    EXPECT_EQ(GSV("SELECT Sum(Amount) FROM Checks", db), QVariant(QStringLiteral("0")));
    EXPECT_EQ(GSV("SELECT Number FROM Checks", db), QVariant(QString())); // no row
    db.execute("INSERT INTO Checks (Number, Amount, Selected, Owner, DateReceived) VALUES (?,?,?,?,?)",
               {QStringLiteral("  101 "), QVariant::fromValue(lh::Currency::fromUnits(125000)), true, lh::Null(),
                QDateTime(QDate(2006, 3, 5), QTime(16, 5, 9), Qt::UTC)});
    EXPECT_EQ(GSV("SELECT Selected, Owner, Amount, Number FROM Checks", db),
              QVariant(QStringLiteral("-1||12.5|101")));
    EXPECT_EQ(GSV("SELECT DateReceived, Selected, ServiceID FROM Checks", db),
              QVariant(QStringLiteral("3/5/2006 4:05:09 PM|-1|0")));
    EXPECT_EQ(GSV("SELECT Amount FROM Checks WHERE Number=?", db, {QStringLiteral("  101 ")}), QVariant(QStringLiteral("12.5")));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(HelpersTest, GetSqlValueFailureEndsTheWholeLookup)
{
    Connection& db = sdb.db();
    // Ignore and Abort both give the empty result
    prompter.answer(lh::vbIgnore).answer(lh::vbAbort);
    EXPECT_EQ(GSV("SELECT Nowt FROM Checks", db), QVariant(QString()));
    EXPECT_EQ(GSV("SELECT * FROM Nowhere", db), QVariant(QString()));
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked.at(1).title, QStringLiteral("Error:3078"));
    EXPECT_EQ(prompter.asked.at(1).style, lh::vbAbortRetryIgnore | lh::vbCritical);
    EXPECT_TRUE(prompter.asked.at(1).text.contains(QStringLiteral("\r\rSource: ")));
    // Retry runs the lookup again: the table appears in between
    prompter.asked.clear();
    prompter.onMessage = [&](const lh::MessageRequest&) {
        db.execute("CREATE TABLE Late (X)");
        db.execute("INSERT INTO Late VALUES ('here')");
        prompter.onMessage = nullptr;
        return int(lh::vbRetry);
    };
    EXPECT_EQ(GSV("SELECT X FROM Late", db), QVariant(QStringLiteral("here")));
    // the checked form tells failed from no row, without a box
    prompter.asked.clear();
    EXPECT_EQ(TryGetSQLValue("SELECT X FROM Late WHERE 0", db).status, LookupResult::NoRow);
    const LookupResult failed = TryGetSQLValue("SELECT Y FROM Late", db);
    EXPECT_EQ(failed.status, LookupResult::Failed);
    EXPECT_EQ(failed.error.number(), ErrTooFewParameters);
    EXPECT_TRUE(prompter.asked.isEmpty());
    // no database: its own box and Empty
    Connection none;
    EXPECT_FALSE(GSV("SELECT 1", none).isValid());
    ASSERT_NE(prompter.lastMessage(), nullptr);
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("GetSQLValue Error: No DB set!"));
    EXPECT_EQ(prompter.lastMessage()->title, QStringLiteral("GetSQLValue Error!"));
}

TEST_F(HelpersTest, RecordsetCountLeavesTheCallersPosition)
{
    Connection& db = sdb.db();
    Recordset empty = db.openRecordset("Checks");
    EXPECT_TRUE(IsRecordsetEmpty(empty));
    EXPECT_EQ(GetRecordsetCount(empty), 0);
    EXPECT_TRUE(empty.bof() && empty.eof());
    for (int i = 0; i < 3; ++i)
        db.execute("INSERT INTO Checks (Number) VALUES (?)", {i});
    Recordset rs = db.openRecordset("Checks");
    EXPECT_EQ(GetRecordsetCount(rs), 3);
    EXPECT_EQ(rs.absolutePosition(), 0);
    EXPECT_TRUE(IsRecordsetEmpty(Recordset()));
    EXPECT_EQ(GetRecordsetCount(Recordset()), 0);
}

TEST_F(HelpersTest, SetDataControlsSkipsDontSetAndFollowsTheTag)
{
    sdb.makeProgramDatabase();
    QWidget form;
    auto* plain = new DataSource(&form);
    plain->setRecordSource("Checks");
    auto* kept = new DataSource(&form);
    kept->setTag(QStringLiteral("Don't Set"));
    kept->setRecordSource("Checks");
    auto* tagged = new DataSource(&form);
    tagged->setTag(QStringLiteral("Grid"));
    tagged->setRecordSource("Refunds");
    SetDataControls(&form, QString(), QStringLiteral("grid"));
    EXPECT_FALSE(plain->hasRecordset());
    EXPECT_TRUE(tagged->hasRecordset());
    SetDataControls(&form);
    EXPECT_TRUE(plain->hasRecordset());
    EXPECT_EQ(plain->databaseName(), sdb.path());
    EXPECT_FALSE(kept->hasRecordset());
}

TEST_F(HelpersTest, TablesAndColumnsAreFoundWithoutRegardToCase)
{
    Connection& db = sdb.db();
    EXPECT_TRUE(TableExists(db, QStringLiteral("assessedvalues")));
    EXPECT_FALSE(TableExists(db, QStringLiteral("Nowhere")));
    EXPECT_TRUE(FieldExists(db, QStringLiteral("InterimBills"), QStringLiteral("parid")));
    EXPECT_FALSE(FieldExists(db, QStringLiteral("Nowhere"), QStringLiteral("parid")));
    Connection none;
    EXPECT_FALSE(TableExists(none, QStringLiteral("Parcels")));

    AddFieldIfMissing(db, QStringLiteral("TaxGroups"), QStringLiteral("Remark"), 10, 40);
    AddFieldIfMissing(db, QStringLiteral("TaxGroups"), QStringLiteral("REMARK"), 4); // there already
    AddFieldIfMissing(db, QStringLiteral("Nowhere"), QStringLiteral("X"), 4);       // passed over
    const auto f = fieldDefs(db, QStringLiteral("TaxGroups"));
    const auto it = std::find_if(f.begin(), f.end(), [](const FieldDef& d) { return d.name == QLatin1String("Remark"); });
    ASSERT_NE(it, f.end());
    EXPECT_EQ(it->type, FieldType::Text);
    EXPECT_EQ(it->size, 40);
    EXPECT_TRUE(it->allowZeroLength);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// The runner of a write at the clerk's press: a locked file is told in
// plain words, naming what was not done, with Retry (the step once more)
// and Cancel; any other database error gets the data layer's box, or goes
// on to the caller when it keeps its own handling.
TEST_F(HelpersTest, TheWriteRunnerOffersRetryAtALockedFileAndTheDataBoxForOtherErrors)
{
    const WriteAction posting("Test/Post", "posting the payment");
    EXPECT_TRUE(WriteAction::All().contains(&posting));
    const lh::Error locked(3218, QStringLiteral("Data.Database"), QStringLiteral("Could not update; currently locked."));
    const lh::Error duplicate(3022, QStringLiteral("Data.Database"), QStringLiteral("duplicate key"));

    struct Case {
        const char* name;
        lh::Error error;
        DataErrors others;
        QList<int> answers;  // the clerk's, box by box
        int result;          // RunDataStep's answer; -1: the error reaches the caller
        int calls;           // the step's runs
        int style;           // of every box shown
        int waits;           // the waits shown (each tries the step again once here)
    };
    const Case cases[] = {
        {"locked, Retry then Cancel", locked, DataErrors::Box, {lh::vbRetry, lh::vbCancel}, lh::vbCancel, 4,
         lh::vbRetryCancel | lh::vbExclamation, 2},
        {"locked, free while it waits", locked, DataErrors::PassOn, {}, lh::vbOK, 2, lh::vbRetryCancel | lh::vbExclamation, 1},
        {"other, Retry then Ignore", duplicate, DataErrors::Box, {lh::vbRetry, lh::vbIgnore}, lh::vbIgnore, 2,
         lh::vbAbortRetryIgnore | lh::vbCritical, 0},
        {"other, passed on", duplicate, DataErrors::PassOn, {}, -1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.asked.clear();
        prompter.waits.clear();
        for (int a : c.answers)
            prompter.answer(a);
        int calls = 0;
        bool inside = false;
        const int failures = c.result == lh::vbOK ? 1 : 1000; // "until free": the second run succeeds
        int result = -1;
        try {
            result = RunDataStep(
                posting,
                [&] {
                    inside = InWriteAction();
                    if (++calls <= failures)
                        throw c.error;
                },
                nullptr, c.others);
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), c.error.number());
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(prompter.waits.size(), c.waits);
        for (const auto& w : prompter.waits) {
            EXPECT_EQ(w.title, LockedFileTitle());
            EXPECT_EQ(w.text, WaitingText(&posting));
        }
        EXPECT_TRUE(inside);
        EXPECT_FALSE(InWriteAction());
        ASSERT_EQ(prompter.asked.size(), c.answers.size());
        for (const auto& m : prompter.asked) {
            EXPECT_EQ(m.style, c.style);
            if (c.error.number() == 3218) {
                EXPECT_EQ(m.title, LockedFileTitle());
                EXPECT_TRUE(m.text.startsWith(QStringLiteral("Posting the payment was not done: another workstation is "
                                                             "writing to the database file")))
                    << m.text.toStdString();
            } else {
                EXPECT_EQ(m.title, QStringLiteral("Error:3022"));
            }
        }
    }
    // A reading step is no write action; its locked file is told the same way.
    bool inside = true;
    prompter.asked.clear();
    prompter.answer(lh::vbCancel);
    EXPECT_EQ(RunDataStep([&] {
                  inside = InWriteAction();
                  throw locked;
              }),
              lh::vbCancel);
    EXPECT_FALSE(inside);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked.first().text.startsWith(QStringLiteral("What you asked for was not done")));
}

// At a file another workstation holds, the clerk sees at once that the
// step waits and for what, while it is tried again: the first try gives up
// after a moment, not the whole busy timeout. The other workstation done,
// the step goes through with no box; Cancel in the wait leaves everything
// as it was; a wait that runs out comes to the runner's box. Another
// workstation is a second process holding the file.
TEST_F(HelpersTest, ALockedFileShowsTheClerkThatTheStepWaitsAndForWhat)
{
    sdb.makeProgramDatabase();
    Connection& db = sdb.db();
    const WriteAction posting("Test/Post", "posting the payment");
    auto write = [&] { db.execute("INSERT INTO Checks (Number) VALUES ('waited')"); };
    auto written = [&] { return db.value("SELECT count(*) FROM Checks WHERE Number='waited'").toInt(); };

    // Let go during the wait: done, no box.
    {
        lh::test::HeldWrite other(sdb.path());
        ASSERT_TRUE(other.held());
        int tries = 0;
        prompter.onWait = [&](const lh::WaitRequest& r, const std::function<bool()>& again) {
            EXPECT_EQ(r.text, WaitingText(&posting));
            EXPECT_TRUE(r.text.contains(QStringLiteral("to go on with posting the payment")));
            EXPECT_EQ(r.title, LockedFileTitle());
            EXPECT_GT(r.forMs, 0);
            EXPECT_FALSE(again()); // still held
            ++tries;
            other.release();
            while (!again())
                ++tries;
            return int(lh::vbOK);
        };
        EXPECT_EQ(RunDataStep(posting, write), lh::vbOK);
        EXPECT_EQ(written(), 1);
        EXPECT_EQ(prompter.waits.size(), 1);
        EXPECT_GE(tries, 1);
        EXPECT_TRUE(prompter.asked.isEmpty());
    }
    // Cancel in the wait: nothing written, no box.
    {
        lh::test::HeldWrite other(sdb.path());
        ASSERT_TRUE(other.held());
        prompter.onWait = [](const lh::WaitRequest&, const std::function<bool()>&) { return int(lh::vbCancel); };
        EXPECT_EQ(RunDataStep(posting, write), lh::vbCancel);
        EXPECT_TRUE(prompter.asked.isEmpty());
        // The time run out: the runner's box, Retry and Cancel.
        prompter.onWait = nullptr;
        prompter.answer(lh::vbCancel);
        EXPECT_EQ(RunDataStep(posting, write), lh::vbCancel);
        EXPECT_EQ(prompter.messages(), QStringList{LockedFileText(&posting)});
    }
    EXPECT_EQ(written(), 1);
}

// Behind another workstation reading, a step of two writes in one
// transaction meets the reader at its COMMIT and waits there holding its
// place (the wait shown with the transaction open). Cancel in the wait
// rolls the whole step back: neither write stays, no transaction is left
// open, and the reader's next read begins (the place let go of). Once the
// file is free the step lands whole.
TEST_F(HelpersTest, CancelInAWaitThatKeepsItsPlaceRollsTheWholeStepBack)
{
    sdb.makeProgramDatabase();
    Connection& db = sdb.db();
    const WriteAction posting("Test/PostBoth", "posting the payment");
    auto write = [&] {
        lh::db::Transaction tx(db);
        db.execute("INSERT INTO Checks (Number) VALUES ('first')");
        db.execute("INSERT INTO Checks (Number) VALUES ('second')");
        tx.commit();
    };
    auto written = [&] { return db.value("SELECT count(*) FROM Checks WHERE Number IN ('first', 'second')").toInt(); };
    {
        lh::test::BusyReader reader(sdb.path(), 5000);
        reader.nextRead();
        bool heldOpen = false;
        prompter.onWait = [&](const lh::WaitRequest& r, const std::function<bool()>& again) {
            EXPECT_TRUE(r.keepsItsPlace);
            heldOpen = db.inTransaction();
            EXPECT_FALSE(again()); // the read goes on
            return int(lh::vbCancel);
        };
        EXPECT_EQ(RunDataStep(posting, write), lh::vbCancel);
        EXPECT_EQ(prompter.waits.size(), 1);
        EXPECT_TRUE(heldOpen) << "the wait did not keep the write's place";
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(written(), 0);
        EXPECT_TRUE(prompter.asked.isEmpty());
        const int reads = reader.begun();
        EXPECT_GT(reader.nextRead(), reads);
    }
    prompter.onWait = nullptr;
    EXPECT_EQ(RunDataStep(posting, write), lh::vbOK);
    EXPECT_EQ(written(), 2);
}

TEST(WriteActions, AnActionIsListedWhileItLives)
{
    const qsizetype before = WriteAction::All().size();
    {
        const WriteAction passing("Test/Passing", "passing by");
        EXPECT_EQ(WriteAction::All().size(), before + 1);
        EXPECT_EQ(WriteAction::All().last()->name(), QStringLiteral("Test/Passing"));
        EXPECT_EQ(WriteAction::All().last()->doing(), QStringLiteral("passing by"));
    }
    EXPECT_EQ(WriteAction::All().size(), before);
}

TEST_F(HelpersTest, NoErrorBoxWhileATransactionIsOpen)
{
    sdb.makeProgramDatabase();
    Connection& db = sdb.db();
    // a failing lookup inside a money action raises: the action's
    // transaction rolls back, and only then may anyone be asked
    try {
        Transaction tx(db);
        db.execute("INSERT INTO Checks (Number) VALUES ('kept?')");
        GSV("SELECT Nowt FROM Checks", db);
        tx.commit();
        ADD_FAILURE() << "the failed lookup did not raise";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrTooFewParameters);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.value("SELECT count(*) FROM Checks").toInt(), 0);
    // a step run under the box while the program's database holds a transaction
    int calls = 0;
    try {
        Transaction tx(db);
        const WriteAction action("Test/Step", "doing the step");
        RunDataStep(action, [&] { ++calls; throw lh::Error(3218, QStringLiteral("X"), QStringLiteral("locked")); });
        ADD_FAILURE() << "the step's error did not reach the caller";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3218);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(prompter.asked.isEmpty());
    // outside a transaction the box is shown as before
    prompter.answer(lh::vbIgnore);
    EXPECT_EQ(GSV("SELECT Nowt FROM Checks", db), QVariant(QString()));
    EXPECT_EQ(prompter.asked.size(), 1);
}

TEST_F(HelpersTest, PreferencesReadAndWriteTheFirstRow)
{
    Connection& db = sdb.db();
    const QDateTime when(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), 12, db), QVariant(12)); // no row
    SetPreference(QStringLiteral("LastBackup"), when, db);
    EXPECT_EQ(db.value("SELECT count(*) FROM Preferences").toInt(), 1);
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), 0, db), QVariant(0)); // Null in the new row
    EXPECT_EQ(GetPreference(QStringLiteral("lastbackup"), QString(), db), QVariant(when));
    SetPreference(QStringLiteral("BackUpHours"), QStringLiteral("6"), db);
    EXPECT_EQ(GetPreference(QStringLiteral("backuphours"), 0, db), QVariant(6));
    EXPECT_EQ(db.value("SELECT count(*) FROM Preferences").toInt(), 1);
    // a missing column: the default, and the first save is kept
    EXPECT_EQ(GetPreference(QStringLiteral("NewThing"), QStringLiteral("d"), db), QVariant(QStringLiteral("d")));
    SetPreference(QStringLiteral("NewThing"), QStringLiteral("first"), db);
    EXPECT_EQ(GetPreference(QStringLiteral("newthing"), QStringLiteral("d"), db), QVariant(QStringLiteral("first")));
    EXPECT_EQ(fieldDefs(db, QStringLiteral("Preferences")).last().size, 255);
    EXPECT_TRUE(prompter.asked.isEmpty());
    // no open database
    Connection none;
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), 3, none), QVariant(3));
    SetPreference(QStringLiteral("Backuphours"), 4, none);
    ASSERT_NE(prompter.lastMessage(), nullptr);
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("Can't save preference, database not open!\rPreference='Backuphours'"));
    // the program's open database is the default
    sdb.makeProgramDatabase();
    EXPECT_EQ(GetPreference(QStringLiteral("BackupHours"), 0), QVariant(6));
}

TEST_F(HelpersTest, PreferencesWithoutTheTable)
{
    Connection& db = sdb.db();
    db.execute("DROP TABLE Preferences");
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), 9, db), QVariant(9));
    SetPreference(QStringLiteral("Backuphours"), 4, db);
    ASSERT_NE(prompter.lastMessage(), nullptr);
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("Preference Field 'Backuphours' does not exist!"));
    EXPECT_EQ(prompter.lastMessage()->title, QStringLiteral("Preference Error!"));
}

} // namespace
