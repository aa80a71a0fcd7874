#include "levyhall/patchling/update.h"
#include "testsupport/scratch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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

TEST(Patchling, MasterWritableOutsideItsOwnerAndGroupIsRefused)
{
    lh::test::ScratchDir dir;
    const QString master = dir.write("master", "x");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(isTrustedMaster(master));
    // Its group may write it, and its folder: the office's shared set-up.
    QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ExeGroup);
    QString why;
    EXPECT_TRUE(isTrustedMaster(master, &why)) << why.toStdString();
    // Everybody may write it: refused.
    QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EXPECT_FALSE(isTrustedMaster(master, &why));
    EXPECT_TRUE(why.contains("outside its owner and group")) << why.toStdString();
    QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther
                                          | QFile::ExeOther | QFile::ReadOther);
    EXPECT_FALSE(isTrustedMaster(master));
    // A sticky folder still lets others put files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    EXPECT_FALSE(isTrustedMaster(master));
    EXPECT_FALSE(isTrustedMaster(dir.path("missing")));
}

TEST(Patchling, MasterOfAnotherOwnerIsTrustedWhenOnlyTheOwnerWrites)
{
    // An administrator keeps the master copy; every clerk pulls it.
    if (::getuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    lh::test::ScratchDir dir;
    const QString master = dir.write("master", "x");
    const QByteArray d = QFile::encodeName(dir.path()), m = QFile::encodeName(master);
    ASSERT_EQ(::chmod(d.constData(), 0755), 0);
    ASSERT_EQ(::chmod(m.constData(), 0644), 0);
    ASSERT_EQ(::chown(d.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(m.constData(), 65534, 65534), 0);
    QString why;
    EXPECT_TRUE(isTrustedMaster(master, &why)) << why.toStdString();
    ASSERT_EQ(::chown(d.constData(), 0, 0), 0); // the scratch folder is removed as usual
}
