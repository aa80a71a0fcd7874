#include "platform/settings/settings_p.h"

#include "platform/runtime/error.h"
#include "platform/runtime/heldfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <unistd.h>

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

// Writers of one settings file, in this process and in others (plug-ins and
// the main program write the same store), take turns: each holds an
// exclusive lock on "<file>.lck" beside it while it reads the file, changes
// it and writes it back, so no writer's keys are lost to another's older
// copy. Without a lock file (a folder that cannot be written) the write
// goes on unlocked and fails on its own.
class WriteLock {
public:
    explicit WriteLock(const QString& settingsFile)
    {
        const QString path = settingsFile + QStringLiteral(".lck");
        file_ = HeldFile::create(path, HeldFile::Access::ReadWrite, readersOf(MadeFile::SettingsLock));
        if (!file_.isOpen() && file_.error() == EEXIST)
            file_ = HeldFile::open(path, HeldFile::Access::ReadWrite);
        if (!file_.lock(HeldFile::Lock::Exclusive, {}, HeldFile::kWaitForever))
            file_.close();
    }

private:
    HeldFile file_;
};

// The settings file itself is its user's alone (it may hold the bank's
// name and account): made so before the store first writes it, since the
// store's writer keeps the bits of the file it replaces; one an older
// release made wider is narrowed.
void keepFilePrivate(const QString& settingsFile)
{
    HeldFile f = HeldFile::create(settingsFile, HeldFile::Access::Read, readersOf(MadeFile::Settings));
    if (f.isOpen() || f.error() != EEXIST)
        return;
    f = HeldFile::open(settingsFile, HeldFile::Access::Read);
    const std::optional<FileFacts> facts = f.facts();
    if (facts && facts->regular && facts->owner == unsigned(::geteuid()) && (facts->mode & 077) != 0)
        GiveReaders(f.handle(), readersOf(MadeFile::Settings));
}

// A store opened for a write, under the write lock and read afresh.
struct LockedStore {
    explicit LockedStore(const QString& f)
        : file(f), lock(f), before(QFileInfo(f).lastModified()), settings((keepFilePrivate(f), f), QSettings::IniFormat)
    {
    }

    // Writes the store back. Only a failed write is an error: a file
    // someone damaged by hand reads as far as it can be read (QSettings
    // calls that a format error) and is written back whole.
    void commit(const QString& source)
    {
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            throw Error::permissionDenied(source);
        // Readers in other processes tell a changed file by its size and
        // its time to the millisecond, and the file system's clock may not
        // move between two quick writes: each version gets a later time.
        const QDateTime after = QFileInfo(file).lastModified();
        if (before.isValid() && after.isValid() && after <= before) {
            QFile f(file);
            if (f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                f.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
        }
    }

    QString file;
    WriteLock lock;
    QDateTime before;
    QSettings settings;
};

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
    SaveSettings(app, section, {{key, value}});
}

void SaveSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values)
{
    if (app.isEmpty() || section.isEmpty())
        throw Error::invalidProcedureCall(QStringLiteral("SaveSetting"));
    for (const auto& kv : values)
        if (kv.first.isEmpty())
            throw Error::invalidProcedureCall(QStringLiteral("SaveSetting"));
    MakeFolder(MadeFile::SettingsFolder, settingsRoot());
    LockedStore store(fileFor(app));
    QSettings& s = store.settings;
    enterSection(s, section, true);
    QStringList keys = s.childKeys();
    // A value the file already holds (read under the lock, so as the last
    // writer of any process left it) is not written again: a save that
    // changes nothing leaves the file, its time and the disk alone.
    bool changed = false;
    for (const auto& kv : values) {
        QString actual = findCaseless(keys, settingsKey(kv.first));
        if (actual.isEmpty()) {
            actual = settingsKey(kv.first);
            keys << actual;
        } else if (const QVariant stored = s.value(actual); stored.typeId() == QMetaType::QString && stored.toString() == kv.second) {
            continue;
        }
        s.setValue(actual, kv.second);
        changed = true;
    }
    if (changed)
        store.commit(QStringLiteral("SaveSetting"));
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    if (app.isEmpty() || section.isEmpty())
        return;
    if (!QFileInfo::exists(fileFor(app)))
        return;
    LockedStore store(fileFor(app));
    QSettings& s = store.settings;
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
    try {
        store.commit(QStringLiteral("DeleteSetting"));
    } catch (const Error&) {
        // as before: a delete that cannot be written is passed over
    }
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
