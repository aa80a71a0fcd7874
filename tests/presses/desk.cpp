/*
 * Builds the desk the presses tests work at: a scratch program database seeded with one office's
 * payments and deposit, the program's screens registered, and helpers that show windows, type,
 * click and pick menu commands, then wait for activations and scripted dialog steps to settle.
 * fileRows and windowsShown take snapshots of the file and of the visible windows, and changes
 * diffs two snapshots to show what a press wrote or showed. DialogSteps polls for the active modal
 * window and runs each queued step on the next one, from inside that window's event loop.
 * eachBoxOfRow first gathers the visible box names at one desk, then reopens the row's window at a
 * fresh desk for each box, so every check starts from the same seeded file.
 */
#include "tests/presses/desk.h"

#include "controls/termdial/datebox.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/tests/postingfixture.h"
#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/fundsscreens.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/funds/reviewscreens.h"
#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/moneybox.h"
#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/records/recordscreen.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/records/recordscreen.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/db/definitions.h"
#include "platform/settings/settings.h"
#include "toolvane/formsutil.h"
#include "plugins/common/frmimport.h"
#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "levyhall/shell/upkeep/frmpreferences.h"
#include "testsupport/sqltext.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QTabWidget>
#include <QHash>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

namespace presses_test {

using QS = QString;

// Forwards to the posting fixture, so these tests name parcels exactly as its seed does.
QString parcel(int i) { return posting_test::parcel(i); }

namespace {

// The cell of a grid whose editor `w` is; invalid for any other widget.
QModelIndex cellOf(const QWidget* w)
{
    // A grid's editor is a child of the view's viewport, so both parents are checked; the centre
    // of the editor's geometry, in viewport coordinates, locates its cell.
    const QWidget* viewport = w->parentWidget();
    auto* view = viewport ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view && view->viewport() == viewport ? view->indexAt(w->geometry().center()) : QModelIndex();
}

} // namespace

void seed(lh::db::Connection& db)
{
    using namespace lh::engine;
    // Six parcels, named parcel(1) to parcel(6).
    posting_test::seedOffice(db, 6);
    // Gives parcel 1 assessed values for the screens that show them.
    db.execute("Update AssessedValues Set Total=10000, Rate=10, [Fair Land]=2000, [Fair Bldg]=8000, [Fair Total]=10000, "
                  "Land=1000, Building=4000 Where PARID=?",
               {parcel(1)});
    db.execute("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate, Source) "
                  "Values (?, 'USER OWNER', '', '2020-01-01 00:00:00', 'U')",
               {parcel(1)});
    db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, [Use]) Values (9, 'Zz Unused', 1, 0)");
    // A bill of the clerk's own (not imported), which may be removed.
    db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, [Use]) Values (4, 'Street Lights', 1, 0)");
    // The clerk's own bill of 25.50 on parcel 1, of tax type 4.
    posting_test::addBill(db, parcel(1), 4, "25.50");
    db.execute("Insert Into TaxGroups (ID, GroupName) Values (9, 'Zz Unused')");
    db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (9, 'Zz Unused', 1, 0)");
    // The lookup list is a table made here, with two rows.
    db.execute("Create Table ProductLines (ID Integer Primary Key AutoIncrement, ProductLine Text(50))");
    db.execute("Insert Into ProductLines (ProductLine) Values ('LAMPS'), ('WICKS')");
    db.execute("Insert Into Preferences (BackupPath, ReportPath) Values ('', '')");
    const QDateTime day = posting_test::kFace;
    // Posts one parcel's bills, with an optional check and refund; a failed ASSERT_EQ returns from
    // this lambda only, not from seed.
    auto pay = [&](int i, const char* cash, const char* check, const char* refund = nullptr) {
        PaymentPosting p(db);
        p.AddParcel(parcel(i), BillsToLoad::All, day);
        if (check)
            p.AddCheck(QS("10%1").arg(i), posting_test::cur(check));
        if (refund)
            p.SaveRefund({QS("REFUNDED OWNER"), QS("12 Main St"), QString(), posting_test::cur(refund)});
        const PostOutcome out = p.Post(day, posting_test::cur(cash));
        ASSERT_EQ(out.status, PostOutcome::Posted) << i;
    };
    pay(2, "0", "600");
    pay(3, "600", nullptr);
    pay(4, "0", "600");
    // 650 in cash with a 50 refund saved, so parcel 5 is over-paid and its refund not sent.
    pay(5, "650", nullptr, "50");
    DepositRequest deposit;
    // Only parcel 2's check is deposited, which leaves parcel 4's check "104" still on hand.
    deposit.checkIds = {db.value("Select ID From Checks Where Number='102'").toLongLong()};
    deposit.checkTotal = posting_test::cur("600");
    deposit.date = day.date();
    ASSERT_EQ(AcceptDeposit(db, deposit).status, AcceptOutcome::Accepted);
}

