#include "levyhall/patchling/update.h"
#include "testsupport/scratch.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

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

// Who may change the master copy or a folder of its real path decides
// whether it is run: each case builds an office folder under a scratch
// folder and plants what an office user or an outsider could.
TEST(Patchling, MasterTrustedOnlyWhenNobodyOutsideItsOwnerAndGroupCanChangeIt)
{
    auto chmodOf = [](const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); };
    struct Case {
        const char* what;
        // Given the scratch folder, plants the set-up and returns the master's path.
        std::function<QString(lh::test::ScratchDir&)> plant;
        bool trusted;
    };
    const Case cases[] = {
        {"the owner's file in the owner's folder",
         [&](lh::test::ScratchDir& d) {
             chmodOf(d.path(), 0700);
             return putFile(d, "master", "x");
         },
         true},
        {"its group may write it and its folder (the office's set-up)",
         [&](lh::test::ScratchDir& d) {
             const QString m = putFile(d, "master", "x");
             chmodOf(m, 0660);
             chmodOf(d.path(), 0770);
             return m;
         },
         true},
        {"everybody may write the file",
         [&](lh::test::ScratchDir& d) {
             const QString m = putFile(d, "master", "x");
             chmodOf(m, 0602);
             return m;
         },
         false},
        {"everybody may write its folder",
         [&](lh::test::ScratchDir& d) {
             const QString m = putFile(d, "master", "x");
             chmodOf(d.path(), 0777);
             return m;
         },
         false},
        {"the office folder lies in a folder everybody may write",
         [&](lh::test::ScratchDir& d) {
             QDir(d.path()).mkpath("open/office");
             chmodOf(d.path("open"), 0777);
             chmodOf(d.path("open/office"), 0770);
             return putFile(d, "open/office/master", "x");
         },
         false},
        {"reached through a folder link into a folder everybody may write",
         [&](lh::test::ScratchDir& d) {
             QDir(d.path()).mkpath("open");
             chmodOf(d.path("open"), 0777);
             putFile(d, "open/master", "x");
             QDir(d.path()).mkpath("office");
             QFile::link(d.path("open"), d.path("office/db"));
             return d.path("office/db/master");
         },
         false},
        {"a link at the master's name to a file in the office's own folder",
         [&](lh::test::ScratchDir& d) {
             const QString real = putFile(d, "real-program", "x");
             QFile::link(real, d.path("master"));
             return d.path("master");
         },
         false},
        {"missing", [&](lh::test::ScratchDir& d) { return d.path("missing"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const QString master = c.plant(dir);
        QString why;
        EXPECT_EQ(isTrustedMaster(master, &why), c.trusted) << why.toStdString();
        if (!c.trusted) {
            EXPECT_TRUE(why.contains(master) || why.contains(dir.path())) << why.toStdString();
        }
        chmodOf(dir.path(), 0700);
        if (QFileInfo(dir.path("open")).isDir())
            chmodOf(dir.path("open"), 0700);
    }
}

// A sticky folder everybody may write is trusted only as the system's own
// (root's), and a name under it only when root or this user made it.
TEST(Patchling, ASharedStickyFolderServesOnlyRootsOrTheUsersOwnNames)
{
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "sticky/master", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path("sticky")).constData(), 01777), 0);
    if (::getuid() != 0) {
        EXPECT_FALSE(isTrustedMaster(master)) << "sticky, but not root's";
        return;
    }
    EXPECT_TRUE(isTrustedMaster(master)) << "root's sticky folder, root's file";
    ASSERT_EQ(::chown(QFile::encodeName(master).constData(), 65534, 65534), 0);
    QString why;
    EXPECT_FALSE(isTrustedMaster(master, &why)) << "another user put it there first";
    ASSERT_EQ(::chown(QFile::encodeName(dir.path("sticky")).constData(), 65534, 65534), 0);
    EXPECT_FALSE(isTrustedMaster(master)) << "sticky, but not root's";
    ::chown(QFile::encodeName(dir.path("sticky")).constData(), 0, 0);
}

TEST(Patchling, MasterOfAnotherOwnerIsTrustedWhenOnlyTheOwnerWrites)
{
    // An administrator keeps the master copy; every clerk pulls it.
    if (::getuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    lh::test::ScratchDir dir;
    const QString master = putFile(dir, "office/master", "x");
    const QByteArray d = QFile::encodeName(dir.path("office")), m = QFile::encodeName(master);
    ASSERT_EQ(::chmod(d.constData(), 0755), 0);
    ASSERT_EQ(::chmod(m.constData(), 0644), 0);
    ASSERT_EQ(::chown(d.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(m.constData(), 65534, 65534), 0);
    QString why;
    EXPECT_TRUE(isTrustedMaster(master, &why)) << why.toStdString();
    ASSERT_EQ(::chown(d.constData(), 0, 0), 0); // the scratch folder is removed as usual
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
