/*
 * Lets the clerk pick the database file and the run-path folder and stores both as settings under
 * the program's title. The two free functions read and seed the stored database location, falling
 * back to the file under the program folder. Showing the dialog loads the stored values into the
 * labels; the Browse buttons change only the labels; OK writes the labels to the settings and
 * warns that a restart is needed. runPathChosen_ links the run-path browser to OK, so the shown
 * default is stored only when picked or already present.
 */
#include "levyhall/shell/frmsetdatabaselocation.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "toolvane/formsutil.h"

#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

// Seeds the setting only when none exists yet, so a location the clerk saved earlier is never
// overwritten.
void StoreDatabaseLocationIfNone(const QString& path)
{
    if (!lh::HasSetting(LevyhallTitle(), lh::stored::DataBaseLocation))
        lh::SaveSetting(LevyhallTitle(), lh::stored::DataBaseLocation, path);
}

QString StoredDatabaseLocation()
{
    // Reads without writing: with nothing stored, the default path is returned but left unsaved.
    return lh::HasSetting(LevyhallTitle(), lh::stored::DataBaseLocation) ? lh::GetSetting(LevyhallTitle(), lh::stored::DataBaseLocation)
                                                                          : frmSetDatabaseLocation::DefaultDatabaseLocation();
}

QString frmSetDatabaseLocation::DefaultDatabaseLocation()
{
    // QDir joins the parts with one separator, e.g. program folder "/opt/app" gives
    // "/opt/app/Data/Levyhall.mdb".
    return QDir(ProgramFolder()).filePath(QStringLiteral("Data/Levyhall.mdb"));
}

QString frmSetDatabaseLocation::DefaultRunPathLocation() { return ProgramFolder() + u'/'; }

frmSetDatabaseLocation::frmSetDatabaseLocation(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetDatabaseLocation"));
    setWindowTitle(QStringLiteral("Set Database Location"));
    setModal(true);

    auto* dbFrame = new QGroupBox(QStringLiteral("Data Base Location:"), this);
    lblDBLocation = new QLabel(dbFrame);
    lblDBLocation->setObjectName(QStringLiteral("lblDBLocation"));
    lblDBLocation->setMinimumWidth(380);
    lblDBLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), dbFrame);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Only OK is a default button, so Enter in the dialog presses OK rather than a Browse button
    // that had focus.
    btnBrowse->setAutoDefault(false);
    auto* dbRow = new QHBoxLayout(dbFrame);
    dbRow->addWidget(lblDBLocation, 1);
    dbRow->addWidget(btnBrowse);

    auto* runFrame = new QGroupBox(QStringLiteral("Run Path Location:"), this);
    lblRunPathLocation = new QLabel(runFrame);
    lblRunPathLocation->setObjectName(QStringLiteral("lblRunPathLocation"));
    lblRunPathLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its own access key (Alt+R): two buttons on "&Browse..." would share Alt+B.
    btnBrowseRunPath = new QPushButton(QStringLiteral("B&rowse..."), runFrame);
    btnBrowseRunPath->setObjectName(QStringLiteral("btnBrowseRunPath"));
    btnBrowseRunPath->setAutoDefault(false);
    auto* runRow = new QHBoxLayout(runFrame);
    runRow->addWidget(lblRunPathLocation, 1);
    runRow->addWidget(btnBrowseRunPath);

    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbFrame);
    layout->addWidget(runFrame);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &frmSetDatabaseLocation::btnBrowse_Click);
    connect(btnBrowseRunPath, &QPushButton::clicked, this, &frmSetDatabaseLocation::btnBrowseRunPath_Click);
    connect(btnOK, &QPushButton::clicked, this, &frmSetDatabaseLocation::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSetDatabaseLocation::btnCancel_Click);
}

bool frmSetDatabaseLocation::event(QEvent* e)
{
    // The stored locations are filled in when the dialog is shown, never on
    // a later activation: closing the file or folder browser activates the
    // dialog again, and the clerk's choice must stay on screen.
    if (e->type() == QEvent::Show) {
        // Form_Load runs before Form_Activate on every showing, so a reopened dialog shows the
        // stored values and not edits left from a cancelled visit.
        Form_Load();
        Form_Activate();
    } else if (e->type() == QEvent::WindowActivate) {
        Form_Activate();
    }
    return QDialog::event(e);
}

void frmSetDatabaseLocation::Form_Load()
{
    lblDBLocation->setText(StoredDatabaseLocation());
    lblRunPathLocation->setText(lh::HasSetting(LevyhallTitle(), lh::stored::RunPathLocation)
                                    ? lh::GetSetting(LevyhallTitle(), lh::stored::RunPathLocation)
                                    : DefaultRunPathLocation());
    // Cleared on each showing, so a folder picked before a Cancel does not make the next OK store
    // the run path.
    runPathChosen_ = false;
}

void frmSetDatabaseLocation::Form_Activate()
{
    // Clears the menu window's message panel only when that window is loaded; otherwise only the
    // mouse cursor is reset.
    if (auto* menu = qobject_cast<QMainWindow*>(FindLoadedForm(QStringLiteral("frmMenu"))))
        tv::setStatusPanelText(menu->statusBar(), 1, QString());
    MouseNormal();
}

void frmSetDatabaseLocation::btnBrowse_Click()
{
    lh::FileDialogRequest req;
    req.kind = lh::FileDialogKind::Open;
    req.title = QStringLiteral("Choose Database File");
    req.initialDir = ProgramFolder() + u'/';
    req.fileName = lblDBLocation->text();
    req.filters = {QStringLiteral("Levyhall Database (*.mdb *.MDB *.db)"), QStringLiteral("All Files (*)")};
    const lh::FileDialogAnswer a = lh::prompter().fileDialog(req);
    // A cancelled browser or an empty first file leaves the label, and so what OK saves,
    // unchanged.
    if (a.accepted && !a.files.isEmpty() && !a.files.first().isEmpty())
        lblDBLocation->setText(a.files.first());
}

void frmSetDatabaseLocation::btnBrowseRunPath_Click()
{
    const QString folder = lh::prompter().folder(QStringLiteral("Choose Run Path"), lblRunPathLocation->text());
    // Network folders are mounted into the file tree here, so a folder's
    // path is already the form every workstation uses.
    if (!folder.isEmpty()) {
        lblRunPathLocation->setText(folder);
        // Marks the run path as the clerk's own choice; OK then stores it even when no run path
        // was stored before.
        runPathChosen_ = true;
    }
}

void frmSetDatabaseLocation::btnOK_Click()
{
    try {
        lh::SaveSetting(LevyhallTitle(), lh::stored::DataBaseLocation, lblDBLocation->text());
        // The program folder shown as the default is no choice of the
        // clerk's: storing it would send the backups into a folder users
        // usually cannot write. A folder chosen, or one stored before, is kept.
        const bool stored = !lh::GetSetting(LevyhallTitle(), lh::stored::RunPathLocation).isEmpty();
        if (runPathChosen_ || stored)
            lh::SaveSetting(LevyhallTitle(), lh::stored::RunPathLocation, lblRunPathLocation->text());
    } catch (const lh::Error& e) {
        lh::MsgBox(e.description(), lh::vbCritical);
        return;
    }
    lh::MsgBox(QStringLiteral("Once the database location has been changed, the application will need to be quit "
                              "and started again for the new location to be active."),
               lh::vbInformation);
    // The dialog closes as accepted only after the restart notice has been dismissed.
    accept();
}

// Nothing is saved; the next showing reloads the labels from the settings.
void frmSetDatabaseLocation::btnCancel_Click() { reject(); }
