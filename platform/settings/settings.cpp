#include "platform/settings/settings.h"

#include "platform/runtime/error.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace lh {

namespace {

QString& rootOverride()
{
    static QString s;
    return s;
}

// One INI file per application title; the file name is the title folded to
// lower case (titles compare without regard to case) with anything that is
// not safe in a file name replaced.
QString fileFor(const QString& app)
{
    QString name;
    for (QChar c : app.toLower()) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.')
            name += c;
        else
            name += u'_';
    }
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    return settingsRoot() + u'/' + name + QStringLiteral(".ini");
}

// Sections may name sub-sections with "\" as the registry did; both
// separators become QSettings groups.
QStringList sectionPath(const QString& section)
{
    QString s = section;
    s.replace(u'\\', u'/');
    return s.split(u'/', Qt::SkipEmptyParts);
}

QString findCaseless(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// Enters the section's groups, using the spelling already on disk where one
// exists. Returns false (and enters nothing) when create is false and a
// group is missing.
bool enterSection(QSettings& s, const QString& section, bool create)
{
    const QStringList parts = sectionPath(section);
    int entered = 0;
    for (const QString& part : parts) {
        QString actual = findCaseless(s.childGroups(), part);
        if (actual.isEmpty()) {
            if (!create) {
                while (entered-- > 0)
                    s.endGroup();
                return false;
            }
            actual = part;
        }
        s.beginGroup(actual);
        ++entered;
    }
    return !parts.isEmpty();
}

QString valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// "/" and "\" would open a group inside QSettings: keys keep them escaped.
QString settingsKey(const QString& key)
{
    QString k = key;
    k.replace(u'%', QStringLiteral("%25"));
    k.replace(u'/', QStringLiteral("%2F"));
    k.replace(u'\\', QStringLiteral("%5C"));
    return k;
}

QString plainKey(const QString& stored)
{
    QString k = stored;
    k.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    k.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    k.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return k;
}

} // namespace

QString settingsRoot()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    const QByteArray env = qgetenv("LH_SETTINGS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Levyhall");
}

void setSettingsRoot(const QString& folder) { rootOverride() = folder; }

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    if (app.isEmpty() || section.isEmpty() || key.isEmpty())
        return defaultValue;
    QSettings s(fileFor(app), QSettings::IniFormat);
    if (!enterSection(s, section, false))
        return defaultValue;
    const QString actual = findCaseless(s.childKeys(), settingsKey(key));
    if (actual.isEmpty())
        return defaultValue;
    return valueText(s.value(actual));
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    if (app.isEmpty() || section.isEmpty() || key.isEmpty())
        throw Error::invalidProcedureCall(QStringLiteral("SaveSetting"));
    QDir().mkpath(settingsRoot());
    QSettings s(fileFor(app), QSettings::IniFormat);
    enterSection(s, section, true);
    QString actual = findCaseless(s.childKeys(), settingsKey(key));
    if (actual.isEmpty())
        actual = settingsKey(key);
    s.setValue(actual, value);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Error::permissionDenied(QStringLiteral("SaveSetting"));
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    if (app.isEmpty() || section.isEmpty())
        return;
    QSettings s(fileFor(app), QSettings::IniFormat);
    if (!enterSection(s, section, false))
        return;
    if (key.isEmpty()) {
        s.remove(QString()); // the current group, whole
    } else {
        const QString actual = findCaseless(s.childKeys(), settingsKey(key));
        if (actual.isEmpty())
            return;
        s.remove(actual);
    }
    s.sync();
}

QList<QPair<QString, QString>> GetAllSettings(const QString& app, const QString& section)
{
    QList<QPair<QString, QString>> out;
    if (app.isEmpty() || section.isEmpty())
        return out;
    QSettings s(fileFor(app), QSettings::IniFormat);
    if (!enterSection(s, section, false))
        return out;
    for (const QString& k : s.childKeys()) {
        out.append({plainKey(k), valueText(s.value(k))});
    }
    return out;
}

} // namespace lh
