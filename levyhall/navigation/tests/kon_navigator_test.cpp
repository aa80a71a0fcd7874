// The record navigator driven offscreen on a host form over a scratch
// database: moves and button states, add, save, undo and delete with the
// host's vetoes, the remembered record, the quick find, the scroll bar and
// the key shortcuts. A window-manager stand-in activates the host again
// after every box, as the desktop does.

#include "levyhall/navigation/kon.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/datasource.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"
#include "testsupport/printers.h"
#include "testsupport/sqltext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using lh::test::ScriptedPrompter;

namespace {

const char* const kButtons[] = {"First", "Prev", "Next", "Last", "Add", "Save", "Copy",
                                "Undo", "Delete", "Find", "View", "Print", "Exit"};

class KonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db().executeScript("CREATE TABLE Counters (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(25) COLLATE NOCASE"
            " CHECK (Name IS NULL OR Name <> 'BAD'), Note VARCHAR(25) COLLATE NOCASE)");
    }
    void TearDown() override { delete host; }

    lh::db::Connection& db() { return sdb.db(); }

    void addRows(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            db().execute("Insert Into Counters (Name) Values (?)", {QString::fromLatin1(n)});
    }

    // Builds the host form the way the record screens do and opens the navigator.
    void open(const lh::db::SqlText& source = "Select * From Counters Order By ID", bool show = true,
              const std::function<void()>& setup = {}, bool reposition = true)
    {
        host = new QWidget;
        host->setObjectName(QStringLiteral("frmCounters"));
        host->resize(640, 420);
        dao = new lh::db::DataSource(host);
        dao->setObjectName(QStringLiteral("daoMain"));
        dao->setConnection(db());
        dao->setRecordSource(source);
        dao->refresh();
        kon = new KON(host);
        txtName = new QLineEdit(host);
        txtName->setObjectName(QStringLiteral("txtName"));
        txtName->setGeometry(60, 80, 200, 24);
        KonBoundFields::of(dao)->bind(txtName, QStringLiteral("Name"));
        kon->SetDataCtl(dao);
        kon->SetIDField(QStringLiteral("ID"));
        kon->SetTableName(QStringLiteral("Counters"));
        kon->SetCaption(QStringLiteral("Counters"));
        kon->SetUnloadParentFormOnExitButton(true);
        record();
        if (setup)
            setup();
        kon->OpenRecordset();
        if (reposition)
            kon->RecordSetReposition();
        if (show) {
            host->show();
            QApplication::setActiveWindow(host);
            wm.activate(host);
            wm.settle();
            txtName->setFocus();
        }
    }

    // Notes every event with the identifier it carries.
    void record()
    {
        auto id = [](const KonIdField& f) { return f.Value().toString(); };
        QObject::connect(kon, &KON::BeforeMove, host, [=, this](const KonIdField& f) { events << "BeforeMove:" + id(f); });
        QObject::connect(kon, &KON::AfterMove, host, [=, this](const KonIdField& f) { events << "AfterMove:" + id(f); });
        QObject::connect(kon, &KON::BeforeMoveNext, host, [this](const KonIdField&) { events << "BeforeMoveNext"; });
        QObject::connect(kon, &KON::AfterMoveNext, host, [this](const KonIdField&) { events << "AfterMoveNext"; });
        QObject::connect(kon, &KON::BeforeMoveFirst, host, [this](const KonIdField&) { events << "BeforeMoveFirst"; });
        QObject::connect(kon, &KON::AfterMoveFirst, host, [this](const KonIdField&) { events << "AfterMoveFirst"; });
        QObject::connect(kon, &KON::BeforeMovePrev, host, [this](const KonIdField&) { events << "BeforeMovePrev"; });
        QObject::connect(kon, &KON::AfterMovePrev, host, [this](const KonIdField&) { events << "AfterMovePrev"; });
        QObject::connect(kon, &KON::AddButtonPressed, host, [this] { events << "AddButtonPressed"; });
        QObject::connect(kon, &KON::BeforeAdd, host, [this] {
            events << "BeforeAdd";
            if (!answer.isEmpty())
                kon->SetReply(answer);
        });
        QObject::connect(kon, &KON::BeforeSave, host, [=, this](const KonIdField& f) {
            events << "BeforeSave:" + id(f);
            if (!answer.isEmpty())
                kon->SetReply(answer);
        });
        QObject::connect(kon, &KON::AfterSave, host, [=, this](const KonIdField& f) { events << "AfterSave:" + id(f); });
        QObject::connect(kon, &KON::AfterAdd, host, [this](const QVariant& v) { events << "AfterAdd:" + v.toString(); });
        QObject::connect(kon, &KON::DeleteRecord, host, [=, this](const KonIdField& f) {
            events << "DeleteRecord:" + id(f);
            if (!answer.isEmpty())
                kon->SetReply(answer);
        });
        QObject::connect(kon, &KON::AfterDelete, host, [this](const QVariant& v) { events << "AfterDelete:" + v.toString(); });
        QObject::connect(kon, &KON::Undo, host, [this] { events << "Undo"; });
        QObject::connect(kon, &KON::Find, host, [this] { events << "Find"; });
        QObject::connect(kon, &KON::ExitScreen, host, [this] {
            events << "ExitScreen";
            if (!answer.isEmpty())
                kon->SetReply(answer);
        });
        QObject::connect(kon, &KON::AfterExitScreen, host, [this] { events << "AfterExitScreen"; });
    }

    QString states()
    {
        QString s;
        for (const char* k : kButtons)
            s += kon->ButtonEnabled(QString::fromLatin1(k)) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    QString current() { return dao->recordset().value(QStringLiteral("Name")).toString(); }
    qint64 count() { return db().value("Select Count(*) From Counters").toLongLong(); }
    QString lastViewed()
    {
        return lh::test::storedSetting(lh::stored::Program, QStringLiteral("frmCounters"), QStringLiteral("LastViewedID"));
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    QWidget* host = nullptr;
    lh::db::DataSource* dao = nullptr;
    KON* kon = nullptr;
    QLineEdit* txtName = nullptr;
    QStringList events;
    QString answer;
};

// First Prev Next Last Add Save Copy Undo Delete Find View Print Exit
TEST_F(KonTest, MovesRaiseTheirEventsInOrderAndSetButtonsLabelAndRememberedRecord)
{
    addRows({"A", "B", "C"});
    open();
    EXPECT_EQ(kon->RecordLabel(), "1 of 3");
    EXPECT_EQ(states(), "0011111111111");
    EXPECT_EQ(kon->ScrollBar()->value(), 1);
    EXPECT_EQ(txtName->text(), "A");

    kon->ClickButton("Next");
    EXPECT_EQ(events, QStringList({"BeforeMove:1", "BeforeMoveNext", "AfterMove:2", "AfterMoveNext"}));
    EXPECT_EQ(states(), "1111111111111");
    EXPECT_EQ(txtName->text(), "B");

    kon->ClickButton("Last");
    EXPECT_EQ(kon->RecordLabel(), "3 of 3");
    EXPECT_EQ(states(), "1100111111111");
    EXPECT_EQ(kon->ScrollBar()->value(), 3);

    events.clear();
    kon->ClickButton("First");
    EXPECT_EQ(events, QStringList({"BeforeMove:3", "BeforeMoveFirst", "AfterMoveFirst", "AfterMove:1"}));
    host->close();
    EXPECT_EQ(lastViewed(), "1");
}

// The place the clerk left is the record the screen shows at its next
// opening: moves as fast as the keys go, the screen closed, opened again
// in this process and in another one; a screen left open writes its place
// a moment after the moves, Exit at once, and a program that ends with the
// screen up writes it as it ends.
TEST_F(KonTest, TheLastRecordViewedIsShownAtTheNextOpeningHereAndInAnotherProcess)
{
    addRows({"A", "B", "C", "D"});
    open();
    for (const char* button : {"btnNext", "btnNext", "btnLast", "btnPrev"})
        QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>(button), Qt::LeftButton);
    EXPECT_EQ(txtName->text(), "C");
    host->close();
    EXPECT_EQ(lastViewed(), "3");
    delete host;
    open();
    EXPECT_EQ(txtName->text(), "C");

    const auto peer = [&](const QStringList& args) {
        QProcess p;
        p.start(lh::test::binDir() + QStringLiteral("/kon_peer"), QStringList{sdb.path()} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Another workstation of the same clerk, the first screen closed.
    host->close();
    EXPECT_EQ(peer({"show"}), "C");

    // Left open: written a moment after the last move, with no close.
    host->show();
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnFirst"), Qt::LeftButton);
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnNext"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastViewed() == "2"; }, 120000));
    EXPECT_EQ(peer({"show"}), "B");

    // Exit writes it at once, the form staying up.
    kon->SetUnloadParentFormOnExitButton(false);
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnLast"), Qt::LeftButton);
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnExit"), Qt::LeftButton);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(lastViewed(), "4");
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnFirst"), Qt::LeftButton);
    host->close();

    // A program that ends with its screen up, after moves.
    EXPECT_EQ(lastViewed(), "1");
    EXPECT_EQ(peer({"next", "2"}), "C");
    EXPECT_EQ(lastViewed(), "3");
}

TEST_F(KonTest, AClickDuringAMoveDoesNothing)
{
    addRows({"A", "B", "C"});
    open();
    QObject::connect(kon, &KON::AfterMove, host, [this](const KonIdField&) { kon->ClickButton("Next"); });
    kon->ClickButton("Next");
    EXPECT_EQ(current(), "B");
}

TEST_F(KonTest, ButtonStatesForOneRecordAndWhileEditing)
{
    addRows({"A"});
    open();
    EXPECT_EQ(states(), "0000111100011");
    kon->SetAllowDeletionOfLastRecord(true);
    kon->UpdateButtons();
    EXPECT_EQ(states(), "0000111110011");
    dao->recordset().edit();
    kon->UpdateButtons();
    EXPECT_EQ(states(), "0000010100000");
}

TEST_F(KonTest, OpenOnAnEmptyTableStartsAddingTwice)
{
    open("Select * From Counters Order By ID", true, {}, false);
    EXPECT_EQ(events, QStringList({"AddButtonPressed", "BeforeAdd", "BeforeAdd"}));
    EXPECT_TRUE(kon->AddingRecord());
    EXPECT_FALSE(kon->ButtonEnabled("Add"));
    EXPECT_EQ(kon->RecordLabel(), "Adding Record");
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::AddNew);
    // Undo is there for what is typed into the new record, and blanks it.
    txtName->setText("typed");
    kon->UpdateButtons();
    EXPECT_TRUE(kon->ButtonEnabled("Undo"));
    EXPECT_TRUE(kon->ButtonEnabled("Save"));
    kon->ClickButton("Undo");
    EXPECT_EQ(txtName->text(), "");
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::AddNew);
    EXPECT_EQ(count(), 0);
}

