/*
 * Resolves declared settings into a section, key and fallback, then hands them with the
 * application's name to the string-based store. Window settings use the window's name as section;
 * control settings append their suffix to the control's name.
 */
#include "platform/settings/settings.h"

#include "platform/runtime/error.h"
#include "platform/settings/settings_p.h"

namespace lh {

SettingAt::SettingAt(const Setting& declared)
    : SettingAt(QString::fromUtf8(declared.section_), QString::fromUtf8(declared.key_), QString::fromUtf8(declared.fallback_))
{
}

SettingAt::SettingAt(QString section, QString key, QString fallback)
    : section_(std::move(section)), key_(std::move(key)), fallback_(std::move(fallback))
{
}

SettingAt WindowSetting::of(const QString& window) const
{
    return SettingAt(window, QString::fromUtf8(key_), QString::fromUtf8(fallback_));
}

SettingAt ControlSetting::of(const QString& window, const QString& control) const
{
    // Window "Main", control "Tabs", suffix ".Tab": section "Main", key "Tabs.Tab".
    return SettingAt(window, control + QString::fromUtf8(suffix_), QString::fromUtf8(fallback_));
}

QString GetSetting(const SettingsApp& app, const SettingAt& s)
{
    return GetSetting(app.name(), s.section(), s.key(), s.fallback());
}

bool HasSetting(const SettingsApp& app, const SettingAt& s)
{
    // Listing the section's keys finds a key even when its stored value is empty; case is ignored.
    for (const auto& kv : GetAllSettings(app.name(), s.section()))
        if (kv.first.compare(s.key(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void SaveSetting(const SettingsApp& app, const SettingAt& s, const QString& value)
{
    SaveSetting(app.name(), s.section(), s.key(), value);
}

void SaveSettings(const SettingsApp& app, const QList<QPair<SettingAt, QString>>& values)
{
    if (values.isEmpty())
        return;
    // Every pair must share this section, ignoring case; a mismatch throws before anything is
    // written.
    const QString section = values.first().first.section();
    QList<QPair<QString, QString>> keys;
    for (const auto& v : values) {
        if (v.first.section().compare(section, Qt::CaseInsensitive) != 0)
            throw Error::invalidProcedureCall(QStringLiteral("SaveSetting"));
        keys.append({v.first.key(), v.second});
    }
    SaveSettings(app.name(), section, keys);
}

void DeleteSetting(const SettingsApp& app, const SettingAt& s)
{
    // An empty key would make the string overload delete the whole section, so it is skipped.
    if (!s.key().isEmpty())
        DeleteSetting(app.name(), s.section(), s.key());
}

} // namespace lh
