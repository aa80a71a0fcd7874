// The record screen frame over a scratch database: the activation search
// (order of opening, bound keys, unmatched keys), Find through the record
// finder, Exit with and without Ctrl, jumps, and the close box; a screen
// set up as the parcel screen is takes its setup from it.

#include "levyhall/records/recordscreen.h"

#include "levyhall/navigation/kon.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "toolvane/formsutil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A record screen over a table, noting the frame's calls into it.
class TestScreen : public RecordScreen {
public:
    TestScreen(const RecordScreenSetup& s, QStringList* log, bool reopenAtActivation = false)
        : RecordScreen(QStringLiteral("frmTest"), s), log_(log), reopen_(reopenAtActivation)
    {
    }
    QString current() const
    {
        lh::db::Recordset& rs = daoMain()->recordset();
        return rs.bof() || rs.eof() ? QString() : rs.value(Setup().idField).toString();
    }

protected:
    void LoadBeforeNavigator() override { *log_ << "load"; }
    void LoadAfterNavigator() override { *log_ << "ready:" + current(); }
    void ActivateRefresh() override
    {
        if (reopen_)
            ReopenRecordset();
        *log_ << "refresh:" + current();
    }
    void FindRequested() override { FindThroughFinder(ParcelFinderRS(), ParcelFinderTitle(), ParcelFinderFieldDefs()); }
    void ExitRequested() override { *log_ << "exit"; }
    void UnloadRequested() override { *log_ << "unload"; }

private:
    QStringList* log_;
    bool reopen_;
};

// The record finder as the frame sees it: notes what it was given and
// hands back the scripted choice.
class FakeFinder : public QDialog {
public:
    explicit FakeFinder(QVariant* choice, QStringList* given) : choice_(choice), given_(given)
    {
        setProperty("FoundID", 0);
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        *given_ << property("RS").toString() << property("Title").toString() << property("FieldDefs").toString();
        setProperty("FoundID", *choice_);
        QTimer::singleShot(0, this, &QDialog::hide);
    }

private:
    QVariant* choice_;
    QStringList* given_;
};

// The parcel screen's own: a text key the main window may ask for, Find,
// and Exit with Ctrl clearing the stack.
RecordScreenSetup parcelSetup() { return frmParcels::ScreenSetup(); }

RecordScreenSetup paymentSetup()
{
    RecordScreenSetup s;
    s.recordSource = "Payments";
    s.tableName = QStringLiteral("Payments");
    s.caption = QStringLiteral("Payments");
    s.readOnly = true;
    s.requestable = true;
    return s;
}

class RecordFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        for (const char* p : {"01-001", "01-002", "01-003"})
            sdb.db().execute("Insert Into Parcels (ParID, Location) Values (?, 'X')", {QString::fromLatin1(p)});
        for (int i = 0; i < 3; ++i)
            sdb.db().execute("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-01 00:00:00', 5)");
        ScreenStack().Clear();
        Screens::Register("frmFilter", [this]() -> QWidget* { return new FakeFinder(&choice, &given); });
    }
    void TearDown() override
    {
        delete screen;
        Screens::Unregister("frmFilter");
        ScreenStack().Clear();
    }
    TestScreen* make(const RecordScreenSetup& s, bool reopen = false)
    {
        screen = new TestScreen(s, &log, reopen);
        screen->resize(640, 480);
        return screen;
    }
    void remember(const QString& id)
    {
        lh::test::storeSetting(lh::stored::Program, QStringLiteral("frmTest"), QStringLiteral("LastViewedID"), id);
    }
    // Shows the screen and activates it, as the main window's showing does.
    void showAndActivate()
    {
        screen->show();
        activate();
    }
    void activate()
    {
        QEvent a(QEvent::WindowActivate);
        QCoreApplication::sendEvent(screen, &a);
    }
    QStringList shownButtons() const
    {
        QStringList shown;
        for (const char* key : {"First", "Prev", "Next", "Last", "Add", "Save", "Copy", "Undo", "Delete", "Find", "View",
                                "Print", "Exit"})
            if (screen->KON1()->ButtonVisible(QLatin1String(key)))
                shown << QLatin1String(key);
        return shown;
    }
    void clickExit(Qt::KeyboardModifiers mods)
    {
        QAction* exit = screen->KON1()->Button(QStringLiteral("Exit"));
        for (QToolButton* b : screen->KON1()->Toolbar()->findChildren<QToolButton*>())
            if (b->defaultAction() == exit)
                QTest::mouseClick(b, Qt::LeftButton, mods);
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    TestScreen* screen = nullptr;
    QStringList log;
    QVariant choice;
    QStringList given;
};

} // namespace

