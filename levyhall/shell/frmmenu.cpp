/*
 * Main window of the program. It builds the menu bar, the toolbar and a six-panel status bar, and
 * each command runs through run(), which wraps it in RunGuarded and watches the message-box count.
 * Each window activation calls Form_Activate, which runs activateOnce: Update re-enables commands
 * from row checks, and then the top entry of the screen stack is opened. A failing check is shown
 * once per distinct failure. questionsAtScreenEnd_ and skipNextCount_ stop a closing box's
 * reactivation from checking again. The window also clears all records, handles a double Escape as
 * Exit, and ends the program through ender_.
 */
#include "levyhall/shell/frmmenu.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/filenames.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/frmchooseimport.h"
#include "levyhall/shell/frmsetdatabaselocation.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/openurl.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// The declared write action passed to RunDataStep by mnuClearParcels_Click.
const WriteAction kClearAllRecords("frmMenu/ClearAllRecords", "clearing every parcel record");

// Deployment values: the maker's site and its support page.
QString webSite()
{
    // Read on every call, so a newly stored value takes effect without a restart; with none
    // stored, the setting's declared default is returned.
    return lh::GetSetting(LevyhallTitle(), lh::stored::VendorWebSite);
}
QString supportSite()
{
    return lh::GetSetting(LevyhallTitle(), lh::stored::VendorSupportSite);
}
} // namespace

// ---- Clear All Records -----------------------------------------------------------

QStringList ClearAllRecordsTables()
{
    // Tables are cleared in this order, and a new list is returned on each call.
    return {QStringLiteral("Parcels"),        QStringLiteral("Owners"),      QStringLiteral("AssessedValues"),
            QStringLiteral("Checks"),         QStringLiteral("BankDeposits"), QStringLiteral("PaymentPeriods"),
            QStringLiteral("Payments"),       QStringLiteral("Refunds"),     QStringLiteral("Remittals"),
            QStringLiteral("TempChecks"),     QStringLiteral("TempParcels"), QStringLiteral("TempRemittals"),
            QStringLiteral("Services"),       QStringLiteral("TaxGroups"),   QStringLiteral("TaxTypes")};
}

void ClearAllRecordsIn(lh::db::Connection& db)
{
    // The scope declares the shared write for the whole clearing. The commit below is reached only
    // after every listed table has been cleared, so an exception from execute skips it.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::ClearAllRecords);
    lh::db::Transaction tx(db);
    for (const QString& table : ClearAllRecordsTables()) {
        // The work tables may be private to each connection and so absent here.
        if (!lh::db::tableExists(db, table))
            continue;
        db.execute("Delete From " + lh::db::quoteName(table));
    }
    tx.commit();
}

// ---- construction -------------------------------------------------------------------

frmMenu::frmMenu(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(MainCaption());
    // The default ender exits the event loop with code 0. EndProgram calls it at most once.
    ender_ = [] { QCoreApplication::exit(0); };

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    Image1 = new QLabel(QStringLiteral("2006 Levyhall"), central);
    Image1->setObjectName(QStringLiteral("Image1"));
    QFont f = Image1->font();
    f.setPointSize(28);
    f.setBold(true);
    Image1->setFont(f);
    Image1->setStyleSheet(QStringLiteral("color: #2a4d7a;"));
    // The label is sized to its text so that CenterInParent in resizeEvent centres it by that
    // size.
    Image1->adjustSize();
    setCentralWidget(central);

    buildMenus();
    // Lets eventFilter see the Escape presses that the menu bar receives while it keeps keyboard
    // focus.
    menuBar()->installEventFilter(this);
    buildToolbar();
    buildStatusBar();
    resize(800, 560);
}

frmMenu::~frmMenu() = default;

// The name becomes the action's objectName, which is how command() and Update find it. A null slot
// leaves the item with no handler. The location reads, for example, "Sub 'mnuParcels_Click' of
// Form 'frmMenu'".
QAction* frmMenu::addCommand(QMenu* menu, const QString& name, const QString& text, void (frmMenu::*slot)(),
                             const QKeySequence& shortcut)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot, name] {
            run(QStringLiteral("Sub '%1_Click' of Form 'frmMenu'").arg(name), [this, slot] { (this->*slot)(); });
        });
    return a;
}

