// The timed backup: archive names, the interval, the snapshot in the
// archive, pruning by age, the backup folder.

#include "levyhall/shell/upkeep/backup.h"
#include "levyhall/shell/upkeep/snapshot.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/zip/zip.h"
#include "testsupport/fixedclock.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <ctime>
#include <optional>

using lh::db::Connection;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi = 0) { return lh::naive(QDate(y, mo, d), QTime(h, mi)); }

// Runs a program; its exit code and output.
std::pair<int, QString> run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Python's own sqlite3 reads the unpacked copy: integrity and row count.
const char* kCheckScript = R"py(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
print(c.execute('pragma integrity_check').fetchone()[0])
print(c.execute('select count(*) from Owners').fetchone()[0])
)py";

// Every entry of a folder, hidden ones included, by name.
QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A scratch folder that the system's temporary folder (TMPDIR) names for
// the life of the object.
class BackupTestTemp : public lh::test::ScratchDir {
public:
    BackupTestTemp() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(path())); }
    ~BackupTestTemp() { qputenv("TMPDIR", old_); }
    // Sets a folder's (a name inside, or a whole path) times `hoursAgo` before `now`.
    void age(const QString& folder, const QDateTime& now, int hoursAgo) const
    {
        const QDateTime local(now.date(), now.time(), Qt::LocalTime);
        const struct timespec when = {time_t(local.toSecsSinceEpoch()) - hoursAgo * 3600, 0};
        const struct timespec times[2] = {when, when};
        const QString at = QDir::isAbsolutePath(folder) ? folder : path(folder);
        ::utimensat(AT_FDCWD, QFile::encodeName(at).constData(), times, 0);
    }

private:
    QByteArray old_;
};

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb")));
        QDir(dir.path()).mkpath(QStringLiteral("Backups"));
    }
    QString backups() const { return dir.path(QStringLiteral("Backups")); }
    QStringList archives() const { return QDir(backups()).entryList(QDir::Files, QDir::Name); }

    lh::test::ScratchDir dir;
    lh::test::FixedClock clock{at(2026, 3, 5, 16, 5)};
    lh::test::ScriptedPrompter prompter;
    Connection db;
    QStringList splash, notes;
    BackupMessages messages{[this](const QString& s) { splash << s; }, [this](const QString& s) { notes << s; }};
};

} // namespace

TEST(BackupNames, HourOnTheTwelveHourClock)
{
    struct Case {
        QDateTime when;
        const char* name;
    } cases[] = {
        {at(2026, 3, 5, 16, 5), "Levyhall 03-05-26 4 PM Backup.ZIP"},
        {at(2026, 3, 5, 16, 59), "Levyhall 03-05-26 4 PM Backup.ZIP"}, // same hour, same archive
        {at(2026, 12, 31, 0, 30), "Levyhall 12-31-26 12 AM Backup.ZIP"},
        {at(2007, 1, 9, 12, 0), "Levyhall 01-09-07 12 PM Backup.ZIP"},
        {at(2026, 7, 4, 9, 59), "Levyhall 07-04-26 9 AM Backup.ZIP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upkeep::backupArchivePath(QStringLiteral("/srv/Backups"), QStringLiteral("Levyhall"), c.when),
                  QStringLiteral("/srv/Backups/") + QString::fromLatin1(c.name))
            << c.when.toString().toStdString();
}

TEST(BackupNames, AppPathPlaceholderAnyCaseRestAsTyped)
{
    EXPECT_EQ(ExpandAppPath(QStringLiteral("{APPPATH}/Backups"), QStringLiteral("/opt/Prog")), QStringLiteral("/opt/Prog/Backups"));
    EXPECT_EQ(ExpandAppPath(QStringLiteral("{AppPath}/a/{apppath}"), QStringLiteral("/p")), QStringLiteral("/p/a//p"));
    EXPECT_EQ(ExpandAppPath(QStringLiteral("/srv/Office Backups"), QStringLiteral("/p")), QStringLiteral("/srv/Office Backups"));
}

TEST_F(Backup, WritesTheArchiveAndSetsLastBackup)
{
    db.execute("Insert Into Owners ([Owner 1]) Values ('Abbott')");
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("{AppPath}/Backups"), db);

    const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages);
    EXPECT_EQ(archive, backups() + QStringLiteral("/Levyhall 03-05-26 4 PM Backup.ZIP"));
    EXPECT_EQ(archives(), QStringList{QStringLiteral("Levyhall 03-05-26 4 PM Backup.ZIP")});
    EXPECT_EQ(lh::zip::entryNames(archive), QStringList{QStringLiteral("Levy.mdb")});
    EXPECT_EQ(splash, (QStringList{QStringLiteral("Making Backup of Database"), QStringLiteral("Deleting Old Backup Copies")}));
    EXPECT_EQ(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)), clock.now());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(Backup, IntervalCountsHourBoundariesEitherWay)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    SetPreference(QStringLiteral("Backuphours"), 12, db);
    struct Case {
        QDateTime last;
        bool backs;
    } cases[] = {
        {at(2026, 3, 5, 4, 59), false}, // 12 boundaries back
        {at(2026, 3, 5, 3, 59), true},  // 13
        {at(2026, 3, 6, 4, 0), false},  // 12 ahead
        {at(2026, 3, 6, 5, 0), true},   // 13 ahead: a clock set wrong does not stop backups
    };
    for (const Case& c : cases) {
        SetPreference(QStringLiteral("LastBackup"), c.last, db);
        const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path());
        EXPECT_EQ(!archive.isEmpty(), c.backs) << c.last.toString().toStdString();
        const auto last = upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db));
        EXPECT_EQ(last, c.backs ? clock.now() : c.last);
    }
}

