// Every write of the shared file a press starts, met at a locked file: a
// second process holds the file (BEGIN IMMEDIATE) as the clerk presses. The
// clerk is shown that the press waits, and for what; the runner's box, once
// the wait has run out, says in plain words what was not done and that
// another workstation holds the file, with Retry and Cancel; Cancel (in
// the wait or at the box) leaves the file and every window as they were, and Retry, once the file is free, writes
// what one press on a free file writes. Behind another workstation reading
// one read after another, the press keeps its place while it waits and
// lands as the engine's own busy wait lands a write. The table holds a row for every
// WriteAction the program's libraries declare, and for the navigator's Add,
// Save and Delete of every record screen the registry holds: a write path
// without a row fails TheTableHasARowForEveryWritePath.

#include "tests/presses/desk.h"

#include "levyhall/funds/frmbankdeposits.h"
#include "levyhall/navigation/frmdatalist.h"
#include "levyhall/navigation/frmdatalistrules.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/records/recordscreen.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/upkeep/frmpreferences.h"
#include "platform/grid/grid.h"
#include "platform/settings/settings.h"
#include "plugins/common/frmimport.h"
#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "testsupport/heldwrite.h"
#include "testsupport/printers.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace writepaths_test {

using namespace presses_test;
using QS = QString;

// ---- the rows ---------------------------------------------------------------------------------------

struct Row {
    std::string name;   // the write path: "<window>/<action>", the navigator's "<screen>/KON/<button>"
    const char* action; // the WriteAction whose words the box says
    // Opens the window the clerk's way and types what the press needs.
    std::function<void(Desk&)> prepare;
    // The press, with the answers to what it asks before it writes.
    std::function<void(Desk&)> press;
    // The title of the question after which the other workstation takes
    // the file (a press whose write comes after another write); empty: it
    // holds the file before the press.
    const char* holdAt = "";
};

// The posting screen with parcel 1 added (its lines), ready for the press.
void postingWithParcel(Desk& d, int i = 1)
{
    auto* f = d.show<frmPostPayment>("frmPostPayment");
    d.window = f;
    f->ParcelEntry1->setValue(parcel(i));
    d.click(f->btnAddParcel);
}

// A pick of the posting lines' menu on the first line.
void lineMenu(Desk& d, void (frmPostPayment::*command)())
{
    auto* f = qobject_cast<frmPostPayment*>(d.window.data());
    f->TDBGrid1->setCurrentCell(0, frmPostPayment::colParcel);
    (f->*command)();
    d.wm.settle();
}

// The parcel screen on parcel 1, a row of one of its grids chosen.
void parcelsOn(Desk& d, lh::Grid* (frmParcels::*grid)() const = nullptr, const QString& column = {}, const QVariant& value = {})
{
    auto* p = d.show<frmParcels>("frmParcels");
    d.window = p;
    if (!grid)
        return;
    lh::Grid* g = (p->*grid)();
    lh::db::Recordset& rs = g->dataSource()->recordset();
    for (int r = 0; r < g->rowCount(); ++r)
        if (rs.valueAt(r, rs.fieldIndex(column)).toString() == value.toString())
            g->setRow(r);
}

frmParcels* parcels(Desk& d) { return qobject_cast<frmParcels*>(d.window.data()); }

// The dialog a parcel-screen command opens: typed into and accepted; when
// the clerk cancels at the locked file it opens again on what was typed,
// and the clerk leaves it by its Cancel.
void dialogAccepted(Desk& d, const char* box, const QString& typed)
{
    d.steps.add([box, typed](QWidget* dlg) {
        Desk::typeOver(Desk::child(dlg, box), typed);
        QTest::mouseClick(Desk::child(dlg, "btnAccept"), Qt::LeftButton);
    });
    if (d.cancelling)
        d.steps.add([box, typed](QWidget* dlg) {
            EXPECT_EQ(Desk::child<QLineEdit>(dlg, box)->text(), typed);
            QTest::mouseClick(Desk::child(dlg, "btnCancel"), Qt::LeftButton);
        });
}

// A record screen shown, on its last record when `last`.
std::function<void(Desk&)> recordScreen(const char* name, bool last = false)
{
    return [name, last](Desk& d) {
        d.window = d.show(name);
        if (last)
            d.navigator(d.window, "Last");
    };
}

