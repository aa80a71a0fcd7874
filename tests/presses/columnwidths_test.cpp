// Every box whose text goes into a column takes what the column holds, and
// one character more is refused at the accepting press, naming the box,
// which keeps the focus and what was typed; the column's whole width is
// stored. The boxes are taken from the windows themselves: the record
// screens' bound boxes and every box a window ties to its column where the
// box is made, on every registered screen, the dialogs they open,
// Preferences and the plug-ins' forms. A window with such a box and no row
// fails EveryWindowWithABoxOfAColumnHasARow.

#include "tests/presses/desk.h"

#include "levyhall/navigation/kon.h"
#include "levyhall/navigation/konactions.h"
#include "levyhall/parcels/frmissuerefund.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/records/recordscreen.h"
#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/upkeep/frmpreferences.h"
#include "platform/db/definitions.h"
#include "platform/settings/settings.h"
#include "plugins/common/frmimport.h"
#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace columnwidths_test {

using namespace presses_test;
using QS = QString;

// A box of a window and the column it goes into.
struct ColumnBox {
    QPointer<QWidget> box;
    ColumnTie column;
    int width = 0; // the column's text size
};

// The boxes of the window whose text goes into a text column: its record
// navigator's bound boxes and the boxes it ties to their columns, those the
// clerk can type into.
QList<ColumnBox> columnBoxes(QWidget* window, lh::db::Connection& db)
{
    QList<ColumnBox> out;
    auto add = [&](QWidget* box, const ColumnTie& tie) {
        auto* line = qobject_cast<QLineEdit*>(box);
        auto* text = qobject_cast<QPlainTextEdit*>(box);
        if ((!line && !text) || (line && line->isReadOnly()) || (text && text->isReadOnly()))
            return;
        const lh::db::FieldInfo f = ColumnOf(db, tie.table, tie.column);
        if (f.type == lh::db::FieldType::Text && f.size > 0)
            out.append({box, tie, f.size});
    };
    if (auto* screen = qobject_cast<RecordScreen*>(window))
        for (const auto& [box, field] : KonBoundFields::of(screen->daoMain())->Bound())
            add(box, {screen->Setup().tableName, field});
    for (QWidget* box : TiedBoxes(window))
        add(box, *TieOf(box));
    return out;
}


// The texts of the window's labels, as a caption is read.
QStringList captions(const QWidget* window)
{
    QStringList out;
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        QString t = l->text().remove(u'&').trimmed();
        if (t.endsWith(u':'))
            t.chop(1);
        if (!t.isEmpty())
            out << t.trimmed();
    }
    return out;
}

using Row = WindowRow;

// A dialog of the parcel screen, opened by a menu command on parcel 1.
std::function<void(Desk&, const Inside&)> parcelsDialog(QMenu* (frmParcels::*menu)() const, const char* command)
{
    return [menu, command](Desk& d, const Inside& inside) {
        auto* p = d.show<frmParcels>("frmParcels");
        p->PrepareOwnersMenu();
        d.steps.add(inside);
        d.pick((p->*menu)(), command);
        d.settle();
    };
}

