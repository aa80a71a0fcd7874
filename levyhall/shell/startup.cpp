#include "levyhall/shell/startup.h"

#include "levyhall/shell/formutils.h"
#include "levyhall/shell/data/filenames.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsetdatabaselocation.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/instance.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/errors.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

namespace {
const QString kSettings = QStringLiteral("Settings");

QString SQ(const QString& s) { return u'\'' + s + u'\''; }

void removeFile(const QString& path)
{
    QFile f(path);
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner); // even when read-only
    f.remove();
}
} // namespace

Startup::Startup(StartupSeams seams) : seams_(std::move(seams))
{
    if (!seams_.screenSize)
        seams_.screenSize = [] {
            QScreen* s = QGuiApplication::primaryScreen();
            return s ? s->size() : QSize();
        };
    if (!seams_.acquireInstance)
        seams_.acquireInstance = [this] {
            instance_ = std::make_unique<SingleInstance>();
            return instance_->tryAcquire();
        };
    if (!seams_.startProcess)
        seams_.startProcess = DefaultProcessStarter();
}

Startup::~Startup() = default;

bool Startup::UpdateExeOnServer()
{
    const QString v = lh::GetSetting(LevyhallTitle(), kSettings, QStringLiteral("UpdateEXEonServer"), QStringLiteral("True"))
                          .trimmed()
                          .toLower();
    return !(v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"));
}

// ---- initialisation ---------------------------------------------------------------------

Startup::Outcome Startup::Initialise(frmMenu& window)
{
    // The site configuration comes first: the splash shows its customer.
    const SiteConfigLoad loaded = LoadSiteConfig(SiteConfig(), QDir(ProgramFolder()).filePath(lh::files::SiteConfig));
    if (loaded.status == SiteConfigLoad::Failed) {
        lh::MsgBox(loaded.message, lh::vbCritical);
        return End;
    }
    siteConfigWarning_ = loaded.status == SiteConfigLoad::Missing ? loaded.message : QString();

    Splash().show();
    QCoreApplication::processEvents();

    if (!seams_.acquireInstance()) {
        lh::MsgBox(SecondInstanceText(), lh::vbOKOnly);
        return End;
    }

    const QSize screen = seams_.screenSize();
    if (screen.width() < 800 || screen.height() < 600) {
        lh::MsgBox(ScreenSizeText(), lh::vbCritical);
        return End;
    }

    const QString dbLocation = lh::GetSetting(LevyhallTitle(), kSettings, QStringLiteral("DataBaseLocation"));
    const SelfUpdatePlan plan =
        PlanSelfUpdate(dbLocation, ProgramPath(), ProgramFolder(), UpdateExeOnServer(), window.windowTitle());
    switch (plan.action) {
    case SelfUpdatePlan::Pull:
        if (seams_.startProcess(plan.helperPath, plan.helperArguments))
            return End;
        lh::MsgBox(QStringLiteral("The update helper ") + SQ(plan.helperPath) +
                       QStringLiteral(" could not be started; this program is not updated."),
                   lh::vbExclamation);
        break;
    case SelfUpdatePlan::Refused:
        lh::MsgBox(plan.message, lh::vbExclamation);
        break;
    case SelfUpdatePlan::Push: {
        QString why;
        if (!CopyProgramFile(ProgramPath(), plan.masterPath, &why))
            lh::MsgBox(QStringLiteral("The program could not be copied to ") + SQ(plan.masterPath) +
                           QStringLiteral(".\r") + why,
                       lh::vbExclamation);
        break;
    }
    case SelfUpdatePlan::None:
        break;
    }
    return Run;
}

// ---- load ------------------------------------------------------------------------------------

Startup::StepResult Startup::locateDatabase()
{
    for (;;) {
        Splash().Message(QStringLiteral("Reading Database Location"));
        dbPath_ = lh::GetSetting(LevyhallTitle(), kSettings, QStringLiteral("DataBaseLocation"),
                                 frmSetDatabaseLocation::DefaultDatabaseLocation());
        if (!dbPath_.isEmpty() && QFileInfo(dbPath_).isFile())
            return Next;
        const int a = lh::MsgBox(QStringLiteral("Database could not be found!\r") + dbPath_ +
                                     QStringLiteral("\rPlease set DataBase Location!"),
                                 lh::vbOKCancel | lh::vbCritical, QStringLiteral("Levyhall"));
        if (a != lh::vbOK)
            return Quit;
        frmSetDatabaseLocation dlg;
        dlg.exec();
    }
}

Startup::StepResult Startup::handleLoadError(const lh::Error& e, frmMenu& window, bool& retry)
{
    retry = false;
    if (e.number() == lh::db::ErrFileInUse) {
        lh::MsgBox(QStringLiteral("A user has ") + SQ(dbPath_) + QStringLiteral(" Open in exclusive mode.\r") +
                       QStringLiteral("This is not allowed, therfore the program can not be loaded!\r") +
                       GetDatabaseUsers(dbPath_),
                   lh::vbCritical, QStringLiteral("Can't Open Database"));
        return Quit;
    }
    if (e.number() == lh::db::ErrCannotOpen) {
        if (SplashLoaded())
            Splash().hide();
        const QFileInfo fi(dbPath_);
        if (fi.exists() && !fi.isWritable()) {
            lh::MsgBox(SQ(dbPath_) + QStringLiteral("is set to read-only mode."), lh::vbOKOnly);
        } else {
            lh::MsgBox(QStringLiteral("Error #:") + QString::number(e.number()) + QStringLiteral("\rDesc:") + e.description(),
                       lh::vbCritical);
            window.hide();
        }
        return Quit;
    }
    switch (ShowDataError(e)) {
    case lh::vbRetry:
        retry = true;
        return Next;
    case lh::vbIgnore:
        return Next;
    default:
        MouseNormal();
        return Stop;
    }
}

Startup::Outcome Startup::Load(frmMenu& window)
{
    const QString programFolder = ProgramFolder();
    auto panel1 = [&window](const QString& t) { window.setStatusMessage(t); };
    auto splashMessage = [](const QString& t) { Splash().Message(t); };
    BrennaFunctions bf;
    bool quit = false;

    const QList<std::function<void()>> steps = {
        [&] { DisableCloseButton(&window); },
        [&] { ScreenStack().Clear(); },
        [&] { window.command(QStringLiteral("mnuMakeUpdateDB"))->setVisible(bf.RunningAsVBP()); },
        [&] { Splash().show(); },
        [&] { Splash().Message(QStringLiteral("Checking for program update...")); },
        [&] { quit = locateDatabase() == Quit; },
        [&] {
            SetRunPath(lh::GetSetting(LevyhallTitle(), kSettings, QStringLiteral("RunPathLocation")));
            RemoveSentDatabaseCopies();
        },
        [&] { Splash().Message(QStringLiteral("Checking for Update Database file")); },
        [&] {
            const QString tpl = QDir(programFolder).filePath(lh::files::UpdateDatabase);
            if (!QFileInfo::exists(tpl))
                return;
            bool silent = true;
            UpdateDatabaseStructure(tpl, dbPath_, silent);
            const QString old = QDir(programFolder).filePath(lh::files::UpdateDatabaseOld);
            if (QFileInfo::exists(old))
                removeFile(old);
            if (!QFile::rename(tpl, old))
                throw lh::Error::permissionDenied(lh::files::UpdateDatabase);
        },
        [&] { CompactDatabase(dbPath_, panel1); },
        [&] {
            SetProgramDatabase(lh::db::Connection::open(dbPath_));
            SetDatabasePath(dbPath_);
            SetOpenDatabasePath(dbPath_);
        },
        [&] {
            if (QWidget* finder = Screens::Instance(QStringLiteral("frmFilter")))
                finder->setProperty("ShowExcel", true);
        },
        [&] { UpgradeDatabase(ProgramDatabase()); },
        [&] { BackupDatabase(QStringLiteral("Levyhall"), ProgramDatabase(), programFolder, {splashMessage, panel1}, RunPath()); },
        [&] { ImportNewReportCatalogue(RunPath(), programFolder, ProgramDatabase()); },
        [&] {
            panel1(QStringLiteral("Purging Old User Logs..."));
            QCoreApplication::processEvents();
        },
        [&] {
            if (SplashLoaded())
                Splash().hide();
        },
        [&] {
            tv::setStatusPanelText(window.statusBar(), 4, QStringLiteral("DB=") + dbPath_);
            if (QLabel* p = tv::statusPanel(window.statusBar(), 4))
                p->setToolTip(QStringLiteral("Run Path=") + RunPath());
            QCoreApplication::processEvents();
        },
        [&] {
            if (SplashLoaded())
                Splash().Message(QString());
        },
        [&] {
            panel1(siteConfigWarning_);
            QCoreApplication::processEvents();
        },
    };

    for (qsizetype i = 0; i < steps.size() && !quit;) {
        try {
            steps[i]();
            ++i;
        } catch (const lh::Error& e) {
            bool retry = false;
            const StepResult r = handleLoadError(e, window, retry);
            if (r == Quit)
                return End;
            if (r == Stop)
                break;
            if (!retry)
                ++i;
        } catch (const std::exception& e) {
            bool retry = false;
            const StepResult r = handleLoadError(lh::Error(-1, QStringLiteral("Levyhall"), QString::fromLocal8Bit(e.what())),
                                                 window, retry);
            if (r == Quit)
                return End;
            if (r == Stop)
                break;
            if (!retry)
                ++i;
        }
    }
    if (quit)
        return End;
    if (!ProgramDatabase().isOpen()) {
        if (SplashLoaded())
            Splash().hide();
        lh::MsgBox(QStringLiteral("The database ") + SQ(dbPath_) +
                       QStringLiteral(" could not be opened, so the program can not go on and will end."),
                   lh::vbCritical);
        return End;
    }
    return Run;
}