// A record screen with a box typed over, for Save.
std::function<void(Desk&)> recordTyped(const char* name, const char* box, const char* text)
{
    return [name, box, text](Desk& d) {
        recordScreen(name)(d);
        Desk::typeOver(Desk::child(d.window, box), QString::fromLatin1(text));
    };
}

std::function<void(Desk&)> navigatorPress(const char* key, int answer = 0)
{
    return [key, answer](Desk& d) {
        if (answer)
            d.prompts.answer(answer);
        d.navigator(d.window, key);
    };
}

// The lookup-list editor on the product lines, asking nothing.
lh::Grid* dataList(Desk& d)
{
    for (const lh::Setting* asks : {&lh::stored::ConfirmChanges, &lh::stored::ConfirmDeletes})
        lh::SaveSetting(lh::stored::Program, *asks, QS("0"));
    auto list = std::make_unique<frmDataList>();
    list->applySetup(ProductLinesSetup());
    d.window = d.own(std::move(list));
    return Desk::child<lh::Grid>(d.window, "grdDataList");
}

// Where the clerk's keys go in a grid: its cell editor once one is open.
QWidget* cellTyping(lh::Grid* g)
{
    QLineEdit* editor = g->view()->viewport()->findChild<QLineEdit*>();
    return editor && editor->isVisible() ? static_cast<QWidget*>(editor) : static_cast<QWidget*>(g->view());
}

// The remittance builder with the County list built and every bill marked.
void remittanceMarked(Desk& d)
{
    d.window = d.show("frmCreateRemittance");
    d.prompts.answer(lh::vbYes);
    d.click(d.window, "btnBuild");
    d.click(d.window, "btnSelectAll");
}

