#pragma once
// Program-wide values of the main program: they are set up by start-up and
// live until the process ends. Screens of the other subsystems reach the open
// database, its path and the screen stack through these functions.

#include "levyhall/shell/rules/datahelpers.h" // ProgramDatabase(), SetProgramDatabase()
#include "levyhall/shell/rules/storedsettings.h"

#include <QString>

class cScreenStack;

// The application the main program keeps its settings under
// (lh::stored::Program).
inline const lh::SettingsApp& LevyhallTitle() { return lh::stored::Program; }
// The setting DefaultDistrict, the district the screens start on: a whole
// number 0 to 99, as the Preferences dialog saves it; anything else (none
// saved, a value edited by hand) counts as 99, none chosen.
int SavedDefaultDistrict();
// The main window's caption (also handed to the update helper).
inline QString MainCaption() { return QStringLiteral("2006 Levyhall - by Corrix Electronics"); }

// The folder of the running program and the program file itself. Tests set
// other values; by default they come from the application object.
QString ProgramFolder();
QString ProgramPath();
void SetProgramFolder(const QString& folder); // empty: back to the default
void SetProgramPath(const QString& path);     // empty: back to the default

// The full path of the database start-up found (empty before).
QString DatabasePath();
void SetDatabasePath(const QString& path);
// The run path: the folder the location dialog stored as RunPathLocation
// (start-up reads it once; empty when never stored).
QString RunPath();
void SetRunPath(const QString& path);

// The program-wide screen stack.
cScreenStack& ScreenStack();
