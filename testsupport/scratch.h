#pragma once
// Scratch places for tests: a private settings store and a temporary
// folder, both gone when the object goes.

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
// test checks the name a declaration writes under instead of repeating it.
QString storedSetting(const QString& app, const QString& section, const QString& key, const QString& fallback = QString());
void storeSetting(const QString& app, const QString& section, const QString& key, const QString& value);
void deleteStoredSetting(const QString& app, const QString& section, const QString& key);

} // namespace lh::test
