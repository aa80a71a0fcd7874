#include "levyhall/patchling/update.h"
#include "testsupport/scratch.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <functional>
#include <grp.h>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace patchling;

TEST(Patchling, ParsesTheCommandLine)
{
    Request r;
    ASSERT_TRUE(parseRequest("2006 Levyhall - by Corrix Electronics|/srv/tax/levyhall|/opt/lh/levyhall", r));
    EXPECT_EQ(r.caption, "2006 Levyhall - by Corrix Electronics");
    EXPECT_EQ(r.masterPath, "/srv/tax/levyhall");
    EXPECT_EQ(r.targetPath, "/opt/lh/levyhall");
    ASSERT_TRUE(parseRequest("c|/srv/tax/levyhall|/opt/lh/levyhall|/srv/tax/Levy.db", r));
    EXPECT_EQ(r.databasePath, "/srv/tax/Levy.db");
    EXPECT_FALSE(parseRequest("caption|/only/master", r));
    EXPECT_FALSE(parseRequest("caption||/target", r));
}

TEST(Patchling, ReplacesTheProgramKeepingTheMastersTime)
{
    lh::test::ScratchDir dir;
    const QString master = dir.write("master", "NEW PROGRAM");
    const QString target = dir.write("levyhall", "old program");
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-3).addSecs(-7);
    {
        QFile m(master);
        ASSERT_TRUE(m.open(QIODevice::ReadWrite));
        m.setFileTime(when, QFileDevice::FileModificationTime);
    }
    QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString why;
    ASSERT_TRUE(replaceProgram(master, target, &why)) << why.toStdString();
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "NEW PROGRAM");
    EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), when.toSecsSinceEpoch());
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

TEST(Patchling, MissingMasterLeavesTheProgramAlone)
{
    lh::test::ScratchDir dir;
    const QString target = dir.write("levyhall", "old program");
    EXPECT_FALSE(replaceProgram(dir.path("nothing"), target));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "old program");
}

namespace {
// Writes a file of the scratch folder, making the folders on its way.
QString putFile(const lh::test::ScratchDir& dir, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(dir.path(name)).absolutePath());
    return dir.write(name, bytes);
}
} // namespace

namespace {

int chmodOf(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); }
int chownOf(const QString& path, uid_t uid, gid_t gid) { return ::lchown(QFile::encodeName(path).constData(), uid, gid); }

// Runs setfacl; false when it cannot be run or refuses.
bool setAcl(const QString& entry, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool haveSetfacl() { return !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty(); }

gid_t groupNamed(const char* name)
{
    const struct group* g = ::getgrnam(name);
    return g ? g->gr_gid : gid_t(-1);
}

} // namespace

