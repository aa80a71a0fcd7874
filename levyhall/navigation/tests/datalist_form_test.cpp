// The lookup-list editor's window driven offscreen over a scratch database.

#include "levyhall/navigation/frmdatalist.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/datasource.h"
#include "platform/grid/grid.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/formsutil.h"
#include "testsupport/printers.h"
#include "testsupport/sqltext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using lh::test::ScriptedPrompter;

namespace {

// Each test gets a scratch program database holding three product lines and an empty Orders table,
// with both confirmation settings off, and a fresh frmDataList set up for product lines. The
// settings and the database are scratch members of the fixture, so no test sees what another
// wrote.
class DataListFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        // ProductLine compares without regard to case (SQLite COLLATE NOCASE), and Marked defaults
        // to 0, so every inserted row starts unmarked for the marker test below.
        db().executeScript("CREATE TABLE ProductLines (ID INTEGER PRIMARY KEY AUTOINCREMENT, ProductLine VARCHAR(30) COLLATE NOCASE,"
            " Marked INTEGER DEFAULT 0);"
            "CREATE TABLE Orders (ID INTEGER PRIMARY KEY AUTOINCREMENT, LineID INTEGER)");
        // Inserted in this order, the rows get IDs 1, 2 and 3. The conflict test relies on ID 2
        // being BELLOWS, the line at grid row 1.
        for (const char* name : {"ANVILS", "BELLOWS", "TONGS"})
            db().execute("Insert Into ProductLines (ProductLine) Values (?)", {QString::fromLatin1(name)});
        // With both settings at "0", saves and deletes run without a question. Tests that expect
        // the question store "1" before they show the form.
        setSetting("ConfirmChanges", "0");
        setSetting("ConfirmDeletes", "0");
        // The form is built after the settings are stored. applySetup gives it the product-line
        // set-up that the assertions below check: the title, the column captions and the forced
        // upper case.
        f = new frmDataList;
        f->applySetup(ProductLinesSetup());
    }
    // The form is deleted here, before the scratch members it reads from are destroyed.
    void TearDown() override { delete f; }

    static void setSetting(const char* key, const char* value)
    {
        lh::test::storeSetting(lh::stored::Program, QStringLiteral("Settings"), QString::fromLatin1(key),
                        QString::fromLatin1(value));
    }
    lh::db::Connection& db() { return sdb.db(); }
    lh::Grid* grid() { return f->grdDataList; }
    QTableView* view() { return grid()->view(); }
    // Panel 1 of the form's status bar carries the count, for example "3 Product Lines in List".
    QString countText() { return tv::statusPanelText(f->StatusBar1, 1); }
    QStringList stored()
    {
        QStringList out;
        // Ordering by ID gives insertion order. A new line therefore shows last, and a changed
        // line keeps its place in the list.
        for (const lh::db::Row& r : db().rows("Select ProductLine From ProductLines Order By ID"))
            out << r.value(0).toString();
        return out;
    }
    // The open cell editor is found as a QLineEdit child of the viewport. It is null until an edit
    // has begun.
    QLineEdit* editor() { return view()->viewport()->findChild<QLineEdit*>(); }
    // Keys go where the clerk's would: into the cell editor once one is open.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QLineEdit* ed = editor();
        // Until an editor is visible, keys go to the table view, which opens one. After that they
        // go to the editor itself.
        QTest::keyClick(ed && ed->isVisible() ? static_cast<QWidget*>(ed) : view(), k, mods);
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // The editor is looked up again for each character, because the first key may be the
            // one that opens it. toLatin1 limits typed text to Latin-1.
            QLineEdit* ed = editor();
            QTest::keyClick(ed && ed->isVisible() ? static_cast<QWidget*>(ed) : view(), c.toLatin1());
        }
    }
    // Puts the cursor on a cell, ready to type.
    void gotoCell(int row, int col = 1)
    {
        // A row equal to rowCount is the empty new line after the last stored one, which is how
        // the tests start a new entry.
        grid()->setRow(row);
        grid()->setCol(col);
    }
    void showList()
    {
        f->show();
        // processEvents lets the activation work (reading the list, writing the status panels)
        // finish before anything is asserted.
        QApplication::processEvents();
    }
    // Lets the next tick of the form's timer run the follow-up of a save.
    void settle()
    {
        // The spy is attached before the wait, so the next Timer1 tick is caught. If no tick comes
        // within 10 seconds, the test fails.
        QSignalSpy tick(f->findChild<QTimer*>(QStringLiteral("Timer1")), &QTimer::timeout);
        EXPECT_TRUE(tick.wait(10000));
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    frmDataList* f = nullptr;
};