TEST_F(Backup, WithoutABackupFolderTheRunPathOrElseTheUsersDataFolder)
{
    QDir(dir.path()).mkpath(QStringLiteral("Run"));
    const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages,
                                           dir.path() + QStringLiteral("/Run"));
    EXPECT_EQ(archive, dir.path() + QStringLiteral("/Run/Levyhall 03-05-26 4 PM Backup.ZIP"));
    EXPECT_TRUE(QFileInfo::exists(archive));

    // No run path, or one that is no folder to write: the per-user data folder.
    const QString dataBackups =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Levyhall/Backups");
    for (const QString& run : {QString(), dir.write(QStringLiteral("not a folder"), "x")}) {
        SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
        const QString a = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages, run);
        EXPECT_EQ(a, dataBackups + QStringLiteral("/Levyhall 03-05-26 4 PM Backup.ZIP")) << run.toStdString();
        EXPECT_EQ(lh::zip::entryNames(a), QStringList{QStringLiteral("Levy.mdb")});
        EXPECT_EQ(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)), clock.now());
    }
    QDir(dataBackups).removeRecursively();
}

TEST_F(Backup, MissingFolderLeavesANoteAndTriesAgainNextTime)
{
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("{APPPATH}/NoSuchFolder"), db);
    EXPECT_EQ(BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages), QString());
    EXPECT_EQ(notes, QStringList{QStringLiteral("Backup folder not found: ") + dir.path() + QStringLiteral("/NoSuchFolder")});
    EXPECT_FALSE(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)).has_value());
}

TEST_F(Backup, LastBackupOnlyOnceTheArchiveIsComplete)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    const auto pending = PrepareBackup(QStringLiteral("Levyhall"), db, dir.path(), messages);
    ASSERT_TRUE(pending.has_value());
    EXPECT_TRUE(QFileInfo::exists(pending->snapshotPath));
    EXPECT_FALSE(QFileInfo::exists(pending->archivePath));
    EXPECT_FALSE(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)).has_value());

    // The archive cannot be written: nothing is set, the snapshot goes.
    PendingBackup broken = *pending;
    broken.archivePath = dir.path(QStringLiteral("no such folder/x Backup.ZIP"));
    EXPECT_THROW(WriteBackupArchive(broken), lh::Error);
    EXPECT_FALSE(QFileInfo::exists(broken.archivePath));

    WriteBackupArchive(*pending);
    EXPECT_FALSE(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)).has_value());
    FinishBackup(*pending, db, messages);
    EXPECT_EQ(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)), clock.now());
    EXPECT_FALSE(QFileInfo::exists(pending->snapshotPath));
    const auto [code, out] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), pending->archivePath});
    EXPECT_EQ(code, 0) << out.toStdString();
}

