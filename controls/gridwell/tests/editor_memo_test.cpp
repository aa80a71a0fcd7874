// The memo row's editor: the placeholder, the memo window opened by F4, by
// Down and by the button, its text kept however it is closed, and the focus
// moving on afterwards.

#include "controls/gridwell/editors/komemofield.h"
#include "controls/gridwell/frmmemo.h"
#include "testsupport/scratch.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Waits for the next memo window, lets `act` work in it and closes it with
// Escape. `opened` counts the windows seen; a watcher that is dropped before
// any window came up shows that none did.
class MemoWindowWatcher {
public:
    // Polls every 5 ms for a modal frmMemo. The ticks run in whatever event loop is spinning,
    // including the one the modal window runs, so a key or click that opens the window returns
    // only after this watcher has closed it.
    explicit MemoWindowWatcher(std::function<void(frmMemo*)> act = {})
    {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(5);
        // The timer is owned through timer_, so it is destroyed with the watcher and this lambda
        // never runs on a destroyed `this`.
        QObject::connect(timer_.get(), &QTimer::timeout, [this, act] {
            auto* w = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
            if (!w)
                return;
            // Counted on every tick that finds the window, and Escape is sent on that same tick.
            // The tests' exact counts rely on Escape closing it at once.
            ++opened;
            title = w->windowTitle();
            if (act)
                act(w);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        timer_->start();
    }
    int opened = 0;
    QString title;

private:
    std::unique_ptr<QTimer> timer_;
};

struct MemoHost {
    // Declared first, so it is built before and destroyed after every widget below it.
    lh::test::ScratchSettings settings;
    QWidget win;
    // Parented to win, which deletes them. The three are created in this order, which also gives
    // the Tab order: before, then the editor, then after.
    QLineEdit* before = new QLineEdit(&win);
    koMemoField* ed = new koMemoField(&win);
    QLineEdit* after = new QLineEdit(&win);
    QStringList heard;
    MemoHost()
    {
        before->setGeometry(0, 0, 200, 22);
        // Move takes twips, at 15 per pixel as the surface test's numbers show. 450 twips puts the
        // row at y 30, between before at 0 and after at 60, and 3255 by 300 makes it about 217 by
        // 20 pixels.
        ed->Move(0, 450, 3255, 300);
        after->setGeometry(0, 60, 200, 22);
        ed->setFieldName("Notes");
        ed->setValue("first line");
        // Stands in for the sheet: a focus report is recorded and answered with SetFocus, so tests
        // can check its order against Change.
        QObject::connect(ed, &koMemoField::HasFocus, [this] {
            heard << "HasFocus";
            ed->SetFocus();
        });
        QObject::connect(ed, &koMemoField::Change, [this] { heard << "Change " + ed->Value(); });
        win.resize(300, 100);
        win.show();
        win.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&win));
        // Drops whatever showing and activating raised, so each test starts from an empty record.
        heard.clear();
    }
};

} // namespace

TEST(MemoEditor, ValueIsKeptApartFromThePlaceholder)
{
    koMemoField ed;
    // A new editor shows nothing. Once any value is set, even an empty one, the box shows the
    // placeholder instead of the text.
    EXPECT_EQ(ed.textBox()->text(), "");
    EXPECT_TRUE(ed.Enabled());
    QSignalSpy change(&ed, &koMemoField::Change);
    ed.setValue("");
    EXPECT_EQ(ed.textBox()->text(), "(Text)");
    EXPECT_EQ(ed.Value(), "");
    // Setting the same empty value still raises Change once.
    EXPECT_EQ(change.count(), 1);
    ed.setValue("Paid in two parts\r\nsee file");
    EXPECT_EQ(ed.textBox()->text(), "(Text)");
    EXPECT_EQ(ed.Value(), "Paid in two parts\r\nsee file");

    ed.setTitle("Remarks");
    EXPECT_EQ(ed.Title(), "Remarks");
    EXPECT_EQ(ed.textBox()->text(), "(Text)");
}

TEST(MemoEditor, F4OpensTheWindowAndEscapeKeepsTheEdit)
{
    MemoHost h;
    h.ed->textBox()->setFocus();
    h.heard.clear();
    // Replaces the whole text, so the value seen afterwards proves the edit survived Escape.
    MemoWindowWatcher watch([](frmMemo* w) {
        w->editor()->selectAll();
        QTest::keyClicks(w->editor(), "second thoughts");
    });
    QTest::keyClick(h.ed->textBox(), Qt::Key_F4);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(watch.title, "Field: Notes");
    EXPECT_EQ(h.ed->Value(), "second thoughts");
    // F4 raises only the Change; no HasFocus follows, unlike the Down path below.
    EXPECT_EQ(h.heard, QStringList{"Change second thoughts"});
    EXPECT_EQ(h.ed->textBox()->text(), "(Text)");
}