void frmMenu::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [&](const QString& name, const QString& text) {
        QMenu* m = bar->addMenu(text);
        m->setObjectName(name);
        return m;
    };
    QMenu* mnuFile = menu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    addCommand(mnuFile, QStringLiteral("mnuDatabaseLocation"), QStringLiteral("Set Database Location"),
               &frmMenu::mnuDatabaseLocation_Click);
    addCommand(mnuFile, QStringLiteral("mnuClearParcels"), QStringLiteral("Clear All Records Parcel"),
               &frmMenu::mnuClearParcels_Click);
    addCommand(mnuFile, QStringLiteral("mnuPreferences"), QStringLiteral("Preferences"), &frmMenu::mnuPreferences_Click);
    mnuFile->addSeparator();
    addCommand(mnuFile, QStringLiteral("mnuImportExternal"), QStringLiteral("Import External Data"),
               &frmMenu::mnuImportExternal_Click);
    mnuFile->addSeparator();
    addCommand(mnuFile, QStringLiteral("mnuMakeUpdateDB"), QStringLiteral("Make Update Database"),
               &frmMenu::mnuMakeUpdateDB_Click)
        ->setVisible(false);
    addCommand(mnuFile, QStringLiteral("mnuSetupPrinter"), QStringLiteral("Setup Printer"), nullptr);
    QAction* cp = addCommand(mnuFile, QStringLiteral("mnuCP"), QStringLiteral("Display Check Points"), nullptr);
    cp->setCheckable(true);
    cp->setVisible(false);
    addCommand(mnuFile, QStringLiteral("mnuSendDatabase"), QStringLiteral("Send Database to Vendor"),
               &frmMenu::mnuSendDatabase_Click);
    addCommand(mnuFile, QStringLiteral("mnuListActiveMachines"), QStringLiteral("List Active Machines"),
               &frmMenu::mnuListActiveMachines_Click)
        ->setVisible(false);
    mnuFile->addSeparator();
    addCommand(mnuFile, QStringLiteral("mnuExit"), QStringLiteral("E&xit"), &frmMenu::mnuExit_Click,
               QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* mnuActions = menu(QStringLiteral("mnuActions"), QStringLiteral("&Actions"));
    addCommand(mnuActions, QStringLiteral("mnuPostPayment"), QStringLiteral("Post Payment"),
               &frmMenu::mnuPostPayment_Click);
    addCommand(mnuActions, QStringLiteral("mnuCreateBankDeposit"), QStringLiteral("Create Bank Deposit"),
               &frmMenu::mnuCreateBankDeposit_Click);
    addCommand(mnuActions, QStringLiteral("mnuReceivePaymentForServices"),
               QStringLiteral("Receive Payment for Services"), &frmMenu::mnuReceivePaymentForServices_Click);

    QMenu* mnuEdit = menu(QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    addCommand(mnuEdit, QStringLiteral("mnuParcels"), QStringLiteral("Parcels"), &frmMenu::mnuParcels_Click,
               QKeySequence(Qt::CTRL | Qt::Key_P));
    addCommand(mnuEdit, QStringLiteral("mnuReviewServices"), QStringLiteral("Payments Received For Services"),
               &frmMenu::mnuReviewServices_Click);
    addCommand(mnuEdit, QStringLiteral("mnuPayments"), QStringLiteral("Review Payments"), &frmMenu::mnuPayments_Click);
    addCommand(mnuEdit, QStringLiteral("mnuReviewRemittlas"), QStringLiteral("Review Remittals"),
               &frmMenu::mnuReviewRemittlas_Click);
    addCommand(mnuEdit, QStringLiteral("mnuRefunds"), QStringLiteral("Review Refunds"), &frmMenu::mnuRefunds_Click,
               QKeySequence(Qt::CTRL | Qt::Key_R));
    addCommand(mnuEdit, QStringLiteral("mnuBankDeposits"), QStringLiteral("Bank Deposits"),
               &frmMenu::mnuBankDeposits_Click, QKeySequence(Qt::CTRL | Qt::Key_D));
    QMenu* lookups = mnuEdit->addMenu(QStringLiteral("Lookup Lists"));
    lookups->setObjectName(QStringLiteral("mnuLookupLists"));
    addCommand(lookups, QStringLiteral("mnuReceiptCounters"), QStringLiteral("Receipt Counters"),
               &frmMenu::mnuReceiptCounters_Click);
    addCommand(lookups, QStringLiteral("mnuTaxTypes"), QStringLiteral("Tax types"), &frmMenu::mnuTaxTypes_Click,
               QKeySequence(Qt::CTRL | Qt::Key_T));
    addCommand(lookups, QStringLiteral("mnuTaxGroups"), QStringLiteral("Tax Groups"), &frmMenu::mnuTaxGroups_Click);
    QMenu* users = mnuEdit->addMenu(QStringLiteral("Users"));
    users->setObjectName(QStringLiteral("mnuUsers"));
    // Hiding the submenu's action hides the whole Users menu. Its commands still exist but have no
    // handler.
    users->menuAction()->setVisible(false);
    addCommand(users, QStringLiteral("mnuEditUsers"), QStringLiteral("Edit Users"), nullptr,
               QKeySequence(Qt::CTRL | Qt::Key_U));
    addCommand(users, QStringLiteral("mnuEditUserGroups"), QStringLiteral("Edit User Groups"), nullptr,
               QKeySequence(Qt::CTRL | Qt::Key_G));
    addCommand(users, QStringLiteral("mnuViewActiveUsers"), QStringLiteral("View Active Users"), nullptr)
        ->setVisible(false);

    QMenu* mnuSearch = menu(QStringLiteral("mnuSearch"), QStringLiteral("&Search"));
    addCommand(mnuSearch, QStringLiteral("mnuSearchByReceipt"), QStringLiteral("Find Parcel By Receipt #"),
               &frmMenu::mnuSearchByReceipt_Click);
    addCommand(mnuSearch, QStringLiteral("mnuSearchForPaymentByCheck"), QStringLiteral("Find Payment by Check #"),
               &frmMenu::mnuSearchForPaymentByCheck_Click);

    QMenu* mnuReports = menu(QStringLiteral("mnuReports"), QStringLiteral("&Reports"));
    addCommand(mnuReports, QStringLiteral("mnuDashBoard"), QStringLiteral("DashBoard"), &frmMenu::mnuDashBoard_Click);
    mnuReports->addSeparator();
    addCommand(mnuReports, QStringLiteral("mnuCreateRemittance"), QStringLiteral("Create Remittance Report"),
               &frmMenu::mnuCreateRemittance_Click);
    addCommand(mnuReports, QStringLiteral("mnuPaidParcelsReport"), QStringLiteral("Paid Parcels"),
               &frmMenu::mnuPaidParcelsReport_Click);
    addCommand(mnuReports, QStringLiteral("mnuUnpaidParcelsReport"), QStringLiteral("Unpaid Parcels"),
               &frmMenu::mnuUnpaidParcelsReport_Click);
    addCommand(mnuReports, QStringLiteral("mnuReportManager"), QStringLiteral("Report Manager"), nullptr)
        ->setVisible(false);

    QMenu* mnuHelp = menu(QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    addCommand(mnuHelp, QStringLiteral("mnuVisitWebSite"), QStringLiteral("Visit Corrix Electronics on the WEB"),
               &frmMenu::mnuVisitWebSite_Click);
    addCommand(mnuHelp, QStringLiteral("mnuCheckForUpdates"), QStringLiteral("Check Updates on the Web"),
               &frmMenu::mnuCheckForUpdates_Click)
        ->setVisible(false);
    addCommand(mnuHelp, QStringLiteral("mnuWebUpdate"), QStringLiteral("Web Update"), nullptr)->setVisible(false);
    addCommand(mnuHelp, QStringLiteral("mnuAbout"), QStringLiteral("About Levyhall..."), &frmMenu::mnuAbout_Click);
}

// The objectName is "tb" plus the key, such as "tbParcels", which is one of the names Update
// enables. The data holds the tag that toolbarClicked dispatches on.
QAction* frmMenu::addButton(const QString& key, const QString& caption, const QString& tooltip, const QString& tag)
{
    QAction* a = Toolbar1->addAction(caption);
    a->setObjectName(QStringLiteral("tb") + key);
    a->setToolTip(tooltip);
    a->setProperty("key", key);
    a->setData(tag);
    return a;
}

void frmMenu::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle* st = style();
    addButton(QStringLiteral("Parcels"), QStringLiteral("Parcels"), QStringLiteral("Review All Parcels on File"),
              QStringLiteral("Parcels"))
        ->setIcon(st->standardIcon(QStyle::SP_DirHomeIcon));
    addButton(QStringLiteral("PostPayment"), QStringLiteral("Post Payment"), QStringLiteral("Post a Payment"),
              QStringLiteral("PostPayment"))
        ->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    Toolbar1->addSeparator();

    QAction* lists = addButton(QStringLiteral("Lists"), QStringLiteral("Lists"), QStringLiteral("View/Edit Lists"),
                               QString());
    lists->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    auto* listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("mnuLists"));
    // Entries are named "lst" plus the key, such as "lstTaxGroups", which Update enables. Their
    // tags, such as "Tax Types" with its space, must equal the strings that toolbarClicked
    // compares.
    auto entry = [&](const QString& key, const QString& text, const QString& tag) {
        QAction* a = listMenu->addAction(text);
        a->setObjectName(QStringLiteral("lst") + key);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, a] { toolbarClicked(a); });
    };
    entry(QStringLiteral("ReceiptCounters"), QStringLiteral("Receipt Counters"), QStringLiteral("ReceiptCounters"));
    entry(QStringLiteral("TaxTypes"), QStringLiteral("Tax Types"), QStringLiteral("Tax Types"));
    entry(QStringLiteral("TaxGroups"), QStringLiteral("Tax Groups"), QStringLiteral("Tax Groups"));
    lists->setMenu(listMenu);
    // MenuButtonPopup splits the button so that its arrow opens the list menu.
    if (auto* b = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(lists)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    addButton(QStringLiteral("Dashboard"), QStringLiteral("Dashboard"),
              QStringLiteral("Show A Summary of All Infroamtion in System"), QStringLiteral("Dashboard"))
        ->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
    addButton(QStringLiteral("Prefs"), QStringLiteral("Prefs"), QStringLiteral("Edit Program Preferences"),
              QStringLiteral("Prefs"))
        ->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    addButton(QStringLiteral("Reports"), QStringLiteral("Reports"), QStringLiteral("View/Print Reports"),
              QStringLiteral("Reports"))
        ->setVisible(false);
    Toolbar1->addSeparator();
    addButton(QStringLiteral("Logout"), QStringLiteral("Logout"), QStringLiteral("Logout of system"),
              QStringLiteral("Logout"))
        ->setVisible(false);
    addButton(QStringLiteral("Exit"), QStringLiteral("Exit"), QStringLiteral("Exit program"), QStringLiteral("Exit"))
        ->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* a) {
        // The drop-down's own entries are served by their triggered signals.
        if (a->parent() == Toolbar1)
            toolbarClicked(a);
    });
}