TEST_F(RecordFrame, FirstShowingOpensOnTheRememberedRecordWithoutSearching)
{
    remember("01-002");
    make(parcelSetup());
    EXPECT_FALSE(screen->SecondTimeThru());
    showAndActivate();
    EXPECT_EQ(log, (QStringList{"load", "ready:01-002", "refresh:01-002"}));
    EXPECT_EQ(screen->current(), "01-002");
    EXPECT_TRUE(screen->SecondTimeThru());

    // What the clerk sees of the navigator: the screen's caption on its
    // banner, the record's place among the screen's records, and a toolbar
    // without Add, Delete or Print but with Find.
    KON* k = screen->KON1();
    ASSERT_NE(k->BannerPainter(), nullptr);
    EXPECT_EQ(k->BannerPainter()->Caption(), "Parcels");
    EXPECT_EQ(k->RecordLabel(), "2 of 3");
    EXPECT_EQ(shownButtons(), (QStringList{"First", "Prev", "Next", "Last", "Save", "Undo", "Find", "Exit"}));

    // A second activation (a dialog of the screen closed) searches nothing and loads nothing.
    log.clear();
    activate();
    EXPECT_EQ(log, QStringList{"refresh:01-002"});
}

TEST_F(RecordFrame, RequestedRecordWinsOverTheRememberedOneWhenTheScreenReopensItsRecords)
{
    // A screen that opens its navigator's records again at each activation
    // (which restores the remembered record) still ends on the record asked for.
    remember("01-001");
    make(parcelSetup(), /*reopen*/ true);
    screen->setProperty("SecondTimeThru", false);
    screen->setProperty("SearchID", "01-003");
    showAndActivate();
    EXPECT_EQ(log, (QStringList{"load", "ready:01-001", "refresh:01-001"}));
    EXPECT_EQ(screen->current(), "01-003");
    EXPECT_EQ(screen->SearchID().toString(), "");
    EXPECT_TRUE(screen->SecondTimeThru());
    EXPECT_EQ(screen->KON1()->RecordLabel(), "3 of 3");

    // Shown again for another request: the refresh runs first, then the search.
    screen->hide();
    screen->setProperty("SecondTimeThru", false);
    screen->setProperty("SearchID", "01-002");
    showAndActivate();
    EXPECT_EQ(screen->current(), "01-002");
}

