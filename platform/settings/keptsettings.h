#pragma once
// The settings the windows and controls beneath the program keep, one
// declaration each (settings.h): toolvane's window placement, tab pages,
// check boxes and option buttons, each under its window's name, and the
// memo editor's, under the property-sheet library's own name. The
// program's own settings and the plug-ins' are in
// levyhall/shell/rules/storedsettings.h.

#include "platform/settings/settings.h"

namespace lh {

struct kept : SettingDeclarations {
    // The section of an application's general settings.
    static constexpr char SettingsSection[] = "Settings";

    // The property-sheet library (controls/gridwell): its memo editor keeps
    // its font and its window's place under this name.
    static constexpr SettingsApp Gridwell = app("Gridwell");

    // Where a window stood (tv::SaveFormPos, GetFormPos): its state (0
    // normal, 1 minimised, 2 maximised) and its outer rectangle in twips.
    static constexpr WindowSetting WindowState = windowSetting("Window State");
    static constexpr WindowSetting WindowX = windowSetting("Window X", "0");
    static constexpr WindowSetting WindowY = windowSetting("Window Y", "0");
    static constexpr WindowSetting WindowH = windowSetting("Window H", "0");
    static constexpr WindowSetting WindowW = windowSetting("Window W", "0");

    // The page a tab widget showed (tv::SaveTabs, GetTabs): "<tab widget>.Tab".
    static constexpr ControlSetting TabPage = controlSetting(".Tab", "0");
    // A check box's state, 0, 1 or 2 (tv::SaveCheckBox); an option button's,
    // True or False, under "<button>|<index>" (tv::SaveOption).
    static constexpr ControlSetting CheckBoxState = controlSetting("", "0");
    static constexpr ControlSetting OptionState = controlSetting("", "0");

    // A property sheet's values, one entry (koPropertyControl's
    // SaveValuesToRegistry): under the window's name, the sheet's name as the key.
    static constexpr ControlSetting SheetValues = controlSetting("");

    // The memo editor's font (controls/gridwell), under Gridwell.
    static constexpr Setting MemoFontName = setting(SettingsSection, "FontName", "MS Sans Serif");
    static constexpr Setting MemoFontSize = setting(SettingsSection, "FontSize", "10");
};

} // namespace lh
