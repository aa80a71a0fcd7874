#include "platform/grid/grid.h"

#include "testsupport/screencheck.h"
#include "testsupport/paintlog.h"
#include "testsupport/scratch.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

using namespace lh;

namespace {

struct GridFixture : ::testing::Test {
    db::Connection conn = db::Connection::openMemory();
    db::DataSource src;
    Grid grid;

    void SetUp() override
    {
        conn.executeScript(
            "Create Table Owners (ID INTEGER PRIMARY KEY, Name VARCHAR(50) COLLATE NOCASE, Town VARCHAR(20) COLLATE NOCASE, Paid INTEGER);"
            "Insert Into Owners Values (1, 'Abbot', 'Elm', 1);"
            "Insert Into Owners Values (2, 'Baker', 'Elm', 0);"
            "Insert Into Owners Values (3, 'Carter', 'Oak', 1);");
        src.setConnection(conn);
        src.setRecordSource("Select ID, Name, Town, Paid From Owners Order By ID");
        src.refresh();
        grid.setDataSource(&src);
        grid.resize(500, 300);
    }
};

} // namespace

TEST_F(GridFixture, ColumnsShowTheirFieldsAndKeepTheirSetUpOverARequery)
{
    grid.addColumn("Name", "Owner");
    GridColumn* town = grid.addColumn("TOWN", "Town");   // field names without regard to case
    GridColumn* paid = grid.addColumn("Paid", "Paid");
    grid.addColumn("NoSuchField", "X");
    paid->setCheckBox(true);
    town->setMerge(true);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cellText(1, 0), "Baker");
    EXPECT_EQ(grid.cellText(0, 3), "");
    QAbstractItemModel* m = grid.view()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Owner");
    // Merged: "Elm" in row 1 repeats row 0 and is not shown again; "Oak" is.
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Elm");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "");
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), "Oak");
    EXPECT_EQ(m->data(m->index(0, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, 2), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    town->setFilterText("E");
    src.setRecordSource("Select ID, Name, Town, Paid From Owners Where Town = 'Oak'");
    src.refresh();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.column(1)->filterText(), "E");
    EXPECT_TRUE(grid.column(2)->checkBox());
    EXPECT_EQ(grid.cellText(0, 0), "Carter");
}

TEST_F(GridFixture, OnlyTheClerksTypingInTheFilterBarRaisesFilterChange)
{
    grid.setFilterBar(true);
    grid.addColumn("Name", "Owner");
    grid.addColumn("Town", "Town");
    grid.show();
    QSignalSpy spy(&grid, &Grid::filterChange);
    grid.column(1)->setFilterText("from code");
    EXPECT_EQ(spy.count(), 0);
    auto* e = qobject_cast<QLineEdit*>(grid.filterEditor(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "from code");
    e->clear();
    spy.clear();
    QTest::keyClicks(e, "Oa");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(grid.column(1)->filterText(), "Oa");

    // Keys in the bar reach keyDown; a handled one goes no further.
    QObject::connect(&grid, &Grid::keyDown, [](QKeyEvent* k, bool* handled) { *handled = k->key() == Qt::Key_Z; });
    QTest::keyClick(e, Qt::Key_Z);
    EXPECT_EQ(e->text(), "Oa");
}

TEST_F(GridFixture, SelectedRowsComeBackInTheOrderTheyWereChosen)
{
    grid.addColumn("Name", "Owner");
    grid.show();
    QItemSelectionModel* sel = grid.view()->selectionModel();
    QAbstractItemModel* m = grid.view()->model();
    sel->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.selectedRows(), (QList<int>{2, 0}));
    EXPECT_EQ(grid.selectedBookmarks().size(), 2);
    EXPECT_EQ(grid.row(), -1);
    EXPECT_FALSE(grid.bookmark().isValid());
    grid.setRow(1);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.bookmark(), src.recordset().bookmarkAt(1));
}