// Every row of every table of the file, in order, and of the connection's
// own work tables: what a press wrote.
QStringList fileRows(lh::db::Connection& db)
{
    QStringList out;
    // Main and temp tables together, ordered by "schema.name" so that two snapshots list tables
    // alike.
    for (const lh::db::Row& t : db.rows("Select 'main.' || name From main.sqlite_master Where type='table' Union All "
                                           "Select 'temp.' || name From temp.sqlite_master Where type='table' Order By 1")) {
        const QString table = t.value(0).toString();
        const QString schema = table.section(u'.', 0, 0), name = table.section(u'.', 1);
        for (const lh::db::Row& r :
             db.rows(lh::test::rawSql(QS("Select * From %1.%2 Order By rowid").arg(schema, lh::db::quoteName(name).text())))) {
            QStringList values;
            for (const QVariant& v : r.values())
                values << (v.isNull() ? QS("<null>") : v.toString());
            // Each line starts with its table, so a diff line shows where the row lives.
            out << table + u':' + values.join(u'|');
        }
    }
    return out;
}

// What every window shown holds: each box's text, each tick, each list's
// choice, each grid's cells, each button's state.
QStringList windowsShown()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Open menus are skipped.
        if (!w->isVisible() || qobject_cast<QMenu*>(w))
            continue;
        out << QS("window ") + w->objectName();
        for (QWidget* c : w->findChildren<QWidget*>()) {
            // A grid's cell editor is not listed on its own; its text is shown under the grid's
            // cell instead.
            if (!c->isVisibleTo(w) || cellOf(c).isValid())
                continue;
            const QString name = c->objectName() + u' ';
            // A box of money, a number or a date by what it holds: its text
            // changes with the focus alone.
            if (auto* m = qobject_cast<MoneyBox*>(c))
                out << name + (m->value() ? m->value()->toString() : QS("<empty>"));
            else if (auto* f = qobject_cast<FormattedBox*>(c); f && f->kind() != FormattedBox::Text)
                out << name + f->Value().toString();
            else if (auto* db = qobject_cast<lh::DateBox*>(c))
                out << name + db->Value().toString();
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                out << name + e->text();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
                out << name + p->toPlainText();
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                out << name + b->text() + (b->isCheckable() && b->isChecked() ? QS(" ticked") : QString()) +
                           (b->isEnabled() ? QString() : QS(" greyed"));
            else if (auto* cb = qobject_cast<QComboBox*>(c))
                out << name + cb->currentText();
            else if (auto* v = qobject_cast<QTableView*>(c)) {
                const QAbstractItemModel* m = v->model();
                // A cell being typed into shows what its editor holds.
                QHash<QModelIndex, QString> typing;
                // Visible line edits in the viewport are cell editors, keyed by the cell cellOf
                // finds for each.
                for (QLineEdit* e : v->viewport()->findChildren<QLineEdit*>())
                    if (e->isVisible())
                        typing.insert(cellOf(e), e->text());
                for (int r = 0; m && r < m->rowCount(); ++r)
                    for (int k = 0; k < m->columnCount(); ++k) {
                        const QModelIndex i = m->index(r, k);
                        // The editor's text is used where there is one, else the model's text; the
                        // check state is appended, so a tick counts too.
                        out << name + QS("%1,%2 ").arg(r).arg(k) + typing.value(i, i.data().toString()) +
                                   i.data(Qt::CheckStateRole).toString();
                    }
            }
        }
    }
    return out;
}