TEST_F(KonTest, AddVetoedInLowerCaseUndoesTheNewRecord)
{
    addRows({"A", "B"});
    open();
    answer = "no";
    kon->ClickButton("Add");
    EXPECT_EQ(events, QStringList({"AddButtonPressed", "BeforeAdd", "Undo", "Undo"}));
    EXPECT_FALSE(kon->AddingRecord());
    EXPECT_EQ(kon->Reply(), "");
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::None);
    EXPECT_TRUE(kon->ScrollBar()->isEnabled());
    EXPECT_EQ(count(), 2);
}

TEST_F(KonTest, AddVetoedOnAnEmptyTableLeavesTheScreenWithTheRecordPending)
{
    answer = "CANCEL";
    open();
    EXPECT_TRUE(events.contains("ExitScreen"));
    EXPECT_TRUE(events.contains("AfterExitScreen"));
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::AddNew);
}

TEST_F(KonTest, SaveOfANewRecordWritesTheTypedFieldAndStandsOnIt)
{
    addRows({"A", "B"});
    open();
    kon->ClickButton("Add");
    EXPECT_EQ(kon->RecordLabel(), "Adding Record");
    EXPECT_FALSE(kon->ScrollBar()->isEnabled());
    EXPECT_EQ(states(), "0000010100000");
    txtName->setText("NEW");
    events.clear();
    kon->ClickButton("Save");
    EXPECT_EQ(events, QStringList({"BeforeSave:3", "AfterAdd:3"}));
    EXPECT_EQ(db().value("Select Name From Counters Where ID=3").toString(), "NEW");
    EXPECT_EQ(current(), "NEW");
    EXPECT_EQ(kon->RecordLabel(), "3 of 3");
    EXPECT_FALSE(kon->AddingRecord());
    EXPECT_FALSE(kon->Saving());
    EXPECT_TRUE(kon->ScrollBar()->isEnabled());
    EXPECT_EQ(kon->RecordCount(), 3);
}

TEST_F(KonTest, SaveOfAnExistingRecordAndItsVeto)
{
    addRows({"A", "B", "C"});
    open();
    kon->ClickButton("Next");
    txtName->setText("B2");
    answer = "cancel";
    events.clear();
    kon->ClickButton("Save");
    EXPECT_EQ(events, QStringList({"BeforeSave:2"}));
    EXPECT_EQ(kon->Reply(), "");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=2").toString(), "B");
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::Edit); // the edit stays pending

    answer.clear();
    events.clear();
    kon->ClickButton("Save");
    EXPECT_EQ(events, QStringList({"BeforeSave:2", "AfterSave:2"}));
    EXPECT_EQ(db().value("Select Name From Counters Where ID=2").toString(), "B2");
    EXPECT_EQ(current(), "B2");
    EXPECT_EQ(kon->RecordLabel(), "2 of 3");
}