// Who may change the master copy or any folder on its way decides whether
// it is run. Each case builds an office folder ("srv/office", the
// database's group "users") under a scratch folder and plants what an
// office user or an outsider could: real accounts (nobody, groups staff and
// nogroup) where the test runs as root; a case that needs another account
// or an ACL is skipped, saying so, where it cannot be set up.
TEST(Patchling, MasterTrustedOnlyWhenNobodyOutsideTheDatabasesGroupCanChangeItOrAFolderOnItsWay)
{
    const bool root = ::geteuid() == 0;
    const gid_t users = groupNamed("users"), staff = groupNamed("staff"), nogroup = groupNamed("nogroup");
    struct Case {
        const char* what;
        bool needsRoot;
        bool needsAcl;
        // Given the scratch folder, plants the set-up and returns the master's path.
        std::function<QString(lh::test::ScratchDir&)> plant;
        std::optional<unsigned> databaseGroup;
        bool trusted;
    };
    auto office = [&](lh::test::ScratchDir& d) {
        QDir(d.path()).mkpath("srv/office");
        chmodOf(d.path(), 0755);
        chmodOf(d.path("srv"), 0755);
        return putFile(d, "srv/office/levyhall", "x");
    };
    auto officeOfUsers = [&](lh::test::ScratchDir& d) {
        const QString m = office(d);
        chownOf(d.path("srv/office"), 0, users);
        chownOf(m, 0, users);
        chmodOf(d.path("srv/office"), 02770);
        chmodOf(m, 0660);
        return m;
    };
    const unsigned inUsers = unsigned(root ? users : ::getegid());
    const Case cases[] = {
        {"the user's own file and folders", false, false, office, inUsers, true},
        {"the office's set-up: the database's group writes the folder and the file", true, false, officeOfUsers, users, true},
        {"everybody may write the file", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(m, 0602);
             return m;
         },
         inUsers, false},
        {"everybody may write the office folder", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path("srv/office"), 0777);
             return m;
         },
         inUsers, false},
        {"another group may write the office folder", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv/office"), 0, staff);
             return m;
         },
         users, false},
        {"another group may write a parent of the office folder (a staff-wide share)", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv"), 0, staff);
             chmodOf(d.path("srv"), 02775);
             return m;
         },
         users, false},
        {"everybody may write the scratch folder two levels up", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path(), 0777);
             return m;
         },
         inUsers, false},
        {"a named ACL entry lets an outsider write the office folder", true, true,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             EXPECT_TRUE(setAcl("u:nobody:rwx", d.path("srv/office")));
             return m;
         },
         users, false},
        {"a named ACL entry lets another group write the file", true, true,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             EXPECT_TRUE(setAcl("g:staff:rw", m));
             return m;
         },
         users, false},
        {"a named ACL entry for the database's group", true, true,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             EXPECT_TRUE(setAcl("g:users:rwx", d.path("srv/office")));
             return m;
         },
         users, true},
        {"the office folder owned by an outsider", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv/office"), 65534, users);
             return m;
         },
         users, false},
        {"a parent owned by an outsider", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chownOf(d.path("srv"), 65534, nogroup);
             return m;
         },
         users, false},
        {"an administrator of the database's group owns the folder and the file", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chownOf(d.path("srv/office"), 65534, nogroup);
             chownOf(m, 65534, nogroup);
             return m;
         },
         nogroup, true},
        {"reached through a folder link lying in a folder everybody may write", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             QDir(d.path()).mkpath("open");
             chmodOf(d.path("open"), 0777);
             QFile::link(d.path("srv/office"), d.path("open/office"));
             return d.path("open/office/levyhall");
         },
         inUsers, false},
        {"reached through a folder link in a trusted folder", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             QFile::link(d.path("srv/office"), d.path("db"));
             return d.path("db/levyhall");
         },
         inUsers, true},
        {"a link at the master's name to a file in the office's own folder", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString real = office(d);
             QFile::link(real, d.path("srv/office/master"));
             return d.path("srv/office/master");
         },
         inUsers, false},
        {"missing", false, false, [&](lh::test::ScratchDir& d) { return d.path("missing"); }, inUsers, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::fprintf(stderr, "skipped (giving files to other accounts needs root): %s\n", c.what);
            continue;
        }
        if (c.needsAcl && !haveSetfacl()) {
            std::fprintf(stderr, "skipped (setfacl is not installed): %s\n", c.what);
            continue;
        }
        lh::test::ScratchDir dir;
        const QString master = c.plant(dir);
        QString why;
        const MasterCopy opened = MasterCopy::open(master, c.databaseGroup, &why);
        EXPECT_EQ(opened.isOpen(), c.trusted) << why.toStdString();
        if (!c.trusted) {
            EXPECT_TRUE(why.contains(master) || why.contains(dir.path())) << why.toStdString();
        }
        // Nothing the helper refuses is run: the copy comes only from an
        // open master.
        const QString target = putFile(dir, "station/levyhall", "old program");
        if (opened.isOpen()) {
            EXPECT_TRUE(copyOver(opened.handle(), target, &why)) << why.toStdString();
        }
        chmodOf(dir.path(), 0700);
    }
}