TEST_F(Backup, PrunesOnlyThisDatabasesArchivesOlderThanTheKeptDays)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    SetPreference(QStringLiteral("KeepBackupCopiesForDays"), 7, db);
    const QString payload = dir.write(QStringLiteral("payload"), "x");
    // An archive of `database`, or a plain file when `database` is empty.
    auto make = [&](const QString& name, int daysAgo, const QString& database, bool readOnly = false) {
        const QString p = QDir(backups()).filePath(name);
        if (database.isEmpty()) {
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        } else {
            lh::zip::writeArchive(p, {{payload, QStringLiteral("Levy.mdb")}}, upkeep::backupComment(database));
        }
        // Late in the day, so the day boundaries are what counts, not 24-hour spans.
        const QDateTime when = QDateTime(clock.now().date().addDays(-daysAgo), QTime(23, 50), Qt::LocalTime);
        QFile g(p);
        g.open(QIODevice::ReadWrite);
        g.setFileTime(when, QFileDevice::FileModificationTime);
        g.close();
        if (readOnly)
            QFile::setPermissions(p, QFileDevice::ReadOwner);
    };
    const QString other = dir.write(QStringLiteral("Other.mdb"), "x");
    make(QStringLiteral("Levyhall 02-26-26 11 PM Backup.ZIP"), 7, db.path());
    make(QStringLiteral("Levyhall 02-25-26 11 PM Backup.ZIP"), 8, db.path());
    make(QStringLiteral("LEVYHALL 02-20-26 11 PM BACKUP.ZIP"), 13, db.path(), true);
    make(QStringLiteral("Levyhall 02-24-26 11 PM Backup.ZIP"), 9, other); // another database's
    make(QStringLiteral("Levyhall 02-23-26 11 PM Backup.ZIP"), 10, QString()); // no archive of ours
    make(QStringLiteral("other program backup.zip"), 8, db.path());
    make(QStringLiteral("notes.txt"), 30, QString());
    // Partial archives an earlier release's killed writer left: by age alone.
    make(QStringLiteral("Levyhall 02-25-26 11 PM Backup.ZIP.a1B2c3"), 8, QString());
    make(QStringLiteral("Levyhall 03-05-26 3 PM Backup.ZIP.Zz9x8y"), 0, QString()); // may still be written
    make(QStringLiteral("Levyhall 02-25-26 11 PM Backup.ZIP.old"), 8, QString());

    BackupDatabase(QStringLiteral("Levyhall"), db, dir.path());
    EXPECT_EQ(archives(), (QStringList{QStringLiteral("Levyhall 02-23-26 11 PM Backup.ZIP"),
                                       QStringLiteral("Levyhall 02-24-26 11 PM Backup.ZIP"),
                                       QStringLiteral("Levyhall 02-25-26 11 PM Backup.ZIP.old"),
                                       QStringLiteral("Levyhall 02-26-26 11 PM Backup.ZIP"),
                                       QStringLiteral("Levyhall 03-05-26 3 PM Backup.ZIP.Zz9x8y"),
                                       QStringLiteral("Levyhall 03-05-26 4 PM Backup.ZIP"), QStringLiteral("notes.txt"),
                                       QStringLiteral("other program backup.zip")}));
    // The new archive is this database's own: it is pruned in its turn.
    EXPECT_EQ(lh::zip::archiveComment(QDir(backups()).filePath(QStringLiteral("Levyhall 03-05-26 4 PM Backup.ZIP"))),
              upkeep::backupComment(db.path()));
}

TEST_F(Backup, AZeroOrNegativeAgeNeverPrunesTheArchiveJustWritten)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    for (int days : {0, -3}) {
        SetPreference(QStringLiteral("KeepBackupCopiesForDays"), days, db);
        SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
        // the archive's file gets the real time: the clock stands there too
        clock.set(QDateTime::currentDateTime());
        const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path());
        ASSERT_FALSE(archive.isEmpty()) << days;
        EXPECT_TRUE(QFileInfo::exists(archive)) << days;
    }
}

