#pragma once
// frmPreferences: the Preferences dialog. Tab 0 holds the tax collector's
// details, tab 1 the bank, both in the per-user settings (section
// "Settings"); tab 2 the backup and update options, in the database's
// Preferences table, shared by every workstation.
//
// What the dialog reads and writes is PreferenceValues, loaded and saved
// apart from the window.

#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/settings/settings.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantHash>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace upkeep {

struct PreferenceValues {
    // settings store, section "Settings"
    QString tcTitle, tcAddr1, tcAddr2, tcHours1, tcHours2, tcPhone;
    QString DefaultDistrict = QStringLiteral("99");
    QString BankName, BankAccount;
    // Preferences table
    QString BackupPath, ReportPath;
    QString KeepBackupCopiesForDays = QStringLiteral("7");
    QString Backuphours = QStringLiteral("12");
    bool SilentDBUpdate = false;
    bool SilentReportUpdate = false;
    // The Preferences table's values as they were read for the boxes above
    // (by column; empty without a row): what a save compares, in its own
    // transaction, before it writes a box the clerk changed.
    QVariantHash read;
};

// The application the dialog's settings live under (the program's).
const lh::SettingsApp& preferencesApp();

PreferenceValues loadPreferenceValues(lh::db::Connection& db);

struct PreferencesSaved {
    enum Status {
        Saved,
        NotSaved,         // no open database or no Preferences table: its box said why
        ChangedElsewhere, // another workstation changed a preference the clerk changed: nothing saved
    };
    Status status = Saved;
    // ChangedElsewhere: the preferences as stored now (with what was read
    // of them), and the columns that differ from what the dialog showed.
    PreferenceValues stored;
    QStringList changed;
};

// Saves what the clerk changed of `shown` (what loadPreferenceValues gave
// the dialog), or nothing: a value of the Preferences table is written only
// when its box differs from what it showed, and only while the file still
// holds what it showed (compared in the save's transaction), so a
// preference another workstation saved meanwhile is kept; the settings are
// written in one write inside that transaction. An emptied number stores
// its default; days below 1 store 1, hours below 0 store 0, the default
// district is kept between 0 and 99. Other failures raise lh::Error with
// nothing saved.
PreferencesSaved savePreferenceValues(const PreferenceValues& shown, const PreferenceValues& typed, lh::db::Connection& db);

} // namespace upkeep

class frmPreferences : public QDialog {
    Q_OBJECT
public:
    explicit frmPreferences(lh::db::Connection& db, QWidget* parent = nullptr);

    // The controls, named as the form names them (arrays carry "index").
    QTabWidget* SSTab1 = nullptr;
    QLineEdit* txtTitle = nullptr;
    QList<QLineEdit*> txtAddress; // 0, 1
    QList<QLineEdit*> txtHours;   // 0, 1
    QLineEdit* txtPhone = nullptr;
    QList<QLineEdit*> txtNum;     // 0: default district
    QLineEdit* txtBankName = nullptr;
    QLineEdit* txtBankAccount = nullptr;
    QList<QLineEdit*> txtPath;    // 0 backup, 1 report
    QList<QPushButton*> btnBrowse;
    QLineEdit* txtDays = nullptr;
    QLineEdit* txtBackUpHours = nullptr;
    QCheckBox* chkSilentDBUpdates = nullptr;
    QCheckBox* chkSilentReportUpdate = nullptr;
    QPushButton* btnAccept = nullptr;
    QPushButton* btnCancel = nullptr;

    // What the controls hold now.
    upkeep::PreferenceValues values() const;

public slots:
    // Accept saves and closes; Cancel (and Escape) only remembers the tab.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void browse(int index);
    void tabChosen(int index);

private:
    void fill(const upkeep::PreferenceValues& v);
    // After a save refused because another workstation changed them: the
    // boxes of those preferences show what is stored (the clerk's text in
    // the message), the others keep what was typed.
    void showChangedElsewhere(const upkeep::PreferencesSaved& refused);
    void rememberTab();
    lh::db::Connection db_;
    upkeep::PreferenceValues shown_; // what the boxes were filled with
};