TEST_F(KonTest, ANewRecordsTextIdentifierTypedIntoItsFieldIsSavedFoundAgainAndRemembered)
{
    db().executeScript("CREATE TABLE Parcels2 (ParID VARCHAR(25) COLLATE NOCASE PRIMARY KEY, Name VARCHAR(25))");
    for (const char* id : {"A0", "O'B", "Z9"})
        db().execute("Insert Into Parcels2 (ParID, Name) Values (?, ?)", {QString::fromLatin1(id), QStringLiteral("x")});
    lh::test::storeSetting(lh::stored::Program, "frmCounters", "LastViewedID", "O'B");
    QLineEdit* txtParID = nullptr;
    open("Select * From Parcels2 Order By ParID", true, [&] {
        kon->SetIDField("ParID");
        txtParID = new QLineEdit(host);
        txtParID->setGeometry(60, 110, 200, 24);
        KonBoundFields::of(dao)->bind(txtParID, QStringLiteral("ParID"));
    });
    EXPECT_EQ(dao->recordset().value("ParID").toString(), "O'B");
    EXPECT_EQ(txtParID->text(), "O'B");

    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnAdd"), Qt::LeftButton);
    ASSERT_TRUE(kon->AddingRecord());
    EXPECT_EQ(txtParID->text(), "");
    QTest::mouseClick(txtParID, Qt::LeftButton);
    QTest::keyClicks(txtParID, "A1");
    QTest::mouseClick(txtName, Qt::LeftButton);
    QTest::keyClicks(txtName, "New");
    events.clear();
    QTest::mouseClick(kon->Toolbar()->findChild<QToolButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"BeforeSave:A1", "AfterAdd:A1"}));
    EXPECT_EQ(db().value("Select Name From Parcels2 Where ParID='A1'").toString(), "New");
    EXPECT_EQ(dao->recordset().value("ParID").toString(), "A1");
    EXPECT_EQ(txtParID->text(), "A1");
    EXPECT_EQ(kon->RecordLabel(), "2 of 4");
    EXPECT_FALSE(kon->AddingRecord());
    kon->ClickButton("Exit");
    EXPECT_EQ(lastViewed(), "A1");
}

TEST_F(KonTest, RememberedNumericRecordIsRestoredAndAMissingOneLeavesTheFirst)
{
    addRows({"A", "B", "C"});
    // Kept as the program kept it before: under its title, whatever this
    // test program's own name (the navigator's is the program's).
    ASSERT_NE(lh::defaultTitle(), QStringLiteral("Levyhall"));
    lh::test::storeSetting(QStringLiteral("Levyhall"), "frmCounters", "LastViewedID", "2");
    open();
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(kon->RecordLabel(), "2 of 3");
    delete host;
    host = nullptr;
    lh::test::storeSetting(lh::stored::Program, "frmCounters", "LastViewedID", "2 OR 1=1");
    open();
    EXPECT_EQ(current(), "A");
}

TEST_F(KonTest, DeleteFollowsTheHostsReplyAndThePrompt)
{
    addRows({"A", "B", "C", "D"});
    open();
    kon->ClickButton("Next");

    answer = "CANCEL";
    kon->ClickButton("Delete");
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(kon->Reply(), "");
    EXPECT_TRUE(prompts.asked.isEmpty());

    answer.clear();
    prompts.answer(lh::vbNo);
    // The box takes the activation from the host while it is up, as on the desktop.
    prompts.onMessage = [this](const auto&) {
        QEvent away(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(host, &away);
        return 0;
    };
    kon->ClickButton("Delete");
    prompts.onMessage = nullptr;
    EXPECT_FALSE(kon->StatusBarWidget()->isVisible());
    // The host is active again once the box is gone: its status bar is back,
    // and nothing more is asked or deleted.
    EXPECT_EQ(wm.settle(), 1);
    EXPECT_TRUE(kon->StatusBarWidget()->isVisible());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, "Are you sure you want to delete this Counters?");
    EXPECT_EQ(prompts.asked[0].title, "Delete?");
    EXPECT_EQ(prompts.asked[0].style, lh::vbYesNo | lh::vbQuestion | lh::vbDefaultButton2);
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(kon->ActionComplete());

    answer = "forcedelete";
    events.clear();
    kon->ClickButton("Delete");
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(events, QStringList({"DeleteRecord:2", "AfterDelete:2"}));
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(kon->Reply(), "");

    kon->ClickButton("Last");
    kon->ClickButton("Delete");
    EXPECT_EQ(current(), "C"); // the new last record
    EXPECT_TRUE(kon->ActionComplete());
    EXPECT_EQ(kon->RecordLabel(), "2 of 2");
}

TEST_F(KonTest, DeletingTheOnlyRecordRaisesNoAfterDelete)
{
    addRows({"A"});
    open();
    kon->SetAllowDeletionOfLastRecord(true);
    answer = "YES";
    events.clear();
    kon->ClickButton("Delete");
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(events, QStringList({"DeleteRecord:1"}));
    EXPECT_FALSE(kon->ActionComplete());
}

TEST_F(KonTest, UndoDropsTypedChanges)
{
    addRows({"A", "B"});
    open();
    txtName->setText("changed");
    kon->ClickButton("Undo");
    EXPECT_EQ(txtName->text(), "A");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A");
    EXPECT_TRUE(prompts.asked.isEmpty());
}

namespace {

// The record shown, as the question before an action finds it.
enum class Shown {
    NothingTyped,
    Typed,             // a name typed over B's
    OwnWriteOnly,      // the host's own action wrote B's note, nothing typed
    OwnWrite,          // the same, over a note typed before it, which stays in
    ChangedElsewhere,  // typed, and another workstation changed B meanwhile
    DeletedElsewhere,  // typed, and another workstation deleted B meanwhile
    EmptyTable,        // no record yet: a name typed into the new one
};
enum class Answer { YesSaves, YesRefused, No, Cancel };

// What the clerk meets and what is left, for an action that leaves the
// record (a move, Add, Find, View, Print, Exit): whether the question
// comes, whether the action goes on, what the file holds of B (its name and
// note; "gone"), the name box when the record stays, and the message the
// Yes brings (besides a data error box).
struct QuestionCase {
    Shown shown;
    Answer answer;
    bool asked;
    bool goesOn;
    const char* storedName;
    const char* storedNote;
    const char* boxAfter; // the name box when the action did not go on
    enum { NoMessage, Changed, Deleted } message;
};

const QuestionCase kQuestionCases[] = {
    // Nothing typed, nothing asked, whatever the answer would have been.
    {Shown::NothingTyped, Answer::YesSaves, false, true, "B", "old", nullptr, QuestionCase::NoMessage},
    {Shown::Typed, Answer::YesSaves, true, true, "typed", "old", nullptr, QuestionCase::NoMessage},
    {Shown::Typed, Answer::YesRefused, true, false, "B", "old", "BAD", QuestionCase::NoMessage},
    {Shown::Typed, Answer::No, true, true, "B", "old", nullptr, QuestionCase::NoMessage},
    {Shown::Typed, Answer::Cancel, true, false, "B", "old", "typed", QuestionCase::NoMessage},
    // The host's own write moved what was shown: nothing typed, nothing
    // asked; a note typed before it is saved with it, never called another
    // workstation's change.
    {Shown::OwnWriteOnly, Answer::YesSaves, false, true, "B", "own\nold", nullptr, QuestionCase::NoMessage},
    {Shown::OwnWrite, Answer::YesSaves, true, true, "B", "own\nold mine", nullptr, QuestionCase::NoMessage},
    {Shown::OwnWrite, Answer::YesRefused, true, false, "B", "own\nold", "BAD", QuestionCase::NoMessage},
    {Shown::OwnWrite, Answer::No, true, true, "B", "own\nold", nullptr, QuestionCase::NoMessage},
    {Shown::OwnWrite, Answer::Cancel, true, false, "B", "own\nold", "B", QuestionCase::NoMessage},
    // Another workstation changed the note (Yes saves the name) or the name
    // (Yes is refused: the record stays, showing the other's name).
    {Shown::ChangedElsewhere, Answer::YesSaves, true, true, "typed", "other", nullptr, QuestionCase::NoMessage},
    {Shown::ChangedElsewhere, Answer::YesRefused, true, false, "other", "old", "other", QuestionCase::Changed},
    {Shown::ChangedElsewhere, Answer::No, true, true, "other", "old", nullptr, QuestionCase::NoMessage},
    {Shown::ChangedElsewhere, Answer::Cancel, true, false, "other", "old", "typed", QuestionCase::NoMessage},
    // Deleted elsewhere: Yes says so plainly and shows a record that exists.
    {Shown::DeletedElsewhere, Answer::YesRefused, true, false, "gone", "gone", nullptr, QuestionCase::Deleted},
    {Shown::DeletedElsewhere, Answer::No, true, true, "gone", "gone", nullptr, QuestionCase::NoMessage},
    {Shown::DeletedElsewhere, Answer::Cancel, true, false, "gone", "gone", "typed", QuestionCase::NoMessage},
    // An empty table: No drops what was typed and goes on, as anywhere.
    {Shown::EmptyTable, Answer::YesSaves, true, true, "typed", "", nullptr, QuestionCase::NoMessage},
    {Shown::EmptyTable, Answer::YesRefused, true, false, "gone", "gone", "BAD", QuestionCase::NoMessage},
    {Shown::EmptyTable, Answer::No, true, true, "gone", "gone", nullptr, QuestionCase::NoMessage},
    {Shown::EmptyTable, Answer::Cancel, true, false, "gone", "gone", "typed", QuestionCase::NoMessage},
};

const char* shownName(Shown s)
{
    switch (s) {
    case Shown::NothingTyped: return "nothing typed";
    case Shown::Typed: return "typed";
    case Shown::OwnWriteOnly: return "own write";
    case Shown::OwnWrite: return "own write over a typed note";
    case Shown::ChangedElsewhere: return "changed elsewhere";
    case Shown::DeletedElsewhere: return "deleted elsewhere";
    case Shown::EmptyTable: return "empty table";
    }
    return "";
}

} // namespace