TEST_F(Backup, ArchiveHoldsAConsistentCopyWhileAnotherConnectionWrites)
{
    // Another program writes pairs of rows, one pair per transaction, as
    // fast as it can while archives are made, and says so after each; it
    // stops when told to (or when this test is gone).
    const char* writer = R"py(
import os, sqlite3, sys, time
parent = os.getppid()
c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
c.execute('pragma synchronous=off')
print('started', flush=True)
while not os.path.exists(sys.argv[2]) and os.getppid() == parent:
    c.execute('begin immediate')
    c.execute("insert into Owners ([Owner 1]) values ('first of pair')")
    c.execute("insert into Owners ([Owner 1]) values ('second of pair')")
    c.execute('commit')
    print('pair', flush=True)
    time.sleep(0.001)
print('done', flush=True)
)py";
    const QString stop = dir.path(QStringLiteral("stop"));
    QProcess w;
    w.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(writer), db.path(), stop});
    ASSERT_TRUE(w.waitForReadyRead(-1));
    ASSERT_TRUE(w.readLine().startsWith("started"));

    QList<int> counts;
    for (int i = 0; i < 5; ++i) {
        const QString archive = QDir(backups()).filePath(QStringLiteral("copy%1 Backup.ZIP").arg(i));
        upkeep::writeDatabaseArchive(db, archive);
        // The next copy starts after the writer has landed another pair.
        w.readAllStandardOutput();
        ASSERT_TRUE(w.waitForReadyRead(-1)) << "the writer outlasts the backups";

        const auto [testCode, testOut] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        EXPECT_EQ(testCode, 0) << testOut.toStdString();
        const QString out = dir.path(QStringLiteral("out%1").arg(i));
        const auto [unzipCode, unzipOut] = run(QStringLiteral("unzip"), {QStringLiteral("-o"), archive, QStringLiteral("-d"), out});
        ASSERT_EQ(unzipCode, 0) << unzipOut.toStdString();
        const auto [code, check] = run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kCheckScript),
                                                                   out + QStringLiteral("/Levy.mdb")});
        ASSERT_EQ(code, 0) << check.toStdString();
        const QStringList lines = check.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << check.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("ok"));
        EXPECT_EQ(lines[1].toInt() % 2, 0) << "never half a transaction";
        counts << lines[1].toInt();
    }
    EXPECT_EQ(w.state(), QProcess::Running) << "the writer outlasts the backups";
    for (int i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << "rows were written between the copies";
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(w.waitForFinished(-1));
    EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardError().toStdString();
    // Nothing of the snapshots is left beside the archives.
    EXPECT_EQ(everythingIn(backups()), (QStringList{QStringLiteral("copy0 Backup.ZIP"), QStringLiteral("copy1 Backup.ZIP"),
                                                    QStringLiteral("copy2 Backup.ZIP"), QStringLiteral("copy3 Backup.ZIP"),
                                                    QStringLiteral("copy4 Backup.ZIP")}));
}

// A second workstation's backup, in a process of its own (upkeep_probe
// backup ... --hold): it stops once it has copied the books, until it is
// told to go on, or killed there.
class BackupElsewhere {
public:
    BackupElsewhere(const QString& database, const QString& programFolder, const QString& tmp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp);
        p.setProcessEnvironment(env);
        p.start(lh::test::binDir() + QStringLiteral("/upkeep_probe"),
                {QStringLiteral("backup"), database, programFolder, QStringLiteral("--hold")});
        snapshot = line(QStringLiteral("SNAPSHOT ")).mid(9);
    }
    // The next line of its output beginning with `prefix` (or an error),
    // however long it takes; empty when it ended without one.
    QString line(const QString& prefix)
    {
        for (;;) {
            while (p.canReadLine()) {
                const QString l = QString::fromUtf8(p.readLine()).trimmed();
                if (l.startsWith(prefix) || l.startsWith(QLatin1String("ERROR")))
                    return l;
            }
            if (!p.waitForReadyRead(-1) && !p.canReadLine())
                return QString();
        }
    }
    void kill()
    {
        p.kill();
        p.waitForFinished(-1);
    }
    QString goOn()
    {
        p.write("go\n");
        const QString done = line(QStringLiteral("DONE "));
        p.waitForFinished(-1);
        return done.mid(5);
    }
    QProcess p;
    QString snapshot;
};

TEST_F(Backup, ABackupKilledPartWayLeavesNothingTheNextStartOrBackupDoesNotRemove)
{
    db.execute("Insert Into Owners ([Owner 1]) Values ('Abbott')");
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    const QString tmp = dir.path(QStringLiteral("tmp"));
    QDir().mkpath(tmp);

    // Killed once it has copied the books: the copy lies in a working
    // folder of the user's own, none in the temporary folder.
    BackupElsewhere killed(db.path(), dir.path(), tmp);
    ASSERT_TRUE(QFileInfo(killed.snapshot).isFile()) << killed.snapshot.toStdString();
    EXPECT_TRUE(killed.snapshot.startsWith(upkeep::backupWorkPlace() + QStringLiteral("/") + upkeep::backupWorkPrefix()))
        << killed.snapshot.toStdString();
    EXPECT_EQ(everythingIn(tmp), QStringList());
    killed.kill();
    ASSERT_TRUE(QFileInfo::exists(killed.snapshot)) << "what the killed backup left";

    // Another workstation's backup that goes on meanwhile.
    BackupElsewhere live(db.path(), dir.path(), tmp);
    ASSERT_TRUE(QFileInfo(live.snapshot).isFile()) << live.snapshot.toStdString();

    // The next start, no backup due: the killed backup's copy goes, the
    // live one's stays and its archive comes out whole.
    SetPreference(QStringLiteral("LastBackup"), clock.now(), db);
    EXPECT_FALSE(PrepareBackup(QStringLiteral("Levyhall"), db, dir.path(), messages).has_value());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killed.snapshot).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(live.snapshot));
    const QString archive = live.goOn();
    ASSERT_FALSE(archive.isEmpty());
    const auto [code, out] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(everythingIn(backups()), QStringList{QFileInfo(archive).fileName()});

    // Killed again; the next backup takes the leftover away and writes its own.
    SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
    BackupElsewhere again(db.path(), dir.path(), tmp);
    again.kill();
    ASSERT_TRUE(QFileInfo::exists(again.snapshot));
    const QString mine = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(again.snapshot).absolutePath()));
    QStringList both{QFileInfo(archive).fileName(), QFileInfo(mine).fileName()};
    both.sort();
    both.removeDuplicates();
    EXPECT_EQ(everythingIn(backups()), both);
    EXPECT_EQ(everythingIn(tmp), QStringList());
}

