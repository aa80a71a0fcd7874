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
// declared once by name, under the name of the application that keeps it
// (levyhall/shell/rules/storedsettings.h for the program's and plug-ins'
// settings, keptsettings.h here for those of the windows and controls
// beneath them). Only those headers make one: their classes derive from
// SettingDeclarations, whose makers are theirs alone, so a setting or an
// application's name written anywhere else (at the call, in a table, as a
// member of a struct) does not compile. The calls below take the
// application's name and the declaration, never text:
//
//   lh::GetSetting(lh::stored::Program, lh::stored::DataBaseLocation);      // a declared setting
//   lh::SaveSetting(lh::kept::Gridwell, lh::kept::WindowX.of(section), text); // a window's own
//   lh::GetSetting(QStringLiteral("Levyhall"), lh::stored::DataBaseLocation);  // does not compile

#include <QList>
#include <QPair>
#include <QString>

namespace lh {

class SettingAt;
class SettingDeclarations;

// The name an application keeps its settings under (the store keeps one
// file per name), one of those the declaration headers declare.
class SettingsApp {
public:
    QString name() const { return QString::fromLatin1(name_); }

private:
    friend class SettingDeclarations;
    constexpr explicit SettingsApp(const char* name) : name_(name) {}
    const char* name_;
};

// A setting of fixed section and key. Declared once; everything else takes
// the declaration itself, never a copy.
class Setting {
public:
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    friend class SettingDeclarations;
    friend class SettingAt;
    constexpr Setting(const char* section, const char* key, const char* fallback)
        : section_(section), key_(key), fallback_(fallback)
    {
    }
    const char* section_;
    const char* key_;
    const char* fallback_; // what a reader takes when none is stored
};

// A setting each window keeps under its own name as the section (its
// placement, the record it showed last): `of` names the window.
class WindowSetting {
public:
    WindowSetting(const WindowSetting&) = delete;
    WindowSetting& operator=(const WindowSetting&) = delete;
    SettingAt of(const QString& window) const;

private:
    friend class SettingDeclarations;
    constexpr WindowSetting(const char* key, const char* fallback) : key_(key), fallback_(fallback) {}
    const char* key_;
    const char* fallback_;
};

// A setting each control of a window keeps: the window's name as the
// section, the control's name and `suffix` as the key (a tab's page:
// "tabMain.Tab").
class ControlSetting {
public:
    ControlSetting(const ControlSetting&) = delete;
    ControlSetting& operator=(const ControlSetting&) = delete;
    SettingAt of(const QString& window, const QString& control) const;

private:
    friend class SettingDeclarations;
    constexpr ControlSetting(const char* suffix, const char* fallback) : suffix_(suffix), fallback_(fallback) {}
    const char* suffix_;
    const char* fallback_;
};

// The makers of settings and applications' names, for the declaration
// headers' classes alone (lh::kept, lh::stored), which derive from it and
// declare each as a member:
//
//   struct stored : SettingDeclarations {
//       static constexpr SettingsApp Program = app("Levyhall");
//       static constexpr Setting DataBaseLocation = setting(SettingsSection, "DataBaseLocation");
//   };
class SettingDeclarations {
protected:
    static constexpr SettingsApp app(const char* name) { return SettingsApp(name); }
    static constexpr Setting setting(const char* section, const char* key, const char* fallback = "")
    {
        return Setting(section, key, fallback);
    }
    static constexpr WindowSetting windowSetting(const char* key, const char* fallback = "")
    {
        return WindowSetting(key, fallback);
    }
    static constexpr ControlSetting controlSetting(const char* suffix, const char* fallback = "")
    {
        return ControlSetting(suffix, fallback);
    }
};

// A declared setting as one place of the store; made from a declaration only.
class SettingAt {
public:
    SettingAt(const Setting& declared); // NOLINT: a declared setting is one place
    const QString& section() const { return section_; }
    const QString& key() const { return key_; }
    const QString& fallback() const { return fallback_; }

private:
    friend class WindowSetting;
    friend class ControlSetting;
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
QString GetSetting(const SettingsApp& app, const SettingAt& setting);
// Whether any value (the empty text too) is stored under the key, in any
// case.
bool HasSetting(const SettingsApp& app, const SettingAt& setting);
void SaveSetting(const SettingsApp& app, const SettingAt& setting, const QString& value);
// Stores several settings of one section in one write: all of them are on
// disk when the call returns, or (lh::Error 70) none is. Error 5 when they
// are not all of one section.
void SaveSettings(const SettingsApp& app, const QList<QPair<SettingAt, QString>>& values);
// Deleting what is not there does nothing.
void DeleteSetting(const SettingsApp& app, const SettingAt& setting);

} // namespace lh
