// The record finder window driven offscreen over the main window's check
// search on a scratch database.
#include "levyhall/navigation/frmfilter.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/grid/grid.h"
#include "platform/runtime/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screenroom.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// SplitFinderQuery cuts this query at WHERE. The part before it becomes RS and
// "(((Checks.PaymentID)>0))" becomes the base filter, which excludes check 1000 with PaymentID 0.
const QString kCheckSearch = QStringLiteral(
    "SELECT Checks.PaymentID, Checks.Number, Checks.DateReceived, Checks.Amount "
    "FROM Checks INNER JOIN Payments ON Checks.PaymentID = Payments.ID "
    "WHERE (((Checks.PaymentID)>0));");
// These are "|"-separated definitions, one per query field, read as
// caption~width~flags~fourth~filter field. Width 0 hides PaymentID. Check # sorts and filters by
// Checks.Number. Date and Amount have no filter field.
const QString kCheckDefs = QStringLiteral("PaymentID~0|Check #~15~L~~Checks.Number|Date~15~L|Amount~15~L");

// The prompter and the fixed clock are members so they last the whole test. f is declared last, so
// it is built after them and destroyed before them.
struct FinderFixture : ::testing::Test {
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompter;
    lh::test::FixedClock clock;
    frmFilter f;

    void SetUp() override
    {
        sdb.makeProgramDatabase();
        auto& db = sdb.db();
        // Every check but one joins to a payment through the INNER JOIN. Check 1000 has PaymentID
        // 0 and no date.
        for (int id : {11, 12, 13})
            db.execute("Insert Into Payments (ID, DatePosted, CashAmount, ParID) Values (?, '2005-01-02 00:00:00', 0, 'P')", {id});
        // 1001 and 1002 share the prefix "10" and 2001 does not. 1002's date carries a time so a
        // day match must cover the whole day. The amounts 10.5, 20 and 30 each start with a
        // different digit.
        db.execute("Insert Into Checks (PaymentID, Number, Amount, DateReceived) Values (11, '1002', 10.5, '2005-01-02 10:15:00')");
        db.execute("Insert Into Checks (PaymentID, Number, Amount, DateReceived) Values (12, '1001', 20, '2005-01-03 00:00:00')");
        db.execute("Insert Into Checks (PaymentID, Number, Amount, DateReceived) Values (13, '2001', 30, '2005-02-01 00:00:00')");
        db.execute("Insert Into Checks (PaymentID, Number, Amount) Values (0, '1000', 40)");   // outside the base filter
    }

    // The three properties are set before show(), and processEvents lets the finder finish opening
    // before the test looks at it.
    void open(const QString& sql = kCheckSearch, const QString& defs = kCheckDefs)
    {
        f.setProperty("RS", sql);
        f.setProperty("Title", "Select Parcel from the list below");
        f.setProperty("FieldDefs", defs);
        f.show();
        QCoreApplication::processEvents();
    }
    // This returns the filter-row editor above a shown column, or null if that editor is not a
    // QLineEdit.
    QLineEdit* bar(int col) { return qobject_cast<QLineEdit*>(f.grid()->filterEditor(col)); }
    // The cell texts of one shown column, top to bottom.
    QStringList column(int col)
    {
        QStringList out;
        for (int r = 0; r < f.grid()->rowCount(); ++r)
            out << f.grid()->cellText(r, col);
        return out;
    }
    // Keys go to the grid's view, where the finder's shortcuts are expected to act.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(f.grid()->view(), Qt::Key(k), m); }
};

} // namespace

TEST_F(FinderFixture, OpensOverTheCallersQuerySortedByTheFirstShownColumn)
{
    open();
    EXPECT_EQ(f.windowTitle(), "Select Parcel from the list below");
    // RS keeps the upper-cased text up to WHERE, including its trailing space. The condition after
    // WHERE is held apart from it.
    EXPECT_EQ(f.RS(), "SELECT CHECKS.PAYMENTID, CHECKS.NUMBER, CHECKS.DATERECEIVED, CHECKS.AMOUNT "
                      "FROM CHECKS INNER JOIN PAYMENTS ON CHECKS.PAYMENTID = PAYMENTS.ID ");
    ASSERT_EQ(f.grid()->columnCount(), 3);   // the identifier is left out
    EXPECT_EQ(f.leftOutCount(), 1);
    EXPECT_EQ(f.grid()->column(0)->caption(), "Check #");
    // By default the list sorts by the first shown column's filter field, quoted as identifiers.
    EXPECT_EQ(f.sortClause().text(), "ORDER BY \"Checks\".\"Number\" ASC");
    EXPECT_EQ(column(0), (QStringList{"1001", "1002", "2001"}));
    // Panel 2 shows the row count and panel 3 the compare mode. Panel 5 stays hidden unless
    // setShowExcel(true) was called before opening.
    EXPECT_EQ(f.panelText(2), "3 Items");
    EXPECT_EQ(f.panelText(3), "Compare using : 'AND'");
    EXPECT_FALSE(f.statusBar()->findChild<QWidget*>("panel5")->isVisibleTo(&f));
}

