// Every box that takes money, a date or a number keeps what the clerk typed
// when it cannot read it ("48x0", a date typed in part), shows it as typed
// once the clerk has left it (never $ 0.00, never a date's blanks), and the
// accepting press names the box in the one wording, puts the focus there,
// keeps the text and writes nothing. Entered by a click, a box takes the
// keys as with what it holds selected. The boxes are taken from the windows
// themselves (every box that says what it takes, lh::TakesEntry); a box
// whose keys refuse what cannot be read holds only what it can. A window
// with such a box and no row fails EveryWindowWithAnEntryHasARow.

#include "tests/presses/desk.h"

#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/tests/typeover.h"
#include "levyhall/records/recordscreen.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/upkeep/frmpreferences.h"
#include "platform/settings/settings.h"
#include "platform/ui/entryboxes.h"
#include "plugins/common/frmimport.h"
#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "testsupport/printers.h"
#include "toolvane/formsutil.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace typedtext_test {

using namespace presses_test;
using QS = QString;


// What the box shows the clerk.
QString shownIn(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(box))
        return s->text();
    return QString();
}

// Text a box of that kind cannot read, as the clerk types it (the first a
// box takes and cannot read is the one tried).
struct Unreadable {
    const char* typed;
};
std::vector<Unreadable> unreadable(lh::Takes what)
{
    switch (what) {
    case lh::Takes::Amount:
        return {{"48x0"}, {"5x14.01"}};
    case lh::Takes::Date:
        return {{"0512"}, {"02302026"}};
    case lh::Takes::Number:
        break;
    }
    return {{"4x2"}, {"202"}, {"0"}};
}

using Row = WindowRow;

std::vector<WindowRow> rows()
{
    return {
        {"frmParcels", opensScreen("frmParcels"), pressesNavigator("Save")},
        {"frmRefunds",
         [](Desk& d, const Inside& inside) {
             QWidget* w = d.show("frmRefunds");
             // Sent ticked: the date it was sent is typed.
             auto* sent = Desk::child<QAbstractButton>(w, "chkSent");
             QTest::mouseClick(sent, Qt::LeftButton, {}, QPoint(8, sent->height() / 2));
             inside(w);
         },
         pressesNavigator("Save")},
        {"frmTaxTypes", opensScreen("frmTaxTypes"), pressesNavigator("Save")},
        {"frmReceiptCounters", opensScreen("frmReceiptCounters"), pressesNavigator("Save")},
        {"frmBankDeposits", opensScreen("frmBankDeposits"), pressesNavigator("Save")},
        {"frmMakeDeposit",
         [](Desk& d, const Inside& inside) {
             QWidget* w = d.show("frmMakeDeposit");
             auto* grid = Desk::child<QTableWidget>(w, "grdChecks");
             grid->setCurrentCell(0, 0);
             QTest::keyClick(grid, Qt::Key_Space);
             inside(w);
         },
         pressesButton("btnAccept")},
        {"frmAcceptCheckForService",
         [](Desk& d, const Inside& inside) {
             QWidget* w = d.show("frmAcceptCheckForService");
             Desk::typeOver(Desk::child(w, "txtFields1"), QS("Hall rental"));
             Desk::typeOver(Desk::child(w, "txtNum0"), QS("5"));
             inside(w);
         },
         pressesButton("btnAcceptPayment")},
        {"frmPostPayment",
         [](Desk& d, const Inside& inside) {
             auto* f = d.show<frmPostPayment>("frmPostPayment");
             f->ParcelEntry1->setValue(parcel(1));
             d.click(f->btnAddParcel);
             Desk::typeOver(f->txtCheckNumber, QS("2001"));
             inside(f);
         },
         // The press of each box: Add Check takes the check's amount, Post
         // the cash, and Add Parcel the posting date.
         [](Desk& d, QWidget* w) {
             auto* f = qobject_cast<frmPostPayment*>(w);
             QWidget* box = QApplication::focusWidget();
             if (box == f->txtNum[1])
                 d.click(f->btnAddCheck);
             else if (box == f->txtNum[0])
                 d.click(f->btnPostPayment);
             else
                 d.click(f->btnAddParcel);
         }},
        {"frmIssueRefund",
         [](Desk& d, const Inside& inside) {
             auto* f = d.show<frmPostPayment>("frmPostPayment");
             f->ParcelEntry1->setValue(parcel(1));
             d.click(f->btnAddParcel);
             Desk::typeOver(f->txtNum[0], QS("650"));
             QTest::keyClick(f->txtNum[0], Qt::Key_Tab);
             d.steps.add([&, inside](QWidget* dlg) {
                 inside(dlg);
                 if (dlg->isVisible())
                     QTest::mouseClick(Desk::child(dlg, "btnCancel"), Qt::LeftButton);
             });
             d.click(f->btnIssueRefund);
             d.settle();
         },
         pressesButton("Command1")},
        {"frmAddNewOwner",
         [](Desk& d, const Inside& inside) {
             auto* p = d.show<frmParcels>("frmParcels");
             d.steps.add([inside](QWidget* dlg) {
                 inside(dlg);
                 if (dlg->isVisible())
                     QTest::mouseClick(Desk::child(dlg, "btnCancel"), Qt::LeftButton);
             });
             p->PrepareOwnersMenu();
             d.pick(p->mnuOwners(), "mnuAddNewOwner");
             d.settle();
         },
         pressesButton("btnAccept")},
        {"frmExoneration",
         [](Desk& d, const Inside& inside) {
             auto* p = d.show<frmParcels>("frmParcels");
             lh::Grid* g = p->grdAssessedValues();
             g->setRow(0);
             d.steps.add([inside](QWidget* dlg) {
                 inside(dlg);
                 if (dlg->isVisible())
                     QTest::mouseClick(Desk::child(dlg, "btnCancel"), Qt::LeftButton);
             });
             p->PrepareBillsMenu();
             d.pick(p->mnuBills(), "mnuEnterExoneration");
             d.settle();
         },
         pressesButton("btnAccept")},
        {"frmCreateRemittance",
         [](Desk& d, const Inside& inside) {
             QWidget* w = d.show("frmCreateRemittance");
             d.prompts.answer(lh::vbYes);
             d.click(w, "btnBuild");
             inside(w);
         },
         pressesButton("btnSelectRange")},
        {"frmPreferences", [](Desk& d, const Inside& inside) { inside(d.own(std::make_unique<frmPreferences>(ProgramDatabase()))); },
         pressesButton("btnAccept")},
        {"frmAddStreetLightBill",
         [](Desk& d, const Inside& inside) {
             auto* f = d.own(std::make_unique<lampwick::frmAddStreetLightBill>(d.db(), lh::plugin::AboutInfo{}));
             f->setPARID(parcel(6));
             // The entry's change report of the parcel set comes now, as it
             // comes before a clerk's first key: on a loaded machine it came
             // 250 ms later, in the midst of the checks, and the form's
             // answer to it took the focus to the amount.
             parcel_test::reportChangeNow(Desk::child<ParcelEntry>(f, "ParcelEntry1"));
             Desk::typeOver(Desk::child(f, "txtAmount"), QS("25.50"));
             inside(f);
         },
         pressesButton("btnAddBill")},
        {"frmImport", opensImport(int(lh::imports::ImportKind::County), "Code,Parid\r\n"),
         pressesButton("btnImport")},
    };
}

