#include "levyhall/shell/program.h"

#include "levyhall/shell/screenstack.h"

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

QString ProgramFolder()
{
    const QString& f = values().programFolder;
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
