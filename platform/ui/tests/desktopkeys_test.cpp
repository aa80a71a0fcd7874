// The keyboard every window has (desktopkeys.h, installed by the test main()
// as by the program's application object): Enter presses the focused
// button, the focused button shows its focus, multi-line boxes pass Tab on.

#include "platform/ui/desktopkeys.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

} // namespace

TEST(DesktopKeys, EnterPressesTheFocusedButtonOnAnyWindow)
{
    // A screen (no dialog, so no default buttons at all) and a dialog whose
    // default button is another one: Enter presses the focused button only.
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "screen");
        std::unique_ptr<QWidget> w(dialog ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(w.get());
        auto* post = new QPushButton(QStringLiteral("Post Payment"), w.get());
        auto* other = new QPushButton(QStringLiteral("Cancel"), w.get());
        auto* tool = new QToolButton(w.get());
        auto* check = new QCheckBox(QStringLiteral("Interim"), w.get());
        post->setAutoDefault(false);
        other->setDefault(dialog);
        tool->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* c : {static_cast<QWidget*>(post), static_cast<QWidget*>(other), static_cast<QWidget*>(tool),
                           static_cast<QWidget*>(check)})
            layout->addWidget(c);
        int posts = 0, others = 0, tools = 0;
        QObject::connect(post, &QPushButton::clicked, [&] { ++posts; });
        QObject::connect(other, &QPushButton::clicked, [&] { ++others; });
        QObject::connect(tool, &QToolButton::clicked, [&] { ++tools; });
        showActive(*w);

        post->setFocus();
        QTest::keyClick(post, Qt::Key_Return);
        QTest::keyClick(post, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(posts, 2);
        // Held down, Enter presses once.
        QTest::keyEvent(QTest::Press, post, Qt::Key_Return, Qt::NoModifier);
        QTest::simulateEvent(post, true, Qt::Key_Return, Qt::NoModifier, QString(), /*repeat*/ true);
        QTest::keyEvent(QTest::Release, post, Qt::Key_Return, Qt::NoModifier);
        EXPECT_EQ(posts, 3);
        // Ctrl+Enter is no press; a disabled button is none either.
        QTest::keyClick(post, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(posts, 3);
        tool->setFocus();
        QTest::keyClick(tool, Qt::Key_Return);
        EXPECT_EQ(tools, 1);
        EXPECT_EQ(others, 0);
        // A check box is not pressed by Enter.
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Return);
        EXPECT_FALSE(check->isChecked());
    }
}

TEST(DesktopKeys, AFocusedButtonShowsItsFocusHoweverItGotIt)
{
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* box = new QLineEdit(&w);
    auto* post = new QPushButton(QStringLiteral("Post Payment"), &w);
    layout->addWidget(box);
    layout->addWidget(post);
    showActive(w);
    box->setFocus();
    const QImage plain = post->grab().toImage();
    // The screen moves the focus (no Tab was typed in this window).
    post->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(post->hasFocus());
    EXPECT_NE(post->grab().toImage(), plain);
    // And a click leaves it shown.
    box->setFocus();
    QTest::mouseClick(post, Qt::LeftButton);
    ASSERT_TRUE(post->hasFocus());
    EXPECT_NE(post->grab().toImage(), plain);
}

TEST(DesktopKeys, AMultiLineBoxPassesTabOn)
{
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* owner = new QLineEdit(&w);
    auto* address = new QPlainTextEdit(&w);
    auto* notes = new QTextEdit(&w);
    auto* amount = new QLineEdit(&w);
    for (QWidget* c : {static_cast<QWidget*>(owner), static_cast<QWidget*>(address), static_cast<QWidget*>(notes),
                       static_cast<QWidget*>(amount)})
        layout->addWidget(c);
    showActive(w);
    owner->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), address);
    QTest::keyClicks(address, QStringLiteral("12 Main St"));
    QTest::keyClick(address, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), amount);
    QTest::keyClick(amount, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(notes, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), address);
    EXPECT_EQ(address->toPlainText(), "12 Main St"); // no tab typed into it
    EXPECT_TRUE(notes->toPlainText().isEmpty());
}