// What one list has that the other lacks, line by line ("-" only before,
// "+" only after); empty when they are alike.
QString changes(const QStringList& before, const QStringList& after)
{
    QStringList out;
    for (const QString& l : before)
        if (!after.contains(l))
            out << u'-' + l;
    for (const QString& l : after)
        if (!before.contains(l))
            out << u'+' + l;
    if (out.isEmpty() && before != after)
        out << QS("(the same lines in another order)");
    return out.join(u'\n');
}

// ---- the desk ----------------------------------------------------------------------------------------

DialogSteps::DialogSteps()
{
    // Polls every 5 ms for a modal window.
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
        QWidget* m = QApplication::activeModalWidget();
        // Once no modal is showing, handled_ is cleared, so the same dialog shown again takes the
        // next step.
        if (!m || !m->isVisible()) {
            handled_ = nullptr;
            return;
        }
        // A modal that has already taken a step gets no second one while it stays shown.
        if (m == handled_ || steps_.empty())
            return;
        handled_ = m;
        // The step leaves the queue before it runs, so done() turns true once the last one is
        // taken.
        auto step = std::move(steps_.front());
        steps_.erase(steps_.begin());
        // A zero-delay shot with `m` as context runs the step from inside the modal's own event
        // loop; Qt drops it if `m` is destroyed first.
        QTimer::singleShot(0, m, [this, m, step] {
            step(m);
            // Left by the step: a showing again is the next one's.
            if (!m->isVisible())
                handled_ = nullptr;
        });
    });
    timer_.start();
}

Desk::Desk()
{
    // The database path is set before seeding, so the program's own connection opens the seeded
    // file.
    sdb.makeProgramDatabase();
    SetOpenDatabasePath(sdb.path());
    seed(db());
    ProgramDatabase().setBusyTimeout(100);
    // The site's districts are kept here and restored by the destructor; the desk works on one
    // district, "01".
    savedDistricts_ = SiteConfig().Districts();
    auto d = std::make_shared<cDistricts>();
    d->Add(QS("01"), QS("North"));
    SiteConfig().setDistricts(d);
    SetReportEngine(&reports_);
    // District 1 is the default, and frmParcels opens on parcel 1 as the last one viewed.
    lh::SaveSetting(LevyhallTitle(), lh::stored::DefaultDistrict, QS("1"));
    lh::SaveSetting(lh::stored::Program, lh::stored::LastViewedID.of(QS("frmParcels")), parcel(1));
    ScreenStack().Clear();
    Screens::Register(QS("frmFilter"), [] { return new frmFilter; });
    RegisterParcelScreens();
    RegisterFundsScreens();
    RegisterReviewScreens();
    RegisterRemittanceScreens();
    RegisterDashboardScreens();
}

Desk::~Desk()
{
    // Windows are hidden before the owned forms and screen instances go, and the registry is
    // emptied, so the next desk starts bare.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w))
            w->hide();
    owned_.clear();
    Screens::DropInstances();
    for (const QString& name : Screens::Names())
        Screens::Unregister(name);
    ScreenStack().Clear();
    SetReportEngine(nullptr);
    SiteConfig().setDistricts(savedDistricts_);
    // Lets events still queued run before the next desk is built.
    QCoreApplication::processEvents();
}

