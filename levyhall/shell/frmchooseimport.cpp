/*
 * Dialog that lists the import plug-ins of a site configuration and, on Import, creates the chosen
 * entry's plug-in by class name and calls its DoImport with the database path and the district
 * list. A true result emits refreshRequested. The configuration is held by reference, and the
 * dialog stays open until Cancel.
 */
#include "levyhall/shell/frmchooseimport.h"

#include "levyhall/shell/formutils.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// The hourglass while the plug-in works; back to normal however the call ends.
class BusyCursor {
public:
    // Override cursors stack, so each BusyCursor pairs one set with one restore. The destructor
    // restores the cursor even when the plug-in call throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmChooseImport::frmChooseImport(QWidget* parent) : frmChooseImport(SiteConfig(), parent) {}

frmChooseImport::frmChooseImport(const cSiteConfig& config, QWidget* parent)
    : QDialog(parent), config_(config)
{
    setObjectName(QStringLiteral("frmChooseImport"));
    setWindowTitle(QStringLiteral("Import"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Only Cancel closes it: the close box is shown disabled.
    tv::DisableCloseButton(this);

    lstImport = new QListWidget(this);
    lstImport->setObjectName(QStringLiteral("lstImport"));
    lstImport->setSelectionMode(QAbstractItemView::SingleSelection);
    btnImport = new QPushButton(QStringLiteral("Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Import is the default button and Cancel is not auto-default, so Enter starts the import even
    // while Cancel has focus.
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstImport);
    layout->addLayout(buttons);
    setTabOrder(lstImport, btnImport);
    setTabOrder(btnImport, btnCancel);
    resize(320, 240);

    connect(btnImport, &QPushButton::clicked, this, &frmChooseImport::btnImport_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmChooseImport::btnCancel_Click);
    // A double-click runs the same handler, including its check for a selection.
    connect(lstImport, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { btnImport_Click(); });

    // The list is filled before focus is set, so the first row is already current when the list
    // gets focus.
    Form_Load();
    lstImport->setFocus();
}

void frmChooseImport::Form_Load()
{
    lstImport->clear();
    // Rows follow the configuration's order; btnImport_Click maps a row back to its entry by the
    // same display name.
    for (const auto& imp : *config_.Imports())
        lstImport->addItem(imp->DisplayName);
    // The first import is chosen as the list opens, so Enter starts it.
    if (lstImport->count() > 0)
        lstImport->setCurrentRow(0);
}

QString frmChooseImport::databasePath() const
{
    // An empty stored path means none was set, and the open database is used.
    return databasePath_.isEmpty() ? OpenDatabasePath() : databasePath_;
}

void frmChooseImport::setDatabasePath(const QString& path) { databasePath_ = path; }

QString frmChooseImport::ImportDistrictList(const cDistricts& districts)
{
    QStringList items;
    for (const auto& d : districts)
        items << lh::Format(QVariant(d->Number), QStringLiteral("00"));
    return items.join(QLatin1Char(','));
}

void frmChooseImport::btnImport_Click()
{
    BrennaFunctions BF;
    RunHandler(this, QStringLiteral("btnImport_Click"), [&] {
        // The district list is built before the selection check, so it is computed even when
        // nothing is selected.
        const QString districts = ImportDistrictList(*config_.Districts());
        const QList<QListWidgetItem*> selected = lstImport->selectedItems();
        if (selected.isEmpty()) {
            lh::MsgBox(QStringLiteral("You must first select a type of Import"), lh::vbCritical,
                       QStringLiteral("Can't Import"));
            return;
        }
        const QString chosen = selected.first()->text();
        std::shared_ptr<cImport> entry;
        for (const auto& imp : *config_.Imports()) {
            // Matched by display name through IsSame. If two imports share a name, the first in
            // configuration order wins.
            if (BF.IsSame(imp->DisplayName, chosen)) {
                entry = imp;
                break;
            }
        }
        if (!entry)
            return; // the list is filled from the same configuration

        bool imported = false;
        {
            // The inner scope restores the cursor when the call returns, before the refresh signal
            // is emitted.
            BusyCursor busy;
            const lh::automation::PluginObject plugin(entry->ClassName);
            // Uses the options from setCallOptions, or the default-constructed ones when none were
            // set.
            imported = plugin.call(QStringLiteral("DoImport"), {databasePath(), districts}, callOptions_);
        }
        // A false result, including a plug-in that imported nothing, leaves the main window
        // unrefreshed.
        if (imported)
            emit refreshRequested();
    });
}

void frmChooseImport::btnCancel_Click() { reject(); }

void frmChooseImport::closeEvent(QCloseEvent* event)
{
    // The close box (Alt+F4 included) does nothing: Cancel closes.
    event->ignore();
}