TEST(MemoEditor, ModifiedF4AndADisabledRowOpenNothing)
{
    MemoHost h;
    h.ed->textBox()->setFocus();
    {
        MemoWindowWatcher watch;
        // Shift+F4 and Ctrl+F4 must not count as F4. The block scope stops this watcher before the
        // next one starts.
        QTest::keyClick(h.ed->textBox(), Qt::Key_F4, Qt::ShiftModifier);
        QTest::keyClick(h.ed->textBox(), Qt::Key_F4, Qt::ControlModifier);
        EXPECT_EQ(watch.opened, 0);
    }
    h.ed->setEnabled(false);
    EXPECT_FALSE(h.ed->textBox()->isEnabled());
    EXPECT_FALSE(h.ed->browseButton()->isEnabled());
    {
        MemoWindowWatcher watch;
        // Neither the disabled button nor F4 on the disabled box opens a window.
        QTest::mouseClick(h.ed->browseButton(), Qt::LeftButton);
        QTest::keyClick(h.ed->textBox(), Qt::Key_F4);
        EXPECT_EQ(watch.opened, 0);
    }
    EXPECT_EQ(h.ed->Value(), "first line");
}

TEST(MemoEditor, DownOpensTheWindowOnceAndTabThenMovesOn)
{
    MemoHost h;
    h.ed->textBox()->setFocus();
    h.heard.clear();
    MemoWindowWatcher watch;
    QTest::keyClick(h.ed->textBox(), Qt::Key_Down);
    // Down opens the window after the key itself, so events are run before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.opened, 1);
    // The text comes back unchanged and is reported; the focus report follows.
    EXPECT_EQ(h.heard, (QStringList{"Change first line", "HasFocus"}));
    // The window gets the focus back, on the button, and nothing opens again.
    h.win.activateWindow();
    // ASSERT, since the focus checks below mean nothing if the window did not come back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.win));
    EXPECT_EQ(QApplication::focusWidget(), h.ed->browseButton());

    // Tab from the button only moves on; opened stays 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.after);
    EXPECT_EQ(watch.opened, 1);

    // Up in the box goes back before the row.
    h.ed->textBox()->setFocus();
    QTest::keyClick(h.ed->textBox(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), h.before);
    EXPECT_EQ(watch.opened, 1);
}

TEST(MemoEditor, RowDeletedWhileItsWindowIsOpen)
{
    MemoHost h;
    {
        QPointer<koMemoField> ed = h.ed;
        ed->textBox()->setFocus();
        h.heard.clear();
        // The row is deleted while its window is up, and the watcher still closes the window
        // afterwards.
        MemoWindowWatcher watch([&](frmMemo*) { delete ed.data(); });
        QTest::keyClick(ed->textBox(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(watch.opened, 1);
        // Once the row is gone, neither Change nor HasFocus is raised.
        EXPECT_TRUE(ed.isNull());
        EXPECT_TRUE(h.heard.isEmpty());
    }
    // F4 runs the window straight from the key.
    QPointer<koMemoField> ed = new koMemoField(&h.win);
    ed->show();
    MemoWindowWatcher watch([&](frmMemo*) { delete ed.data(); });
    QTest::keyClick(ed->textBox(), Qt::Key_F4);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_TRUE(ed.isNull());
}

TEST(MemoEditor, CharacterKeysArePassedOn)
{
    MemoHost h;
    QList<int> keys;
    // Each typed character reaches KeyPress as its character code, so 'a' arrives as 97.
    QObject::connect(h.ed, &koMemoField::KeyPress, [&](int& k) { keys << k; });
    h.ed->textBox()->setFocus();
    QTest::keyClicks(h.ed->textBox(), "ab");
    EXPECT_EQ(keys, (QList<int>{'a', 'b'}));
    // The box keeps the placeholder; the typed characters do not enter it.
    EXPECT_EQ(h.ed->textBox()->text(), "(Text)");
}

TEST(MemoEditor, AClickOpensTheWindowOnce)
{
    MemoHost h;
    h.after->setFocus();
    MemoWindowWatcher watch([](frmMemo* w) {
        w->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->editor(), " and more");
    });
    QTest::mouseClick(h.ed->browseButton(), Qt::LeftButton);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(h.ed->Value(), "first line and more");
    // The click gives this order: the focus report comes before the window opens, and the Change
    // after it closes.
    EXPECT_EQ(h.heard, (QStringList{"HasFocus", "Change first line and more"}));
}