// Every action of the navigator's toolbar, taken from the toolbar itself
// (those the clerk can press on the record shown), in every state of the
// record shown, with every answer to the question: the actions that leave
// the record ask exactly when something typed would be lost, and go on
// exactly when it was saved or dropped; Save saves, Undo drops, Copy and
// Delete (answered No) keep. Each with what the screen shows and what the
// file holds. A button without a row fails.
TEST_F(KonTest, EveryActionInEveryStateOfTheRecordShownAsksAndGoesOnByOneRule)
{
    enum Does { Leaves, Saves, Drops, Keeps };
    const QHash<QString, Does> actions = {
        {"First", Leaves}, {"Prev", Leaves}, {"Next", Leaves},  {"Last", Leaves},  {"Add", Leaves},   {"Find", Leaves}, {"View", Leaves},
        {"Print", Leaves}, {"Exit", Leaves}, {"Save", Saves},   {"Undo", Drops},   {"Copy", Keeps},   {"Delete", Keeps},
    };
    QPlainTextEdit* txtNote = nullptr;
    open("Select * From Counters Order By ID", true, [&] {
        txtNote = new QPlainTextEdit(host);
        txtNote->setObjectName(QStringLiteral("txtNote"));
        KonBoundFields::of(dao)->bind(txtNote, QStringLiteral("Note"));
    });
    QObject::connect(kon, &KON::View, host, [this] { events << "View"; });
    QObject::connect(kon, &KON::PrintButtonPressed, host, [this] { events << "Print"; });
    auto other = lh::db::Connection::open(sdb.path());
    const QList<QAction*> buttons = kon->Toolbar()->actions();
    ASSERT_EQ(buttons.size(), 13);
    auto stored = [&](const char* column) {
        // B, or the record an empty table's new record became.
        const QVariant v = db().value(lh::test::rawSql(QStringLiteral("Select %1 From Counters Where ID Not In (1, 3)").arg(QLatin1String(column))));
        return v.isValid() ? v.toString() : QStringLiteral("gone");
    };
    // The record shown, by its identifier (1 A, 2 B, 3 C).
    auto shownNow = [&]() -> QString {
        try {
            const int id = dao->recordset().value(QStringLiteral("ID")).toInt();
            return id >= 1 && id <= 3 ? QString(QChar(u'A' + id - 1)) : QStringLiteral("new");
        } catch (const lh::Error&) {
            return QStringLiteral("none");
        }
    };
    // The record shown as the case says, the clerk on B (or on the new record of an empty table).
    auto prepare = [&](Shown shown, Answer answer) {
        host->show();
        wm.settle();
        db().execute("Delete From Counters");
        if (shown != Shown::EmptyTable)
            db().execute("Insert Into Counters (ID, Name, Note) Values (1, 'A', 'a'), (2, 'B', 'old'), (3, 'C', 'c')");
        dao->refresh();
        kon->OpenRecordset();
        kon->RecordSetReposition();
        if (shown != Shown::EmptyTable) {
            kon->ClickButton("First");
            kon->ClickButton("Next");
        }
        const QString typed = answer == Answer::YesRefused && shown != Shown::ChangedElsewhere && shown != Shown::DeletedElsewhere
                                  ? QStringLiteral("BAD")
                                  : QStringLiteral("typed");
        switch (shown) {
        case Shown::NothingTyped:
            break;
        case Shown::Typed:
        case Shown::EmptyTable:
            txtName->setText(typed);
            break;
        case Shown::OwnWriteOnly:
        case Shown::OwnWrite:
            if (shown == Shown::OwnWrite)
                txtNote->setPlainText("old mine");
            if (answer == Answer::YesRefused)
                txtName->setText("BAD");
            // The host's own action writes a line above the note, then shows what it wrote.
            db().execute("Update Counters Set Note = 'own' || char(10) || Note Where ID=2");
            dao->recordset().resync();
            KonBoundFields::of(dao)->ShowOwnWrite({QStringLiteral("Note")}, {});
            kon->OwnWriteShown();
            break;
        case Shown::ChangedElsewhere:
            txtName->setText(typed);
            other.execute(answer == Answer::YesSaves ? lh::db::SqlText("Update Counters Set Note='other' Where ID=2")
                                                     : lh::db::SqlText("Update Counters Set Name='other' Where ID=2"));
            break;
        case Shown::DeletedElsewhere:
            txtName->setText(typed);
            other.execute("Delete From Counters Where ID=2");
            break;
        }
        events.clear();
        prompts.asked.clear();
    };

    for (const QuestionCase& c : kQuestionCases) {
        for (QAction* button : buttons) {
            const QString tag = button->data().toString();
            ASSERT_TRUE(actions.contains(tag)) << "a navigator action without a row";
            SCOPED_TRACE((tag + QStringLiteral(" / ") + QLatin1String(shownName(c.shown)) + QStringLiteral(" / ") +
                          QString::number(int(c.answer)))
                             .toStdString());
            prepare(c.shown, c.answer);
            if (!kon->ButtonEnabled(tag))
                continue; // not pressable on this record
            const int reply = c.answer == Answer::No ? lh::vbNo : c.answer == Answer::Cancel ? lh::vbCancel : lh::vbYes;
            // The question says what comes once the record is left.
            const QString question = KonActions::KeepOrAskText(tag == "Exit"                    ? KonActions::Next::ScreenClosed
                                                               : tag == "Print" || tag == "View" ? KonActions::Next::HostStep
                                                                                                 : KonActions::Next::AnotherRecord);
            prompts.onMessage = [reply, question](const lh::MessageRequest& m) {
                if (m.text == question)
                    return reply;
                return m.style == lh::vbAbortRetryIgnore ? int(lh::vbAbort) : lh::vbNo; // a data error; Delete's own question
            };
            const QString before = shownNow();
            const QStringList typedBefore{txtName->text(), txtNote->toPlainText()};
            kon->ClickButton(tag);
            wm.settle();
            prompts.onMessage = nullptr;
            const QStringList messages = prompts.messages();
            const bool asked = messages.contains(question);
            for (const KonActions::Next other : {KonActions::Next::AnotherRecord, KonActions::Next::ScreenClosed, KonActions::Next::HostStep})
                if (KonActions::KeepOrAskText(other) != question) {
                    EXPECT_FALSE(messages.contains(KonActions::KeepOrAskText(other))) << "asked in another action's words";
                }
            switch (actions.value(tag)) {
            case Leaves: {
                EXPECT_EQ(asked, c.asked);
                // Where the action went: the record it moved to, a new
                // record, the screen left, or the host's own step taken.
                const QString went = !host->isVisible()                          ? QStringLiteral("left")
                                     : kon->AddingRecord() && c.shown != Shown::EmptyTable ? QStringLiteral("adding")
                                     : events.contains(tag)                      ? tag
                                                                                 : shownNow();
                const QString moved = tag == "First" || tag == "Prev" ? QStringLiteral("A")
                                      : tag == "Next" || tag == "Last" ? QStringLiteral("C")
                                      : tag == "Add"                   ? QStringLiteral("adding")
                                      : tag == "Exit"                  ? QStringLiteral("left")
                                                                       : tag;
                const bool deletedAndTold = c.shown == Shown::DeletedElsewhere && c.answer == Answer::YesRefused;
                const QString stayed = deletedAndTold ? went : c.shown == Shown::EmptyTable ? shownNow() : before;
                EXPECT_EQ(went, c.goesOn ? moved : stayed);
                if (deletedAndTold) { // a record that exists is shown
                    EXPECT_TRUE(went == "A" || went == "C") << went.toStdString();
                }
                if (!c.goesOn && c.boxAfter) {
                    EXPECT_EQ(txtName->text(), c.boxAfter);
                }
                if (!c.goesOn && c.shown == Shown::OwnWrite) {
                    EXPECT_EQ(txtNote->toPlainText(), "own\nold mine");
                }
                EXPECT_EQ(stored("Name"), c.storedName);
                EXPECT_EQ(stored("Note"), c.storedNote);
                const bool changedTold = messages.contains(lh::db::ChangedElsewhereText("record", {{"Name", "typed"}}));
                EXPECT_EQ(changedTold, c.message == QuestionCase::Changed) << messages.join(" | ").toStdString();
                EXPECT_EQ(messages.contains(lh::db::DeletedElsewhereText("record")), c.message == QuestionCase::Deleted);
                break;
            }
            case Saves: {
                EXPECT_FALSE(asked);
                const bool typedSaved = (c.shown == Shown::Typed || c.shown == Shown::EmptyTable ||
                                         (c.shown == Shown::ChangedElsewhere && c.answer == Answer::YesSaves)) &&
                                        c.answer != Answer::YesRefused;
                EXPECT_EQ(stored("Name") == "typed", typedSaved);
                const bool ownSaved = c.shown == Shown::OwnWrite && c.answer != Answer::YesRefused;
                EXPECT_EQ(stored("Note") == "own\nold mine", ownSaved);
                break;
            }
            case Drops:
                EXPECT_FALSE(asked);
                EXPECT_NE(txtName->text(), "typed");
                EXPECT_NE(txtName->text(), "BAD");
                break;
            case Keeps:
                EXPECT_FALSE(asked);
                EXPECT_EQ((QStringList{txtName->text(), txtNote->toPlainText()}), typedBefore);
                EXPECT_NE(stored("Name"), "typed");
                break;
            }
            kon->ClickButton("Undo");
        }
    }
}