std::vector<Row> rows()
{
    using lh::vbYes;
    std::vector<Row> r = {
        // ---- posting
        {"frmPostPayment/AddParcel", "frmPostPayment/AddParcel",
         [](Desk& d) {
             auto* f = d.show<frmPostPayment>("frmPostPayment");
             d.window = f;
             f->ParcelEntry1->setValue(parcel(1));
         },
         [](Desk& d) { d.click(qobject_cast<frmPostPayment*>(d.window.data())->btnAddParcel); }},
        {"frmPostPayment/NewPaymentForParcel", "frmPostPayment/NewPaymentForParcel", [](Desk& d) { parcelsOn(d); },
         [](Desk& d) {
             // Parcels' Post Payment: a new payment for the parcel, the
             // posting screen shown on it, which the clerk leaves.
             if (!d.cancelling)
                 d.steps.add([](QWidget* f) { QTest::mouseClick(Desk::child(f, "btnCancel"), Qt::LeftButton); });
             d.click(parcels(d)->btnPostPayment());
         }},
        {"frmPostPayment/ChangeReceiptNumber", "frmPostPayment/ChangeReceiptNumber", [](Desk& d) { postingWithParcel(d); },
         [](Desk& d) {
             d.prompts.answerInput(QS("777"));
             lineMenu(d, &frmPostPayment::mnuChangeReceiptNumber_Click);
         }},
        {"frmPostPayment/RemoveParcel", "frmPostPayment/RemoveParcel", [](Desk& d) { postingWithParcel(d); },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             lineMenu(d, &frmPostPayment::mnuRemoveParcel_Click);
         }},
        {"frmPostPayment/ClearMoney", "frmPostPayment/ClearMoney",
         [](Desk& d) {
             // Parcels 1 and 6 paid in cash; once parcel 1 has left, the
             // payment is over and the clerk clears its money.
             postingWithParcel(d);
             auto* f = qobject_cast<frmPostPayment*>(d.window.data());
             f->ParcelEntry1->setValue(parcel(6));
             d.click(f->btnAddParcel);
             Desk::typeOver(f->txtNum[0], QS("1200"));
         },
         [](Desk& d) {
             d.prompts.answer(vbYes).answer(vbYes); // remove parcel 1, clear the money
             lineMenu(d, &frmPostPayment::mnuRemoveParcel_Click);
         },
         "Clear the Money of This Payment?"},
        {"frmPostPayment/ClearAllParcels", "frmPostPayment/ClearAllParcels", [](Desk& d) { postingWithParcel(d); },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             d.click(qobject_cast<frmPostPayment*>(d.window.data())->btnClearAllParcels);
         }},
        {"frmPostPayment/TaxTypeUse", "frmPostPayment/TaxTypeUse",
         [](Desk& d) { d.window = d.show<frmPostPayment>("frmPostPayment"); },
         [](Desk& d) {
             QTableWidget* g = qobject_cast<frmPostPayment*>(d.window.data())->grdTaxTypes;
             const QRect tick = g->visualItemRect(g->item(0, 1));
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(tick.left() + 8, tick.center().y()));
             d.wm.settle();
         }},
        {"frmPostPayment/Post", "frmPostPayment/Post",
         [](Desk& d) {
             postingWithParcel(d);
             Desk::typeOver(qobject_cast<frmPostPayment*>(d.window.data())->txtNum[0], QS("600"));
         },
         [](Desk& d) { d.click(qobject_cast<frmPostPayment*>(d.window.data())->btnPostPayment); }},

        // ---- the parcel screen and its dialogs
        {"frmParcels/AddNewOwner", "frmParcels/AddNewOwner", [](Desk& d) { parcelsOn(d); },
         [](Desk& d) {
             dialogAccepted(d, "txtFields0", QS("NEW OWNER"));
             parcels(d)->PrepareOwnersMenu();
             d.pick(parcels(d)->mnuOwners(), "mnuAddNewOwner");
         }},
        {"frmParcels/EditOwner", "frmParcels/EditOwner",
         [](Desk& d) { parcelsOn(d, &frmParcels::grdOwners, QS("Owner 1"), QS("USER OWNER")); },
         [](Desk& d) {
             dialogAccepted(d, "txtFields0", QS("EDITED OWNER"));
             parcels(d)->PrepareOwnersMenu();
             d.pick(parcels(d)->mnuOwners(), "mnuEditOwner");
         }},
        {"frmParcels/DeleteOwner", "frmParcels/DeleteOwner",
         [](Desk& d) { parcelsOn(d, &frmParcels::grdOwners, QS("Owner 1"), QS("USER OWNER")); },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             parcels(d)->PrepareOwnersMenu();
             d.pick(parcels(d)->mnuOwners(), "mnuDeleteOwner");
         }},
        {"frmParcels/MakeCurrentOwner", "frmParcels/MakeCurrentOwner",
         [](Desk& d) { parcelsOn(d, &frmParcels::grdOwners, QS("Owner 1"), QS("USER OWNER")); },
         [](Desk& d) {
             parcels(d)->PrepareOwnersMenu();
             d.pick(parcels(d)->mnuOwners(), "mnuMakeCurrentOwner");
         }},
        {"frmParcels/ChangeAddress", "frmParcels/ChangeAddress", [](Desk& d) { parcelsOn(d); },
         [](Desk& d) {
             dialogAccepted(d, "txtFields0", QS("PO BOX 9"));
             d.pick(parcels(d)->mnuAddress(), "mnuChangeAddress");
         }},
        {"frmParcels/RemoveBill", "frmParcels/RemoveBill",
         [](Desk& d) { parcelsOn(d, &frmParcels::grdAssessedValues, QS("TaxTypeID"), 4); },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             parcels(d)->PrepareBillsMenu();
             d.pick(parcels(d)->mnuBills(), "mnuRemoveBill");
         }},
        {"frmParcels/BackoutPayment", "frmParcels/BackoutPayment",
         [](Desk& d) {
             lh::SaveSetting(lh::stored::Program, lh::stored::LastViewedID.of(QS("frmParcels")), parcel(5));
             parcelsOn(d, &frmParcels::grdAssessedValues, QS("TaxTypeID"), 1);
         },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             parcels(d)->PrepareBillsMenu();
             d.pick(parcels(d)->mnuBills(), "mnuBackoutPayment");
         }},
        {"frmExoneration/Accept", "frmExoneration/Accept",
         [](Desk& d) { parcelsOn(d, &frmParcels::grdAssessedValues, QS("TaxTypeID"), 1); },
         [](Desk& d) {
             // The dialog stays open on what was typed when the clerk cancels.
             d.steps.add([&d](QWidget* dlg) {
                 Desk::typeOver(Desk::child(dlg, "txtNewNum3"), QS("9000"));
                 d.prompts.answer(lh::vbYes);
                 QTest::mouseClick(Desk::child(dlg, "btnAccept"), Qt::LeftButton);
                 if (d.cancelling) {
                     EXPECT_TRUE(dlg->isVisible());
                     EXPECT_EQ(Desk::child<FormattedBox>(dlg, "txtNewNum3")->Value().toLongLong(), 9000);
                     QTest::mouseClick(Desk::child(dlg, "btnCancel"), Qt::LeftButton);
                 }
             });
             parcels(d)->PrepareBillsMenu();
             d.pick(parcels(d)->mnuBills(), "mnuEnterExoneration");
         }},

        // ---- the deposits
        {"frmMakeDeposit/Accept", "frmMakeDeposit/Accept",
         [](Desk& d) {
             d.window = d.show("frmMakeDeposit");
             auto* grid = Desk::child<QTableWidget>(d.window, "grdChecks");
             grid->setCurrentCell(0, 0);
             QTest::keyClick(grid, Qt::Key_Space);
         },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             d.click(d.window, "btnAccept");
         }},
        {"frmBankDeposits/ClearedBank", "frmBankDeposits/ClearedBank", recordScreen("frmBankDeposits"),
         [](Desk& d) {
             auto* g = Desk::child<lh::Grid>(d.window, "grdChecks");
             g->setRow(0);
             g->setCol(frmBankDeposits::ColClearedBank);
             QTest::keyClick(g->view(), Qt::Key_Space);
             d.wm.settle();
         }},
        {"frmBankDeposits/MarkAllCleared", "frmBankDeposits/MarkAllCleared", recordScreen("frmBankDeposits"),
         [](Desk& d) { d.click(d.window, "btnMarkAllCleared"); }},

        // ---- reviews and services
        {"frmAcceptCheckForService/AcceptPayment", "frmAcceptCheckForService/AcceptPayment",
         [](Desk& d) {
             d.window = d.show("frmAcceptCheckForService");
             Desk::typeOver(Desk::child(d.window, "txtFields1"), QS("Hall rental"));
             Desk::typeOver(Desk::child(d.window, "txtNum0"), QS("25"));
         },
         [](Desk& d) { d.click(d.window, "btnAcceptPayment"); }},

        // ---- the remittance builder
        // Opened while a builder gone left its print marks: they are freed.
        {"frmCreateRemittance/Open", "frmCreateRemittance/Open",
         [](Desk& d) {
             d.db().execute("Update AssessedValues Set RemittalID=-1, ReportPage=2 Where PARID=? And TaxTypeID=1", {parcel(3)});
         },
         [](Desk& d) {
             QWidget* w = Screens::Instance(QS("frmCreateRemittance"));
             w->show();
             d.wm.settle();
             QTest::qWait(20); // a cancelled opening leaves from the event loop
         }},
        {"frmCreateRemittance/Print", "frmCreateRemittance/Print", remittanceMarked,
         [](Desk& d) { d.click(d.window, "btnPrintReport"); }},
        {"frmCreateRemittance/Accept", "frmCreateRemittance/Accept",
         [](Desk& d) {
             remittanceMarked(d);
             d.click(d.window, "btnPrintReport");
         },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             d.click(d.window, "btnAcceptRemittance");
         }},
        {"frmCreateRemittance/Cancel", "frmCreateRemittance/Cancel",
         [](Desk& d) {
             remittanceMarked(d);
             d.click(d.window, "btnPrintReport");
         },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             d.click(d.window, "btnCancel");
         }},
        {"frmCreateRemittance/CreateNew", "frmCreateRemittance/CreateNew",
         [](Desk& d) {
             remittanceMarked(d);
             d.click(d.window, "btnPrintReport");
         },
         [](Desk& d) {
             d.prompts.answer(vbYes);
             d.click(d.window, "btnCreateNewRemittance");
         }},

        // ---- the lookup-list editor
        {"frmDataList/SaveLine", "frmDataList/SaveLine",
         [](Desk& d) {
             lh::Grid* g = dataList(d);
             g->setRow(g->rowCount()); // the empty new line
             g->setCol(1);
             for (const QChar c : QS("lanterns"))
                 QTest::keyClick(cellTyping(g), c.toLatin1());
         },
         [](Desk& d) {
             QTest::keyClick(cellTyping(Desk::child<lh::Grid>(d.window, "grdDataList")), Qt::Key_Return);
             d.settle();
         }},
        {"frmDataList/DeleteLine", "frmDataList/DeleteLine", [](Desk& d) { dataList(d)->setRow(1); },
         [](Desk& d) {
             QTest::keyClick(Desk::child<lh::Grid>(d.window, "grdDataList")->view(), Qt::Key_Delete, Qt::ControlModifier);
             d.wm.settle();
         }},

        // ---- the main window and Preferences
        {"frmMenu/ClearAllRecords", "frmMenu/ClearAllRecords",
         [](Desk& d) { d.window = d.own(std::make_unique<frmMenu>()); },
         [](Desk& d) {
             d.prompts.answer(vbYes).answer(vbYes);
             auto* a = d.window->findChild<QAction*>(QS("mnuClearParcels"));
             ASSERT_TRUE(a);
             a->trigger();
             d.wm.settle();
         }},
        {"frmPreferences/Accept", "frmPreferences/Accept",
         [](Desk& d) {
             d.window = d.own(std::make_unique<frmPreferences>(ProgramDatabase()));
             for (QLineEdit* path : d.window->findChildren<QLineEdit*>(QS("txtPath")))
                 if (tv::controlIndex(path) == 1)
                     Desk::typeOver(path, QS("/srv/reports"));
         },
         [](Desk& d) { d.click(d.window, "btnAccept"); }},

        // ---- the plug-ins' forms
        {"frmAddStreetLightBill/Load", "frmAddStreetLightBill/Load", [](Desk&) {},
         [](Desk& d) {
             auto form = std::make_unique<lampwick::frmAddStreetLightBill>(d.db(), lh::plugin::AboutInfo{});
             if (form->Loaded())
                 d.own(std::move(form));
         }},
        {"frmAddStreetLightBill/AddBill", "frmAddStreetLightBill/AddBill",
         [](Desk& d) {
             auto* f = d.own(std::make_unique<lampwick::frmAddStreetLightBill>(d.db(), lh::plugin::AboutInfo{}));
             d.window = f;
             f->setPARID(parcel(6));
             Desk::typeOver(Desk::child(f, "txtAmount"), QS("25.50"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         },
         [](Desk& d) { d.click(d.window, "btnAddBill"); }},
        {"frmImport/Import", "frmImport/Import",
         [](Desk& d) {
             const QString path = d.dir.write(
                 QS("county.csv"),
                 "Code,Parid,Dist,School Dist,Owner 1,Owner 2,Paddr 1,Paddr 2,Paddr 3,Location,Legal 1,Legal 2,Tax Code,Acres,Book,"
                 "Page,LUC,C&G Flag,Land,Bldg,Total,Fair Land,Fair Bldg,Fair Total,County Rate,Cnty Tax,Muni Rate,Muni Tax,Tax Total\r\n"
                 "R,01-009-001.0-001.00,01,101,ABLE ANN,,PO BOX 1,,SAMPLETON PA,1 MILL ROAD,LOT 1,,R,1,1,1,1,,1000,4000,5000,2000,"
                 "8000,10000,4.75,23.75,1.25,6.25,30.00\r\n");
             lh::SaveSetting(lh::stored::Shirefile, lh::stored::CountyImportFile, path);
             auto f = std::make_unique<lh::plugin::frmImport>(lh::plugin::ImportPluginSetup(lh::imports::ImportKind::County), d.db());
             f->Districts = QS("01");
             d.window = d.own(std::move(f));
         },
         [](Desk& d) {
             d.prompts.answer(vbYes); // the file's year imported again: yes
             d.click(d.window, "btnImport");
         }},
    };

    // ---- the navigator of the record screens
    r.push_back({"frmParcels/KON/Save", "KON/Save", recordTyped("frmParcels", "txtFields4", "LOT ONE"), navigatorPress("Save")});
    r.push_back({"frmRefunds/KON/Save", "KON/Save", recordTyped("frmRefunds", "txtFields1", "CALLED"), navigatorPress("Save")});
    r.push_back({"frmBankDeposits/KON/Save", "frmBankDeposits/ChangeDeposit", recordTyped("frmBankDeposits", "txtNum0", "5"),
                 navigatorPress("Save", vbYes)});
    r.push_back({"frmBankDeposits/KON/Add", "KON/Add", recordScreen("frmBankDeposits"), [](Desk& d) {
                     // The deposit is made on the creation screen, which the clerk leaves.
                     if (!d.cancelling)
                         d.steps.add([](QWidget* m) { QTest::mouseClick(Desk::child(m, "btnCancel"), Qt::LeftButton); });
                     d.navigator(d.window, "Add");
                 }});
    for (const char* screen : {"frmTaxTypes", "frmTaxGroups", "frmReceiptCounters"}) {
        const std::string s = screen;
        const char* box = s == "frmTaxTypes" ? "txtReportTitle" : s == "frmTaxGroups" ? "txtReportLine1" : "txtName";
        r.push_back({s + "/KON/Save", "KON/Save", recordTyped(screen, box, "CHANGED"), navigatorPress("Save")});
        r.push_back({s + "/KON/Add", "KON/Add", recordScreen(screen), navigatorPress("Add")});
        r.push_back({s + "/KON/Delete", "KON/Delete", recordScreen(screen, true), navigatorPress("Delete", vbYes)});
    }
    return r;
}