// The tag is read before run. A tag with no match (the Lists button, or the hidden Reports and
// Logout buttons) does nothing.
void frmMenu::toolbarClicked(QAction* a)
{
    const QString tag = a->data().toString();
    run(QStringLiteral("Sub 'Toolbar1_ButtonClick' of Form 'frmMenu'"), [&] {
        if (tag == QLatin1String("Parcels"))
            mnuParcels_Click();
        else if (tag == QLatin1String("PostPayment"))
            mnuPostPayment_Click();
        else if (tag == QLatin1String("Dashboard"))
            mnuDashBoard_Click();
        else if (tag == QLatin1String("Prefs"))
            mnuPreferences_Click();
        else if (tag == QLatin1String("Exit"))
            mnuExit_Click();
        else if (tag == QLatin1String("ReceiptCounters"))
            mnuReceiptCounters_Click();
        else if (tag == QLatin1String("Tax Types"))
            mnuTaxTypes_Click();
        else if (tag == QLatin1String("Tax Groups"))
            mnuTaxGroups_Click();
    });
}

void frmMenu::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Panels are numbered from 1 in this order: Message is 1, ParcelCount 2, Time 5 and Date 6.
    // These are the indices that setStatusPanelText uses elsewhere in this file.
    const QStringList keys = {QStringLiteral("Message"), QStringLiteral("ParcelCount"), QStringLiteral("User"),
                              QStringLiteral("DataFile"), QStringLiteral("Time"),        QStringLiteral("Date")};
    for (int i = 0; i < keys.size(); ++i) {
        QLabel* l = tv::addStatusPanel(bar, i + 1);
        l->setObjectName(keys[i]);
        l->setProperty("key", keys[i]);
    }
    // Filled once at once, so the time and date show before the first one-second tick.
    tickClock();
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("StatusClock"));
    connect(clock, &QTimer::timeout, this, &frmMenu::tickClock);
    clock->start(1000);
}

