// Does not compile: a key spelled out where the setting is written.
#include "platform/settings/settings.h"

void writeKeySpelledOut(const lh::SettingsApp& app, const QString& path)
{
    lh::SaveSetting(app, QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"), path);
}