TEST_F(FinderFixture, TypingInTheFilterBarNarrowsTheRowsSafely)
{
    open();
    // "10" keeps only the checks whose number begins with 10.
    QTest::keyClicks(bar(0), "10");
    EXPECT_EQ(column(0), (QStringList{"1001", "1002"}));
    EXPECT_EQ(f.panelText(2), "2 Items");
    bar(0)->clear();
    // The typed quote reaches SQL only as a bound value, so no row matches, panel 1 stays empty
    // and no box appears.
    QTest::keyClicks(bar(0), "' OR 1=1 --");
    EXPECT_EQ(f.grid()->rowCount(), 0);
    EXPECT_EQ(f.panelText(1), "");
    EXPECT_EQ(prompter.messages(), QStringList{});
    bar(0)->clear();

    // A date typed with dashes is shown with slashes and matches the whole day.
    QTest::keyClicks(bar(1), "1-2-2005");
    EXPECT_EQ(bar(1)->text(), "1/2/2005");
    EXPECT_EQ(column(0), QStringList{"1002"});
    bar(1)->clear();
    // The Amount bar's "2" matches only 20, which is check 1001.
    QTest::keyClicks(bar(2), "2");
    EXPECT_EQ(column(0), QStringList{"1001"});
}

TEST_F(FinderFixture, SelectHandsBackTheHiddenFirstFieldAndCancelHandsBackZero)
{
    open();
    // Sorted by number, row 1 is check 1002, which belongs to payment 11.
    f.grid()->setRow(1);   // check 1002, payment 11
    QTest::mouseClick(f.findChild<QPushButton*>("btnSelect"), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    // Select hides the finder but keeps it loaded. Escape unloads it and leaves FoundID at 0 with
    // an empty Filter.
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(f.FoundID().toInt(), 11);

    open();
    EXPECT_EQ(f.FoundID().toInt(), 0);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(f.FoundID().toInt(), 0);
    EXPECT_EQ(f.Filter(), "");

    // With no rows Select keeps the window open and switches the history off.
    open();
    // "9" begins no check number, so the grid is empty before Select is pressed.
    f.setAllowFilterHistory(true);
    QTest::keyClicks(bar(0), "9");
    ASSERT_EQ(f.grid()->rowCount(), 0);
    f.btnSelect_Click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.AllowFilterHistory());
}