void frmMenu::tickClock()
{
    const QDateTime now = lh::appClock().now();
    tv::setStatusPanelText(statusBar(), 5, lh::Format(now, lh::formats::TimeOfDay));
    tv::setStatusPanelText(statusBar(), 6, lh::Format(now, lh::formats::ShortDate));
}

void frmMenu::setStatusMessage(const QString& text) { tv::setStatusPanelText(statusBar(), 1, text); }

// Update dereferences the result without a check, so every name it passes must exist among the
// window's children.
QAction* frmMenu::command(const QString& name) const
{
    return qobject_cast<QAction*>(tv::findChildByName(this, name));
}

// ---- counts and activation ------------------------------------------------------------

long frmMenu::count(const lh::db::SqlText& sql)
{
    // Used outside Update. A closed database gives 0, GetSQLValue shows its own errors, and an
    // empty or non-numeric result converts to 0.
    lh::db::Connection& db = ProgramDatabase();
    if (!db.isOpen())
        return 0;
    // GetSQLValue reports its own errors; an empty result counts as 0.
    return long(GetSQLValue(sql, db).toString().toLongLong());
}

// Used only by Update. A failure is kept in countFailure_ instead of being shown, and is returned
// as 0.
long frmMenu::updateCount(const lh::db::SqlText& sql)
{
    lh::db::Connection& db = ProgramDatabase();
    if (!db.isOpen())
        return 0;
    const LookupResult r = TryGetSQLValue(sql, db);
    if (!r.ok()) {
        // The first failure of a round is the one reported; the others
        // (a file without the tables fails every count) count as 0.
        if (!countFailure_)
            countFailure_ = r.error;
        return 0;
    }
    return long(r.text.toLongLong());
}