// Boxes other than the runner's that a locked file must never bring up.
QStringList rawErrorBoxes(const lh::test::ScriptedPrompter& p)
{
    QStringList out;
    for (const lh::test::Asked& a : p.asked)
        if (a.title.contains(QS("Program Error")) || a.title.startsWith(QS("Error:")))
            out << a.title + QS(": ") + a.text;
    return out;
}

const WriteAction* actionNamed(const QString& name)
{
    for (const WriteAction* a : WriteAction::All())
        if (a->name() == name)
            return a;
    return nullptr;
}

// A row's name in test output.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class WritePaths : public ::testing::TestWithParam<Row> {};

TEST_P(WritePaths, MetAtALockedFileItWaitsRetryWritesOnceAndCancelLeavesAllAsItWas)
{
    const Row& row = GetParam();
    const WriteAction* action = actionNamed(QString::fromLatin1(row.action));
    ASSERT_TRUE(action) << row.action;

    // One press on a free file: what it writes.
    QStringList written;
    {
        Desk d;
        row.prepare(d);
        const QStringList before = fileRows(d.db());
        row.press(d);
        d.settle();
        written = fileRows(d.db());
        EXPECT_NE(changes(before, written), QString())
            << "the press wrote nothing; it said: " << d.prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(d.steps.done());
        EXPECT_EQ(rawErrorBoxes(d.prompts), QStringList());
    }

    // The press met at the file held by another workstation, which takes
    // it before the press or once the row's question is asked. The clerk is
    // shown that the press waits, and for what, and answers the wait
    // `inWait` (Cancel, or none: the time runs out) and then the runner's
    // box `button`.
    QStringList boxes, waits;
    QStringList file, windows; // as the other workstation took the file
    auto pressHeld = [&](Desk& d, int inWait, int button) {
        std::unique_ptr<lh::test::HeldWrite> other;
        auto hold = [&] {
            file = fileRows(d.db());
            windows = windowsShown();
            other = std::make_unique<lh::test::HeldWrite>(d.sdb.path());
            EXPECT_TRUE(other->held());
        };
        if (!*row.holdAt)
            hold();
        d.prompts.onMessage = [&, button](const lh::MessageRequest& m) {
            if (m.title == QString::fromLatin1(row.holdAt) && !other)
                hold();
            if (m.title != LockedFileTitle())
                return 0;
            EXPECT_EQ(m.style, lh::vbRetryCancel | lh::vbExclamation);
            boxes << m.text;
            if (button == lh::vbRetry)
                other->release();
            return button;
        };
        d.prompts.onWait = [&, inWait](const lh::WaitRequest& w, const std::function<bool()>& again) {
            EXPECT_EQ(w.title, LockedFileTitle());
            waits << w.text;
            if (inWait == lh::vbCancel)
                return inWait;
            return again() ? int(lh::vbOK) : int(lh::vbIgnore);
        };
        d.cancelling = button == lh::vbCancel || inWait == lh::vbCancel;
        row.press(d);
        d.settle();
        d.prompts.onMessage = nullptr;
        d.prompts.onWait = nullptr;
        d.cancelling = false;
        EXPECT_TRUE(d.steps.done());
        EXPECT_EQ(rawErrorBoxes(d.prompts), QStringList());
    };
    for (const bool inWait : {true, false}) {
        SCOPED_TRACE(inWait ? "Cancel while it waits" : "Cancel at the box");
        boxes.clear();
        waits.clear();
        Desk d;
        row.prepare(d);
        pressHeld(d, inWait ? lh::vbCancel : 0, lh::vbCancel);
        EXPECT_EQ(waits, QStringList{WaitingText(action)});
        EXPECT_EQ(boxes, inWait ? QStringList() : QStringList{LockedFileText(action)});
        EXPECT_EQ(changes(file, fileRows(d.db())), QString()) << "Cancel left the file changed";
        EXPECT_EQ(changes(windows, windowsShown()), QString()) << "Cancel left a window changed";
    }
    {
        SCOPED_TRACE("Retry");
        boxes.clear();
        waits.clear();
        Desk d;
        row.prepare(d);
        pressHeld(d, 0, lh::vbRetry);
        EXPECT_EQ(waits, QStringList{WaitingText(action)});
        EXPECT_EQ(boxes, QStringList{LockedFileText(action)});
        EXPECT_EQ(changes(written, fileRows(d.db())), QString()) << "Retry wrote otherwise than one press";
    }
    {
        // Another workstation reading one read after another (2 s each):
        // the press lands as a write with the engine's own busy wait lands,
        // behind the read going on, never behind the reads that begin after
        // it (the engine's pending lock keeps them out while it waits). The
        // two are compared by the reads each let go first, not by the clock.
        SCOPED_TRACE("behind a busy reader");
        boxes.clear();
        waits.clear();
        Desk d;
        row.prepare(d);
        lh::test::BusyReader reader(d.sdb.path());
        int before = reader.nextRead();
        {
            auto plain = lh::db::Connection::open(d.sdb.path());
            plain.execute("PRAGMA user_version = 7");
        }
        const int plainLetFirst = reader.wentFirst(before);
        int whileWaiting = 0;
        d.prompts.onMessage = [&](const lh::MessageRequest& m) {
            if (m.title != LockedFileTitle())
                return 0;
            boxes << m.text;
            return int(lh::vbCancel);
        };
        d.prompts.onWait = [&](const lh::WaitRequest& w, const std::function<bool()>& again) {
            waits << w.text;
            const int at = reader.begun();
            const int answer = d.prompts.waitAsTheWindow(w, again);
            whileWaiting += reader.wentFirst(at);
            return answer;
        };
        before = reader.nextRead();
        row.press(d);
        d.settle();
        d.prompts.onMessage = nullptr;
        d.prompts.onWait = nullptr;
        const int pressLetFirst = reader.wentFirst(before);
        EXPECT_TRUE(d.steps.done());
        EXPECT_EQ(rawErrorBoxes(d.prompts), QStringList());
        EXPECT_EQ(boxes, QStringList()) << "the press gave up behind the reader";
        EXPECT_EQ(changes(written, fileRows(d.db())), QString()) << "behind the reader it wrote otherwise than one press";
        EXPECT_LE(plainLetFirst, 1);
        EXPECT_EQ(whileWaiting, 0) << "reads went first while the press waited (" << pressLetFirst << " before it first wrote, "
                                   << plainLetFirst << " before the engine's own busy wait)";
        EXPECT_LE(whileWaiting, plainLetFirst);
    }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Every, WritePaths, ::testing::ValuesIn(rows()), rowName);