TEST_F(FinderFixture, KeysSortToggleCompareClearAndExplain)
{
    open();
    f.grid()->setCol(0);
    // Alt+S toggles the sort direction of the current column, and Alt+Shift+S is ignored.
    key(Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);   // not a sort
    EXPECT_EQ(f.sortClause().text(), "ORDER BY \"Checks\".\"Number\" ASC");
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.sortClause().text(), "ORDER BY \"Checks\".\"Number\" DESC");
    EXPECT_EQ(column(0), (QStringList{"2001", "1002", "1001"}));
    // Amount has no filter field, so the sort uses its own field name. In the order 10.5, 20, 30
    // that gives 1002, 1001, 2001.
    f.SortByColumn(2);   // no filter field: the column's own field
    EXPECT_EQ(f.sortClause().text(), "ORDER BY \"Amount\" ASC");
    EXPECT_EQ(column(0), (QStringList{"1002", "1001", "2001"}));

    // F7 switches between AND and OR. The expected panel texts are compared exactly, spacing
    // included.
    key(Qt::Key_F7);
    EXPECT_EQ(f.panelText(3), "Compare using: 'OR'");
    // Under OR, "20" on Check # matches 2001 and "1" on Amount matches 10.5 (check 1002), for two
    // rows. Back under AND, no check meets both.
    QTest::keyClicks(bar(0), "20");
    QTest::keyClicks(bar(2), "1");
    EXPECT_EQ(f.grid()->rowCount(), 2);   // 2001 or an amount starting with 1
    key(Qt::Key_F7);
    EXPECT_EQ(f.panelText(3), "Compare using: 'AND'");
    EXPECT_EQ(f.grid()->rowCount(), 0);
    // F8 empties every bar and brings back all three rows.
    key(Qt::Key_F8);
    EXPECT_EQ(bar(0)->text(), "");
    EXPECT_EQ(f.grid()->rowCount(), 3);

    // F6 toggles merging of grid column 1 and shows it on a pale yellow background while merging
    // is on.
    key(Qt::Key_F6);
    EXPECT_TRUE(f.grid()->column(1)->merge());
    EXPECT_EQ(f.grid()->column(1)->backColor(), QColor(255, 255, 192));
    key(Qt::Key_F6);
    EXPECT_FALSE(f.grid()->column(1)->merge());

    // F1 shows a Help box of six lines separated by "\r".
    key(Qt::Key_F1);
    ASSERT_NE(prompter.lastMessage(), nullptr);
    EXPECT_EQ(prompter.lastMessage()->title, "Help");
    EXPECT_EQ(prompter.lastMessage()->text.split('\r').size(), 6);
}

TEST_F(FinderFixture, FilterHistoryIsSavedOnSelectAndRecalledWithF9AndF10)
{
    // A history kept as the program kept it before: under its title,
    // whatever this test program's own name.
    lh::test::storeSetting(QStringLiteral("Levyhall"), "frmPayments", "FilterHistory", "<FIELD>5<FIELD>");
    // History needs both the allow flag and a host form name. The name keys the stored list under
    // Settings.
    f.setAllowFilterHistory(true);
    f.setHostFormName("frmPayments");
    open();
    // "100" leaves checks 1001 and 1002. Row 0 is 1001, which belongs to payment 12.
    QTest::keyClicks(bar(0), "100");
    f.grid()->setRow(0);
    key(Qt::Key_Return);
    EXPECT_EQ(f.FoundID().toInt(), 12);
    // The new entry goes in front: one text per shown column joined by <FIELD>, then <FILTER>
    // before the older entries.
    EXPECT_EQ(lh::test::storedSetting(lh::stored::Program, "frmPayments", "FilterHistory", ""),
              "100<FIELD><FIELD><FILTER><FIELD>5<FIELD>");
    // Saving switches history off, so the next open ignores F9 until the flag is set again.
    EXPECT_FALSE(f.AllowFilterHistory());

    // Off: F9 does nothing.
    open();
    key(Qt::Key_F9);
    EXPECT_EQ(bar(0)->text(), "");

    // The finder is hidden and history allowed again before it is reopened.
    f.hide();
    f.setAllowFilterHistory(true);
    open();
    // The first F9 brings the newest entry, "100", which matches two rows. The next F9 brings the
    // older one, which fills bar 1 with "5". F10 steps back to "100".
    key(Qt::Key_F9);
    EXPECT_EQ(bar(0)->text(), "100");
    EXPECT_EQ(f.grid()->rowCount(), 2);
    key(Qt::Key_F9);
    EXPECT_EQ(bar(0)->text(), "");
    EXPECT_EQ(bar(1)->text(), "5");
    key(Qt::Key_F10);
    EXPECT_EQ(bar(0)->text(), "100");
    // Another host screen keeps its own list.
    EXPECT_EQ(lh::test::storedSetting(lh::stored::Program, "frmParcels", "FilterHistory", ""), "");
}

TEST_F(FinderFixture, WithoutMatchingDefinitionsEveryFieldIsAColumn)
{
    // Two definitions for four fields do not match, so they are dropped. FieldDefs is cleared and
    // all four fields become columns, with SearchField 1.
    open(kCheckSearch, "A~5|B~5");
    EXPECT_EQ(f.FieldDefs(), "");
    EXPECT_EQ(f.SearchField(), 1);
    ASSERT_EQ(f.grid()->columnCount(), 4);
    // Alignment follows the field's data: numbers on the right, text on the left.
    EXPECT_EQ(f.grid()->column(0)->alignment(), Qt::AlignRight);   // a number
    EXPECT_EQ(f.grid()->column(1)->alignment(), Qt::AlignLeft);    // text
    // Sorted by the first field; selecting reads field 0.
    EXPECT_EQ(f.sortClause().text(), "ORDER BY \"PaymentID\" ASC");
    f.grid()->setRow(1);
    f.btnSelect_Click();
    EXPECT_EQ(f.FoundID().toInt(), 12);
}