TEST_F(Backup, TheLastReleasesCopiesInTheTemporaryFolderGoOnceADayOld)
{
    const BackupTestTemp tmp;
    auto copyOfTheBooks = [&](const QString& folder, int hoursAgo) {
        QDir().mkpath(tmp.path(folder));
        tmp.write(folder + QStringLiteral("/Levy.mdb"), QByteArray("SQLite format 3\0 the books", 27));
        tmp.age(folder, clock.now(), hoursAgo);
    };
    copyOfTheBooks(QStringLiteral("levyhall-snapshot-a1B2c3"), 30);
    copyOfTheBooks(QStringLiteral("levyhall-snapshot-d4E5f6"), 0); // a backup of that release going on
    copyOfTheBooks(QStringLiteral("levyhall-mail-g7H8i9"), 30);     // the e-mailed copy's, not this step's

    upkeep::removeUnfinishedBackups(backups());
    EXPECT_EQ(everythingIn(tmp.path()),
              (QStringList{QStringLiteral("levyhall-mail-g7H8i9"), QStringLiteral("levyhall-snapshot-d4E5f6")}));
}

// Folders named as the backups' working folders, or as the last release's
// copies in the temporary folder, that the program did not make: only a
// folder holding its lock file (an empty regular file) or nothing at all is
// the program's, and only a copy of the books and its journal in the
// temporary folder; anything else there is the clerk's and stays whole.
TEST_F(Backup, FoldersOfThoseNamesThatTheProgramDidNotMakeStay)
{
    const BackupTestTemp tmp;
    const QByteArray books("SQLite format 3\0 the books", 27);
    struct Case {
        const char* what;
        QString folder; // in the backup folder (".levyhall-backup-...") or the temporary one
        QList<QPair<QString, QByteArray>> files; // a name ending in "/" is a folder
        bool removed;
    };
    const QString work = upkeep::backupWorkPrefix();
    const Case cases[] = {
        {"the clerk's photographs", work + "photos", {{"holiday.jpg", "jpeg"}}, false},
        {"the clerk's folder with a .lock of its own", work + "notes", {{".lock", "my notes"}, {"a.txt", "x"}}, false},
        {"a .lock that is a folder", work + "lockdir", {{".lock/", {}}, {"copy/Levy.mdb", books}}, false},
        {"the clerk's folder with an empty .lock", work + "kept", {{".lock", {}}, {"letters/mine.txt", "x"}}, false},
        {"the clerk's file beside a copy", work + "beside", {{".lock", {}}, {"copy/Levy.mdb", books}, {"a.txt", "x"}}, false},
        {"a backup killed part way", work + "a1B2c3", {{".lock", {}}, {"copy/Levy.mdb", books}}, true},
        {"one killed as it compressed", work + "p9Q8r7", {{".lock", {}}, {"copy/Levy.mdb", books}, {"Levyhall 03-05-26 4 PM Backup.ZIP.x1Y2z3", "PK"}}, true},
        {"made, its lock not yet", work + "d4E5f6", {}, true},
        {"the clerk's notes, a day old", "levyhall-snapshot-notes", {{"notes.txt", "mine"}}, false},
        {"a copy of the books and a folder", "levyhall-snapshot-g7H8i9", {{"Levy.mdb", books}, {"sub/", {}}}, false},
        {"the last release's copy and its journal", "levyhall-snapshot-j1K2l3", {{"Levy.mdb", books}, {"Levy.mdb-journal", "j"}}, true},
        {"the last release's copy not begun", "levyhall-snapshot-m4N5o6", {{"Levy.mdb", {}}}, true},
    };
    auto placeOf = [&](const Case& c) {
        return c.folder.startsWith(work) ? QDir(backups()).filePath(c.folder) : tmp.path(c.folder);
    };
    for (const Case& c : cases) {
        const QString at = placeOf(c);
        ASSERT_TRUE(QDir().mkpath(at));
        for (const auto& [name, bytes] : c.files) {
            if (name.endsWith(u'/')) {
                ASSERT_TRUE(QDir().mkpath(at + u'/' + name));
                continue;
            }
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at + u'/' + name).path()));
            QFile f(at + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // A day and more old, as the temporary folder's leftovers must be.
        tmp.age(at, clock.now(), 30);
    }
    upkeep::removeUnfinishedBackups(backups());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString at = placeOf(c);
        EXPECT_EQ(QFileInfo::exists(at), !c.removed);
        if (!c.removed) {
            for (const auto& [name, bytes] : c.files)
                EXPECT_TRUE(QFileInfo::exists(at + u'/' + name)) << name.toStdString();
        }
    }
}

