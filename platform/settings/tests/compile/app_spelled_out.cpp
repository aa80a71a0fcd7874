// Does not compile: an application's name spelled out.
#include "platform/settings/keptsettings.h"

QString readUnderANameSpelledOut()
{
    return lh::GetSetting(QStringLiteral("Gridwell"), lh::kept::MemoFontName);
}