// The host's own write of a field the clerk typed into: where the lines the
// box was shown still stand whole in what is stored (the write put lines
// around them; another workstation may have added lines too), the box shows
// what is stored with the clerk's text in their place; a box shown empty
// takes the clerk's text last, below what the write put there. Where they
// no longer stand whole, the clerk is asked, naming the box, whether to
// keep the lines typed below what is stored: never over the write, never
// in a line the clerk did not type. Either way Save finds no change of
// another workstation, and a box not typed into simply shows what was written.
TEST_F(KonTest, AnOwnWriteOverATypedBoxKeepsBothWhereTheyStandOrAsks)
{
    QPlainTextEdit* txtNote = nullptr;
    open("Select * From Counters Order By ID", true, [&] {
        txtNote = new QPlainTextEdit(host);
        KonBoundFields::of(dao)->bind(txtNote, QStringLiteral("Note"));
    });
    const struct {
        const char* before;  // stored and shown
        const char* typed;   // over it
        const char* written; // stored by the host's own action (and by another workstation before it)
        bool keep;           // the clerk's answer, when asked
        const char* shown;   // then
        const char* asked;   // the lines the clerk added, as the question gives them
    } cases[] = {
        {"old", "old, more", "new\nold", false, "new\nold, more", nullptr},
        // Typed what the write stored: nothing more, never twice.
        {"old", "new\nold", "new\nold", false, "new\nold", nullptr},
        // Shown empty: below the write's lines, never above them.
        {"", "mine", "N\n", false, "N\nmine", nullptr},
        // Another workstation added a line holding the words shown: the
        // clerk's line is the one replaced, the other's stays as it was.
        {"ok", "ok PAID", "N\nok\nlooks ok to me", false, "N\nok PAID\nlooks ok to me", nullptr},
        // Another workstation changed the line shown: asked; Yes keeps the
        // clerk's line below what is stored, No shows what is stored.
        {"ok", "ok PAID", "N\nok!", true, "N\nok!\nok PAID", "ok PAID"},
        {"ok", "ok PAID", "N\nok!", false, "N\nok!", "ok PAID"},
        {"old", "other", "replaced", true, "replaced\nother", "other"},
        {"old", "old", "replaced", true, "replaced", nullptr}, // nothing typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" / ") + c.written);
        db().execute("Delete From Counters");
        db().execute("Insert Into Counters (ID, Name, Note) Values (1, 'A', ?)", {QString::fromLatin1(c.before)});
        dao->refresh();
        kon->OpenRecordset();
        txtNote->setPlainText(QString::fromLatin1(c.typed));
        db().execute("Update Counters Set Note=? Where ID=1", {QString::fromLatin1(c.written)});
        dao->recordset().resync();
        QStringList asked;
        KonBoundFields::of(dao)->ShowOwnWrite({QStringLiteral("Note")},
                                              [&](QWidget* box, const QString& caption, const QString& added, const QString& stored) {
                                                  EXPECT_EQ(box, txtNote);
                                                  EXPECT_EQ(caption, "Note"); // the field's name, never the object's
                                                  EXPECT_EQ(stored, QString::fromLatin1(c.written));
                                                  asked << added;
                                                  return c.keep;
                                              });
        kon->OwnWriteShown();
        EXPECT_EQ(txtNote->toPlainText(), c.shown);
        EXPECT_EQ(asked, c.asked ? QStringList{QString::fromLatin1(c.asked)} : QStringList());
        prompts.asked.clear();
        kon->ClickButton("Save");
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(" | ").toStdString();
        EXPECT_EQ(db().value("Select Note From Counters Where ID=1").toString().replace("\r\n", "\n"), c.shown);
    }
}

