#pragma once
// Scratch places for tests: a private settings store and a temporary
// folder, both gone when the object goes.

#include "platform/settings/settings.h"

#include <QString>
#include <QTemporaryDir>

namespace lh::test {

// Points the settings store (and child processes, through LH_SETTINGS_DIR)
// at an empty folder for the life of the object.
class ScratchSettings {
public:
    ScratchSettings();
    ~ScratchSettings();
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldEnv_;
};

// A temporary folder; path("x.txt") names a file inside it.
class ScratchDir {
public:
    ScratchDir() = default;
    QString path() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes to a file inside the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// The folder of the built programs (where test helper programs lie).
QString binDir();
// The source tree's top folder (for fixture files under samples/ and tests/).
QString sourceDir();

// The settings store as the tests see it: a key as the file holds it, read
// or planted beside the program's declarations (storedsettings.h), so a
// test checks the name a declaration writes under instead of repeating it;
// under an application as the file names it (an older release's, another
// spelling) or a declared one.
QString storedSetting(const QString& app, const QString& section, const QString& key, const QString& fallback = QString());
void storeSetting(const QString& app, const QString& section, const QString& key, const QString& value);
void deleteStoredSetting(const QString& app, const QString& section, const QString& key);
inline QString storedSetting(const lh::SettingsApp& app, const QString& section, const QString& key,
                             const QString& fallback = QString())
{
    return storedSetting(app.name(), section, key, fallback);
}
inline void storeSetting(const lh::SettingsApp& app, const QString& section, const QString& key, const QString& value)
{
    storeSetting(app.name(), section, key, value);
}
inline void deleteStoredSetting(const lh::SettingsApp& app, const QString& section, const QString& key)
{
    deleteStoredSetting(app.name(), section, key);
}

} // namespace lh::test
