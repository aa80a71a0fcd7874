#pragma once
// The parcel-function plug-ins (Lampwick, Quillpress): programs with one
// class, PF, whose Method1 / Method2 the parcel screen calls with the
// Parameters document and the site configuration document, and which
// repositions its record when the call answers True.
//
//   int main(int argc, char** argv)
//   {
//       return lh::plugin::RunParcelFunctionPlugin(argc, argv, about, [](lh::plugin::PluginEntry& entry) {
//           entry.addMethod(1, [](const QString& XML, const std::optional<QString>& SiteConfig) {
//               lh::plugin::ParcelCall call = lh::plugin::BeginParcelCall(XML, SiteConfig, false);
//               ... the plug-in's own work on call.DB ...
//               return true;
//           });
//       });
//   }
//
// Nothing here traps errors: an error of the entry sequence or of the
// plug-in's work ends the call and goes back to the parcel screen, which
// reports it.

#include "levyhall/shell/siteconfig.h"
#include "platform/db/connection.h"
#include "plugins/common/cparameters.h"
#include "plugins/common/frmabout.h"
#include "plugins/common/pluginentry.h"

#include <functional>
#include <memory>
#include <optional>

namespace lh::plugin {

// What one call of Method1 / Method2 works with.
struct ParcelCall {
    cParameters Parameters;
    // The plug-in's own connection to the database named by DBLocation.
    lh::db::Connection DB;
    // The site configuration, when the caller passed one (else nullptr).
    std::shared_ptr<cSiteConfig> SiteConfig;
};

// The entry sequence of every parcel function: reads the Parameters
// document (APPTITLE only when `withAppTitle`), opens the database it names
// (shared, as every workstation opens it: 3024 when there is no such file,
// so an empty DBLocation fails here), and reads the site configuration
// document when one was given. The connection is also made the process's
// program database, so the controls a plug-in's form borrows from the main
// program (the parcel-number entry, the record finder) look up on it.
ParcelCall BeginParcelCall(const QString& XML, const std::optional<QString>& SiteConfig, bool withAppTitle);

// The whole parcel-function plug-in program: a QApplication named after the
// plug-in (its own settings go by that title), the members `registerMethods`
// adds, answered through the plug-in entry.
int RunParcelFunctionPlugin(int argc, char** argv, const AboutInfo& about,
                            const std::function<void(PluginEntry&)>& registerMethods);

} // namespace lh::plugin