// A list ordered by the column the clerk types into: a name that sorts past
// the end or before the start, answered Yes at a move. The save re-sorts
// the list; the move is made from the saved record's place in it as it now
// stands and stops at the ends, so a record is always shown, and the file
// holds what was saved.
TEST_F(KonTest, AMoveAnsweredYesOverAListOrderedByTheTypedNameShowsARecordAndTheFileAsSaved)
{
    const struct {
        const char* typed;
        const char* move;
        const char* shown; // the record shown after the move
    } cases[] = {
        // Sorts last: A, C, ZZZ.
        {"ZZZ", "Next", "ZZZ"}, {"ZZZ", "Last", "ZZZ"}, {"ZZZ", "Prev", "C"}, {"ZZZ", "First", "A"},
        // Sorts first: 0AA, A, C.
        {"0AA", "Prev", "0AA"}, {"0AA", "First", "0AA"}, {"0AA", "Next", "A"}, {"0AA", "Last", "C"},
    };
    addRows({"A", "B", "C"});
    open("Select * From Counters Order By Name");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.move);
        db().execute("Update Counters Set Name = Char(64 + ID)");
        dao->refresh();
        kon->RecordSetReposition();
        kon->ClickButton("First");
        kon->ClickButton("Next");
        ASSERT_EQ(current(), "B");
        txtName->setText(QString::fromLatin1(c.typed));
        prompts.asked.clear();
        prompts.answer(lh::vbYes);
        kon->ClickButton(QString::fromLatin1(c.move));
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText()});
        EXPECT_EQ(db().value("Select Name From Counters Where ID=2").toString(), c.typed);
        EXPECT_TRUE(kon->RecordShown());
        EXPECT_EQ(current(), c.shown);
        EXPECT_EQ(txtName->text(), c.shown);
        // What is typed there next is saved there.
        prompts.asked.clear();
        txtName->setText(QString::fromLatin1(c.shown) + QStringLiteral("2"));
        kon->ClickButton("Save");
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(" | ").toStdString();
        EXPECT_EQ(db().value("Select Count(*) From Counters Where Name=?", {QString::fromLatin1(c.shown) + QStringLiteral("2")}).toInt(), 1);
    }
}

// No record shown (the list left past its end, or every record gone): Save
// and Delete say that nothing was saved or deleted, and Exit over what was
// typed says that it belongs to no record (Cancel stays, OK leaves). None
// of them silently does nothing.
TEST_F(KonTest, WithNoRecordShownSaveDeleteAndExitSaySo)
{
    addRows({"A", "B"});
    open();
    kon->SetRecordName(QStringLiteral("counter"));
    dao->recordset().moveLast();
    dao->recordset().moveNext(); // past the end, as no move leaves it
    ASSERT_FALSE(kon->RecordShown());
    txtName->setText("typed");
    kon->ClickButton("Save");
    EXPECT_EQ(prompts.messages(), QStringList{KonActions::NoRecordToSaveText("counter")});
    EXPECT_EQ(db().value("Select Count(*) From Counters Where Name='typed'").toInt(), 0);
    prompts.asked.clear();
    kon->ClickButton("Delete");
    EXPECT_EQ(prompts.messages(), QStringList{KonActions::NoRecordToDeleteText("counter")});
    EXPECT_EQ(count(), 2);
    for (const int answer : {int(lh::vbCancel), int(lh::vbOK)}) {
        SCOPED_TRACE(answer);
        prompts.asked.clear();
        prompts.answer(answer);
        kon->ClickButton("Exit");
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{KonActions::NoRecordTypedText("counter")});
        EXPECT_EQ(host->isVisible(), answer == lh::vbCancel);
        EXPECT_EQ(txtName->text(), answer == lh::vbCancel ? "typed" : "");
    }
    EXPECT_EQ(count(), 2);
}

// The question before Exit says the screen closes, not that another record
// is shown.
TEST_F(KonTest, TheQuestionBeforeExitSaysTheScreenCloses)
{
    addRows({"A"});
    open();
    txtName->setText("typed");
    prompts.answer(lh::vbCancel);
    kon->ClickButton("Exit");
    wm.settle();
    const QString asked = KonActions::KeepOrAskText(KonActions::Next::ScreenClosed);
    EXPECT_EQ(prompts.messages(), QStringList{asked});
    EXPECT_TRUE(asked.contains("before this screen closes"));
    EXPECT_FALSE(asked.contains("another record"));
}

// The scroll bar and the quick find show another record too: over what was
// typed they ask first, and Cancel leaves the record and the bar as they were.
TEST_F(KonTest, TheScrollBarAndTheQuickFindAskBeforeAnotherRecordIsShown)
{
    addRows({"A", "B", "C"});
    open("Select * From Counters Order By ID", true, [this] {
        kon->SetQuickFindDropDown(true);
        kon->SetQuickFindDropDownField(QStringLiteral("Name"));
    });
    const struct {
        const char* how;
        std::function<void()> move;
    } ways[] = {
        {"scroll bar", [this] { kon->ScrollBar()->setValue(3); }},
        {"quick find", [this] {
             kon->QuickFindList()->setCurrentIndex(2);
             emit kon->QuickFindList()->activated(2);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        txtName->setText("typed");
        prompts.asked.clear();
        prompts.answer(lh::vbCancel);
        w.move();
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText()});
        EXPECT_EQ(txtName->text(), "typed");
        EXPECT_EQ(dao->recordset().value("ID").toInt(), 1);
        EXPECT_EQ(kon->ScrollBar()->value(), 1);
        prompts.answer(lh::vbNo);
        w.move();
        wm.settle();
        EXPECT_EQ(current(), "C");
        kon->ClickButton("First");
    }
}

// The question's answers: Yes saves through Save and goes on, No drops and
// goes on, and a Save refused keeps the record with what was typed.
TEST_F(KonTest, AMoveOverTypedEditsGoesOnOnlyOnceTheyAreSavedOrDropped)
{
    addRows({"A", "B"});
    open();
    txtName->setText("typed");
    prompts.answer(lh::vbYes);
    kon->ClickButton("Next");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "typed");
    EXPECT_EQ(current(), "B");

    txtName->setText("dropped");
    prompts.answer(lh::vbNo);
    kon->ClickButton("Prev");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=2").toString(), "B");
    EXPECT_EQ(txtName->text(), "typed");

    // The table refuses the name: the Save is refused and the move stays.
    txtName->setText("BAD");
    prompts.answer(lh::vbYes);
    kon->ClickButton("Next");
    EXPECT_EQ(dao->recordset().value("ID").toInt(), 1);
    EXPECT_EQ(txtName->text(), "BAD");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "typed");
}