namespace {

using lh::test::asAnotherAccount;

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A backup folder another account of the office's group may rename
// entries in (mode 0770, no sticky bit; a folder anybody else may change is
// not used at all): whatever that account does to the names the backup
// makes there while it writes, the books never land in a file of his,
// nothing of his or anyone's is written through or removed, and the backup
// stops saying what it found.
TEST_F(Backup, AnotherAccountsChangesInTheBackupFolderStopTheBackupAndLeakNothing)
{
    if (::geteuid() != 0)
        std::fprintf(stderr, "Not root: this user stands in for the other account.\n");
    db.execute("Insert Into Owners ([Owner 1]) Values ('Abbott')");
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    // The office's group (the database folder's) is the other account's.
    const gid_t office = ::geteuid() == 0 ? gid_t(65534) : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), uid_t(-1), office), 0);
    ASSERT_EQ(::chown(QFile::encodeName(backups()).constData(), uid_t(-1), office), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(backups()).constData(), 0770), 0);
    const QString victim = dir.write(QStringLiteral("victim.txt"), "someone's own");
    ::chmod(QFile::encodeName(victim).constData(), 0666);
    struct Case {
        const char* what;
        const char* command; // run as the other account with the partial archive's path
        const char* left;    // what lies at the partial's name afterwards, his: a file's bytes, "->" a link
    } cases[] = {
        {"the partial archive moved aside and his own file put at its name",
         "mv \"$1\" \"$1.his\" && printf 'his' > \"$1\"", "his"},
        {"the partial archive moved aside and a link to another's file put at its name",
         "mv \"$1\" \"$1.his\" && ln -s \"$2\" \"$1\"", "->"},
        {"the partial archive moved aside and a link to it put at its name",
         "mv \"$1\" \"$1.his\" && ln -s \"$1.his\" \"$1\"", "->"},
        {"his file put at the archive's name, the partial archive removed", "rm -f \"$1\" && printf 'his' > \"$3\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
        std::optional<PendingBackup> pending = PrepareBackup(QStringLiteral("Levyhall"), db, dir.path(), messages);
        ASSERT_TRUE(pending.has_value());
        QString partialPath;
        pending->beforePlacing = [&](const QString& partial) {
            partialPath = QDir(backups()).filePath(partial);
            EXPECT_EQ(asAnotherAccount(QString::fromLatin1(c.command), {partialPath, victim, pending->archivePath}), 0);
        };
        try {
            WriteBackupArchive(*pending);
            ADD_FAILURE() << "the backup went on";
        } catch (const lh::Error& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("changed by someone else"))) << e.description().toStdString();
        }
        EXPECT_TRUE(DiscardBackup(*pending).isEmpty());
        EXPECT_EQ(contentsOf(victim), "someone's own");
        // Nothing of the books at a name of his: what lies at the archive's
        // name, if anything, is his own.
        const QByteArray there = contentsOf(pending->archivePath);
        EXPECT_TRUE(there.isEmpty() || there == "his") << there.left(20).toStdString();
        // What he put at the partial's name stays as he left it.
        const QFileInfo left(partialPath);
        if (QByteArray(c.left) == "->") {
            EXPECT_TRUE(left.isSymLink());
        } else if (*c.left) {
            EXPECT_EQ(contentsOf(partialPath), c.left);
        }
        // The file he moved aside holds nothing of the books.
        EXPECT_EQ(contentsOf(partialPath + QStringLiteral(".his")), QByteArray());
        EXPECT_FALSE(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)) == clock.now());
        for (const QString& name : everythingIn(backups()))
            QFile::remove(QDir(backups()).filePath(name));
    }
    // Left alone, the same folder takes the archive whole.
    SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
    const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages);
    const auto [code, out] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(code, 0) << out.toStdString();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