TEST_F(FinderFixture, ABadSortFieldIsReportedInThePanel)
{
    // The filter field names no column. The sort fails and panel 1 says so, but the rows still
    // show. Filtering then gives its own panel text and no box.
    open(kCheckSearch, "PaymentID~0|Check #~15~L~~Checks.NoSuchColumn|Date~15~L|Amount~15~L");
    EXPECT_EQ(f.panelText(1), "Can't Sort by that field!");
    EXPECT_EQ(f.grid()->rowCount(), 3);
    QTest::keyClicks(bar(0), "1");
    EXPECT_EQ(f.panelText(1), "Can not search by that field!");
    EXPECT_EQ(prompter.messages(), QStringList{});
}

TEST_F(FinderFixture, OpensWideEnoughForItsColumnsWithinTheScreen)
{
    // room is the screen's usable area, which the width sum below aims within.
    const QRect room = f.screen()->availableGeometry();
    // Wider than the opening width, narrower than the screen: every column shows.
    const int chars = (640 + room.width() - 60) / 2 / 3 / f.fontMetrics().horizontalAdvance(QLatin1Char('X'));
    open(kCheckSearch, QStringLiteral("PaymentID~0|Check #~%1~L~~Checks.Number|Date~%1~L|Amount~%1~L").arg(chars));
    int columns = 0;
    for (int c = 0; c < f.grid()->columnCount(); ++c)
        columns += f.grid()->column(c)->width();
    // These two checks only confirm the case was actually reached on this screen.
    ASSERT_GT(columns, 640);
    ASSERT_LT(columns + 60, room.width()) << "the screen is too small for this case";
    // A window wider than its columns needs no horizontal scrolling.
    EXPECT_GT(f.width(), columns);
    EXPECT_EQ(f.grid()->view()->horizontalScrollBar()->maximum(), 0);
    // Cancel closes the finder before it is reopened with other definitions.
    f.btnCancel_Click();

    // Wider than the screen: as wide as the screen and on it; the rest scrolls.
    open(kCheckSearch, "PaymentID~0|Check #~90~L~~Checks.Number|Date~90~L|Amount~90~L");
    // Three 90-character columns are wider than any usual screen.
    EXPECT_LE(f.frameGeometry().width(), room.width());
    EXPECT_TRUE(room.contains(f.frameGeometry().topLeft()));
    EXPECT_LE(f.frameGeometry().right(), room.right());
    EXPECT_GT(f.grid()->view()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(FinderFixture, StatusPanelTextsAreNeverCut)
{
    // ShowExcel makes panel 5 visible as well, so all six panels are checked.
    f.setShowExcel(true);
    open(kCheckSearch, "PaymentID~0|Check #~15~L~~Checks.NoSuchColumn|Date~15~L|Amount~15~L");
    QTest::keyClicks(bar(0), "1");
    ASSERT_EQ(f.panelText(1), "Can not search by that field!");
    f.resize(100, f.height()); // as narrow as the clerk can make it
    QCoreApplication::processEvents();
    // Even at a width of 100, each panel must be visible and at least as wide as its text.
    for (int i = 1; i <= 6; ++i) {
        auto* panel = f.statusBar()->findChild<QLabel*>(QStringLiteral("panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible()) << i;
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << i;
    }
}

TEST_F(FinderFixture, HeldColumnsStayInTheFixedLeftPane)
{
    // The "H" in the flags "LH" holds the column. Its column 0 shows in the separate pane
    // gridHeldPane and is hidden in the main view.
    open(kCheckSearch, "PaymentID~0|Check #~40~LH~~Checks.Number|Date~40~L|Amount~40~L");
    auto* held = f.grid()->findChild<QTableView*>("gridHeldPane");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isVisible());
    EXPECT_FALSE(held->isColumnHidden(0));
    EXPECT_TRUE(f.grid()->view()->isColumnHidden(0));
    EXPECT_FALSE(f.grid()->view()->isColumnHidden(1));
}

TEST_F(FinderFixture, TheCallersConditionKeepsToItsRowsWhenTheFilterBarIsUsed)
{
    // The caller's condition contains OR. Payments 11 and 12 have amounts 10.5 and 20.
    open("SELECT Checks.PaymentID, Checks.Number, Checks.DateReceived, Checks.Amount FROM Checks "
         "WHERE Checks.PaymentID=11 OR Checks.PaymentID=12");
    EXPECT_EQ(column(0), (QStringList{"1001", "1002"}));
    // The bar's condition must be added to the whole OR, or rows outside the caller's condition
    // could appear.
    QTest::keyClicks(bar(2), "2"); // amount 20: payment 12 only
    EXPECT_EQ(column(0), QStringList{"1001"});
}

TEST_F(FinderFixture, DataModeOutsideAByteIsRefused)
{
    // DataMode accepts only 0 to 255. Values outside that range throw lh::Error.
    EXPECT_THROW(f.setDataMode(256), lh::Error);
    EXPECT_THROW(f.setDataMode(-1), lh::Error);
    f.setDataMode(255);
    EXPECT_EQ(f.DataMode(), 255);
}

namespace {

// unzip -t first confirms the file is a readable zip. A Python dumper from the source tree then
// gives the first sheet as JSON with name, cells and autofilter.
QJsonObject readSheet(const QString& path)
{
    QProcess unzip;
    unzip.start("unzip", {"-t", "-q", path});
    unzip.waitForFinished(30000);
    // Exit codes are checked with EXPECT, so a failure is reported while parsing still goes on.
    // Each process is allowed 30 seconds.
    EXPECT_EQ(unzip.exitCode(), 0);
    QProcess p;
    p.start("python3", {lh::test::sourceDir() + "/platform/sheet/tests/xlsxdump.py", path});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject();
}

} // namespace

// An error under a click of the finder (here the spreadsheet cannot be
// written where the clerk chose) is reported once by the handler guard, at
// the finder's handler, and the finder stays open.
TEST_F(FinderFixture, AnErrorUnderAPanelClickIsShownOnceByTheHandlerGuard)
{
    f.setShowExcel(true);
    open();
    lh::test::ScratchDir dir;
    // The chosen file sits in a folder that does not exist, so writing it fails under the panel
    // click.
    prompter.answerFile(dir.path("no such folder/checks"));
    QTest::mouseClick(f.statusBar()->findChild<QWidget*>("panel5"), Qt::LeftButton);
    // The error report comes after the file dialog, its title ends in "] Program Error" and it
    // names the handler.
    ASSERT_EQ(prompter.asked.size(), 2); // the file dialog, then the report
    const auto& report = prompter.asked[1];
    EXPECT_TRUE(report.title.endsWith("] Program Error")) << report.title.toStdString();
    EXPECT_TRUE(report.text.contains("Location:\t\tSub 'StatusBar1_PanelClick' of Form 'frmFilter'"))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains("no such folder")) << report.text.toStdString();
    // No progress text is left in panel 1 and the finder stays open.
    EXPECT_EQ(f.panelText(1), "");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FinderFixture, ExportWritesVisibleColumnsWithStripedRowsAndAFilter)
{
    f.setShowExcel(true);
    open();
    EXPECT_TRUE(f.statusBar()->findChild<QWidget*>("panel5")->isVisible());
    lh::test::ScratchDir dir;
    // The path is given without an extension. The file read back below has ".xlsx" added.
    prompter.answerFile(dir.path("checks"));
    QTest::mouseClick(f.statusBar()->findChild<QWidget*>("panel5"), Qt::LeftButton);
    EXPECT_EQ(f.panelText(1), "Exporting Data to Excel....Percent Complete 100%");

    const QJsonObject s = readSheet(dir.path("checks.xlsx"));
    EXPECT_EQ(s["name"].toString(), "Data From " + lh::defaultTitle());
    const QJsonObject c = s["cells"].toObject();
    // Only shown columns are exported: A is Check #, B is Date, C is Amount.
    EXPECT_EQ(c["A1"]["v"].toString(), "Check #");
    EXPECT_EQ(c["C1"]["v"].toString(), "Amount");
    EXPECT_FALSE(c.contains("D1"));   // PaymentID is not shown, not exported
    // The header row has its own fill. Data rows alternate between two fills, with rows 2 and 4
    // sharing one.
    EXPECT_EQ(c["A1"]["fill"].toString(), "FF00FF00");
    EXPECT_EQ(c["A2"]["v"].toString(), "1001");
    // Check numbers are stored as text with format "@", dates as mm/dd/yyyy and amounts as
    // numbers. C3 is check 1002's 10.5.
    EXPECT_EQ(c["A2"]["fmt"].toString(), "@");
    EXPECT_EQ(c["B2"]["fmt"].toString(), "mm/dd/yyyy");
    EXPECT_DOUBLE_EQ(c["C3"]["v"].toDouble(), 10.5);
    EXPECT_EQ(c["A2"]["fill"].toString(), "FFD2D2D2");
    EXPECT_EQ(c["A3"]["fill"].toString(), "FFF7FDAA");
    EXPECT_EQ(c["C4"]["fill"].toString(), "FFD2D2D2");
    // The autofilter spans the header and the three data rows.
    EXPECT_EQ(s["autofilter"].toString(), "A1:C4");

    // Selected rows only, in the order chosen; an empty list gives the header alone.
    QItemSelectionModel* sel = f.grid()->view()->selectionModel();
    QAbstractItemModel* m = f.grid()->view()->model();
    sel->clearSelection();
    sel->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    prompter.answerFile(dir.path("two.xlsx"));
    f.ExportToSpreadsheet();
    const QJsonObject two = readSheet(dir.path("two.xlsx"))["cells"].toObject();
    EXPECT_EQ(two["A2"]["v"].toString(), "2001");
    EXPECT_EQ(two["A3"]["v"].toString(), "1001");
    EXPECT_FALSE(two.contains("A4"));

    sel->clearSelection();
    // "9" matches nothing, so only the header row is written and the autofilter is A1:C1.
    QTest::keyClicks(bar(0), "9");
    prompter.answerFile(dir.path("none.xlsx"));
    f.ExportToSpreadsheet();
    EXPECT_EQ(readSheet(dir.path("none.xlsx"))["autofilter"].toString(), "A1:C1");

    // Cancelling the file dialog writes nothing.
    prompter.answerFile(QStringList{});
    f.setProperty("dummy", 0);
    f.ExportToSpreadsheet();
    EXPECT_FALSE(QFile::exists(dir.path("Data From " + lh::defaultTitle() + ".xlsx")));
}

TEST_F(FinderFixture, PrintoutCarriesTheTitleTheTimeAndTheRows)
{
    open();
    // The reply becomes the printout's title.
    prompter.answerInput(QString("Checks Received"));
    f.PreparePrint();
    EXPECT_EQ(prompter.asked.last().text, "Please enter a title for the print out below");
    lh::test::ScratchDir dir;
    // The grid is printed to a PDF whose text is read back with pdftotext. The fixed clock makes
    // the "Printed:" line predictable.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path("p.pdf"));
    f.grid()->print(&printer);
    QProcess p;
    p.start("pdftotext", {dir.path("p.pdf"), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains("Checks Received")) << text.toStdString();
    EXPECT_TRUE(text.contains("Printed: Saturday December 12, 2026 09:30 AM")) << text.toStdString();
    EXPECT_TRUE(text.contains("2001"));

    // Cancel gives an empty title and printing goes on.
    prompter.answerInput(std::nullopt);
    f.PreparePrint();
    EXPECT_EQ(f.grid()->printInfo().pageHeader, "");
}

TEST_F(FinderFixture, ReceiptSearchOverFieldsSharingANameFiltersAndSelects)
{
    auto& db = sdb.db();
    // Receipts 502 and 501 run in the opposite order to the parcels, so the receipt sort is
    // visible.
    db.execute("Insert Into Parcels (Parid) Values ('P-100'), ('P-200')");
    db.execute("Insert Into TaxTypes (ID, Type) Values (1, 'County')");
    db.execute("Insert Into AssessedValues (PARID, TaxTypeID, PaymentID, ReceiptNumber, AmountPaid) Values "
               "('P-100', 1, 11, 502, 10), ('P-200', 1, 12, 501, 20)");
    // The query has two ParID fields: the hidden first column reads AssessedValues.ParID and
    // "Parcel ID" must show Parcels.Parid. The capitalised ORDER BY with no WHERE is dropped, and
    // the Receipt filter field gives the sort.
    open("SELECT AssessedValues.ParID, AssessedValues.ReceiptNumber, Parcels.Parid, Payments.DatePosted, "
         "TaxTypes.Type, AssessedValues.AmountPaid "
         "FROM ((AssessedValues INNER JOIN Parcels ON AssessedValues.ParID = Parcels.Parid) INNER JOIN "
         "Payments ON AssessedValues.PaymentID = Payments.ID) INNER JOIN TaxTypes ON "
         "AssessedValues.TaxTypeID = TaxTypes.ID "
         "ORDER BY AssessedValues.ReceiptNumber;",
         "PARID~0|Receipt~15~L~~AssessedValues.ReceiptNumber|Parcel ID~40~L|Date~15~L|Tax Type~15~L|Amount Paid~15~L");
    ASSERT_EQ(f.grid()->columnCount(), 5);
    EXPECT_EQ(column(0), (QStringList{"501", "502"}));
    EXPECT_EQ(column(1), (QStringList{"P-200", "P-100"}));   // the second ParID, not the first
    // Matching ignores case, so "p-1" finds P-100, which is receipt 502.
    QTest::keyClicks(bar(1), "p-1");
    EXPECT_EQ(column(0), QStringList{"502"});
    EXPECT_EQ(f.panelText(1), "");
    bar(1)->clear();
    QTest::keyClicks(bar(0), "501");
    ASSERT_EQ(f.grid()->rowCount(), 1);
    // Return selects the single row. FoundID is the hidden first field, here text.
    key(Qt::Key_Return);
    EXPECT_EQ(f.FoundID().toString(), "P-200");
    EXPECT_EQ(prompter.messages(), QStringList{});
}

TEST_F(FinderFixture, AQueryTheEngineRefusesShowsTheErrorBoxAndAbortClosesTheFinder)
{
    // Retry and then Abort are queued, so the error box appears twice, and asked[1] is the second
    // one. onMessage records whether a busy cursor was up while any box showed.
    prompter.answer(lh::vbRetry);   // Retry runs the activation again
    prompter.answer(lh::vbAbort);
    bool busyOverBox = false;
    prompter.onMessage = [&](const lh::MessageRequest&) {
        busyOverBox = busyOverBox || QApplication::overrideCursor() != nullptr;
        return 0;
    };
    // The missing table makes the engine refuse the query as the finder opens.
    open("Select ID, Name From NoSuchTable", "");
    EXPECT_FALSE(busyOverBox);
    ASSERT_EQ(prompter.asked.size(), 2);
    const auto& box = prompter.asked[1];
    EXPECT_TRUE(box.title.startsWith("Error:")) << box.title.toStdString();
    EXPECT_EQ(box.style, lh::vbAbortRetryIgnore | lh::vbCritical);
    EXPECT_TRUE(box.text.contains("\r\rSource: ")) << box.text.toStdString();
    QCoreApplication::processEvents();   // Abort closes the window once the activation is over
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.FoundID().toInt(), 0);
    // The busy cursor must be gone once the finder has closed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The parcel list, wider than a 1024-wide screen, opens as wide as the
// screen leaves room for the window and its frame. A desktop puts its frame
// around a window only once it is shown, after the finder has sized itself
// to its columns (offscreen a window has its frame from the start: a
// frameless window stands for that moment here).
TEST_F(FinderFixture, AListWiderThanTheScreenOpensWithRoomForTheDesktopsFrame)
{
    // One parcel row is inserted, so the list has data to size its columns to.
    sdb.db().execute("Insert Into Parcels (ParID, [Paddr 1], Location) Values ('01-001-001.0-001.00', 'JOHN SMITH', '12 ELM ST')");
    f.setWindowFlag(Qt::FramelessWindowHint);
    // Eight columns of 200 characters in all are wider than the screen.
    open(QStringLiteral("SELECT *  FROM qFind"),
         QStringLiteral("PARID~20|Owner's~40~L|Address 1~30~L|Address 2~30~L|Address 3~30~L|Location~30~l|Book~10~l|Page~10~l"));
    const QRect area = f.screen()->availableGeometry();
    EXPECT_GT(f.grid()->view()->horizontalScrollBar()->maximum(), 0); // the columns want more than the screen
    // ScreenRoom gives the width the finder may take. Staying within it, and under the usable
    // area, leaves room for the frame that is added later.
    EXPECT_LE(f.width(), lh::ScreenRoom(&f).width());
    EXPECT_LT(f.width(), area.width());
    EXPECT_LT(f.height(), area.height());
    EXPECT_TRUE(area.contains(f.geometry()));
}
