#pragma once
// The per-user settings store: (application, section, key) -> text.
//
// Every deliverable shares one settings organisation, so a plug-in reads the
// main program's settings by its application title. Applications, sections
// and keys are compared without regard to case: a value saved under
// "DataBaseLocation" is read back under "DatabaseLocation". A write is on disk
// when the call returns, so another process sees it on its next read.
// Writers in several processes take turns on a lock file beside the store's
// file (lh::HeldFile) and each reads the file afresh under it, so no key is
// lost. The store's folder and its files are the user's alone (0700, 0600:
// the bank's name and account are among the settings).
//
// A setting is read and written only through its declaration: its section,
// its key and the value a reader takes when none is stored, in one object
// declared once by name (levyhall/shell/data/storedsettings.h for the
// program's and plug-ins' settings, keptsettings.h here for those of the
// windows and controls beneath them). The calls below take the declaration;
// none takes a key spelled out, nor a declaration written at the call:
//
//   lh::GetSetting(app, lh::stored::DataBaseLocation);                 // a declared setting
//   lh::SaveSetting(app, lh::kept::WindowX.of(section), text);         // a window's own
//   lh::GetSetting(app, QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"));  // does not compile

#include <QList>
#include <QPair>
#include <QString>

namespace lh {

class SettingAt;

// A setting of fixed section and key.
struct Setting {
    const char* section;
    const char* key;
    const char* fallback = ""; // what a reader takes when none is stored
};

// A setting each window keeps under its own name as the section (its
// placement, the record it showed last): `of` names the window.
struct WindowSetting {
    const char* key;
    const char* fallback = "";
    SettingAt of(const QString& window) const&;
    SettingAt of(const QString& window) const&& = delete; // a declaration, by name
};

// A setting each control of a window keeps: the window's name as the
// section, the control's name and `suffix` as the key (a tab's page:
// "tabMain.Tab").
struct ControlSetting {
    const char* suffix;
    const char* fallback = "";
    SettingAt of(const QString& window, const QString& control) const&;
    SettingAt of(const QString& window, const QString& control) const&& = delete;
};

// A declared setting as one place of the store; made from a declaration only.
class SettingAt {
public:
    SettingAt(const Setting& declared); // NOLINT: a declared setting is one place
    SettingAt(const Setting&& declared) = delete;
    const QString& section() const { return section_; }
    const QString& key() const { return key_; }
    const QString& fallback() const { return fallback_; }

private:
    friend struct WindowSetting;
    friend struct ControlSetting;
    SettingAt(QString section, QString key, QString fallback);
    QString section_;
    QString key_;
    QString fallback_;
};

// The folder holding the store: $LH_SETTINGS_DIR when set, otherwise the
// per-user configuration folder's "Levyhall" subfolder.
QString settingsRoot();
// Points the store at another folder (tests); an empty text restores the default.
void setSettingsRoot(const QString& folder);

// The stored text, or the declaration's fallback when none is stored.
QString GetSetting(const QString& app, const SettingAt& setting);
// Whether any value (the empty text too) is stored.
bool HasSetting(const QString& app, const SettingAt& setting);
// Raises lh::Error 5 when app is empty.
void SaveSetting(const QString& app, const SettingAt& setting, const QString& value);
// Stores several settings of one section in one write: all of them are on
// disk when the call returns, or (lh::Error 70) none is. Error 5 when they
// are not all of one section.
void SaveSettings(const QString& app, const QList<QPair<SettingAt, QString>>& values);
// Deleting what is not there does nothing.
void DeleteSetting(const QString& app, const SettingAt& setting);

} // namespace lh