TEST_F(GridFixture, SelectingAllAndTogglingRowsKeepsTheOrderOverManyRows)
{
    conn.executeScript("With Recursive n(i) As (Select 4 Union All Select i + 1 From n Where i < 1200) "
                       "Insert Into Owners (ID, Name) Select i, 'Owner ' || i From n;");
    src.refresh();
    grid.addColumn("Name", "Owner");
    grid.addColumn("Town", "Town");
    grid.show();
    ASSERT_EQ(grid.rowCount(), 1200);
    QList<int> all;
    for (int r = 0; r < 1200; ++r)
        all << r;

    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRows(), all);

    // a row taken out and chosen again comes last
    QItemSelectionModel* sel = grid.view()->selectionModel();
    QAbstractItemModel* m = grid.view()->model();
    auto toggle = [&](int r) { sel->select(m->index(r, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows); };
    toggle(5);
    QList<int> expected = all;
    expected.removeAt(5);
    EXPECT_EQ(grid.selectedRows(), expected);
    toggle(5);
    expected << 5;
    EXPECT_EQ(grid.selectedRows(), expected);

    // many rows out and back in (the bookkeeping tidies itself meanwhile)
    for (int round = 0; round < 3; ++round)
        for (int r = 100; r < 1000; ++r)
            toggle(r);
    toggle(1100);
    QList<int> tail;
    for (int r = 100; r < 1000; ++r)
        tail << r;
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](int r) { return (r >= 100 && r < 1000) || r == 1100; }),
                   expected.end());
    EXPECT_EQ(grid.selectedRows().size(), 1200 - 901);
    EXPECT_EQ(grid.selectedRows(), expected);
    for (int r = 100; r < 1000; ++r)
        toggle(r);
    EXPECT_EQ(grid.selectedRows(), expected + tail);

    grid.clearSelection();
    EXPECT_TRUE(grid.selectedRows().isEmpty());
    // a new query starts a new selection
    QTest::keyClick(grid.view(), Qt::Key_A, Qt::ControlModifier);
    src.refresh();
    EXPECT_TRUE(grid.selectedRows().isEmpty());
}

TEST_F(GridFixture, NewLineIsWrittenOnCommitAndACancelledSaveWritesNothing)
{
    grid.addColumn("ID", "ID");
    grid.addColumn("Name", "Owner");
    grid.setAllowAddNew(true);
    grid.setAllowUpdate(true);
    QAbstractItemModel* m = grid.view()->model();
    ASSERT_EQ(m->rowCount(), 4);   // three rows and the new line

    bool refuse = true;
    int inserts = 0;
    QObject::connect(&grid, &Grid::beforeInsert, [&](bool*) { ++inserts; });
    QObject::connect(&grid, &Grid::beforeUpdate, [&](bool* cancel) { *cancel = refuse; });
    ASSERT_TRUE(m->setData(m->index(3, 1), "Dunn"));
    EXPECT_TRUE(grid.addingNewLine());
    EXPECT_FALSE(grid.commitLine());
    EXPECT_EQ(conn.openRecordset("Select * From Owners").recordCount(), 3);

    refuse = false;
    EXPECT_TRUE(grid.commitLine());
    EXPECT_EQ(inserts, 1);
    EXPECT_FALSE(grid.lineChanged());
    EXPECT_EQ(conn.openRecordset("Select * From Owners Where Name='Dunn'").recordCount(), 1);
    EXPECT_EQ(grid.rowCount(), 4);

    // A change to an existing line goes through the same save.
    ASSERT_TRUE(m->setData(m->index(0, 1), "Abbott"));
    EXPECT_TRUE(grid.commitLine());
    EXPECT_EQ(conn.openRecordset("Select * From Owners Where Name='Abbott'").recordCount(), 1);
}

// A clerk ticking down a column with Space and Down, no pause between the
// keys: leaving each line writes it, and the next key lands on the next row
// (Enter writes the last).
TEST_F(GridFixture, LeavingAChangedLineWritesItAndTheKeysGoOnOnTheRowMovedTo)
{
    grid.addColumn("Name", "Owner");
    grid.addColumn("Paid", "Paid")->setCheckBox(true);
    grid.setAllowUpdate(true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView* v = grid.view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(0, 1));
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(v, Qt::Key_Space);
        QTest::keyClick(v, Qt::Key_Down);
    }
    QTest::keyClick(v, Qt::Key_Space);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(v->currentIndex().row(), 2);
    EXPECT_FALSE(grid.lineChanged());
    QStringList paid;
    for (const auto& r : conn.rows("Select Paid From Owners Order By ID"))
        paid << (r.value(0).toInt() != 0 ? QStringLiteral("paid") : QStringLiteral("open"));
    EXPECT_EQ(paid.join(QLatin1Char(' ')), QStringLiteral("open paid open")); // each row turned over once
}

