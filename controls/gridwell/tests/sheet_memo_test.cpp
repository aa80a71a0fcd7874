// The memo window: status line, tab keys, closing, the font and its
// chooser, dropping files and the clipboard.

#include "controls/gridwell/frmmemo.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

struct Memo {
    lh::test::ScratchSettings settings;
    lh::test::ScriptedPrompter prompter;
    frmMemo w;
    QPlainTextEdit* box() const { return w.editor(); }
    void caretAt(int pos)
    {
        QTextCursor c = box()->textCursor();
        c.setPosition(pos);
        box()->setTextCursor(c);
        w.CalcCursorPos();
    }
    QAction* action(const char* name) const { return w.findChild<QAction*>(QLatin1String(name)); }
    // Lets the next tick of the window's timer run (it keeps the menu in
    // step with the selection).
    bool nextTick() const
    {
        QSignalSpy tick(w.findChild<QTimer*>(QStringLiteral("Timer1")), &QTimer::timeout);
        return tick.wait(10000);
    }
};

void drop(QWidget* target, const QList<QUrl>& urls)
{
    auto* md = new QMimeData;
    md->setUrls(urls);
    // As the desktop delivers a drop: enter, move, drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent e(QPointF(5, 5), Qt::CopyAction, md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
    delete md;
}

} // namespace