// A link put at a working folder's name (the user's own one, or one an
// earlier release left in the backup folder) before the clean-up: nothing
// the link leads to is removed, and the clean-up says so.
TEST_F(Backup, ALinkAtAWorkingFoldersNameIsNeverFollowedByTheCleanUp)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    const QString office = dir.path(QStringLiteral("office"));
    QDir().mkpath(office + QStringLiteral("/copy"));
    dir.write(QStringLiteral("office/Levy.db"), "the books");
    dir.write(QStringLiteral("office/.lock"), "");
    dir.write(QStringLiteral("office/copy/Levy.mdb"), QByteArray("SQLite format 3\0 the books", 27));

    // The user's own working folder, swapped for a link before its removal.
    const auto pending = PrepareBackup(QStringLiteral("Levyhall"), db, dir.path(), messages);
    ASSERT_TRUE(pending.has_value());
    const QString work = pending->work->path();
    ASSERT_EQ(::rename(QFile::encodeName(work).constData(), QFile::encodeName(work + QStringLiteral("-aside")).constData()), 0);
    ASSERT_TRUE(QFile::link(office, work));
    const QString why = DiscardBackup(*pending);
    EXPECT_TRUE(why.contains(QStringLiteral("changed by someone else"))) << why.toStdString();
    EXPECT_EQ(everythingIn(office), (QStringList{QStringLiteral(".lock"), QStringLiteral("Levy.db"), QStringLiteral("copy")}));
    QFile::remove(work);
    QDir(work + QStringLiteral("-aside")).removeRecursively();

    // A link named as an earlier release's working folder in the backup
    // folder, and one in the user's own place.
    ASSERT_TRUE(QFile::link(office, QDir(backups()).filePath(upkeep::backupWorkPrefix() + QStringLiteral("link01"))));
    ASSERT_TRUE(QFile::link(office, QDir(upkeep::backupWorkPlace()).filePath(upkeep::backupWorkPrefix() + QStringLiteral("link02"))));
    EXPECT_EQ(upkeep::removeUnfinishedBackups(backups()), QStringList());
    EXPECT_EQ(everythingIn(office), (QStringList{QStringLiteral(".lock"), QStringLiteral("Levy.db"), QStringLiteral("copy")}));
    QFile::remove(QDir(upkeep::backupWorkPlace()).filePath(upkeep::backupWorkPrefix() + QStringLiteral("link02")));
}

// This hour's archive name held by something the backup does not replace
// (another account's file planted in a sticky backup folder, a folder):
// the backup is written whole under a free name of its own beside it, what
// lay there stays, and the status line says so.
TEST_F(Backup, APlantedArchiveNameDoesNotStopTheBackup)
{
    db.execute("Insert Into Owners ([Owner 1]) Values ('Abbott')");
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(backups()).constData(), 01777), 0);
    const QString hours = upkeep::backupArchivePath(backups(), QStringLiteral("Levyhall"), clock.now());
    struct Case {
        const char* what;
        const char* command; // run as the other account with this hour's archive's path
        bool needsAnotherAccount;
    } cases[] = {
        {"his file at this hour's name", "printf 'his' > \"$1\"", true},
        {"a folder at this hour's name", "mkdir \"$1\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsAnotherAccount && !lh::test::anotherAccountIsReal()) {
            std::fprintf(stderr, "skipped (not root: no other account): %s\n", c.what);
            continue;
        }
        ASSERT_EQ(asAnotherAccount(QString::fromLatin1(c.command), {hours}), 0);
        notes.clear();
        SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
        const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages);
        ASSERT_FALSE(archive.isEmpty());
        EXPECT_NE(archive, hours);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Levyhall 03-05-26 4 PM Backup [A-Za-z0-9]{6}\\.ZIP$"))
                        .match(QFileInfo(archive).fileName())
                        .hasMatch())
            << archive.toStdString();
        const auto [code, out] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)), clock.now());
        ASSERT_EQ(notes.size(), 1) << notes.join(u'|').toStdString();
        EXPECT_TRUE(notes.first().contains(hours) && notes.first().contains(QFileInfo(archive).fileName()))
            << notes.first().toStdString();
        if (c.needsAnotherAccount)
            EXPECT_EQ(contentsOf(hours), "his");
        else
            EXPECT_TRUE(QFileInfo(hours).isDir());
        // The archive under its own name is this database's: pruned in its turn.
        EXPECT_EQ(lh::zip::archiveComment(archive), upkeep::backupComment(db.path()));
        QFile::remove(archive);
        QFile::remove(hours);
        QDir().rmdir(hours);
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