// The write paths are taken from the program: every WriteAction its
// libraries declare (the navigator's, per record screen of the registry,
// as its set-up offers the button), each with a row.
TEST(WritePathsTable, HasARowForEveryWritePath)
{
    Desk d;
    QStringList paths;
    for (const WriteAction* a : WriteAction::All())
        if (!a->name().startsWith(QS("KON/")) && !a->name().startsWith(QS("Test/")))
            paths << a->name();
    for (const QString& name : Screens::Names()) {
        auto* screen = qobject_cast<RecordScreen*>(Screens::Instance(name));
        if (!screen)
            continue;
        const RecordScreenSetup& s = screen->Setup();
        if (!s.readOnly)
            paths << name + QS("/KON/Save");
        if (s.addButton)
            paths << name + QS("/KON/Add");
        if (s.deleteButton)
            paths << name + QS("/KON/Delete");
    }
    // A row covers its own path and the action whose box it meets (the
    // deposits screen's Save is its ChangeDeposit).
    QStringList covered, stale;
    for (const Row& r : rows()) {
        const QString name = QString::fromStdString(r.name);
        covered << name << QString::fromLatin1(r.action);
        if (!paths.contains(name))
            stale << name;
    }
    QStringList missing;
    for (const QString& p : std::as_const(paths))
        if (!covered.contains(p))
            missing << p;
    EXPECT_EQ(missing, QStringList()) << "write paths without a row";
    EXPECT_EQ(stale, QStringList()) << "rows of no write path";
}

} // namespace writepaths_test
