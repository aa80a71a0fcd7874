/*
 * Keeps the main program's shared values in one static struct made on first use. Folder and path
 * fall back to the application object while unset; the database path and run path stay empty until
 * start-up sets them.
 */
#include "levyhall/shell/program.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/screenstack.h"
#include "platform/runtime/convert.h"
#include "platform/settings/settings.h"

#include <QCoreApplication>

namespace {
struct ProgramValues {
    QString programFolder;
    QString programPath;
    QString databasePath;
    QString runPath;
    cScreenStack stack;
};

ProgramValues& values()
{
    static ProgramValues v;
    return v;
}
} // namespace

int SavedDefaultDistrict()
{
    const lh::Setting& s = lh::stored::DefaultDistrict;
    // The setting's own fallback is the value returned for anything unusable.
    const int none = lh::SettingAt(s).fallback().toInt();
    const std::optional<double> n = lh::ParseNumber(lh::GetSetting(LevyhallTitle(), s));
    // Example: "5" gives 5. "5.5" fails, since truncating to 5 no longer equals 5.5. "100", "-1"
    // and unparsable text give the fallback.
    return n && *n >= 0 && *n <= 99 && double(qint64(*n)) == *n ? int(*n) : none;
}

QString ProgramFolder()
{
    const QString& f = values().programFolder;
    // An empty value means the application's own folder, so setting it empty restores the default.
    return f.isEmpty() ? QCoreApplication::applicationDirPath() : f;
}

QString ProgramPath()
{
    const QString& p = values().programPath;
    return p.isEmpty() ? QCoreApplication::applicationFilePath() : p;
}

void SetProgramFolder(const QString& folder) { values().programFolder = folder; }
void SetProgramPath(const QString& path) { values().programPath = path; }

QString DatabasePath() { return values().databasePath; }
void SetDatabasePath(const QString& path) { values().databasePath = path; }

QString RunPath() { return values().runPath; }
void SetRunPath(const QString& path) { values().runPath = path; }

cScreenStack& ScreenStack() { return values().stack; }
