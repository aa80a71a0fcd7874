// Compiles: a setting read and written through its declaration.
#include "platform/settings/keptsettings.h"

void useDeclared(const QString& app, const QString& window)
{
    lh::SaveSetting(app, lh::kept::MemoFontName, lh::GetSetting(app, lh::kept::MemoFontName));
    lh::SaveSetting(app, lh::kept::WindowX.of(window), lh::GetSetting(app, lh::kept::TabPage.of(window, QStringLiteral("tabMain"))));
}