std::vector<WindowRow> rows()
{
    return {
        {"frmParcels", opensScreen("frmParcels"), pressesNavigator("Save")},
        {"frmRefunds", opensScreen("frmRefunds"), pressesNavigator("Save")},
        {"frmTaxTypes", opensScreen("frmTaxTypes"), pressesNavigator("Save")},
        {"frmTaxGroups", opensScreen("frmTaxGroups"), pressesNavigator("Save")},
        {"frmReceiptCounters", opensScreen("frmReceiptCounters"), pressesNavigator("Save")},
        {"frmAddNewOwner", parcelsDialog(&frmParcels::mnuOwners, "mnuAddNewOwner"),
         pressesButton("btnAccept")},
        {"frmEditAddress", parcelsDialog(&frmParcels::mnuAddress, "mnuChangeAddress"),
         pressesButton("btnAccept")},
        // The check typed into the payment goes into its work table first.
        {"frmPostPayment",
         [](Desk& d, const Inside& inside) {
             auto* f = d.show<frmPostPayment>("frmPostPayment");
             f->ParcelEntry1->setValue(parcel(1));
             d.click(f->btnAddParcel);
             Desk::typeOver(f->txtNum[1], QS("10"));
             inside(f);
         },
         [](Desk& d, QWidget* w) { d.click(qobject_cast<frmPostPayment*>(w)->btnAddCheck); }, "TempChecks"},
        // The refund of an over-payment, into its work table first.
        {"frmIssueRefund",
         [](Desk& d, const Inside& inside) {
             auto* f = d.show<frmPostPayment>("frmPostPayment");
             f->ParcelEntry1->setValue(parcel(1));
             d.click(f->btnAddParcel);
             Desk::typeOver(f->txtNum[0], QS("650"));
             QTest::keyClick(f->txtNum[0], Qt::Key_Tab);
             d.steps.add(inside);
             d.click(f->btnIssueRefund);
             d.settle();
         },
         pressesButton("Command1"), "TempRefunds"},
        {"frmAcceptCheckForService",
         [](Desk& d, const Inside& inside) {
             QWidget* w = d.show("frmAcceptCheckForService");
             Desk::typeOver(Desk::child(w, "txtFields1"), QS("Hall rental"));
             Desk::typeOver(Desk::child(w, "txtFields0"), QS("2001"));
             Desk::typeOver(Desk::child(w, "txtNum1"), QS("25"));
             inside(w);
         },
         pressesButton("btnAcceptPayment")},
        {"frmPreferences",
         [](Desk& d, const Inside& inside) { inside(d.own(std::make_unique<frmPreferences>(ProgramDatabase()))); },
         pressesButton("btnAccept")},
        // An interim file of parcel 1, under the fiscal sub year typed.
        {"frmImport",
         opensImport(int(lh::imports::ImportKind::Interim),
                     "ID,Parid,Location,Owner,Class,COUNTY/MUNI DATE,C/M MONTHS,SCHOOL DATE,SCHOOL MONTHS,B/T,REASON,PREV LAND,"
                     "PREV BLDG,PREV TOTAL,CURR LAND,CURR BLDG,CURR TOTAL,ASMT CHANGE LAND,ASMT CHANGE BLDG,ASMT CHANGE TOTAL,"
                     "CNTY TX DOLLARS,MUNI TX DOLLARS,SCHOOL TX DOLLARS,Book,Page,LUC,SchoolCode,Addr1,Addr2,Addr3\r\n"
                     "01,01-001-001.0-001.00,1 MILL ROAD,ABLE ANN,R,07/01/2026,6,,,BUILDING ONLY,GARAGE,1000,4000,5000,1000,6000,"
                     "7000,0,2000,2000,4.75,1.25,,1,1,1,101,PO BOX 1,,SAMPLETON PA\r\n"),
         pressesButton("btnImport")},
    };
}

class ColumnWidths : public ::testing::TestWithParam<WindowRow> {};

// Each box of the row's window: one character more than its column holds is
// refused at the press, naming the box, which keeps the focus and the text,
// and nothing of it is stored; the column's whole width is stored.
TEST_P(ColumnWidths, EveryBoxTakesItsColumnsWidthAndRefusesOneMoreNamingIt)
{
    const Row& row = GetParam();
    ColumnTie column;
    QString full;
    auto boxes = [](Desk& d, QWidget* w) {
        QList<QWidget*> out;
        for (const ColumnBox& b : columnBoxes(w, d.db()))
            out << b.box;
        return out;
    };
    eachBoxOfRow(
        row, boxes,
        [&](Desk& d, QWidget* w, QWidget* b) {
            ColumnBox box;
            for (const ColumnBox& c : columnBoxes(w, d.db()))
                if (c.box == b)
                    box = c;
            column = box.column;
            full = QString(box.width, u'W');
            // One more: refused naming the box, nothing stored.
            Desk::pasteOver(b, full + u'W');
            d.prompts.asked.clear();
            row.press(d, w);
            d.wm.settle();
            const QStringList said = d.prompts.messages();
            ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
            const QString tail = QS(" holds at most %1 characters.").arg(box.width);
            EXPECT_TRUE(said.first().endsWith(tail)) << said.first().toStdString();
            EXPECT_TRUE(captions(w).contains(said.first().chopped(tail.size()))) << said.first().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), b);
            const QString kept = qobject_cast<QLineEdit*>(b) ? qobject_cast<QLineEdit*>(b)->text()
                                                             : qobject_cast<QPlainTextEdit*>(b)->toPlainText();
            EXPECT_EQ(kept, full + u'W');
            EXPECT_TRUE(w->isVisible());
            // The column's width: taken.
            Desk::pasteOver(b, full);
            d.prompts.asked.clear();
            row.press(d, w);
            d.wm.settle();
        },
        [&](Desk& d) {
            const QString table = row.storedIn ? QString::fromLatin1(row.storedIn) : column.table;
            EXPECT_EQ(d.db()
                          .value("Select Count(*) From " + lh::db::quoteName(table) + " Where " + lh::db::quoteName(column.column) + "=?",
                                 {full})
                          .toInt(),
                      1)
                << "stored in " << table.toStdString() << "." << column.column.toStdString() << "; said "
                << d.prompts.messages().join(u'|').toStdString();
        });
}

INSTANTIATE_TEST_SUITE_P(Every, ColumnWidths, ::testing::ValuesIn(rows()), windowRowName);

// The windows are the registered screens, the dialogs they open,
// Preferences and the plug-ins' forms; each that has a box of a column has a
// row, and each row's window has one.
TEST(ColumnWidthsTable, EveryWindowWithABoxOfAColumnHasARow)
{
    expectRowsFor(rows(), [](QWidget* w) { return !columnBoxes(w, ProgramDatabase()).isEmpty(); });
}

} // namespace columnwidths_test
