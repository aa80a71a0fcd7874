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
#include <pwd.h>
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
    // A program of an earlier release adds the database, which is not read.
    ASSERT_TRUE(parseRequest("c|/srv/tax/levyhall|/opt/lh/levyhall|/srv/tax/Levy.db", r));
    EXPECT_EQ(r.targetPath, "/opt/lh/levyhall");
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

// Whether the user's primary group is the user's own (named after the
// user, naming no other member), as the system makes one for each user.
bool primaryGroupIsTheUsersOwn()
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    const QByteArray user(pw->pw_name);
    const struct group* g = ::getgrgid(pw->pw_gid);
    if (!g || user != g->gr_name)
        return false;
    for (char** m = g->gr_mem; m && *m; ++m)
        if (user != *m)
            return false;
    return true;
}

} // namespace

// Who may change the master copy or any folder on its way decides whether
// it is run, never a group read from what is judged. Each case builds an
// office folder ("srv/office") under a scratch folder and plants what an
// office user or an outsider could: real accounts (nobody, groups users,
// staff and nogroup) where the test runs as root; a case that needs
// another account or an ACL is skipped, saying so, where it cannot be set
// up. The outsider (nobody, of nogroup) who may change a folder above the
// office folder moves the office folder aside and puts his own in its
// place, holding a database and a newer program of his own group: that
// group is the office folder's, so only the folders above it, judged
// without any group, refuse him.
TEST(Patchling, MasterTrustedOnlyWhenNobodyOutsideTheOfficeCanChangeItOrAFolderOnItsWay)
{
    const bool root = ::geteuid() == 0;
    const gid_t users = groupNamed("users"), staff = groupNamed("staff"), nogroup = groupNamed("nogroup");
    struct Case {
        const char* what;
        bool needsRoot;
        bool needsAcl;
        // Given the scratch folder, plants the set-up and returns the master's path.
        std::function<QString(lh::test::ScratchDir&)> plant;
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
    // The office's set-up, its folder given the access-list entries.
    auto officeWithAcl = [&](const char* entries) {
        return [&, entries](lh::test::ScratchDir& d) {
            const QString m = officeOfUsers(d);
            EXPECT_TRUE(setAcl(QString::fromLatin1(entries), d.path("srv/office")));
            return m;
        };
    };
    // The outsider's office folder in place of the office's, with his
    // database and program; returns the master's path.
    auto outsidersOffice = [&](const QString& officeFolder) {
        QDir().rename(officeFolder, officeFolder + ".old");
        QDir().mkpath(officeFolder);
        chownOf(officeFolder, 65534, nogroup);
        chmodOf(officeFolder, 02770);
        const QString db = officeFolder + "/Levy.db", m = officeFolder + "/levyhall";
        for (const QString& f : {db, m}) {
            QFile out(f);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("the outsider's");
            out.close();
            chownOf(f, 65534, nogroup);
            chmodOf(f, 0770);
        }
        return m;
    };
    const Case cases[] = {
        {"the user's own file and folders", false, false, office, true},
        {"the office's set-up: its group writes the folder and the file", true, false, officeOfUsers, true},
        // Trusted only where nobody else is of that group.
        {"a parent of the user's primary group that the group may write (umask 002)", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path("srv"), 0775);
             return m;
         },
         primaryGroupIsTheUsersOwn()},
        {"everybody may write the file", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(m, 0602);
             return m;
         },
         false},
        {"everybody may write the office folder, of the office's group", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path("srv/office"), 0777);
             return m;
         },
         false},
        {"a group other than the office folder's writes the master", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv/office"), 0, staff);
             return m;
         },
         false},
        {"another group may write a parent of the office folder (a staff-wide share)", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv"), 0, staff);
             chmodOf(d.path("srv"), 02775);
             return m;
         },
         false},
        {"the office's group may write a parent of the office folder", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv"), 0, users);
             chmodOf(d.path("srv"), 02775);
             return m;
         },
         false},
        {"everybody may write the scratch folder two levels up", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path(), 0777);
             return m;
         },
         false},
        {"a named ACL entry lets an outsider write the office folder", true, true, officeWithAcl("u:nobody:rwx"), false},
        {"an outsider's ACL entry whose write the mask takes away", true, true, officeWithAcl("u:nobody:rwx,m::rx"), true},
        {"an outsider's ACL entry under a mask that writes without reading", true, true, officeWithAcl("u:nobody:rwx,m::wx"),
         false},
        {"a named ACL entry lets another group write the file", true, true,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             EXPECT_TRUE(setAcl("g:staff:rw", m));
             return m;
         },
         false},
        {"the office's group given the office folder by a named ACL entry", true, true,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             EXPECT_TRUE(setAcl("g:users:rwx", d.path("srv/office")));
             chownOf(m, 0, users);
             chmodOf(m, 0664);
             return m;
         },
         true},
        {"the office folder owned by an outsider", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = officeOfUsers(d);
             chownOf(d.path("srv/office"), 65534, users);
             return m;
         },
         false},
        {"a parent owned by an outsider", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chownOf(d.path("srv"), 65534, nogroup);
             return m;
         },
         false},
        {"an administrator of the office's group owns the folder and the file", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chownOf(d.path("srv/office"), 65534, nogroup);
             chownOf(m, 65534, nogroup);
             return m;
         },
         true},
        {"the outsider's office in place of the office's, under a parent he owns", true, false,
         [&](lh::test::ScratchDir& d) {
             officeOfUsers(d);
             chownOf(d.path("srv"), 65534, nogroup);
             return outsidersOffice(d.path("srv/office"));
         },
         false},
        {"the outsider's office, under a parent a group he is in may write", true, false,
         [&](lh::test::ScratchDir& d) {
             officeOfUsers(d);
             chownOf(d.path("srv"), 0, nogroup);
             chmodOf(d.path("srv"), 0775);
             return outsidersOffice(d.path("srv/office"));
         },
         false},
        {"the outsider's office, under a parent with an ACL entry of his", true, true,
         [&](lh::test::ScratchDir& d) {
             officeOfUsers(d);
             EXPECT_TRUE(setAcl("u:nobody:rwx", d.path("srv")));
             return outsidersOffice(d.path("srv/office"));
         },
         false},
        {"the outsider's office, reached through a folder link lying in a folder he owns", true, false,
         [&](lh::test::ScratchDir& d) {
             officeOfUsers(d);
             QDir(d.path()).mkpath("share");
             chownOf(d.path("share"), 65534, nogroup);
             QFile::link(d.path("srv/office"), d.path("share/office"));
             outsidersOffice(d.path("srv/office"));
             return d.path("share/office/levyhall");
         },
         false},
        {"the outsider's office, under a folder he owns two levels up", true, false,
         [&](lh::test::ScratchDir& d) {
             officeOfUsers(d);
             QDir(d.path()).mkpath("top");
             QDir().rename(d.path("srv"), d.path("top/srv"));
             chownOf(d.path("top"), 65534, nogroup);
             return outsidersOffice(d.path("top/srv/office"));
         },
         false},
        {"reached through a folder link lying in a folder everybody may write", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             QDir(d.path()).mkpath("open");
             chmodOf(d.path("open"), 0777);
             QFile::link(d.path("srv/office"), d.path("open/office"));
             return d.path("open/office/levyhall");
         },
         false},
        {"reached through a folder link in a trusted folder", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             QFile::link(d.path("srv/office"), d.path("db"));
             return d.path("db/levyhall");
         },
         true},
        {"reached through 40 links, one after another", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             for (int i = 0; i < 40; ++i)
                 QFile::link(i == 39 ? d.path("srv/office") : d.path(QStringLiteral("l%1").arg(i + 1)), d.path(QStringLiteral("l%1").arg(i)));
             return d.path("l0/levyhall");
         },
         true},
        {"reached through 41 links, one after another", false, false,
         [&](lh::test::ScratchDir& d) {
             office(d);
             for (int i = 0; i < 41; ++i)
                 QFile::link(i == 40 ? d.path("srv/office") : d.path(QStringLiteral("l%1").arg(i + 1)), d.path(QStringLiteral("l%1").arg(i)));
             return d.path("l0/levyhall");
         },
         false},
        {"a link at the master's name to a file in the office's own folder", false, false,
         [&](lh::test::ScratchDir& d) {
             const QString real = office(d);
             QFile::link(real, d.path("srv/office/master"));
             return d.path("srv/office/master");
         },
         false},
        {"a sticky office folder everybody may write, of a member of its group", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chownOf(d.path("srv/office"), 65534, nogroup);
             chmodOf(d.path("srv/office"), 01777);
             return m;
         },
         false},
        {"root's sticky folder everybody may write, holding an office folder another user made", true, false,
         [&](lh::test::ScratchDir& d) {
             const QString m = office(d);
             chmodOf(d.path("srv"), 01777);
             chownOf(d.path("srv/office"), 65534, nogroup);
             chownOf(m, 65534, nogroup);
             return m;
         },
         false},
        {"missing", false, false, [&](lh::test::ScratchDir& d) { return d.path("missing"); }, false},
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
        const MasterCopy opened = MasterCopy::open(master, &why);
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
        chownOf(dir.path(), ::geteuid(), ::getegid());
        chmodOf(dir.path(), 0700);
    }
}