// Whether a screen has work, as its module's check asks the engine
// (screenregistry.h); a failure is kept as a count's is, and answers no.
bool frmMenu::updateHasWork(const QString& formName)
{
    lh::db::Connection& db = ProgramDatabase();
    if (!db.isOpen())
        return false;
    try {
        // A nullopt answer from HasWork counts as no work.
        return Screens::HasWork(formName, db).value_or(false);
    } catch (const lh::Error& e) {
        if (!countFailure_)
            countFailure_ = e;
        return false;
    }
}

void frmMenu::Update()
{
    // The loop repeats only when the user answers Retry to the failure box; every other path
    // returns.
    for (;;) {
        // Cleared on each pass, so only a failure of this pass is reported.
        countFailure_.reset();
        const long parcels = updateCount("Select Count(*) From Parcels");
        // The parcel count alone enables these six commands, in both the menu and the toolbar.
        const bool hasParcels = parcels > 0;
        for (const char* name :
             {"mnuParcels", "tbParcels", "tbPostPayment", "tbDashboard", "mnuDashBoard", "mnuPostPayment"})
            command(QLatin1String(name))->setEnabled(hasParcels);
        // The other commands only need to know whether there is a row: the
        // first one found answers, where a count would read a county's
        // bills at every activation.
        auto any = [this](const lh::db::SqlText& fromWhere) {
            // Exists gives 1 or 0, so "any" is a yes or no without reading every row.
            return updateCount("Select Exists(Select 1 From " + fromWhere + ")") > 0;
        };
        command(QStringLiteral("mnuPayments"))->setEnabled(any("Payments"));
        command(QStringLiteral("mnuRefunds"))->setEnabled(any("Refunds"));
        command(QStringLiteral("mnuReviewServices"))->setEnabled(any("Services"));
        command(QStringLiteral("mnuReviewRemittlas"))->setEnabled(any("Remittals"));
        // A bill is paid: the remittance module's question to its engine.
        command(QStringLiteral("mnuCreateRemittance"))->setEnabled(updateHasWork(QStringLiteral("frmCreateRemittance")));
        const bool groups = any("TaxGroups");
        const bool types = any("TaxTypes");
        command(QStringLiteral("mnuTaxGroups"))->setEnabled(groups);
        command(QStringLiteral("mnuTaxTypes"))->setEnabled(types);
        command(QStringLiteral("lstTaxGroups"))->setEnabled(groups);
        command(QStringLiteral("lstTaxTypes"))->setEnabled(types);
        // "###,##0" groups thousands, so 12345 shows as "12,345"; a failed count shows 0.
        tv::setStatusPanelText(statusBar(), 2, lh::Format(qint64(parcels), QStringLiteral("###,##0")));

        if (!countFailure_) {
            // Success forgets the last failure shown, so a later failure is shown again even if it
            // is the same one.
            reportedCountFailure_.clear();
            return;
        }
        // A failing count is reported once, until something changes.
        const QString failure = ProgramDatabase().path() + u'\n' + QString::number(countFailure_->number()) + u'\n' +
                                countFailure_->description();
        if (failure == reportedCountFailure_)
            return;
        reportedCountFailure_ = failure;
        // Any answer but Retry ends here. Retry clears the key and loops, so the checks run again.
        if (ShowDataError(*countFailure_) != lh::vbRetry)
            return;
        reportedCountFailure_.clear(); // Retry: a failure again is shown again
    }
}

bool frmMenu::event(QEvent* e)
{
    // Every activation reaches Form_Activate through run; the event is still passed to the base
    // class afterwards.
    if (e->type() == QEvent::WindowActivate)
        run(QStringLiteral("Sub 'Form_Activate' of Form 'frmMenu'"), [this] { Form_Activate(); });
    return QMainWindow::event(e);
}

void frmMenu::run(const QString& location, const std::function<void()>& work)
{
    // Compares the message-box count before and after the work, to tell whether a box closed
    // during the handler.
    const quint64 before = lh::questionCount();
    RunGuarded(location, LevyhallTitle().name(), work);
    const quint64 after = lh::questionCount();
    // A box of this window's own closed last: the window manager gives the
    // window back to it, and that activation must not count again (a
    // failing count would show its box on every such activation).
    if (after != before && after != questionsAtScreenEnd_)
        skipNextCount_ = true;
}

bool frmMenu::showScreen(const QString& formName)
{
    // The count is taken after the modal screen returns, so run can tell boxes shown inside the
    // screen from this window's own later boxes.
    const bool shown = Screens::ShowModal(formName);
    questionsAtScreenEnd_ = lh::questionCount();
    return shown;
}

void frmMenu::showScreen(QWidget* window)
{
    Screens::ShowModal(window);
    questionsAtScreenEnd_ = lh::questionCount();
}