QWidget* Desk::show(const char* name)
{
    // Screens::Instance supplies the registered screen; its two properties are reset before it is
    // shown.
    QWidget* w = Screens::Instance(QString::fromLatin1(name));
    w->setProperty("SearchID", QVariant());
    w->setProperty("SecondTimeThru", false);
    w->show();
    wm.activate(w);
    wm.settle();
    // EXPECT rather than ASSERT, so the window is returned even if it never became active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << name;
    return w;
}

void Desk::showOwn(QWidget* w)
{
    w->show();
    wm.activate(w);
    wm.settle();
}

void Desk::click(QWidget* w)
{
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    wm.settle();
}

void Desk::navigator(QWidget* screen, const char* key)
{
    auto* s = qobject_cast<RecordScreen*>(screen);
    // The navigator's action is clicked through the toolbar button showing it, as a clerk would
    // press it.
    QAction* action = s->KON1()->Button(QString::fromLatin1(key));
    for (QToolButton* b : s->KON1()->Toolbar()->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            click(b);
}

void Desk::typeOver(QWidget* box, const QString& text)
{
    // Selecting all first makes the keys replace the text rather than join it.
    box->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(box))
        t->selectAll();
    QTest::keyClicks(box, text);
}

void Desk::pasteOver(QWidget* box, const QString& text)
{
    // Typing an empty string over the box leaves its text selected, so Ctrl+V replaces it with the
    // clipboard.
    QApplication::clipboard()->setText(text);
    typeOver(box, QString());
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void Desk::pick(QMenu* menu, const char* name)
{
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name));
    // The command must exist, be enabled and be visible, as the clerk would see it.
    ASSERT_TRUE(a && a->isEnabled() && a->isVisible()) << name;
    a->trigger();
    wm.settle();
}

void Desk::settle()
{
    // A dialog a press opens from the event loop comes after the press.
    EXPECT_TRUE(QTest::qWaitFor([this] { return steps.done(); }, 10000)) << "a dialog the steps wait for never came";
    // Activations are settled after the steps are done.
    wm.settle();
}

ProgramWindows programWindows(Desk& d)
{
    ProgramWindows out;
    // The screens as the clerk meets them, loaded: a screen that cannot save
    // (Review Remittals) takes no typing, its boxes read-only.
    for (const QString& name : Screens::Names()) {
        // Each registered screen is made and, if it is a RecordScreen, loaded as the clerk would
        // meet it.
        QWidget* w = Screens::Instance(name);
        if (auto* screen = qobject_cast<RecordScreen*>(w))
            screen->Form_Load();
        out.windows << w;
    }
    auto* parcels = qobject_cast<frmParcels*>(Screens::Instance(QS("frmParcels")));
    // These calls make frmParcels' dialogs, so the findChildren loop below finds them.
    parcels->OwnerDialog();
    parcels->AddressDialog();
    parcels->ExonerationDialog();
    parcels->InterimViewer();
    // Loops over a copy, because the loop body appends to out.windows.
    for (QWidget* w : QList<QWidget*>(out.windows))
        for (QDialog* dlg : w->findChildren<QDialog*>())
            out.windows << dlg;
    // Preferences and the plug-in forms are made here and owned by the result, which keeps them
    // alive.
    out.owned.push_back(std::make_unique<frmPreferences>(ProgramDatabase()));
    out.owned.push_back(std::make_unique<lampwick::frmAddStreetLightBill>(d.db(), lh::plugin::AboutInfo{}));
    for (auto kind : {lh::imports::ImportKind::County, lh::imports::ImportKind::School, lh::imports::ImportKind::Interim})
        out.owned.push_back(std::make_unique<lh::plugin::frmImport>(lh::plugin::ImportPluginSetup(kind), d.db()));
    for (const auto& w : out.owned)
        out.windows << w.get();
    return out;
}

std::function<void(Desk&, const Inside&)> opensScreen(const char* name)
{
    return [name](Desk& d, const Inside& inside) { inside(d.show(name)); };
}