// A sticky folder everybody may write is trusted only as the system's own
// (root's), and a name under it only when root or this user made it.
TEST(Patchling, ASharedStickyFolderServesOnlyRootsOrTheUsersOwnNames)
{
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "sticky/master", "x");
    ASSERT_EQ(chmodOf(dir.path("sticky"), 01777), 0);
    if (::getuid() != 0) {
        EXPECT_FALSE(isTrustedMaster(master)) << "sticky, but not root's";
        std::fprintf(stderr, "skipped (giving files to other accounts needs root): another user's name in root's sticky folder\n");
        return;
    }
    EXPECT_TRUE(isTrustedMaster(master)) << "root's sticky folder, root's file";
    ASSERT_EQ(chownOf(master, 65534, 65534), 0);
    QString why;
    EXPECT_FALSE(isTrustedMaster(master, &why)) << "another user put it there first";
    ASSERT_EQ(chownOf(dir.path("sticky"), 65534, 65534), 0);
    EXPECT_FALSE(isTrustedMaster(master)) << "sticky, but not root's";
    chownOf(dir.path("sticky"), 0, 0);
}

// An administrator keeps the master copy; every clerk pulls it, when the
// administrator is a member of the office folder's group. Another owner,
// who alone may write it, is an outsider still.
TEST(Patchling, MasterOfAnotherOwnerIsTrustedWhenOnlyTheOwnerWrites)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    for (const bool member : {true, false}) {
        SCOPED_TRACE(member ? "the owner is of the office folder's group" : "the owner is outside it");
        lh::test::ScratchDir dir;
        const QString master = putFile(dir, "office/master", "x");
        ASSERT_EQ(chmodOf(dir.path("office"), 0755), 0);
        ASSERT_EQ(chmodOf(master, 0644), 0);
        ASSERT_EQ(chownOf(dir.path("office"), 0, member ? groupNamed("nogroup") : groupNamed("users")), 0);
        ASSERT_EQ(chownOf(master, 65534, 65534), 0);
        QString why;
        EXPECT_EQ(isTrustedMaster(master, &why), member) << why.toStdString();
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
    const MasterCopy opened = MasterCopy::open(master, &why);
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
    const MasterCopy opened = MasterCopy::open(master, &why);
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