TEST_F(DataListFormTest, ActivationReadsTheListAndBindsColumnOne)
{
    // A main window named frmMenu whose panel 1 says the list is loading. Once the list activates,
    // that panel is expected to be empty.
    QMainWindow menu;
    menu.setObjectName(QStringLiteral("frmMenu"));
    tv::addStatusPanel(menu.statusBar(), 1, QStringLiteral("Loading Product Lines Screen...."));
    menu.show();

    showList();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Product Lines"));
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(grid()->column(1)->dataField(), QStringLiteral("ProductLine"));
    EXPECT_EQ(grid()->column(1)->caption(), QStringLiteral("Type"));
    EXPECT_EQ(grid()->column(0)->caption(), QStringLiteral("ID"));
    EXPECT_EQ(grid()->cellText(0, 1), QStringLiteral("ANVILS"));
    EXPECT_EQ(countText(), QStringLiteral("3 Product Lines in List"));
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 1), QString());
    // Equal minimum and maximum widths mean the clerk cannot resize the form sideways.
    EXPECT_EQ(f->minimumWidth(), f->maximumWidth());
    EXPECT_EQ(tv::statusPanel(f->StatusBar1, 2)->toolTip(), QStringLiteral("Click here to perform a Search thru the List"));

    // Hidden and shown again, it reads the list anew.
    f->hide();
    // Rows are deleted behind the form's back while it is hidden. Showing it again must read the
    // list anew, so the count goes from 3 to 1 to 0, and 1 takes the singular noun.
    db().execute("Delete From ProductLines Where ProductLine<>'TONGS'");
    showList();
    EXPECT_EQ(countText(), QStringLiteral("1 Product Line in List"));
    db().execute("Delete From ProductLines");
    f->hide();
    showList();
    EXPECT_EQ(countText(), QStringLiteral("0 Product Lines in List"));
}

TEST_F(DataListFormTest, NewLineIsUpperCasedSavedAndFollowedByTheNextNewLine)
{
    // With Marked as the auto field and 1 as its value, the save stamps every unmarked row. That
    // is why all four rows are marked afterwards, not only the new one.
    f->setAutoField(QStringLiteral("Marked"));
    f->setAutoFieldValue(QStringLiteral("1"));
    showList();
    gotoCell(grid()->rowCount());
    // Typed in lower case, the line is stored as HAMMERS because the set-up forces upper case.
    type(QStringLiteral("hammers"));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "BELLOWS", "TONGS", "HAMMERS"}));
    EXPECT_EQ(grid()->rowCount(), 4);
    // Row 4 comes after the four saved lines, so it is the new empty line, and typing can go
    // straight on into the next entry.
    EXPECT_EQ(grid()->row(), 4); // the empty new line
    EXPECT_FALSE(grid()->lineChanged());
    EXPECT_EQ(countText(), QStringLiteral("4 Product Lines in List"));
    // The marker update stamped every unmarked row.
    EXPECT_EQ(db().value("Select Count(*) From ProductLines Where Marked=1").toInt(), 4);

    // Straight on with the next entry.
    type(QStringLiteral("rakes"));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(stored().last(), QStringLiteral("RAKES"));
    EXPECT_EQ(grid()->row(), 5);
}

TEST_F(DataListFormTest, RefusedEntriesAreDiscardedWithTheirMessage)
{
    ScriptedPrompter p;
    showList();
    gotoCell(grid()->rowCount());
    // "tongs" duplicates the stored TONGS. The clerk gets one message, nothing is added, and the
    // line is discarded rather than left changed.
    type(QStringLiteral("tongs"));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(p.messages(), QStringList{QStringLiteral("Sorry, but there is already an entry in the list for that item.\r"
                                                       "Your New Record will not be added.")});
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "BELLOWS", "TONGS"}));
    EXPECT_FALSE(grid()->lineChanged());

    // A changed line of blanks only.
    gotoCell(1);
    // A line of blanks only is refused and reversed, and the form stays open.
    type(QStringLiteral("   "));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(p.messages().last(), QStringLiteral("Sorry, but blank entries are not allowed in this list.\r"
                                                  "Your Changes will be reversed."));
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "BELLOWS", "TONGS"}));
    EXPECT_FALSE(grid()->lineChanged());
    EXPECT_TRUE(f->isVisible());
}

