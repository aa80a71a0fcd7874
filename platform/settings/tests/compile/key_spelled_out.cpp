// Does not compile: a key spelled out.
#include "platform/settings/settings.h"

QString readKeySpelledOut(const lh::SettingsApp& app)
{
    return lh::GetSetting(app, QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"));
}
