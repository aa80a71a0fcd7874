#pragma once
// The settings the windows and controls beneath the program keep, one
// declaration each (settings.h): toolvane's window placement, tab pages,
// check boxes and option buttons, each under its window's name, and the
// memo editor's font. The program's own settings and the plug-ins' are in
// levyhall/shell/data/storedsettings.h.

#include "platform/settings/settings.h"

namespace lh::kept {

// The section of an application's general settings.
inline constexpr char SettingsSection[] = "Settings";

// Where a window stood (tv::SaveFormPos, GetFormPos): its state (0 normal,
// 1 minimised, 2 maximised) and its outer rectangle in twips.
inline constexpr WindowSetting WindowState{"Window State"};
inline constexpr WindowSetting WindowX{"Window X", "0"};
inline constexpr WindowSetting WindowY{"Window Y", "0"};
inline constexpr WindowSetting WindowH{"Window H", "0"};
inline constexpr WindowSetting WindowW{"Window W", "0"};

// The page a tab widget showed (tv::SaveTabs, GetTabs): "<tab widget>.Tab".
inline constexpr ControlSetting TabPage{".Tab", "0"};
// A check box's state, 0, 1 or 2 (tv::SaveCheckBox); an option button's,
// True or False, under "<button>|<index>" (tv::SaveOption).
inline constexpr ControlSetting CheckBoxState{"", "0"};
inline constexpr ControlSetting OptionState{"", "0"};

// The memo editor's font (controls/gridwell), under the caller's title.
inline constexpr Setting MemoFontName{SettingsSection, "FontName", "MS Sans Serif"};
inline constexpr Setting MemoFontSize{SettingsSection, "FontSize", "10"};

} // namespace lh::kept