TEST_F(KonTest, ExitHidesTheHostUnlessVetoed)
{
    addRows({"A", "B"});
    open();
    answer = "CANCEL";
    kon->ClickButton("Exit");
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(kon->Reply(), "CANCEL");
    answer.clear();
    kon->ClickButton("Exit");
    EXPECT_FALSE(host->isVisible());
}

TEST_F(KonTest, AutoSaveSavesBeforeAMoveAndARefusalStopsIt)
{
    addRows({"A", "B"});
    open();
    kon->SetAutoSave(true);
    txtName->setText("A2");
    kon->ClickButton("Next");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A2");
    EXPECT_EQ(current(), "B");

    txtName->setText("B2");
    answer = "cancel";
    kon->ClickButton("Prev");
    EXPECT_EQ(wm.settle(), 1);
    EXPECT_EQ(prompts.asked.size(), 1); // once, not again on the activation the box gives back
    EXPECT_EQ(current(), "B"); // the move did not happen
    EXPECT_EQ(db().value("Select Name From Counters Where ID=2").toString(), "B");
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_EQ(prompts.lastMessage()->title, "Action Canceled");
    EXPECT_EQ(prompts.lastMessage()->text,
              "You have the AutoSave function enabled for this form, \rhowever, there was a problem when trying to "
              "save the data.\r\rYour current action has been canceled");
    EXPECT_EQ(kon->Reply(), "");
}

TEST_F(KonTest, AutoSaveOfAPendingNewRecordAddsItAndLeavesTheCurrentRecordAlone)
{
    addRows({"A", "B"});
    open();
    kon->SetAutoSave(true);
    kon->ClickButton("Add");
    txtName->setText("C");
    answer = "cancel"; // refused: nothing written, the new record stays with what was typed
    kon->ClickButton("Next");
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(kon->AddingRecord());
    EXPECT_EQ(txtName->text(), "C");

    answer.clear();
    events.clear();
    kon->ClickButton("Next");
    EXPECT_TRUE(events.contains("AfterAdd:3")) << events.join(' ').toStdString();
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A");
    EXPECT_EQ(db().value("Select Count(*) From Counters Where Name='C'").toLongLong(), 1);
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(kon->AddingRecord());
}

TEST_F(KonTest, AutoSaveOnAnEmptyTableStillStartsAndSavesTheNewRecord)
{
    open("Select * From Counters Order By ID", true, [this] { kon->SetAutoSave(true); });
    ASSERT_TRUE(kon->AddingRecord());
    EXPECT_EQ(dao->recordset().editMode(), lh::db::EditMode::AddNew);
    txtName->setText("FIRST");
    kon->ClickButton("Save");
    EXPECT_EQ(db().value("Select Name From Counters").toString(), "FIRST");
    EXPECT_EQ(kon->RecordLabel(), "1 of 1");
}

TEST_F(KonTest, ValidationRuleFailureIsShownTitledWithAppTitle)
{
    addRows({"A"});
    open();
    kon->SetAppTitle("Levyhall Test");
    txtName->setText("BAD");
    kon->ClickButton("Save");
    EXPECT_EQ(wm.settle(), 1);
    EXPECT_EQ(prompts.asked.size(), 1);
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_EQ(prompts.lastMessage()->title, "Levyhall Test");
    EXPECT_TRUE(prompts.lastMessage()->text.startsWith("Error:3316\rData Field Validation Rule: "));
    EXPECT_TRUE(prompts.lastMessage()->text.endsWith("\rData was not saved!"));
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A");
}

TEST_F(KonTest, WithoutADataControlOpenTellsTheClerk)
{
    host = new QWidget;
    host->setObjectName("frmEmpty");
    kon = new KON(host);
    kon->OpenRecordset();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, "Datacontrol was not set!");
    kon->ClickButton("Next"); // ends silently
}

TEST_F(KonTest, OpenBindsDaoMainWhateverItsPlace)
{
    addRows({"A"});
    host = new QWidget;
    host->setObjectName("frmCounters");
    auto* other = new lh::db::DataSource(host);
    other->setObjectName("daoOther");
    auto* main = new lh::db::DataSource(host);
    main->setObjectName("DAOMAIN");
    for (auto* d : {other, main}) {
        d->setConnection(db());
        d->setRecordSource("Counters");
        d->refresh();
    }
    kon = new KON(host);
    kon->OpenRecordset();
    EXPECT_EQ(kon->DataCtl(), main);
}

TEST_F(KonTest, QuickFindListsNonBlankValuesAndMovesToTheChosenRecord)
{
    addRows({"A", "B", "C", "D"});
    db().execute("Update Counters Set Note=? Where ID In (1,3)", {QStringLiteral("same")});
    db().execute("Update Counters Set Note=? Where ID=4", {QStringLiteral("  ")});
    open("Select * From Counters Order By ID", true, [this] {
        kon->SetQuickFindDropDown(true);
        kon->SetQuickFindDropDownField("Note");
    });
    QComboBox* values = kon->QuickFindList();
    ASSERT_EQ(values->count(), 2);
    EXPECT_EQ(values->itemText(0), "same");
    EXPECT_EQ(values->itemData(1).toInt(), 3);
    EXPECT_EQ(values->currentIndex(), 0); // the current record's entry
    EXPECT_EQ(kon->QuickFindFrame()->title(), "Quick Find: Note");

    values->setCurrentIndex(1);
    emit values->activated(1);
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(kon->RecordLabel(), "3 of 4");

    // chosen while adding: the new record is left, and the screen says so
    kon->ClickButton("First");
    kon->ClickButton("Add");
    ASSERT_EQ(dao->recordset().editMode(), lh::db::EditMode::AddNew);
    ASSERT_TRUE(kon->AddingRecord());
    values->setCurrentIndex(1);
    emit values->activated(1);
    EXPECT_EQ(current(), "C");
    EXPECT_FALSE(kon->AddingRecord());
    EXPECT_TRUE(kon->ScrollBar()->isEnabled());
    EXPECT_EQ(kon->RecordLabel(), "3 of 4");
}

TEST_F(KonTest, QuickFindFieldThatIsNoFieldFillsNothing)
{
    addRows({"A"});
    open("Select * From Counters", true, [this] {
        kon->SetQuickFindDropDown(true);
        kon->SetQuickFindDropDownField("note"); // case matters
    });
    EXPECT_EQ(kon->QuickFindFrame()->title(), "Quick Find");
    EXPECT_EQ(kon->FieldList()->count(), 3);
}

TEST_F(KonTest, ScrollBarMovesTheRecordsetWithAScaleAboveTheBarsRange)
{
    db().execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
                 "INSERT INTO Counters (Name) SELECT 'N' || x FROM c");
    open();
    EXPECT_DOUBLE_EQ(kon->ScrollScale(), 40000.0 / 32767.0);
    EXPECT_EQ(kon->ScrollBar()->maximum(), 32767);
    dao->recordset().setAbsolutePosition(19999); // position 20000
    EXPECT_EQ(kon->ScrollBar()->value(), 16383); // through the reposition event

    QScrollBar* bar = kon->ScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(2);  // dragging: moves at once
    EXPECT_EQ(dao->recordset().absolutePosition(), 1);
    bar->setSliderDown(false);  // the change that ends the drag moves nothing more
    EXPECT_EQ(dao->recordset().absolutePosition(), 1);
    host->hide();
    EXPECT_EQ(lastViewed(), "2");
}

