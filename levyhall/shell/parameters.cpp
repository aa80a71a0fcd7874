/*
 * Builds the Parameters XML for a parcel from the database path, the PARID, the site's district
 * numbers, the DefaultDistrict setting and the application name. Start-up's SetOpenDatabasePath
 * overrides the stored database setting.
 */
#include "levyhall/shell/parameters.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/settings/settings.h"

#include <QDomDocument>

namespace {

QString& openDatabasePath()
{
    static QString path;
    return path;
}

} // namespace

const lh::SettingsApp& MainAppTitle()
{
    return lh::stored::Program;
}

QString OpenDatabasePath()
{
    // An empty override falls back to the setting, so SetOpenDatabasePath with an empty path
    // returns to it.
    if (!openDatabasePath().isEmpty())
        return openDatabasePath();
    return lh::GetSetting(MainAppTitle(), lh::stored::DataBaseLocation);
}

void SetOpenDatabasePath(const QString& path) { openDatabasePath() = path; }

QString BuildParametersXML(const QString& PARID)
{
    return BuildParametersXML(PARID, OpenDatabasePath(), SiteConfig(), MainAppTitle());
}

QString BuildParametersXML(const QString& PARID, const QString& dbLocation, const cSiteConfig& config,
                           const lh::SettingsApp& app)
{
    QDomDocument doc;
    // The processing instruction writes the document's xml version declaration ahead of the root.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = doc.createElement(QStringLiteral("Parameters"));
    auto leaf = [&](const QString& name, const QString& value) {
        // Each leaf goes through AppendXmlLeaf, tagged with this function's name.
        AppendXmlLeaf(doc, root, name, value, QStringLiteral("BuildParametersXML"));
    };
    leaf(QStringLiteral("DBLocation"), dbLocation);
    leaf(QStringLiteral("PARID"), PARID);
    leaf(QStringLiteral("DISTRICTS"), config.Districts()->DistrictNumbersasString());
    leaf(QStringLiteral("DefaultDistrict"), lh::GetSetting(app, lh::stored::DefaultDistrict));
    leaf(QStringLiteral("AppTitle"), app.name());
    doc.appendChild(root);
    // An indent of -1 adds no whitespace or newlines, giving the document on one line.
    return doc.toString(-1);
}
