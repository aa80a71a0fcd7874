// A formatted date box takes dates as every date box does, typed by the
// keys after a Tab or a click: eight plain digits, a date with slashes, an
// unfinished date, a box emptied, letters among the digits.

#include "levyhall/records/boundcontrols.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct MaskedDateWindow {
    QWidget window;
    FormattedBox* before = new FormattedBox(FormattedBox::Text, &window);
    FormattedBox* date = new FormattedBox(FormattedBox::Date, &window);
    MaskedDateWindow()
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(before);
        row->addWidget(date);
        date->SetFormats(QStringLiteral("ddd mm/dd/yyyy"), QStringLiteral("mm/dd/yyyy"));
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

TEST(FormattedBoxDates, ADateIsTypedAsOnTheMaskedDateBoxes)
{
    const struct {
        bool byClick;
        const char* typed;
        QDate date;  // valid: the value
        bool empty;  // else empty, or typed text that is no date yet
    } cases[] = {
        {false, "05122026", QDate(2026, 5, 12), false},
        {true, "05122026", QDate(2026, 5, 12), false},
        {true, "5/1/2026", QDate(2026, 5, 1), false},
        {false, "0a5 1-22026", QDate(2026, 5, 12), false}, // keys no date takes are refused
        {true, "0512", QDate(), false},
        {false, "13012026", QDate(), false},
        {true, "02302026", QDate(), false}, // a day the calendar lacks
        {true, "\b", QDate(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.byClick ? "click, " : "Tab, ") + c.typed);
        MaskedDateWindow w;
        w.date->SetValue(lh::naive(QDate(2025, 12, 31)));
        EXPECT_EQ(w.date->text(), "Wed 12/31/2025");
        if (c.byClick) {
            QTest::mouseClick(w.date, Qt::LeftButton, {}, QPoint(w.date->width() / 2, w.date->height() / 2));
        } else {
            w.before->setFocus();
            QTest::keyClick(w.before, Qt::Key_Tab);
        }
        ASSERT_TRUE(w.date->hasFocus());
        EXPECT_EQ(w.date->selectedText(), "12/31/2025"); // typing replaces it
        if (QString::fromLatin1(c.typed) == QLatin1String("\b"))
            QTest::keyClick(w.date, Qt::Key_Backspace);
        else
            QTest::keyClicks(w.date, QString::fromLatin1(c.typed));
        if (c.date.isValid()) {
            EXPECT_TRUE(w.date->Valid());
            EXPECT_EQ(w.date->Value().toDateTime(), lh::naive(c.date));
        } else {
            EXPECT_EQ(w.date->Valid(), c.empty);
            EXPECT_EQ(w.date->IsEmpty(), c.empty);
        }
        // Leaving the box shows the value in its display format again.
        QTest::keyClick(w.date, Qt::Key_Tab);
        if (c.date.isValid()) {
            EXPECT_EQ(w.date->text(), lh::Format(lh::naive(c.date), QStringLiteral("ddd mm/dd/yyyy")));
        }
    }
}

} // namespace