TEST_F(KonTest, ModifiersHeldAtTheToolbarClickAreReadInTheExitHandler)
{
    addRows({"A"});
    open();
    bool ctrl = false;
    QObject::connect(kon, &KON::ExitScreen, host, [&] { ctrl = kon->Control(); });
    auto* exit = kon->Toolbar()->findChild<QToolButton*>("btnExit");
    ASSERT_NE(exit, nullptr);
    QTest::mouseClick(exit, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(ctrl);
    EXPECT_FALSE(kon->Shift());
    EXPECT_FALSE(host->isVisible());
}

TEST_F(KonTest, AnUnexpectedErrorReachesTheCallerOrIsReportedFromAClick)
{
    addRows({"A", "B"});
    open();
    QObject::connect(kon, &KON::Find, host, [] { throw lh::Error(3000, "Test", "engine trouble"); });
    try {
        kon->ClickButton("Find");
        ADD_FAILURE() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3000);
    }
    auto* find = kon->Toolbar()->findChild<QToolButton*>("btnFind");
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_TRUE(prompts.lastMessage()->text.contains("engine trouble"));
    EXPECT_TRUE(prompts.lastMessage()->text.contains("Sub 'Toolbar1_ButtonClick' of User Control 'KON'"));
    kon->ClickButton("Next"); // the guard was released
    EXPECT_EQ(current(), "B");
}

TEST_F(KonTest, AMoveEndedByAForeignExceptionReleasesTheGuard)
{
    addRows({"A", "B", "C"});
    open();
    bool thrown = false;
    QObject::connect(kon, &KON::AfterMoveNext, host, [&] {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("host trouble");
        }
    });
    auto* next = kon->Toolbar()->findChild<QToolButton*>("btnNext");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_TRUE(prompts.lastMessage()->text.contains("host trouble"));
    EXPECT_EQ(current(), "B");
    kon->ClickButton("Next");
    EXPECT_EQ(current(), "C");
}

TEST_F(KonTest, SecondDataModeCountsPositionsFromOne)
{
    addRows({"A", "B", "C"});
    lh::test::storeSetting(lh::stored::Program, "frmCounters", "LastViewedID", "3");
    open("Select * From Counters Order By ID", true, [this] { kon->SetDataMode(2); });
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(kon->RecordLabel(), "3 of 3");
    EXPECT_EQ(states(), "1100111111111");
    kon->ClickButton("First");
    EXPECT_EQ(kon->RecordLabel(), "1 of 3");
    EXPECT_EQ(states(), "0011111111111");
    txtName->setText("A2"); // saved without an explicit edit
    kon->ClickButton("Save");
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A2");
    EXPECT_EQ(current(), "A2");
}

// ---- keys

TEST_F(KonTest, ShortcutsRunEnabledButtonsAndSwallowTheirKeys)
{
    addRows({"A", "B", "C", "D", "E"});
    open();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected;
    };
    // From C in the middle, each move lands apart.
    const Case cases[] = {
        {Qt::Key_Period, Qt::ControlModifier, "D"},
        {Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier, "E"},
        {Qt::Key_Comma, Qt::ControlModifier, "B"},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, "A"},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "C"}, // with Alt: no shortcut
    };
    for (const Case& c : cases) {
        kon->ClickButton("First");
        kon->ClickButton("Next");
        kon->ClickButton("Next");
        ASSERT_EQ(current(), "C");
        QTest::keyClick(txtName, Qt::Key(c.key), c.mods);
        EXPECT_EQ(current(), c.expected) << c.key << " " << int(c.mods);
    }
    // Ctrl+S with Save enabled saves; the typed "s" never reaches the box
    kon->ClickButton("First");
    txtName->setText("A1");
    QTest::keyClick(txtName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A1");
    EXPECT_EQ(txtName->text(), "A1");

    EXPECT_TRUE(kon->PreviewKeys('S', 2));
    EXPECT_FALSE(kon->PreviewKeys('S', 3));
    EXPECT_FALSE(kon->PreviewKeys('S', 6));
}

TEST_F(KonTest, CtrlSWithSaveDisabledIsSwallowedAndSavesNothing)
{
    addRows({"A"});
    open();
    kon->Button("Save")->setEnabled(false);
    txtName->setText("A1");
    EXPECT_TRUE(kon->PreviewKeys('S', 2));
    EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), "A");
}

TEST_F(KonTest, ShortcutsOfHiddenButtonsChangeNothing)
{
    addRows({"A", "B"});
    // a read-only screen, and one whose Delete and Add buttons are switched off
    for (bool readOnly : {true, false}) {
        delete host;
        open("Select * From Counters Order By ID", true, [&] {
            kon->SetReadOnly(readOnly);
            kon->SetDeleteButton(false);
            kon->SetAddButton(false);
        });
        answer = "YES";
        prompts.answer(lh::vbYes);
        QTest::keyClick(txtName, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(txtName, Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(count(), 2) << readOnly;
        EXPECT_FALSE(kon->AddingRecord()) << readOnly;
        txtName->setText("A1");
        QTest::keyClick(txtName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(db().value("Select Name From Counters Where ID=1").toString(), readOnly ? "A" : "A1") << readOnly;
    }
    answer.clear();
}

TEST_F(KonTest, TwoEscapesWithinHalfASecondExit)
{
    lh::test::FixedClock clock;
    addRows({"A"});
    open();
    EXPECT_FALSE(kon->PreviewKeys(27, 0));
    clock.advanceMs(500);
    EXPECT_FALSE(kon->PreviewKeys(27, 0));
    EXPECT_TRUE(host->isVisible());
    clock.advanceMs(400);
    QTest::keyClick(txtName, Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());

    host->show();
    kon->SetExitButton(false);
    kon->PreviewKeys(27, 0);
    clock.advanceMs(100);
    kon->PreviewKeys(27, 0);
    EXPECT_TRUE(host->isVisible());
}

TEST_F(KonTest, F1ShowsTheShortcutsNamedAfterTheTable)
{
    addRows({"A"});
    open();
    kon->SetTableName("Parcels");
    EXPECT_FALSE(kon->PreviewKeys(112, 0));
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_EQ(prompts.lastMessage()->title, "HELP");
    EXPECT_EQ(prompts.lastMessage()->style, lh::vbOKOnly | lh::vbInformation);
    const QStringList lines = prompts.lastMessage()->text.split('\r');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "Key Shortcuts for the Brenna Software Data Browser");
    EXPECT_EQ(lines[5], "Ctrl-D\t\tDelete Current Parcels");
    EXPECT_EQ(lines[9], "Shift+Ctrl-<\tMove to First Parcels");

    kon->SetTableName("recordings");
    EXPECT_TRUE(kon->HelpText().contains("\tDelete Current recordings\r"));
}

} // namespace
