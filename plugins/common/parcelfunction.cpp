/*
 * Sets up each call and the program of a parcel-function plug-in. BeginParcelCall reads the
 * parameters, opens the database they name, makes it the program database and reads any site
 * configuration. RunParcelFunctionPlugin names the application, lets the caller register methods,
 * then runs the entry.
 */
#include "plugins/common/parcelfunction.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/officefile.h"
#include "plugins/common/plugindriver.h"

#include <QApplication>

namespace lh::plugin {

ParcelCall BeginParcelCall(const QString& XML, const std::optional<QString>& SiteConfig, bool withAppTitle)
{
    ParcelCall call;
    ReadParameters(XML, call.Parameters, withAppTitle);
    call.DB = OpenOfficeFile(call.Parameters.DBLocation);
    // Comes after OpenOfficeFile, so the program database is the connection the call just opened.
    SetProgramDatabase(call.DB);
    if (SiteConfig) {
        call.SiteConfig = std::make_shared<cSiteConfig>();
        call.SiteConfig->ProcessXML(*SiteConfig);
    }
    return call;
}

int RunParcelFunctionPlugin(int argc, char** argv, const AboutInfo& about,
                            const std::function<void(PluginEntry&)>& registerMethods)
{
    PluginApplication app(argc, argv);
    QApplication::setApplicationName(about.Title);
    InstallTestPrompts();
    PluginEntry entry(about.Title);
    registerMethods(entry);
    return entry.exec();
}

} // namespace lh::plugin