TEST_F(DataListFormTest, ChangedLineIsConfirmedAndStoredWithSingleQuotes)
{
    // ConfirmChanges is switched on, so the save asks first. The ScriptedPrompter gives each
    // answer it was told to give.
    setSetting("ConfirmChanges", "1");
    ScriptedPrompter p;
    showList();

    // Declined: nothing is written and the line keeps what was typed.
    p.answer(lh::vbNo);
    gotoCell(1);
    // The typed double quote shows in the cell as a single quote, 6' RAKES, before any save.
    type(QStringLiteral("6\" rakes"));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "BELLOWS", "TONGS"}));
    // Declining leaves the line changed, so commitLine can try to save it again.
    EXPECT_TRUE(grid()->lineChanged());
    EXPECT_EQ(grid()->cellText(1, 1), QStringLiteral("6' RAKES"));

    // Confirmed on the next try.
    p.answer(lh::vbYes);
    EXPECT_TRUE(grid()->commitLine());
    settle();
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "6' RAKES", "TONGS"}));
    // Two messages in all: the same confirmation question, asked once for each try.
    EXPECT_EQ(p.messages().size(), 2);
    EXPECT_EQ(p.messages().first(), QStringLiteral("Making changes to this data will effect other parts of the database.\r"
                                                   "Do you wish to continue with these changes?"));
}

// Another workstation changes or deletes the line the clerk is typing over:
// nothing is written, the clerk is told plainly and the list shows what is
// stored. Shown again meanwhile, the list keeps the line being typed.
TEST_F(DataListFormTest, ALineChangedOrDeletedElsewhereIsShownAsStoredNotWrittenOver)
{
    ScriptedPrompter p;
    showList();
    // A second connection to the same file plays the other workstation. Its writes bypass the
    // form.
    auto other = lh::db::Connection::open(sdb.path());
    const struct {
        const char* elsewhere;
        QString says;
        QStringList stored;
    } cases[] = {
        {"Update ProductLines Set ProductLine='BELLOWS 2' Where ID=2",
         "This product line was changed at another workstation since it was shown.", {"ANVILS", "BELLOWS 2", "TONGS"}},
        {"Delete From ProductLines Where ID=2", "This product line has been deleted at another workstation.", {"ANVILS", "TONGS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        p.asked.clear();
        // Each pass activates the form and focuses the view so the typed keys reach the grid.
        QApplication::setActiveWindow(f);
        view()->setFocus();
        gotoCell(1);
        type(QStringLiteral("hooks"));
        // Showing the form again would otherwise re-read the list, as the first test shows; the
        // line being typed must survive it.
        f->hide(); // away and back: the line typed stays
        showList();
        EXPECT_TRUE(grid()->lineChanged());
        other.execute(lh::test::rawSql(QString::fromLatin1(c.elsewhere)));
        key(Qt::Key_Return);
        // A short wait instead of settle: the message and the re-read are expected within 50 ms.
        QTest::qWait(50);
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().first().startsWith(c.says)) << p.messages().first().toStdString();
        EXPECT_EQ(stored(), c.stored);
        EXPECT_FALSE(grid()->lineChanged());
        // After a delete elsewhere, the grid shows two rows, and row 1 holds TONGS. After a change
        // elsewhere, it holds BELLOWS 2.
        EXPECT_EQ(grid()->rowCount(), c.stored.size());
        EXPECT_EQ(grid()->cellText(1, 1), c.stored.at(1));
    }
}

TEST_F(DataListFormTest, EscapeCancelsTheCellEditThenHides)
{
    showList();
    gotoCell(0);
    type(QStringLiteral("x"));
    ASSERT_NE(editor(), nullptr);
    // The first Escape only cancels the cell edit; the second hides the form. Nothing is stored
    // either way.
    key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(f->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "BELLOWS", "TONGS"}));
}

TEST_F(DataListFormTest, CtrlDeleteChecksReferencesAndAsks)
{
    // Orders.LineID is the one reference table. The Orders row inserted below points at ANVILS.
    f->setRefTable1(QStringLiteral("Orders"));
    f->setRefTable1Field(QStringLiteral("LineID"));
    f->setRefTableCount(1);
    db().execute("Insert Into Orders (LineID) Select ID From ProductLines Where ProductLine='ANVILS'");
    setSetting("ConfirmDeletes", "1");
    ScriptedPrompter p;
    showList();

    gotoCell(0);
    // Deleting the referenced ANVILS is refused with a single message. No confirmation question is
    // asked before the refusal.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(p.messages(), QStringList{QStringLiteral("Sorry, but there is another item(s) connected to this item.")});
    EXPECT_EQ(stored().size(), 3);

    // BELLOWS has no references. Answering No keeps it; answering Yes deletes it, and the count
    // drops to 2.
    p.answer(lh::vbNo);
    gotoCell(1);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stored().size(), 3);

    p.answer(lh::vbYes);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stored(), (QStringList{"ANVILS", "TONGS"}));
    EXPECT_EQ(countText(), QStringLiteral("2 Product Lines in List"));
}