// Pruning reads an old archive's comment through the file it checked,
// opened without waiting: a pipe put at an old archive's name (beside the
// check, or between the check and the reading) is never read, and the
// backup ends. An archive pruning may not remove stays, said on the status
// line, and the backup still ends.
TEST_F(Backup, PruningReadsOnlyTheFileItCheckedAndNeverWaits)
{
    SetPreference(QStringLiteral("BackupPath"), backups(), db);
    SetPreference(QStringLiteral("KeepBackupCopiesForDays"), 7, db);
    const QString payload = dir.write(QStringLiteral("payload"), "x");
    auto oldArchive = [&](const QString& name) {
        const QString p = QDir(backups()).filePath(name);
        lh::zip::writeArchive(p, {{payload, QStringLiteral("Levy.mdb")}}, upkeep::backupComment(db.path()));
        const QDateTime when = QDateTime(clock.now().date().addDays(-30), QTime(12, 0), Qt::LocalTime);
        QFile g(p);
        g.open(QIODevice::ReadWrite);
        g.setFileTime(when, QFileDevice::FileModificationTime);
        return p;
    };
    const QString swapped = oldArchive(QStringLiteral("Levyhall 02-03-26 9 AM Backup.ZIP"));
    const QString linked = oldArchive(QStringLiteral("Levyhall 02-03-26 10 AM Backup.ZIP"));
    const QString elsewhere = dir.path(QStringLiteral("elsewhere.ZIP"));
    ASSERT_TRUE(QFile::copy(linked, elsewhere));
    const QString kept = oldArchive(QStringLiteral("Levyhall 02-04-26 9 AM Backup.ZIP"));
    const QString gone = oldArchive(QStringLiteral("Levyhall 02-05-26 9 AM Backup Ab12Cd.ZIP"));
    const QString pipe = QDir(backups()).filePath(QStringLiteral("Levyhall 02-02-26 9 AM Backup.ZIP"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QStringList passedOver;
    const QStringList deleted = upkeep::pruneBackups(
        backups(), 7, clock.now(), QStringLiteral("Levyhall"), db.path(), &passedOver, [&](const QString& name) {
            const QString at = QDir(backups()).filePath(name);
            if (at == swapped) {
                // Swapped for a pipe after its check: none writes to it.
                ASSERT_TRUE(QFile::remove(swapped));
                ASSERT_EQ(::mkfifo(QFile::encodeName(swapped).constData(), 0600), 0);
            } else if (at == linked) {
                // Swapped for a link to an archive of this database's
                // elsewhere: not the file checked, so not read.
                ASSERT_TRUE(QFile::remove(linked));
                ASSERT_TRUE(QFile::link(elsewhere, linked));
            }
        });
    EXPECT_EQ(deleted, (QStringList{kept, gone}));
    EXPECT_TRUE(passedOver.isEmpty()) << passedOver.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(linked).isSymLink() && QFileInfo::exists(elsewhere));
    for (const QString& p : {pipe, swapped}) {
        struct stat st {};
        EXPECT_TRUE(::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << p.toStdString();
    }

    // A whole backup over the pipes ends, its archive whole.
    const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, dir.path(), messages);
    const auto [code, out] = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(code, 0) << out.toStdString();

    // An old archive pruning may not remove (a folder it may not change; as
    // root, who changes any folder, a file marked immutable): it stays, the
    // status line says so, and the backup ends.
    const QString stuck = oldArchive(QStringLiteral("Levyhall 02-06-26 9 AM Backup.ZIP"));
    const bool root = ::geteuid() == 0;
    if (root && run(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}).first != 0)
        GTEST_SKIP() << "no file can be kept from root here (chattr +i)";
    ASSERT_EQ(::chmod(QFile::encodeName(backups()).constData(), 0555), 0);
    notes.clear();
    SetPreference(QStringLiteral("LastBackup"), at(2000, 1, 1, 0), db);
    BackupMessages noting{{}, [&](const QString& s) { notes << s; }};
    PendingBackup again = *PrepareBackup(QStringLiteral("Levyhall"), db, dir.path(), noting);
    FinishBackup(again, db, noting);
    ::chmod(QFile::encodeName(backups()).constData(), 0755);
    if (root)
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
    EXPECT_TRUE(QFileInfo::exists(stuck));
    EXPECT_EQ(upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QVariant(), db)), clock.now());
    ASSERT_EQ(notes.size(), 1) << notes.join(u'|').toStdString();
    EXPECT_TRUE(notes.first().contains(stuck)) << notes.first().toStdString();
}
