#pragma once
// The Parameters document: what a parcel-function plug-in is told about the
// call it serves, and the program-wide values it is built from.
//
//   <?xml version="1.0"?><Parameters><DBLocation>..</DBLocation><PARID>..</PARID>
//   <DISTRICTS>1,05</DISTRICTS><DefaultDistrict>99</DefaultDistrict><AppTitle>Levyhall</AppTitle></Parameters>
//
// Each leaf is written only when its value is not blank; no attributes, no
// indentation.

#include "platform/settings/settings.h"

#include <QString>

class cSiteConfig;

// The application the main program keeps its per-user settings under
// (lh::stored::Program, the one name every part of the program uses); the
// document's AppTitle is its name.
const lh::SettingsApp& MainAppTitle();

// The full path of the open database. Start-up sets it once the database
// is open; until then it is the setting DataBaseLocation (section
// "Settings" under MainAppTitle()).
QString OpenDatabasePath();
void SetOpenDatabasePath(const QString& path);

// The document for a parcel, from the program-wide values: OpenDatabasePath(),
// SiteConfig()'s district numbers, the setting DefaultDistrict ("99" when
// never saved) and MainAppTitle().
QString BuildParametersXML(const QString& PARID);

// The same from given values (the district numbers come from `config`, the
// default district from the settings under `app`, AppTitle its name).
QString BuildParametersXML(const QString& PARID, const QString& dbLocation, const cSiteConfig& config,
                           const lh::SettingsApp& app);
