// Compiles: a setting read and written through its declaration, under a
// declared application; a table of declared settings holds references.
#include "platform/settings/keptsettings.h"

#include <array>
#include <functional>

void useDeclared(const QString& window)
{
    const lh::SettingsApp& app = lh::kept::Gridwell;
    lh::SaveSetting(app, lh::kept::MemoFontName, lh::GetSetting(app, lh::kept::MemoFontName));
    lh::SaveSetting(app, lh::kept::WindowX.of(window), lh::GetSetting(app, lh::kept::TabPage.of(window, QStringLiteral("tabMain"))));
    const std::array<std::reference_wrapper<const lh::Setting>, 2> font{lh::kept::MemoFontName, lh::kept::MemoFontSize};
    for (const lh::Setting& s : font)
        lh::DeleteSetting(app, s);
}