TEST_F(DataListFormTest, F3SearchesAndShiftF3FindsTheNext)
{
    db().execute("Insert Into ProductLines (ProductLine) Values ('TONG RACKS')");
    ScriptedPrompter p;
    showList();
    gotoCell(0);
    // answerInput supplies the search text. From row 0, "ong" is expected to land on TONG RACKS
    // first, and Shift+F3 to move on to TONGS.
    p.answerInput(QStringLiteral("ong"));
    key(Qt::Key_F3);
    EXPECT_EQ(grid()->cellText(grid()->row(), 1), QStringLiteral("TONG RACKS"));
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(grid()->cellText(grid()->row(), 1), QStringLiteral("TONGS"));
    // The search panel of the status bar asks too.
    p.answerInput(QStringLiteral("B*"));
    QTest::mouseClick(tv::statusPanel(f->StatusBar1, 2), Qt::LeftButton);
    EXPECT_EQ(grid()->cellText(grid()->row(), 1), QStringLiteral("BELLOWS"));
    // Both searches asked for input, and no message was shown.
    EXPECT_EQ(p.asked.size(), 2);
}

TEST_F(DataListFormTest, MarkerValueMustBeAPlainLiteral)
{
    // A quoted literal is accepted. A value carrying a statement or an expression throws
    // lh::Error, and the value set before is kept.
    f->setAutoFieldValue(QStringLiteral("'X'"));
    EXPECT_THROW(f->setAutoFieldValue(QStringLiteral("0; DELETE FROM ProductLines")), lh::Error);
    EXPECT_EQ(f->setup().AutoFieldValue, QStringLiteral("'X'"));
    DataListSetup bad = ProductLinesSetup();
    bad.AutoFieldValue = QStringLiteral("Marked+1");
    EXPECT_THROW(f->applySetup(bad), lh::Error);
}

TEST_F(DataListFormTest, AListThatCannotBeReadIsReportedAndShowsEmpty)
{
    ScriptedPrompter p;
    // A table that does not exist makes the read fail. That failure is reported once, and the list
    // is left empty.
    f->setTableName(QStringLiteral("NoSuchTable"));
    showList();
    ASSERT_EQ(p.messages().size(), 1);
    // Shown by the handler guard, as every screen's errors are.
    EXPECT_TRUE(p.lastMessage()->title.endsWith("] Program Error")) << p.lastMessage()->title.toStdString();
    EXPECT_TRUE(p.lastMessage()->text.contains("Location:\t\tSub 'RefreshData' of Form 'frmDataList'"))
        << p.lastMessage()->text.toStdString();
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(countText(), QStringLiteral("0 Product Lines in List"));
    // Searching and deleting with no list do nothing.
    key(Qt::Key_F3);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(p.asked.size(), 1);
}

TEST_F(DataListFormTest, ProductLinesOpenFromTheMainWindowsSetUp)
{
    QMainWindow menu;
    menu.setObjectName(QStringLiteral("frmMenu"));
    tv::addStatusPanel(menu.statusBar(), 1);
    menu.show();
    QString panelWhileLoading;
    bool seen = false;
    // The editor's activation empties the panel the set-up wrote into.
    QTimer::singleShot(0, [&] {
        frmDataList& d = DataList();
        seen = d.isVisible();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Product Lines"));
        EXPECT_EQ(d.grdDataList->rowCount(), 3);
        EXPECT_TRUE(d.setup().ForceUppercase);
        panelWhileLoading = tv::statusPanelText(menu.statusBar(), 1);
        QTest::keyClick(d.grdDataList->view(), Qt::Key_Escape);
    });
    // After 5 seconds the guard hides the list, so a showing that never ends cannot hang the test.
    // A guard still active afterwards proves that Escape ended the showing.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { DataList().hide(); });
    guard.start(5000);
    ShowProductLines();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(guard.isActive()) << "Escape did not end the modal showing";
    EXPECT_EQ(panelWhileLoading, QString());
    // The form that DataList returns is deleted here, before the test ends.
    delete &DataList();
}

} // namespace

// Qt's setProperty returns true only for properties the class declares, so each true proves that
// name is a declared property of the set-up.
TEST_F(DataListFormTest, SetUpByPropertyName)
{
    // Callers reach the set-up by name, as the main window does with its screens.
    EXPECT_TRUE(f->setProperty("Title", QStringLiteral("Product Lines")));
    EXPECT_TRUE(f->setProperty("RefTableCount", 2));
    EXPECT_TRUE(f->setProperty("ForceUppercase", true));
    EXPECT_EQ(f->setup().Title, QStringLiteral("Product Lines"));
    // RefTableCount is cast to int to compare it with the value that was set.
    EXPECT_EQ(int(f->setup().RefTableCount), 2);
    EXPECT_TRUE(f->setup().ForceUppercase);
}