TEST(SheetMemo, StatusLineCountsLinesAndColumns)
{
    Memo m;
    m.w.setTitle(QStringLiteral("Field: Notes"));
    EXPECT_EQ(m.w.windowTitle(), QStringLiteral("Field: Notes"));
    m.w.setValue(QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(m.w.value(), QStringLiteral("ab\r\ncd"));
    m.caretAt(4); // after the first character of the second line
    EXPECT_EQ(m.w.caretText(), QStringLiteral("  Ln 2, Col 2  "));
    EXPECT_EQ(m.w.linesText(), QStringLiteral("2 Lines"));
    m.caretAt(0);
    EXPECT_EQ(m.w.caretText(), QStringLiteral("  Ln 1, Col 1  "));
    m.w.setValue(QStringLiteral("one"));
    EXPECT_EQ(m.w.linesText(), QStringLiteral("1 Line"));
}

TEST(SheetMemo, TabAndShiftTabInTheText)
{
    Memo m;
    m.w.show();
    m.w.setValue(QStringLiteral("ab"));
    m.caretAt(1);
    QTest::keyClick(m.box(), Qt::Key_Tab);
    EXPECT_EQ(m.w.value(), QStringLiteral("a\tb"));
    QTest::keyClick(m.box(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m.w.value(), QStringLiteral("ab"));
    m.caretAt(0);
    QTest::keyClick(m.box(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m.w.value(), QStringLiteral("ab"));
    m.box()->selectAll();
    QTest::keyClick(m.box(), Qt::Key_Tab); // with a selection nothing is typed
    EXPECT_EQ(m.w.value(), QStringLiteral("ab"));
}

TEST(SheetMemo, EscapeHidesKeepsTheTextAndSavesFontAndPlace)
{
    Memo m;
    m.w.setValue(QStringLiteral("start"));
    QTimer::singleShot(0, [&m] {
        m.box()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m.box(), QStringLiteral(" more"));
        QTest::keyClick(m.box(), Qt::Key_Escape);
    });
    m.w.exec();
    EXPECT_FALSE(m.w.isVisible());
    EXPECT_EQ(m.w.value(), QStringLiteral("start more"));
    const QString app = QStringLiteral("Gridwell");
    EXPECT_EQ(lh::test::storedSetting(app, QStringLiteral("Settings"), QStringLiteral("FontName")), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(lh::test::storedSetting(app, QStringLiteral("Settings"), QStringLiteral("FontSize")), QStringLiteral("10"));
    EXPECT_FALSE(lh::test::storedSetting(app, QStringLiteral("frmMemo"), QStringLiteral("Window W")).isEmpty());
}

TEST(SheetMemo, FontsRememberedAndChosen)
{
    Memo m;
    const double before = m.box()->font().pointSizeF();
    m.w.applyFont(QStringLiteral("DejaVu Sans"), 4);
    EXPECT_EQ(m.w.fontSize(), 4);
    EXPECT_EQ(m.box()->font().pointSizeF(), before); // 5 or less is not applied

    frmChooseFont& chooser = frmMemo::chooser();
    auto answer = [&chooser](const char* button, std::function<void()> before = {}) {
        QTimer::singleShot(0, [&chooser, button, before] {
            if (before)
                before();
            chooser.findChild<QPushButton*>(QLatin1String(button))->click();
        });
    };
    answer("btnCancel");
    m.w.mnuFont_Click();
    EXPECT_EQ(m.w.fontName(), QStringLiteral("DejaVu Sans"));

    auto* list = chooser.findChild<QListWidget*>(QStringLiteral("lstFonts"));
    ASSERT_TRUE(list && list->count() > 0);
    const QString other = list->item(0)->text();
    answer("btnOk", [&chooser, other] {
        chooser.setFont_Name(other);
        chooser.setFont_Size(14);
    });
    m.w.mnuFont_Click();
    EXPECT_EQ(m.w.fontName(), other);
    EXPECT_EQ(m.w.fontSize(), 14);
    EXPECT_EQ(m.box()->font().pointSizeF(), 14);
}

// The chooser as the clerk meets it: the window system gives the list the
// focus (the list then makes its first row current), and the clerk types
// or clicks before Enter.
TEST(SheetMemo, TheChooserGivesTheRememberedFontBackUnlessTheClerkChoosesAnother)
{
    Memo m; // the memo's default font, which is not among the screen fonts
    ASSERT_EQ(m.w.fontName(), QStringLiteral("MS Sans Serif"));
    frmChooseFont& chooser = frmMemo::chooser();
    auto* list = chooser.findChild<QListWidget*>(QStringLiteral("lstFonts"));
    ASSERT_TRUE(list && list->count() > 2);
    ASSERT_TRUE(list->findItems(m.w.fontName(), Qt::MatchExactly).isEmpty());

    int firstCurrent = -2;
    QWidget* openedAt = nullptr;
    // Opens the chooser; once it is up, its list takes the focus, then `act`
    // runs and Enter presses Ok.
    auto open = [&](std::function<void()> act) {
        QTimer::singleShot(0, [&, act] {
            openedAt = chooser.focusWidget();
            list->setFocus(Qt::ActiveWindowFocusReason);
            QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(list, &in);
            firstCurrent = list->currentRow();
            act();
            QTest::keyClick(list, Qt::Key_Return);
        });
        m.w.mnuFont_Click();
        EXPECT_EQ(openedAt, list) << "every opening starts at the font list";
    };

    open([] {});
    EXPECT_EQ(firstCurrent, 0) << "the focus made the first row current";
    EXPECT_FALSE(chooser.Canceled);
    EXPECT_EQ(m.w.fontName(), QStringLiteral("MS Sans Serif")) << "Ok with no choice";

    // Opened a second time: a click on a font chooses it.
    const QString third = list->item(2)->text();
    open([&] {
        list->scrollToItem(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    });
    EXPECT_EQ(m.w.fontName(), third);

    // And again: Down chooses the font below it.
    const QString fourth = list->item(3)->text();
    open([&] { QTest::keyClick(list, Qt::Key_Down); });
    EXPECT_EQ(m.w.fontName(), fourth);
}

TEST(SheetMemo, DroppingFiles)
{
    Memo m;
    lh::test::ScratchDir dir;
    const QString one = dir.write(QStringLiteral("one.txt"), "dropped\r\ntext");
    const QString two = dir.write(QStringLiteral("two.txt"), "other");
    m.w.show();
    m.w.setValue(QStringLiteral("kept"));
    drop(m.box()->viewport(), {QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    EXPECT_EQ(m.w.value(), QStringLiteral("kept"));
    drop(m.box()->viewport(), {QUrl::fromLocalFile(dir.path(QStringLiteral("missing.txt")))});
    EXPECT_EQ(m.w.value(), QStringLiteral("kept"));
    drop(m.box()->viewport(), {QUrl::fromLocalFile(one)});
    EXPECT_EQ(m.w.value(), QStringLiteral("dropped\r\ntext"));

    // Open Text File replaces the text the same way.
    m.prompter.answerFile(two);
    m.w.mnuOpenFile_Click();
    EXPECT_EQ(m.w.value(), QStringLiteral("other"));
    EXPECT_EQ(m.prompter.asked.last().file.title, QStringLiteral("Select A Text File From Below"));
}

TEST(SheetMemo, ClipboardCommands)
{
    Memo m;
    m.w.show();
    m.w.setValue(QStringLiteral("hello world"));
    QTextCursor c = m.box()->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    m.box()->setTextCursor(c);
    ASSERT_TRUE(m.nextTick());
    EXPECT_TRUE(m.action("mnuCopy")->isEnabled());
    m.w.mnuCut_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(m.w.value(), QStringLiteral(" world"));
    ASSERT_TRUE(m.nextTick());
    EXPECT_FALSE(m.action("mnuCopy")->isEnabled());
    EXPECT_FALSE(m.action("mnuCut")->isEnabled());

    // Paste with no text on the clipboard leaves the selection alone.
    QApplication::clipboard()->clear();
    m.w.mnuSelectAll_Click();
    m.w.mnuPaste_Click();
    EXPECT_EQ(m.w.value(), QStringLiteral(" world"));
    QApplication::clipboard()->setText(QStringLiteral("new"));
    m.w.mnuPaste_Click();
    EXPECT_EQ(m.w.value(), QStringLiteral("new"));
}