// A sticky folder everybody may write is trusted only as the system's own
// (root's), and a name under it only when root or this user made it.
TEST(Patchling, ASharedStickyFolderServesOnlyRootsOrTheUsersOwnNames)
{
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "sticky/master", "x");
    const unsigned group = unsigned(::getegid());
    ASSERT_EQ(chmodOf(dir.path("sticky"), 01777), 0);
    if (::getuid() != 0) {
        EXPECT_FALSE(isTrustedMaster(master, group)) << "sticky, but not root's";
        std::fprintf(stderr, "skipped (giving files to other accounts needs root): another user's name in root's sticky folder\n");
        return;
    }
    EXPECT_TRUE(isTrustedMaster(master, group)) << "root's sticky folder, root's file";
    ASSERT_EQ(chownOf(master, 65534, 65534), 0);
    QString why;
    EXPECT_FALSE(isTrustedMaster(master, group, &why)) << "another user put it there first";
    ASSERT_EQ(chownOf(dir.path("sticky"), 65534, 65534), 0);
    EXPECT_FALSE(isTrustedMaster(master, group)) << "sticky, but not root's";
    chownOf(dir.path("sticky"), 0, 0);
}

// An administrator keeps the master copy; every clerk pulls it, when the
// administrator is a member of the database's group. Another owner, who
// alone may write it, is an outsider still.
TEST(Patchling, MasterOfAnotherOwnerIsTrustedWhenOnlyTheOwnerWrites)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    for (const bool member : {true, false}) {
        SCOPED_TRACE(member ? "the owner is of the database's group" : "the owner is outside it");
        lh::test::ScratchDir dir;
        const QString master = putFile(dir, "office/master", "x");
        ASSERT_EQ(chmodOf(dir.path("office"), 0755), 0);
        ASSERT_EQ(chmodOf(master, 0644), 0);
        ASSERT_EQ(chownOf(dir.path("office"), 65534, 65534), 0);
        ASSERT_EQ(chownOf(master, 65534, 65534), 0);
        QString why;
        EXPECT_EQ(isTrustedMaster(master, unsigned(member ? groupNamed("nogroup") : groupNamed("users")), &why), member)
            << why.toStdString();
    }
}

// A copied program is changed by its owner alone, whatever bits the
// master has: a member of the clerk's group may not append to it.
TEST(Patchling, TheCopiedProgramTakesNoGroupOrOtherWrite)
{
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "office/levyhall", "PROGRAM");
    ASSERT_EQ(chmodOf(master, 0775), 0);
    const QString target = putFile(dir, "station/levyhall", "old program");
    QString why;
    const MasterCopy opened = MasterCopy::open(master, unsigned(::getegid()), &why);
    ASSERT_TRUE(opened.isOpen()) << why.toStdString();
    ASSERT_TRUE(copyOver(opened.handle(), target, &why)) << why.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// The master is opened once: what is put at its name after the check is
// never what gets copied.
TEST(Patchling, TheCopyComesFromTheFileThatWasChecked)
{
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "office/levyhall", "CHECKED PROGRAM");
    const QString target = putFile(dir, "station/levyhall", "old program");
    QString why;
    const MasterCopy opened = MasterCopy::open(master, unsigned(::getegid()), &why);
    ASSERT_TRUE(opened.isOpen()) << why.toStdString();
    // Swapped at the name meanwhile.
    const QString swapped = putFile(dir, "office/other", "SOMEONE ELSE'S PROGRAM");
    ASSERT_EQ(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(master).constData()), 0);
    ASSERT_TRUE(copyOver(opened.handle(), target, &why)) << why.toStdString();
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "CHECKED PROGRAM");
}

// The push and the pull replace the name: a link lying there is replaced,
// and the file it led to stays as it was.
TEST(Patchling, ALinkAtTheNameIsReplacedNeverWrittenThrough)
{
    lh::test::ScratchDir dir;
    const QString program = putFile(dir, "station/levyhall", "NEW PROGRAM");
    const QString clerksFile = putFile(dir, "clerk/private.txt", "the clerk's own");
    ::chmod(QFile::encodeName(clerksFile).constData(), 0600);
    const QString master = dir.path("office/levyhall");
    QDir(dir.path()).mkpath("office");
    ASSERT_TRUE(QFile::link(clerksFile, master));
    QString why;
    ASSERT_TRUE(replaceProgram(program, master, &why)) << why.toStdString();
    QFile kept(clerksFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the clerk's own");
    EXPECT_FALSE(QFileInfo(master).isSymLink());
    QFile m(master);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), "NEW PROGRAM");
    EXPECT_EQ(QDir(dir.path("office")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"levyhall"});
}
