// Does not compile: a key spelled out.
#include "platform/settings/settings.h"

QString readKeySpelledOut(const QString& app)
{
    return lh::GetSetting(app, QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"));
}
