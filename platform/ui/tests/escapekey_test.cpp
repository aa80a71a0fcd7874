// Escape on a window that names its Cancel or Exit (escapekey.h): it clicks
// the button wherever the focus is, unless a control keeps the key or the
// button cannot be pressed; a window without one closes as by its close box.

#include "platform/ui/escapekey.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window whose Cancel asks first (as the deposit screen's does after a
// print): it counts its clicks and hides only when `leave` says so.
class CancelWindow : public QWidget {
public:
    explicit CancelWindow(bool dialog)
        : window(dialog ? static_cast<QWidget*>(new QDialog) : new QWidget(nullptr, Qt::Window))
    {
        auto* layout = new QVBoxLayout(window.get());
        box = new QLineEdit(window.get());
        model.setRowCount(2);
        model.setColumnCount(1);
        table = new QTableView(window.get());
        table->setModel(&model);
        cancel = new QPushButton(QStringLiteral("Cancel"), window.get());
        layout->addWidget(box);
        layout->addWidget(table);
        layout->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, [this] {
            ++clicks;
            if (leave)
                window->hide();
        });
        if (auto* d = qobject_cast<QDialog*>(window.get()))
            QObject::connect(d, &QDialog::rejected, [this] { ++rejects; });
        lh::EscapeClicks(window.get(), cancel);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<QWidget> window;
    QStandardItemModel model;
    QLineEdit* box = nullptr;
    QTableView* table = nullptr;
    QPushButton* cancel = nullptr;
    int clicks = 0;
    int rejects = 0;
    bool leave = true;
};

class RefusingClose : public QWidget {
public:
    bool refuse = true;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        if (refuse)
            e->ignore();
    }
};

} // namespace

TEST(EscapeKey, ClicksTheNamedButtonWhereverTheFocusIs)
{
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "screen");
        CancelWindow w(dialog);
        w.box->setFocus();
        QTest::keyClicks(w.box, QStringLiteral("12.50"));

        // Cancel asks and the clerk stays: the window stays, and a dialog is
        // not rejected behind the button's back.
        w.leave = false;
        QTest::keyClick(w.box, Qt::Key_Escape);
        EXPECT_EQ(w.clicks, 1);
        EXPECT_TRUE(w.window->isVisible());
        EXPECT_EQ(w.box->text(), QStringLiteral("12.50"));

        // Shift+Escape and a held Escape's repeats do nothing.
        QTest::keyClick(w.box, Qt::Key_Escape, Qt::ShiftModifier);
        QTest::simulateEvent(w.box, true, Qt::Key_Escape, Qt::NoModifier, QString(), /*repeat*/ true);
        EXPECT_EQ(w.clicks, 1);

        // A disabled Cancel is not pressed by Escape either.
        w.cancel->setEnabled(false);
        QTest::keyClick(w.box, Qt::Key_Escape);
        EXPECT_EQ(w.clicks, 1);
        EXPECT_TRUE(w.window->isVisible());
        w.cancel->setEnabled(true);

        // A cell being edited keeps its Escape: the edit ends, the window stays.
        w.table->setFocus();
        w.table->setCurrentIndex(w.model.index(0, 0));
        w.table->edit(w.model.index(0, 0));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, w.table);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(w.clicks, 1);
        EXPECT_TRUE(w.window->isVisible());

        // Then Escape on the grid leaves as Cancel does.
        w.leave = true;
        QTest::keyClick(w.table, Qt::Key_Escape);
        EXPECT_EQ(w.clicks, 2);
        EXPECT_FALSE(w.window->isVisible());
        EXPECT_EQ(w.rejects, 0);
    }
}

TEST(EscapeKey, AWindowWithoutCancelClosesAsByItsCloseBox)
{
    RefusingClose w;
    auto* box = new QLineEdit(&w);
    lh::EscapeCloses(&w);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(w.asked, 1);
    EXPECT_TRUE(w.isVisible());
    w.refuse = false;
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(w.asked, 2);
    EXPECT_FALSE(w.isVisible());
}