void frmMenu::showDialog(const std::function<void()>& show)
{
    show();
    questionsAtScreenEnd_ = lh::questionCount();
}

void frmMenu::Form_Activate()
{
    // A screen shown from here activates this window again when it hides,
    // possibly before the call that showed it has returned: that activation
    // is served once the current one is done.
    if (inActivate_) {
        activatePending_ = true;
        return;
    }
    // Set before the loop, so an activation during activateOnce only sets activatePending_ and is
    // then served by the loop.
    inActivate_ = true;
    // An exception resets the guard before it is rethrown to run's RunGuarded, so later
    // activations are not swallowed.
    try {
        do {
            activatePending_ = false;
            activateOnce();
        } while (activatePending_ && !ending_);
    } catch (...) {
        inActivate_ = false;
        throw;
    }
    inActivate_ = false;
}

void frmMenu::activateOnce()
{
    // The skip flag is consumed by one activation.
    if (skipNextCount_)
        skipNextCount_ = false;
    else
        Update();
    Toolbar1->setEnabled(true);
    MouseNormal();
    cScreenStack& stack = ScreenStack();
    // One entry is popped per activation. Each screen shown here reactivates the window when it
    // hides, which serves the next entry.
    if (stack.Count() > 0) {
        const auto entry = stack.Pop();
        // Names are compared in upper case, so the stack's screen names match without regard to
        // case.
        const QString name = entry->ScreenName.toUpper();
        if (name == QLatin1String("PARCELS")) {
            // The record is set on the screen's instance before the click handler shows it.
            showOnRecord(QStringLiteral("frmParcels"), entry->SearchID);
            mnuParcels_Click();
        } else if (name == QLatin1String("PAYMENTS")) {
            // A Payments entry is acted on only when payments exist; otherwise it is dropped
            // without a message.
            if (count("Select Count(*) from Payments") > 0) {
                showOnRecord(QStringLiteral("frmPayments"), entry->SearchID);
                mnuPayments_Click();
            }
        } else if (name == QLatin1String("REMITTALS")) {
            showOnRecord(QStringLiteral("frmRemittals"), entry->SearchID);
            mnuReviewRemittlas_Click();
        } else if (name == QLatin1String("BANKDEPOSITS")) {
            showOnRecord(QStringLiteral("frmBankDeposits"), entry->SearchID);
            mnuBankDeposits_Click();
        } else if (name == QLatin1String("REFUNDS")) {
            showOnRecord(QStringLiteral("frmRefunds"), entry->SearchID);
            mnuRefunds_Click();
        }
        // any other name: the entry is dropped
    }
    MouseNormal();
}

void frmMenu::showOnRecord(const QString& formName, const QVariant& searchID)
{
    // With no instance of the screen, nothing is set. SecondTimeThru is cleared so that the screen
    // uses the new SearchID.
    if (QWidget* w = Screens::Instance(formName)) {
        w->setProperty("SecondTimeThru", false);
        w->setProperty("SearchID", searchID);
    }
}

// ---- keys, resizing, ending ---------------------------------------------------------------

