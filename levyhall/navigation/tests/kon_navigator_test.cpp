// The record navigator driven offscreen on a host form over a scratch
// database: moves and button states, add, save, undo and delete with the
// host's vetoes, the remembered record, the quick find, the scroll bar and
// the key shortcuts. A window-manager stand-in activates the host again
// after every box, as the desktop does.

#include "levyhall/navigation/kon.h"

#include "levyhall/shell/data/storedsettings.h"
#include "platform/db/datasource.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"
#include "testsupport/printers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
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
        db().executeScript(QStringLiteral(
            "CREATE TABLE Counters (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(25) COLLATE NOCASE"
            " CHECK (Name IS NULL OR Name <> 'BAD'), Note VARCHAR(25) COLLATE NOCASE)"));
    }
    void TearDown() override { delete host; }

    lh::db::Connection& db() { return sdb.db(); }

    void addRows(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            db().execute(QStringLiteral("Insert Into Counters (Name) Values (?)"), {QString::fromLatin1(n)});
    }

    // Builds the host form the way the record screens do and opens the navigator.
    void open(const QString& source = QStringLiteral("Select * From Counters Order By ID"), bool show = true,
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
    qint64 count() { return db().value(QStringLiteral("Select Count(*) From Counters")).toLongLong(); }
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

// Every action of the navigator's toolbar, taken from the toolbar itself,
// with a name typed and not saved: none drops it unasked. An action that
// shows another record (or leaves the screen) asks first, and Cancel keeps
// the record with what was typed; Save writes it; Undo is the clerk's own
// drop; the rest keep it. A button without a row here fails.
TEST_F(KonTest, EveryActionKeepsOrAsksAboutWhatWasTypedNeverDropsIt)
{
    enum Then { Asks, Saves, Drops, Keeps };
    const QHash<QString, Then> table = {
        {"First", Asks}, {"Prev", Asks}, {"Next", Asks},  {"Last", Asks},  {"Add", Asks},   {"Find", Asks}, {"View", Asks},
        {"Print", Asks}, {"Exit", Asks}, {"Save", Saves}, {"Undo", Drops}, {"Copy", Keeps}, {"Delete", Keeps},
    };
    addRows({"A", "B", "C"});
    open();
    const QList<QAction*> buttons = kon->Toolbar()->actions();
    ASSERT_EQ(buttons.size(), 13);
    for (QAction* button : buttons) {
        const QString tag = button->data().toString();
        SCOPED_TRACE(tag.toStdString());
        ASSERT_TRUE(table.contains(tag)) << "a navigator action without a row";
        db().execute("Update Counters Set Name = Substr('ABC', ID, 1)");
        dao->refresh();
        kon->ClickButton("Next"); // on B
        ASSERT_EQ(current(), "B");
        txtName->setText("typed");
        prompts.asked.clear();
        // Cancel to the question; No to Delete's own.
        prompts.onMessage = [](const lh::MessageRequest& m) { return m.text == KonActions::KeepOrAskText() ? lh::vbCancel : lh::vbNo; };
        kon->ClickButton(tag);
        wm.settle();
        const QString storedB = db().value("Select Name From Counters Where ID=2").toString();
        switch (table.value(tag)) {
        case Asks:
            ASSERT_EQ(prompts.messages().size(), 1);
            EXPECT_EQ(prompts.messages().first(), KonActions::KeepOrAskText());
            EXPECT_EQ(txtName->text(), "typed");
            EXPECT_EQ(current(), "B");
            EXPECT_EQ(storedB, "B");
            EXPECT_TRUE(host->isVisible());
            break;
        case Saves:
            EXPECT_TRUE(prompts.asked.isEmpty());
            EXPECT_EQ(storedB, "typed");
            break;
        case Drops:
            EXPECT_TRUE(prompts.asked.isEmpty());
            EXPECT_EQ(txtName->text(), "B");
            break;
        case Keeps:
            EXPECT_EQ(txtName->text(), "typed");
            EXPECT_EQ(storedB, "B");
            break;
        }
        prompts.onMessage = nullptr;
        kon->ClickButton("Undo");
        host->show();
        kon->ClickButton("First");
    }
}

// The scroll bar and the quick find show another record too: over what was
// typed they ask first, and Cancel leaves the record and the bar as they were.
TEST_F(KonTest, TheScrollBarAndTheQuickFindAskBeforeAnotherRecordIsShown)
{
    addRows({"A", "B", "C"});
    open(QStringLiteral("Select * From Counters Order By ID"), true, [this] {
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
    addRows({"A", "B", "C"});
    open();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected;
    };
    const Case cases[] = {
        {Qt::Key_Period, Qt::ControlModifier, "B"},
        {Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier, "C"},
        {Qt::Key_Comma, Qt::ControlModifier, "B"},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, "A"},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "A"},
    };
    for (const Case& c : cases) {
        kon->ClickButton("Next"); // somewhere else first, so the shortcut's move shows
        kon->ClickButton("Prev");
        QTest::keyClick(txtName, Qt::Key(c.key), c.mods);
        EXPECT_EQ(current(), c.expected) << c.key << " " << int(c.mods);
    }
    // Ctrl+S with Save enabled saves; the typed "s" never reaches the box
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