TEST_F(GridFixture, PrintsHeaderFooterCaptionsAndVisibleColumnsOnly)
{
    grid.addColumn("Name", "Owner Name");
    grid.addColumn("Town", "Township")->setVisible(false);
    grid.addColumn("ID", "Number")->setAlignment(Qt::AlignRight);
    grid.printInfo().pageHeader = "Owners List";
    grid.printInfo().pageFooter = "Printed: today";
    lh::test::ScratchDir dir;
    const QString pdf = dir.path("out.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    grid.print(&printer);

    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* want : {"Owners List", "Printed: today", "Owner Name", "Number", "Abbot", "Carter"})
        EXPECT_TRUE(text.contains(want)) << want << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Township"));
    EXPECT_FALSE(text.contains("Oak"));
}

TEST_F(GridFixture, PrintPreviewOpensOverTheRowsAndCloses)
{
    grid.addColumn("Name", "Owner");
    lh::test::ModalCheck preview([](QWidget*) {}, lh::test::ModalCheck::Of<QPrintPreviewDialog>());
    grid.printPreview();
    EXPECT_TRUE(preview.ran());
}

TEST_F(GridFixture, HeldColumnsStayInAFixedLeftPaneWhileTheRestScrolls)
{
    conn.execute("WITH RECURSIVE c(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
                 "INSERT INTO Owners (ID, Name, Town, Paid) SELECT x, 'N' || x, 'Elm', 0 FROM c");
    src.refresh();
    grid.setFilterBar(true);
    GridColumn* id = grid.addColumn("ID", "ID");
    for (const char* f : {"Name", "Town", "Paid"})
        grid.addColumn(f, f)->setWidth(300);
    id->setWidth(50);
    id->setHold(true);
    grid.resize(400, 240);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    auto* held = grid.findChild<QTableView*>("gridHeldPane");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isVisible());
    EXPECT_FALSE(held->isColumnHidden(0));
    EXPECT_TRUE(held->isColumnHidden(1));
    EXPECT_TRUE(grid.view()->isColumnHidden(0));
    // Record selectors on the held pane only.
    EXPECT_TRUE(held->verticalHeader()->isVisible());
    EXPECT_FALSE(grid.view()->verticalHeader()->isVisible());

    QScrollBar* across = grid.view()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    const QPoint heldAt = held->mapTo(&grid, QPoint(0, 0));
    const int idEntryX = grid.filterEditor(0)->x();
    across->setValue(across->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(held->mapTo(&grid, QPoint(0, 0)), heldAt);
    EXPECT_EQ(grid.filterEditor(0)->x(), idEntryX);
    EXPECT_EQ(held->horizontalScrollBar()->value(), 0);
    // The entry of a column scrolled under the held pane is cut off at its edge.
    QWidget* nameEntry = grid.filterEditor(1);
    EXPECT_TRUE(!nameEntry->isVisible() || nameEntry->x() >= held->x() + held->width());

    // Both panes show the same rows at the same height, scrolled together.
    QScrollBar* down = grid.view()->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    down->setValue(down->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(held->verticalScrollBar()->value(), down->maximum());
    EXPECT_EQ(held->rowViewportPosition(39), grid.view()->rowViewportPosition(39));

    // A click in the held pane picks the row for the whole grid; a double
    // click there is the grid's double click.
    QSignalSpy dbl(&grid, &Grid::dblClick);
    const QRect cell = held->visualRect(held->model()->index(38, 0));
    QTest::mouseClick(held->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(grid.row(), 38);
    EXPECT_EQ(grid.bookmark(), src.recordset().bookmarkAt(38));
    QTest::mouseDClick(held->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(dbl.count(), 1);

    // No held column left: one pane again.
    id->setHold(false);
    EXPECT_FALSE(held->isVisible());
    EXPECT_FALSE(grid.view()->isColumnHidden(0));
    EXPECT_TRUE(grid.view()->verticalHeader()->isVisible());
}

TEST_F(GridFixture, UnboundColumnsAskForEveryCellAndCellsCanBeColouredAndFormatted)
{
    grid.addColumn("Name", "Owner");
    GridColumn* id = grid.addColumn("ID", "Amount");
    id->setNumberFormat("$ ###,##0.00");
    grid.addColumn(QString(), "Computed");
    int asked = 0;
    grid.setUnboundValues([&](int row, int col) -> QVariant {
        ++asked;
        if (row == 2)
            throw lh::Error(3021, "test", "no current record"); // shows empty, never escapes
        return QStringLiteral("r%1c%2").arg(row).arg(col);
    });
    grid.setCellBackColor([](int row, int col) { return col == 2 && row == 1 ? QColor(255, 0, 0) : QColor(); });
    EXPECT_EQ(grid.cellText(0, 1), "$ 1.00");
    EXPECT_EQ(grid.cellText(1, 2), "r1c2");
    EXPECT_EQ(grid.cellText(2, 2), "");
    const int before = asked;
    EXPECT_EQ(grid.cellText(1, 2), "r1c2"); // asked again, nothing cached
    EXPECT_GT(asked, before);
    QAbstractItemModel* m = grid.view()->model();
    EXPECT_EQ(m->data(m->index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(m->data(m->index(0, 2), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    // Text colours likewise; a failing fetch leaves the grid's own.
    grid.setCellForeColor([](int row, int) {
        if (row == 2)
            throw lh::Error(3021, "test", "no current record");
        return row == 1 ? QColor(255, 255, 255) : QColor();
    });
    EXPECT_EQ(m->data(m->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m->data(m->index(2, 0), Qt::ForegroundRole).isValid());
}

// What a screen reads at once for a row first shown: the rows in view from
// it down, the row itself included; a row out of view, or a grid not shown,
// counts alone.
TEST_F(GridFixture, TheRowsShownFromARowAreThoseInViewBelowIt)
{
    grid.addColumn("Name", "Owner");
    EXPECT_EQ(grid.rowsShownFrom(0), 1); // not shown yet
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.rowsShownFrom(0), 3); // every row fits

    conn.executeScript("With Recursive n(i) As (Select 4 Union All Select i+1 From n Where i<200) "
                       "Insert Into Owners Select i, 'Owner ' || i, 'Elm', 0 From n");
    src.refresh();
    ASSERT_EQ(grid.rowCount(), 200);
    QTableView* v = grid.view();
    const auto inView = [v](int row) { return v->visualRect(v->model()->index(row, 0)).intersects(v->viewport()->rect()); };
    const auto check = [&](int top) {
        const int shown = grid.rowsShownFrom(top);
        ASSERT_GT(shown, 1);
        for (int row = top; row < top + shown; ++row)
            EXPECT_TRUE(inView(row)) << row;
        EXPECT_FALSE(inView(top + shown));
        EXPECT_EQ(grid.rowsShownFrom(top + 1), shown - 1);
        EXPECT_EQ(grid.rowsShownFrom(top + shown + 5), 1); // below the view
        if (top > 0) {
            EXPECT_EQ(grid.rowsShownFrom(top - 1), 1); // above it
        }
    };
    check(0);
    v->scrollTo(v->model()->index(120, 0), QAbstractItemView::PositionAtTop);
    check(v->rowAt(0));
    grid.hide();
    EXPECT_EQ(grid.rowsShownFrom(v->rowAt(0)), 1);
}

// A requery of a grid in sight paints its rows once, with the scroll bar
// already sized to the new rows: cells whose values ask which rows are in
// view (as a screen's unbound columns do) find them laid out, and nothing
// is left for a second pass over the whole grid.
TEST_F(GridFixture, ARequeryPaintsTheGridInSightOnceWithItsScrollBarSized)
{
    conn.executeScript("With Recursive n(i) As (Select 4 Union All Select i+1 From n Where i<200) "
                       "Insert Into Owners Select i, 'Owner ' || i, 'Elm', 0 From n");
    grid.addColumn("Name", "Owner");
    grid.addColumn(QString(), "Rows in view");
    grid.setUnboundValues([this](int row, int) { return grid.rowsShownFrom(row); });
    src.setRecordSource("Select ID, Name, Town, Paid From Owners Order By ID");
    src.refresh();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView* v = grid.view();
    int paints = 0;
    struct PaintCounter : QObject {
        int* n;
        explicit PaintCounter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    v->viewport()->installEventFilter(&counter);
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    // Fewer rows, then more, then the same count again.
    for (const int last : {60, 150, 150}) {
        SCOPED_TRACE(last);
        src.setRecordSource("Select ID, Name, Town, Paid From Owners Where ID <= ? Order By ID", {last});
        paints = 0;
        src.refresh();
        settle();
        EXPECT_EQ(paints, 1);
        ASSERT_EQ(grid.rowCount(), last);
        EXPECT_EQ(grid.cellText(last - 1, 0), QStringLiteral("Owner %1").arg(last));
        const int maximum = v->verticalScrollBar()->maximum();
        v->doItemsLayout(); // the scroll bar as a layout from scratch sizes it
        EXPECT_EQ(v->verticalScrollBar()->maximum(), maximum);
        EXPECT_GT(maximum, 0);
        EXPECT_EQ(v->model()->data(v->model()->index(0, 1)).toInt(), grid.rowsShownFrom(0));
    }
    v->viewport()->removeEventFilter(&counter);
}

// A requery of a grid in sight leaves nothing of the grid to paint after the
// paint that shows it: the scroll area's own pass over its scroll bars,
// which it queues when their ranges change and which marks both bars and the
// frame around them for painting, is done within the requery, not after a
// paint that came first. Rows and columns both overflow, so both bars show.
TEST_F(GridFixture, ARequeryPaintedAtOnceLeavesNothingOfTheGridToPaintAgain)
{
    conn.executeScript("With Recursive n(i) As (Select 4 Union All Select i+1 From n Where i<200) "
                       "Insert Into Owners Select i, 'Owner ' || i, 'Elm', 0 From n");
    for (const char* field : {"Name", "Town", "Paid"})
        grid.addColumn(QString::fromLatin1(field), QString::fromLatin1(field))->setWidth(220);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView* v = grid.view();
    lh::test::PaintLog painted(&grid);
    lh::test::RunQueued();
    for (const int last : {60, 150, 150, 200}) {
        SCOPED_TRACE(last);
        src.setRecordSource("Select ID, Name, Town, Paid From Owners Where ID <= ? Order By ID", {last});
        src.refresh();
        EXPECT_TRUE(v->verticalScrollBar()->isVisible());
        EXPECT_TRUE(v->horizontalScrollBar()->isVisible());
        grid.repaint(); // painted before the event loop runs again
        painted.clear();
        lh::test::RunQueued();
        EXPECT_EQ(painted.text(), "");
        // The bars as a layout from scratch sizes them.
        const int maximum = v->verticalScrollBar()->maximum();
        EXPECT_GT(maximum, 0);
        v->doItemsLayout();
        EXPECT_EQ(v->verticalScrollBar()->maximum(), maximum);
    }
}

// A grid as wide as its size hint shows every column, before its rows come
// and after (the record selectors, the new line's "*" among them, do not
// widen and push the last column out of sight behind a scroll bar).
TEST_F(GridFixture, AGridAsWideAsItsHintKeepsEveryColumnInSightWhenItsRowsCome)
{
    for (const char* field : {"Name", "Town", "Paid"})
        grid.addColumn(QString::fromLatin1(field), QString::fromLatin1(field))->setWidth(120);
    for (const bool addNew : {false, true}) {
        SCOPED_TRACE(addNew);
        grid.setAllowAddNew(addNew);
        src.setRecordSource("Select ID, Name, Town, Paid From Owners Where 0");
        src.refresh();
        const QSize hint = grid.sizeHint();
        grid.resize(hint.width(), 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        src.setRecordSource("Select ID, Name, Town, Paid From Owners Order By ID");
        src.refresh();
        lh::test::RunQueued();
        QTableView* v = grid.view();
        EXPECT_EQ(grid.sizeHint().width(), hint.width());
        EXPECT_LE(v->horizontalHeader()->length(), v->viewport()->width());
        EXPECT_FALSE(v->horizontalScrollBar()->isVisible());
        grid.hide();
    }
}