TEST_F(RecordFrame, ReactivationKeepsWhatWasTypedUntilItIsSavedOrUndone)
{
    // A screen that reads its records again at each activation, with a
    // bound Location box; the clerk types into it and switches away and back.
    lh::test::WindowManager wm(prompts);
    remember("01-002");
    make(parcelSetup(), /*reopen*/ true);
    auto* location = new QLineEdit(screen->Body());
    KonBoundFields::of(screen->daoMain())->bind(location, QStringLiteral("Location"));
    screen->show();
    wm.activate(screen);
    wm.settle();
    ASSERT_EQ(location->text(), "X");
    QTest::mouseClick(location, Qt::LeftButton);
    location->selectAll();
    lh::test::typeKeys(screen, QStringLiteral("12 Elm St"));
    EXPECT_TRUE(screen->HasUnsavedEdits());
    sdb.db().execute("Insert Into Parcels (ParID, Location) Values ('01-004', 'Y')");
    wm.activate(screen);
    wm.settle();
    EXPECT_EQ(location->text(), "12 Elm St");
    EXPECT_EQ(screen->KON1()->RecordLabel(), "2 of 3"); // not read again yet

    // Undo gives the typing up; the next activation reads the records again.
    screen->KON1()->ClickButton(QStringLiteral("Undo"));
    EXPECT_EQ(location->text(), "X");
    EXPECT_FALSE(screen->HasUnsavedEdits());
    wm.activate(screen);
    wm.settle();
    EXPECT_EQ(screen->KON1()->RecordLabel(), "2 of 4");

    // Typed again and saved: stored, and nothing left pending.
    QTest::mouseClick(location, Qt::LeftButton);
    location->selectAll();
    lh::test::typeKeys(screen, QStringLiteral("3 Oak Ln"));
    wm.activate(screen);
    wm.settle();
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    EXPECT_EQ(sdb.db().value("Select Location From Parcels Where ParID = '01-002'").toString(), "3 Oak Ln");
    EXPECT_FALSE(screen->HasUnsavedEdits());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(RecordFrame, AReadOnlyScreenReadsItsRecordsAgainWhateverWasTypedIntoIt)
{
    // Nothing typed on a read-only screen is ever saved: it holds up no refresh.
    lh::test::WindowManager wm(prompts);
    make(paymentSetup(), /*reopen*/ true);
    auto* cash = new QLineEdit(screen->Body());
    KonBoundFields::of(screen->daoMain())->bind(cash, QStringLiteral("CashAmount"));
    screen->show();
    wm.activate(screen);
    wm.settle();
    QTest::mouseClick(cash, Qt::LeftButton);
    lh::test::typeKeys(screen, QStringLiteral("9"));
    EXPECT_FALSE(screen->HasUnsavedEdits());
    sdb.db().execute("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-02 00:00:00', 7)");
    wm.activate(screen);
    wm.settle();
    EXPECT_EQ(screen->daoMain()->recordset().recordCount(), 4);
}

TEST_F(RecordFrame, UnmatchedOrHostileKeysFindNothingAndAreKeptSilently)
{
    make(parcelSetup());
    showAndActivate();
    screen->hide();
    const QString current = screen->current();
    for (const QString key : {"09-999", "01-001' OR ParID<>'", "x\" OR 1=1 --"}) {
        screen->setProperty("SecondTimeThru", false);
        screen->setProperty("SearchID", key);
        showAndActivate();
        EXPECT_EQ(screen->current(), current) << key.toStdString();
        EXPECT_EQ(screen->SearchID().toString(), key);
        EXPECT_TRUE(screen->SecondTimeThru());
        screen->hide();
    }
    EXPECT_TRUE(prompts.asked.isEmpty());

    // Shown from the menu afterwards (SecondTimeThru stays true): the kept
    // key is not searched again.
    sdb.db().execute("Insert Into Parcels (ParID) Values ('09-999')");
    screen->daoMain()->refresh();
    screen->SetSearchID("09-999");
    showAndActivate();
    EXPECT_NE(screen->current(), "09-999");
}

TEST_F(RecordFrame, NumberKeysAreFoundAsNumbers)
{
    make(paymentSetup());
    for (const auto& [key, found] : std::vector<std::pair<QVariant, QString>>{
             {QVariant(2), "2"}, {QVariant("3"), "3"}, {QVariant("1 OR 1=1"), "3"}, {QVariant("2.5"), "3"}}) {
        screen->setProperty("SecondTimeThru", false);
        screen->setProperty("SearchID", key);
        showAndActivate();
        EXPECT_EQ(screen->current(), found) << key.toString().toStdString();
        screen->hide();
    }
    // A read-only screen shows nothing that changes a record.
    EXPECT_EQ(shownButtons(), (QStringList{"First", "Prev", "Next", "Last", "Exit"}));
}

TEST_F(RecordFrame, FindGoesThroughTheRecordFinder)
{
    remember("01-001");
    make(parcelSetup());
    showAndActivate();
    choice = "01-003";
    screen->KON1()->ClickButton(QStringLiteral("Find"));
    EXPECT_EQ(given, (QStringList{"SELECT *  FROM qFind", "Select Parcel from the list below",
                                  "PARID~20|Owner's~40~L|Address 1~30~L|Address 2~30~L|Address 3~30~L|Location~30~l|"
                                  "Book~10~l|Page~10~l"}));
    EXPECT_EQ(screen->current(), "01-003");

    // Cancelled (the finder hands back 0) or a row that is gone: the screen stays.
    for (const QVariant& c : {QVariant(0), QVariant(""), QVariant("01-777")}) {
        choice = c;
        screen->KON1()->ClickButton(QStringLiteral("Find"));
        EXPECT_EQ(screen->current(), "01-003");
    }
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(RecordFrame, FindWithoutAFinderSaysSo)
{
    Screens::Unregister("frmFilter");
    make(parcelSetup());
    showAndActivate();
    screen->KON1()->ClickButton(QStringLiteral("Find"));
    EXPECT_EQ(prompts.messages(), QStringList{Screens::NotAvailableText()});
}

TEST_F(RecordFrame, ExitWithCtrlClearsTheScreenStack)
{
    make(parcelSetup());
    showAndActivate();
    ScreenStack().Push("Parcels", "01-001");
    clickExit(Qt::NoModifier);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(ScreenStack().Count(), 1);
    EXPECT_TRUE(log.contains("exit"));

    showAndActivate();
    clickExit(Qt::ControlModifier);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(ScreenStack().Count(), 0);
}

TEST_F(RecordFrame, ScreensOutsideTheStackLeaveItAloneOnExit)
{
    RecordScreenSetup s = paymentSetup();
    s.exitClearsStackWithCtrl = false;
    make(s);
    showAndActivate();
    ScreenStack().Push("Parcels", "01-001");
    clickExit(Qt::ControlModifier);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(ScreenStack().Count(), 1);
}

TEST_F(RecordFrame, JumpPushesItselfThenTheTargetAndHides)
{
    make(parcelSetup());
    showAndActivate();
    screen->JumpTo("Parcels", screen->current(), "Payments", 7);
    EXPECT_FALSE(screen->isVisible());
    ASSERT_EQ(ScreenStack().Count(), 2);
    const auto target = ScreenStack().Pop();
    const auto own = ScreenStack().Pop();
    EXPECT_EQ(target->ScreenName, "Payments");
    EXPECT_EQ(target->SearchID.toInt(), 7);
    EXPECT_EQ(own->ScreenName, "Parcels");
    EXPECT_EQ(own->SearchID.toString(), screen->current());
}

TEST_F(RecordFrame, CloseBoxUnloadsOrIsRefused)
{
    make(parcelSetup());
    showAndActivate();
    EXPECT_FALSE(tv::IsCloseButtonDisabled(screen));
    screen->SetSearchID("09-999");
    screen->close();
    EXPECT_EQ(log.last(), "unload");
    EXPECT_FALSE(screen->Loaded());
    log.clear();
    // The next showing loads again; the screen's own members survive.
    showAndActivate();
    EXPECT_EQ(log.first(), "load");
    EXPECT_TRUE(screen->SecondTimeThru());
    EXPECT_EQ(screen->SearchID().toString(), "09-999");
    delete screen;

    RecordScreenSetup s = paymentSetup();
    s.closeBox = false;
    make(s);
    showAndActivate();
    EXPECT_TRUE(tv::IsCloseButtonDisabled(screen));
}

TEST_F(RecordFrame, ErrorsOfTheScreensStepsAreReportedNotThrown)
{
    RecordScreenSetup s = parcelSetup();
    s.recordSource = "Select * From NoSuchTable";
    make(s);
    showAndActivate();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().contains("Form_Load")) << prompts.messages().first().toStdString();
    EXPECT_FALSE(screen->Loaded());
}
