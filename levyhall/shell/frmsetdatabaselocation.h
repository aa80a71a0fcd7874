#pragma once
// "Set Database Location": the database file this workstation uses and the
// program folder (run path), stored by OK in the settings (application
// "Levyhall", section "Settings", keys DataBaseLocation and RunPathLocation).
// The paths change only through the two browse buttons; Cancel, Escape and
// the close box store nothing. The stored locations are filled in when the
// dialog is shown (not on each activation). OK stores the run path only
// when the clerk chose one or one was stored before.

#include <QDialog>

class QLabel;
class QPushButton;

// The database file the settings name (DataBaseLocation), or the default
// one when none is stored; the one reading of the setting at start-up and in
// this dialog.
QString StoredDatabaseLocation();
// Stores the database file when none is stored yet (a first run's).
void StoreDatabaseLocationIfNone(const QString& path);

class frmSetDatabaseLocation : public QDialog {
    Q_OBJECT
public:
    explicit frmSetDatabaseLocation(QWidget* parent = nullptr);

    // The values shown when a setting is not stored.
    static QString DefaultDatabaseLocation();
    static QString DefaultRunPathLocation();

public slots:
    void btnBrowse_Click();
    void btnBrowseRunPath_Click();
    void btnOK_Click();
    void btnCancel_Click();

protected:
    bool event(QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();

    QLabel* lblDBLocation = nullptr;
    QLabel* lblRunPathLocation = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnBrowseRunPath = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    bool runPathChosen_ = false;
};
