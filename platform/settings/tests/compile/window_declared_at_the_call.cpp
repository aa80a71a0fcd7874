// Does not compile: a window's setting declared at the call.
#include "platform/settings/settings.h"

QString readWindowDeclaredAtTheCall(const lh::SettingsApp& app, const QString& window)
{
    return lh::GetSetting(app, lh::WindowSetting{"LastViewedID", "0"}.of(window));
}
