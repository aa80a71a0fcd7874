#pragma once
// frmMenu: the main window. Every screen and dialog is shown modally over
// it; on every activation it recounts the key tables to enable its
// commands, shows the parcel count, and serves the screen stack (one entry
// per activation). Closing it in any way ends the program.
//
// Menu items and toolbar buttons are QActions found by objectName: the
// menu items by their names (mnuParcels, mnuPostPayment, ...), the toolbar
// buttons as "tb" + their key (tbParcels, tbPostPayment, tbLists,
// tbDashboard, tbPrefs, tbReports, tbLogout, tbExit) and the entries of the
// "Lists" drop-down as "lst" + their key (lstReceiptCounters, lstTaxTypes,
// lstTaxGroups). Status panels are tv::statusPanel(statusBar(), 1..6) with
// the objectNames Message, ParcelCount, User, DataFile, Time, Date.
//
// The screens of the other subsystems are opened through Screens (see
// screenregistry.h).

#include "platform/db/connection.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QToolBar;

// The tables "Clear All Records" empties, in order.
QStringList ClearAllRecordsTables();
// Empties them in one transaction (tables that do not exist are passed
// over); all land or none. Errors (lh::Error) reach the caller.
void ClearAllRecordsIn(lh::db::Connection& db);

class frmMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMenu(QWidget* parent = nullptr);
    ~frmMenu() override;

    // Recounts and re-enables the commands, shows the parcel count.
    void Update();
    // What runs on every activation: Update, then one screen-stack entry.
    void Form_Activate();
    // Ends the program (Exit, Escape twice, closing the window).
    void EndProgram();
    // What ending does; the default quits the application's event loop.
    void setProgramEnder(std::function<void()> ender) { ender_ = std::move(ender); }

    // Panel 1 ("Message").
    void setStatusMessage(const QString& text);
    QAction* command(const QString& name) const;

public slots:
    void mnuDatabaseLocation_Click();
    void mnuClearParcels_Click();
    void mnuPreferences_Click();
    void mnuImportExternal_Click();
    void mnuMakeUpdateDB_Click();
    void mnuSendDatabase_Click();
    void mnuListActiveMachines_Click();
    void mnuExit_Click();
    void mnuPostPayment_Click();
    void mnuCreateBankDeposit_Click();
    void mnuReceivePaymentForServices_Click();
    void mnuParcels_Click();
    void mnuReviewServices_Click();
    void mnuPayments_Click();
    void mnuReviewRemittlas_Click();
    void mnuRefunds_Click();
    void mnuBankDeposits_Click();
    void mnuReceiptCounters_Click();
    void mnuTaxTypes_Click();
    void mnuTaxGroups_Click();
    void mnuSearchByReceipt_Click();
    void mnuSearchForPaymentByCheck_Click();
    void mnuDashBoard_Click();
    void mnuCreateRemittance_Click();
    void mnuPaidParcelsReport_Click();
    void mnuUnpaidParcelsReport_Click();
    void mnuVisitWebSite_Click();
    void mnuCheckForUpdates_Click();
    void mnuAbout_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text, void (frmMenu::*slot)(),
                        const QKeySequence& shortcut = {});
    QAction* addButton(const QString& key, const QString& caption, const QString& tooltip, const QString& tag);
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void toolbarClicked(QAction* action);
    long count(const lh::db::SqlText& sql);
    long updateCount(const lh::db::SqlText& sql);
    bool updateHasWork(const QString& formName);
    void escapePressed();
    // Runs a handler of this window: errors reach the error report, and a
    // box of its own that closed last marks the next activation as the one
    // that box gives back, which does not count again.
    void run(const QString& location, const std::function<void()>& work);
    // Shows a screen or dialog modally; notes that a screen closed last.
    bool showScreen(const QString& formName);
    void showScreen(QWidget* window);
    void showDialog(const std::function<void()>& show);
    void activateOnce();
    void showSearchResult(const QString& finderSql, const QString& fieldDefs, const QString& target);
    void showOnRecord(const QString& formName, const QVariant& searchID);
    void tickClock();

    QToolBar* Toolbar1 = nullptr;
    QLabel* Image1 = nullptr;
    std::function<void()> ender_;
    qint64 lastEscapeMs_ = 0;
    bool escapeSeen_ = false;
    bool inActivate_ = false;
    bool activatePending_ = false;
    bool ending_ = false;
    // The activation after a box of this window's own (its closing gives
    // the window back) does not count the tables again.
    bool skipNextCount_ = false;
    quint64 questionsAtScreenEnd_ = 0;
    // A failing count is reported once: the failure shown last, until a
    // count succeeds or another failure comes.
    std::optional<lh::Error> countFailure_;
    QString reportedCountFailure_;
    const QEvent* escapeCounted_ = nullptr;
};