std::function<void(Desk&, const Inside&)> opensImport(int kind, const char* lines)
{
    return [kind, lines](Desk& d, const Inside& inside) {
        const auto k = lh::imports::ImportKind(kind);
        // The file is written to the scratch directory and saved as the kind's last chosen file,
        // so the form opens on it.
        const QString path = d.dir.write(QS("import.csv"), lines);
        const lh::plugin::ImportFormSetup setup = lh::plugin::ImportPluginSetup(k);
        lh::SaveSetting(lh::plugin::frmImport::SettingsOf(k), lh::plugin::frmImport::FileSetting(k), path);
        auto f = std::make_unique<lh::plugin::frmImport>(setup, d.db());
        f->Districts = QS("01");
        inside(d.own(std::move(f)));
    };
}

std::function<void(Desk&, QWidget*)> pressesNavigator(const char* key)
{
    return [key](Desk& d, QWidget* w) { d.navigator(w, key); };
}

std::function<void(Desk&, QWidget*)> pressesButton(const char* name)
{
    // Desk::child EXPECTs the button to exist before it is clicked.
    return [name](Desk&, QWidget* w) { QTest::mouseClick(Desk::child(w, name), Qt::LeftButton); };
}

namespace {

// The page of tabs that holds the box, shown (as the clerk picks its tab).
void reveal(QWidget* box)
{
    // At each tab level above the box, the page holding it is made current, so isVisible can then
    // hold.
    for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(box))
                    tabs->setCurrentIndex(i);
}

} // namespace

QString boxName(const QWidget* box)
{
    QString name = box->objectName();
    // An indexed control gets its index appended, e.g. txtNum with index 0 gives "window/txtNum0".
    if (tv::hasControlIndex(box))
        name += QString::number(tv::controlIndex(box));
    return box->window()->objectName() + u'/' + name;
}

void eachBoxOfRow(const WindowRow& row, const std::function<QList<QWidget*>(Desk&, QWidget* window)>& boxesOf,
                  const std::function<void(Desk&, QWidget* window, QWidget* box)>& check,
                  const std::function<void(Desk&)>& after)
{
    QStringList names;
    {
        // The first desk only gathers names; its scope ends before the checks begin.
        Desk d;
        row.open(d, [&](QWidget* w) {
            for (QWidget* box : boxesOf(d, w)) {
                reveal(box);
                // Only boxes shown once their tab is picked are tried.
                if (box->isVisible())
                    names << boxName(box);
            }
            // A dialog is rejected, so its modal loop ends and open returns.
            if (auto* dlg = qobject_cast<QDialog*>(w))
                dlg->reject();
        });
    }
    ASSERT_FALSE(names.isEmpty()) << row.window << " has no such box";
    for (const QString& name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        // A fresh desk for each box, so one box's check cannot change another's file.
        Desk d;
        bool tried = false;
        row.open(d, [&](QWidget* w) {
            QWidget* box = nullptr;
            // Boxes are found again by name, since each desk makes new widgets; the last match
            // wins.
            for (QWidget* b : boxesOf(d, w))
                if (boxName(b) == name)
                    box = b;
            ASSERT_TRUE(box);
            tried = true;
            reveal(box);
            check(d, w, box);
        });
        // Waits for queued dialog steps; tried confirms `inside` ran.
        d.settle();
        ASSERT_TRUE(tried);
        if (after)
            after(d);
    }
}

void expectRowsFor(const std::vector<WindowRow>& rows, const std::function<bool(QWidget*)>& has)
{
    Desk d;
    // Windows that pass `has` are listed once each by object name; both lists are sorted, so the
    // comparison ignores order.
    const ProgramWindows program = programWindows(d);
    QStringList found;
    for (QWidget* w : program.windows)
        if (has(w) && !found.contains(w->objectName()))
            found << w->objectName();
    QStringList table;
    for (const WindowRow& r : rows)
        table << QString::fromLatin1(r.window);
    found.sort();
    table.sort();
    EXPECT_EQ(found, table);
}

} // namespace presses_test