class TypedText : public ::testing::TestWithParam<WindowRow> {};

TEST_P(TypedText, WhatABoxCannotReadIsKeptAsTypedAndNamedAtThePress)
{
    const Row& row = GetParam();
    eachBoxOfRow(row, [](Desk&, QWidget* w) { return lh::Entries(w); }, [&](Desk& d, QWidget* w, QWidget* box) {
        // Entered by a click, from elsewhere, the box takes the keys as it
        // takes them with what it holds selected: what the clerk types
        // replaces the figure it shows (one it fills in as it takes the
        // focus too), never joins it, wherever the click fell.
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            const QString keys = QString::fromLatin1(unreadable(*lh::EntryOf(box)).front().typed);
            line->clearFocus();
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(4, line->height() / 2));
            d.wm.settle();
            QTest::keyClicks(line, keys);
            const QString clicked = line->text();
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, keys);
            EXPECT_EQ(clicked, line->text()) << "entered by a click, the keys joined what the box showed";
        }
        // The clerk types what the box cannot read and leaves it: the
        // box shows what it took of the keys (a date without the mask's
        // blanks).
        QString shown;
        for (const Unreadable& u : unreadable(*lh::EntryOf(box))) {
            box->setFocus();
            if (auto* e = qobject_cast<QLineEdit*>(box))
                e->selectAll();
            else if (auto* s = qobject_cast<QAbstractSpinBox*>(box))
                s->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(u.typed));
            const QString took = *lh::EntryOf(box) == lh::Takes::Date ? lh::UnfinishedDate(shownIn(box)) : shownIn(box);
            QTest::keyClick(box, Qt::Key_Tab);
            d.wm.settle();
            if (lh::EntryProblem(box)) {
                shown = took;
                break;
            }
        }
        if (shown.isEmpty()) {
            // Its keys refuse what it cannot read: it holds the digits.
            box->setFocus();
            if (auto* e = qobject_cast<QLineEdit*>(box))
                e->selectAll();
            QTest::keyClicks(box, QS("4x2"));
            EXPECT_EQ(shownIn(box), QS("42"));
            return;
        }
        EXPECT_EQ(shownIn(box), shown) << "shown once left";
        if (!row.press)
            return;
        const QString why = *lh::EntryProblem(box);
        EXPECT_TRUE(why.contains(lh::BoxCaption(box)) && !lh::BoxCaption(box).isEmpty()) << why.toStdString();
        // The press names it, gives it the focus and keeps the text.
        const QStringList file = fileRows(d.db());
        d.prompts.asked.clear();
        box->setFocus();
        row.press(d, w);
        d.wm.settle();
        EXPECT_EQ(d.prompts.messages(), QStringList{why});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, w);
        EXPECT_TRUE(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(shownIn(box), shown) << "kept as typed";
        EXPECT_EQ(changes(file, fileRows(d.db())), QString()) << "written all the same";
    });
}

INSTANTIATE_TEST_SUITE_P(Every, TypedText, ::testing::ValuesIn(rows()), windowRowName);

// The windows of the program whose boxes take money, a date or a number
// each have a row, and each row's window has such a box.
TEST(TypedTextTable, EveryWindowWithAnEntryHasARow)
{
    expectRowsFor(rows(), [](QWidget* w) { return !lh::Entries(w).isEmpty(); });
}

} // namespace typedtext_test
