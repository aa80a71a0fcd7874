#pragma once
// The import launcher (File > Import External Data): lists the import
// plug-ins of the site configuration by display name and starts the chosen
// one with Import.DoImport(database path, district list). When the plug-in
// reports records imported, refreshRequested() tells the main window to
// refresh its counts, menus and toolbar. The list opens with its first line
// chosen, so Enter at once starts that import. The dialog stays open after each
// import; only Cancel (or Escape) closes it, its close box does nothing.

#include "platform/automation/automation.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class cDistricts;
class cSiteConfig;

class frmChooseImport : public QDialog {
    Q_OBJECT
public:
    // Lists the imports of the program-wide SiteConfig().
    explicit frmChooseImport(QWidget* parent = nullptr);
    // Lists the imports of `config`, which must outlive the dialog.
    explicit frmChooseImport(const cSiteConfig& config, QWidget* parent = nullptr);

    // The database the plug-in imports into: OpenDatabasePath() unless set.
    QString databasePath() const;
    void setDatabasePath(const QString& path);

    // How the plug-in is called (tests shorten the wait).
    void setCallOptions(const lh::automation::CallOptions& options) { callOptions_ = options; }

    // The district list a plug-in receives: each configured number formatted
    // "00" (1 gives 01), joined by "," without blanks; empty without districts.
    static QString ImportDistrictList(const cDistricts& districts);

signals:
    // An import reported records imported: the main window refreshes.
    void refreshRequested();

public slots:
    void btnImport_Click();
    void btnCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();

    const cSiteConfig& config_;
    QString databasePath_;
    lh::automation::CallOptions callOptions_;
    QListWidget* lstImport = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
};
