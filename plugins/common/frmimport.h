#pragma once
// frmImport: the import form the three tax-file plug-ins share. The clerk
// chooses the file (the last one is remembered per user), the fiscal year,
// the effective date and the payment periods and presses Import; Midrun's
// form also takes the Fiscal Sub Year. Import is greyed only while a run
// works: what the clerk typed is checked at its press, in the order of the
// boxes, and a box the run cannot take (a year typed in part, 02/30/2026,
// periods out of order) is named, gets the focus and keeps what it holds,
// with nothing read or written. The run itself is the import engine
// (importengine.h): the form reads the file and checks it in the background
// while its progress bar moves, asks the duplicate question, locks itself
// and lets the engine write the checked file. A completed run unloads the form; a refused or
// failed one leaves it open and unlocked, with nothing written.
//
//   lh::plugin::RunImportForm(setup, DBLocation, Districts)  // DoImport's work
//
// Starting values follow the clock's year: fiscal year, effective date
// 01/25 (the school form: today) and payment periods 03/01-04/30,
// 05/01-06/30, 07/01-12/31 (the school form: its quick-entry preset,
// 07/01-08/31, 09/01-10/31, 11/01-12/31).

#include "plugins/common/frmabout.h"
#include "plugins/common/importengine.h"
#include "platform/settings/settings.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class PaymentPeriods;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
namespace lh {
class DateBox;
}

namespace lh::plugin {

struct ImportFormSetup {
    lh::imports::ImportKind Kind = lh::imports::ImportKind::County;
    // Title is the plug-in's application title ("Shirefile"): its settings
    // and error box go by it.
    AboutInfo About;
};

class frmImport : public QDialog {
    Q_OBJECT
public:
    frmImport(const ImportFormSetup& setup, const lh::db::Connection& db, QWidget* parent = nullptr);
    ~frmImport() override;

    // The site's districts, two digits each, joined by "," (01,05).
    QString Districts;
    // Records the last completed run imported; 0 while none completed.
    long RecordsImported() const { return recordsImported_; }
    // The tax groups, counters and types of this kind of file.
    void EnforceTaxStructure();

    // The caption and the settings key of the last file, by kind.
    static QString Caption(lh::imports::ImportKind kind);
    // The setting of the file last chosen for a kind of import, and the
    // plug-in's name it is kept under (also the plug-in's title).
    static const lh::Setting& FileSetting(lh::imports::ImportKind kind);
    static const lh::SettingsApp& SettingsOf(lh::imports::ImportKind kind);

    // The full path of the chosen file (the box shows it shortened).
    QString ImportFile() const { return importFile_; }

public slots:
    void btnBrowse_Click();
    void btnImport_Click();
    void StatusBar1_PanelClick(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class FieldValueProbe; // the tests' look at the private FieldValue

    // The item of the current line (Lines[LineIndex]) at the position
    // HeaderPosition gives for the column name, read as ItemX reads a
    // comma-separated line ("" when the name is not in the header). The
    // import runs read their files through the reader and leave both unset.
    QString FieldValue(const QString& ColumnName) const;
    QStringList Lines;
    int LineIndex = 0;

    void Form_Load();
    void runImport();
    bool refusedAtABox(const lh::imports::ImportChoices& c);
    void setImportFile(const QString& path);
    void setStatus(const QString& text);
    void lockForm(bool locked);
    lh::imports::ImportChoices choices() const;
    void showProgress(int done, int total);

    ImportFormSetup setup_;
    lh::db::Connection db_;
    QString importFile_;
    long recordsImported_ = 0;
    bool busy_ = false;
    qint64 lastPaint_ = 0;

    QLabel* Label1 = nullptr;
    QLineEdit* txtImportFile = nullptr;
    QPushButton* btnBrowse = nullptr;
    QSpinBox* numFiscalYear = nullptr;
    lh::DateBox* txtEffDate = nullptr;
    QLineEdit* txtFields0 = nullptr; // Fiscal Sub Year (interim form)
    PaymentPeriods* PaymentPeriods1 = nullptr;
    QPushButton* btnImport = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* panel1 = nullptr;
    QLabel* panelAbout = nullptr;
};

// The header text of the plug-in's module that HeaderPosition reads (a
// comma-separated line of column names).
QString& HeaderText();
// The 1-based position of the column name among the header text's items
// (commas inside double quotes do not split; names compared as IsSame
// compares them: letter case and blanks around them aside); 0 when the name
// is not there.
long HeaderPosition(const QString& ColumnName);

// DoImport's work once the database file is known to exist: opens the
// plug-in's connection (kept until the process ends), shows the form with
// the district list and returns the records it imported.
long RunImportForm(const ImportFormSetup& setup, const QString& DBLocation, const QString& Districts);

// The form set-up of each import plug-in: Shirefile (county), Gradewell
// (school) or Midrun (interim), with its version data for the about box.
ImportFormSetup ImportPluginSetup(lh::imports::ImportKind kind);

// The whole import plug-in program: answers Import.DoImport through the
// plug-in entry (pluginentry.h) with RunImportForm.
int RunImportPlugin(int argc, char** argv, lh::imports::ImportKind kind);

} // namespace lh::plugin
