// Does not compile: a declaration written at the call, not declared once.
#include "platform/settings/settings.h"

QString readDeclaredAtTheCall(const lh::SettingsApp& app)
{
    return lh::GetSetting(app, lh::Setting{"Settings", "DataBaseLocation"});
}
