/*
 * Gives tests a private settings store and scratch files. ScratchSettings points the store and
 * LH_SETTINGS_DIR at its temporary folder and restores both when it goes. Setting reads and writes
 * pass straight to the store. The build and source folders come from environment variables, with
 * fallbacks.
 */
#include "testsupport/scratch.h"

#include "platform/settings/settings_p.h"

#include <QCoreApplication>
#include <QFile>

namespace lh::test {

ScratchSettings::ScratchSettings()
{
    oldEnv_ = qgetenv("LH_SETTINGS_DIR");
    setSettingsRoot(dir_.path());
    qputenv("LH_SETTINGS_DIR", dir_.path().toLocal8Bit());
}

ScratchSettings::~ScratchSettings()
{
    setSettingsRoot(QString());
    // An empty saved value and an unset one are both restored as unset.
    if (oldEnv_.isEmpty())
        qunsetenv("LH_SETTINGS_DIR");
    else
        qputenv("LH_SETTINGS_DIR", oldEnv_);
}

QString ScratchDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString p = path(name);
    QFile f(p);
    // A file that cannot be opened is left unwritten, yet its path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QString binDir()
{
    const QByteArray env = qgetenv("LH_BIN_DIR");
    // An empty variable counts as unset, so the application's folder is used.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath();
}

QString sourceDir()
{
    const QByteArray env = qgetenv("LH_SOURCE_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral(LH_SOURCE_DIR_DEFAULT);
}

QString storedSetting(const QString& app, const QString& section, const QString& key, const QString& fallback)
{
    return lh::GetSetting(app, section, key, fallback);
}

void storeSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    lh::SaveSetting(app, section, key, value);
}

void deleteStoredSetting(const QString& app, const QString& section, const QString& key)
{
    lh::DeleteSetting(app, section, key);
}

} // namespace lh::test