void frmMenu::keyPressEvent(QKeyEvent* e)
{
    // Escape is never passed to the base class; every other key is.
    if (e->key() == Qt::Key_Escape) {
        // Already counted on its way through the menu bar.
        if (e != escapeCounted_)
            escapePressed();
        escapeCounted_ = nullptr;
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool frmMenu::eventFilter(QObject* watched, QEvent* e)
{
    // After a menu was opened from the keyboard the menu bar keeps the
    // focus, so the Escape presses reach it rather than this window: they
    // count as the window's own. The menu bar still handles them (leaving
    // its keyboard mode).
    if (watched == menuBar()) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            escapePressed();
            // The event's address is kept only until the next key release or focus loss, so a
            // later event at the same address is not mistaken for it.
            escapeCounted_ = e;
        } else if (e->type() == QEvent::KeyRelease || e->type() == QEvent::FocusOut) {
            escapeCounted_ = nullptr;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmMenu::escapePressed()
{
    // A monotonic clock: a press just after midnight is no "second press".
    const qint64 now = lh::appClock().monotonicMs();
    // Presses at 1000 and 1300 ms are 300 ms apart, under 500, so the second one exits. A single
    // press only records its time.
    const bool twice = escapeSeen_ && now - lastEscapeMs_ < 500;
    escapeSeen_ = true;
    lastEscapeMs_ = now;
    if (twice)
        run(QStringLiteral("Sub 'Form_KeyDown' of Form 'frmMenu'"), [this] { mnuExit_Click(); });
}

void frmMenu::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The base class lays out first, so the label is centred in its new size.
    if (Image1)
        CenterInParent(Image1);
}

void frmMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    EndProgram();
}

void frmMenu::EndProgram()
{
    // ender_ runs at most once, and ending_ also stops Form_Activate's loop.
    if (ending_)
        return;
    ending_ = true;
    if (ender_)
        ender_();
}

// ---- File ---------------------------------------------------------------------------------

void frmMenu::mnuDatabaseLocation_Click()
{
    setStatusMessage(QStringLiteral("Loading Database location screen Screen..."));
    MouseBusy();
    // Shown through showDialog so that the box count is recorded when the dialog closes.
    showDialog([] {
        frmSetDatabaseLocation dlg;
        dlg.exec();
    });
    MouseNormal();
}

void frmMenu::mnuClearParcels_Click()
{
    // Two confirmations are needed. The defaults are Cancel in the first and No in the second, so
    // pressing Enter alone never clears.
    if (lh::MsgBox(QStringLiteral("This Function will clear all Parcel records\r\n\r\nAre you sure?"),
                   lh::vbYesNoCancel | lh::vbDefaultButton3 | lh::vbQuestion, QStringLiteral("Clear All Parcels?")) !=
        lh::vbYes)
        return;
    if (lh::MsgBox(QStringLiteral("Are you really sure you wish to take this action?\r\n\r\nAll Information will be "
                                  "DELETED"),
                   lh::vbYesNoCancel | lh::vbDefaultButton2 | lh::vbCritical,
                   QStringLiteral("Delete ALL Parcels From Database")) != lh::vbYes)
        return;
    // Update runs afterwards so that commands which need rows are disabled once the tables are
    // empty.
    RunDataStep(kClearAllRecords, [] { ClearAllRecordsIn(ProgramDatabase()); });
    Update();
}

void frmMenu::mnuPreferences_Click()
{
    showDialog([this] { ShowPreferences(ProgramDatabase(), this); });
}

void frmMenu::mnuImportExternal_Click()
{
    frmChooseImport dlg;
    // Each import that succeeds refreshes the commands while the dialog is still open; the
    // connection ends when dlg is destroyed.
    connect(&dlg, &frmChooseImport::refreshRequested, this, &frmMenu::Update);
    showDialog([&dlg] { dlg.exec(); });
}

void frmMenu::mnuMakeUpdateDB_Click()
{
    MakeUpdateDatabase(ProgramDatabase().path(), QDir(ProgramFolder()).filePath(lh::files::UpdateDatabase));
}

void frmMenu::mnuSendDatabase_Click() { SendDatabase(ProgramDatabase()); }

void frmMenu::mnuListActiveMachines_Click() { ListActiveMachines(QString()); }

void frmMenu::mnuExit_Click()
{
    // The splash is unloaded before the window hides and the program ends.
    if (SplashLoaded())
        Splash().Unload();
    hide();
    EndProgram();
}

// ---- Actions, Edit ----------------------------------------------------------------------------

void frmMenu::mnuPostPayment_Click()
{
    // SingleEntry is cleared on the screen instance before it is shown, if an instance exists.
    if (QWidget* w = Screens::Instance(QStringLiteral("frmPostPayment")))
        w->setProperty("SingleEntry", false);
    showScreen(QStringLiteral("frmPostPayment"));
}

void frmMenu::mnuCreateBankDeposit_Click() { showScreen(QStringLiteral("frmMakeDeposit")); }
void frmMenu::mnuReceivePaymentForServices_Click() { showScreen(QStringLiteral("frmAcceptCheckForService")); }
void frmMenu::mnuParcels_Click() { showScreen(QStringLiteral("frmParcels")); }
void frmMenu::mnuReviewServices_Click() { showScreen(QStringLiteral("frmReviewServices")); }
void frmMenu::mnuPayments_Click() { showScreen(QStringLiteral("frmPayments")); }
void frmMenu::mnuReviewRemittlas_Click() { showScreen(QStringLiteral("frmRemittals")); }

void frmMenu::mnuRefunds_Click()
{
    // A closed database counts as 0, so the no-refunds message is shown.
    if (count("Select Count(*) from Refunds") != 0)
        showScreen(QStringLiteral("frmRefunds"));
    else
        lh::MsgBox(QStringLiteral("Sorry, there are no Refunds to review."), lh::vbInformation);
}

void frmMenu::mnuBankDeposits_Click()
{
    // With no deposits, the user is offered frmMakeDeposit. frmBankDeposits opens only if that
    // screen reports it was shown and a deposit now exists.
    if (count("Select Count(*) from BankDeposits") != 0) {
        showScreen(QStringLiteral("frmBankDeposits"));
        return;
    }
    if (lh::MsgBox(QStringLiteral("There are no Bank Deposits.\r\n\r\nWould you like to create one?"),
                   lh::vbYesNoCancel | lh::vbQuestion, QStringLiteral("Make New Bank Deposit?")) != lh::vbYes)
        return;
    if (!showScreen(QStringLiteral("frmMakeDeposit")))
        return;
    if (count("Select Count(*) from BankDeposits") > 0)
        showScreen(QStringLiteral("frmBankDeposits"));
}

void frmMenu::mnuReceiptCounters_Click() { showScreen(QStringLiteral("frmReceiptCounters")); }
void frmMenu::mnuTaxTypes_Click() { showScreen(QStringLiteral("frmTaxTypes")); }
void frmMenu::mnuTaxGroups_Click() { showScreen(QStringLiteral("frmTaxGroups")); }

// ---- Search ----------------------------------------------------------------------------------------

void frmMenu::showSearchResult(const QString& finderSql, const QString& fieldDefs, const QString& target)
{
    QWidget* finder = Screens::Instance(QStringLiteral("frmFilter"));
    if (!finder) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    // The finder is configured through properties, and after it closes its FoundID property is
    // read back.
    finder->setProperty("RS", finderSql);
    finder->setProperty("Title", QStringLiteral("Select Parcel from the list below"));
    finder->setProperty("FieldDefs", fieldDefs);
    showScreen(finder);
    const QVariant found = finder->property("FoundID");
    // An invalid, null or blank FoundID means nothing was chosen.
    if (!found.isValid() || found.isNull() || found.toString().trimmed().isEmpty())
        return;
    bool numeric = false;
    const double n = found.toString().toDouble(&numeric);
    // A numeric id of zero or less, such as "0" or "-1", is ignored; non-numeric text passes
    // through.
    if (numeric && n <= 0)
        return;
    // The target screen is put on the found record before it is shown.
    showOnRecord(target, found);
    showScreen(target);
}

void frmMenu::mnuSearchByReceipt_Click()
{
    showSearchResult(
        QStringLiteral("SELECT AssessedValues.ParID, AssessedValues.ReceiptNumber, Parcels.Parid, Payments.DatePosted, "
                       "TaxTypes.Type, AssessedValues.AmountPaid "
                       "FROM ((AssessedValues INNER JOIN Parcels ON AssessedValues.ParID = Parcels.Parid) INNER JOIN "
                       "Payments ON AssessedValues.PaymentID = Payments.ID) INNER JOIN TaxTypes ON "
                       "AssessedValues.TaxTypeID = TaxTypes.ID "
                       "ORDER BY AssessedValues.ReceiptNumber;"),
        QStringLiteral("PARID~0|Receipt~15~L~~AssessedValues.ReceiptNumber|Parcel ID~40~L|Date~15~L|Tax "
                       "Type~15~L|Amount Paid~15~L"),
        QStringLiteral("frmParcels"));
}

void frmMenu::mnuSearchForPaymentByCheck_Click()
{
    showSearchResult(QStringLiteral("SELECT Checks.PaymentID, Checks.Number, Checks.DateReceived, Checks.Amount "
                                    "FROM Checks INNER JOIN Payments ON Checks.PaymentID = Payments.ID "
                                    "WHERE (((Checks.PaymentID)>0));"),
                     QStringLiteral("PaymentID~0|Check #~15~L~~Checks.Number|Date~15~L|Amount~15~L"),
                     QStringLiteral("frmPayments"));
}

// ---- Reports, Help ------------------------------------------------------------------------------

void frmMenu::mnuDashBoard_Click() { showScreen(QStringLiteral("frmDashBoard")); }
void frmMenu::mnuCreateRemittance_Click() { showScreen(QStringLiteral("frmCreateRemittance")); }
void frmMenu::mnuPaidParcelsReport_Click() { showScreen(QStringLiteral("frmPaidParcelsReport")); }
void frmMenu::mnuUnpaidParcelsReport_Click() { showScreen(QStringLiteral("frmUnpaidParcelsReport")); }

void frmMenu::mnuVisitWebSite_Click() { OpenURL(webSite()); }

void frmMenu::mnuCheckForUpdates_Click()
{
    BrennaFunctions bf;
    const QString date = bf.FancyDate(QVariant(QFileInfo(ProgramPath()).lastModified()), true, true, false, true, false);
    const QString text = QStringLiteral("You will now be taken to the support site, where newer versions of the "
                                        "program can be found.\r\rYour version: %1\rProgram date: %2")
                             .arg(QStringLiteral(LH_VERSION), date);
    // Only OK opens the support site, and then the program ends.
    if (lh::MsgBox(text, lh::vbOKCancel | lh::vbInformation, QStringLiteral("Connect to Support Site.")) != lh::vbOK)
        return;
    OpenURL(supportSite());
    EndProgram();
}

void frmMenu::mnuAbout_Click()
{
    // The splash window is reused as the About box and made application-modal before it runs.
    frmSplash& about = Splash();
    about.setWindowModality(Qt::ApplicationModal);
    showDialog([&about] { about.exec(); });
}
