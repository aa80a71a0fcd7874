// Self-update decisions over temporary folders, the copy that keeps the
// source's time, and the one-instance lock.

#include "levyhall/shell/instance.h"
#include "levyhall/shell/selfupdate.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A fixed whole-second base time for every written file, so offsets in seconds compare exactly.
const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'765'000'000);

// Creates the parent folders, writes the bytes, then sets the modification time. The flush comes
// first so that buffered data written later does not overwrite the time just set.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.flush();
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(SelfUpdate, IsNewerDateTimeComparesWholeSeconds)
{
    // Both times fall in the same second, so 900 ms is not newer than 100 ms: only whole seconds
    // count.
    EXPECT_FALSE(IsNewerDateTime(kBase.addMSecs(900), kBase.addMSecs(100)));
    // kBase+1s against kBase+999ms differ by one whole second, so the first is newer even though
    // the real gap is 1 ms.
    EXPECT_TRUE(IsNewerDateTime(kBase.addSecs(1), kBase.addMSecs(999)));
    // An older time is not newer.
    EXPECT_FALSE(IsNewerDateTime(kBase, kBase.addSecs(1)));
}

TEST(SelfUpdate, DecisionTable)
{
    // Each case sets up a program folder and a shared database folder, and gives the action
    // PlanSelfUpdate should choose.
    struct Case {
        const char* name;
        int masterOffset;    // seconds, relative to the program file; INT_MIN: no master copy
        bool helper;         // patchling in the program folder
        bool pushAllowed;    // UpdateEXEonServer
        QFileDevice::Permissions extra; // further write permissions of the master copy
        SelfUpdatePlan::Action expected;
    };
    // The rows show that: a pull needs the helper beside the program but not the push setting; a
    // push needs the setting; equal seconds do nothing; group write on the master is accepted but
    // write by others is refused.
    const Case cases[] = {
        {"newer master, helper present", 5, true, true, {}, SelfUpdatePlan::Pull},
        {"newer master, helper missing", 1, false, true, {}, SelfUpdatePlan::None},
        {"same second", 0, true, true, {}, SelfUpdatePlan::None},
        {"newer local, setting on", -5, true, true, {}, SelfUpdatePlan::Push},
        {"newer local, setting off", -5, true, false, {}, SelfUpdatePlan::None},
        {"newer master, setting off still pulls", 5, true, false, {}, SelfUpdatePlan::Pull},
        {"group-writable master (the office's) pulled", 5, true, true, QFileDevice::WriteGroup, SelfUpdatePlan::Pull},
        {"world-writable master refused", 5, true, true, QFileDevice::WriteOther, SelfUpdatePlan::Refused},
        {"no master copy", INT_MIN, true, true, {}, SelfUpdatePlan::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so no file from one row leaks into the next.
        lh::test::ScratchDir progDir, shared;
        const QString program = progDir.path("levyhall");
        writeFile(program, "local", kBase);
        if (c.helper)
            writeFile(progDir.path("patchling"), "helper", kBase);
        // A helper in the shared folder is never the one started.
        writeFile(shared.path("patchling"), "foreign", kBase);
        const QString db = shared.path("Levyhall.db");
        writeFile(db, "db", kBase);
        // The master copy sits in the database's folder, beside Levyhall.db.
        const QString master = shared.path("levyhall");
        if (c.masterOffset != INT_MIN) {
            writeFile(master, "master", kBase.addSecs(c.masterOffset));
            // Adds only the case's extra bits to the permissions the file already has.
            QFile::setPermissions(master, QFile::permissions(master) | c.extra);
        }

        const SelfUpdatePlan plan = PlanSelfUpdate(db, program, progDir.path(), c.pushAllowed, "Caption");
        EXPECT_EQ(plan.action, c.expected);
        if (plan.action == SelfUpdatePlan::Pull) {
            EXPECT_EQ(plan.helperPath, progDir.path("patchling"));
            // The helper gets one argument: the caption, master path and program path joined with
            // '|'.
            EXPECT_EQ(plan.helperArguments, QStringList{"Caption|" + master + "|" + program});
        }
        if (plan.action == SelfUpdatePlan::Refused) {
            // The refusal message names the master file.
            EXPECT_TRUE(plan.message.contains(master)) << plan.message.toStdString();
        }
    }
}

TEST(SelfUpdate, NothingWithoutLocationOrFromTheDatabaseFolderItself)
{
    lh::test::ScratchDir shared;
    const QString program = shared.path("levyhall");
    writeFile(program, "x", kBase);
    writeFile(shared.path("patchling"), "h", kBase);
    // Without a database location there is nothing to compare against, so the plan is None.
    EXPECT_EQ(PlanSelfUpdate(QString(), program, shared.path(), true, "C").action, SelfUpdatePlan::None);
    // Started from the database folder, named in other letters.
    const QString db = shared.path("Levyhall.db");
    writeFile(db, "db", kBase);
    EXPECT_EQ(PlanSelfUpdate(db, shared.path("LEVYHALL"), shared.path(), true, "C").action, SelfUpdatePlan::None);
    // The exact program path inside the database folder gives None as well.
    EXPECT_EQ(PlanSelfUpdate(db, program, shared.path(), true, "C").action, SelfUpdatePlan::None);
}

TEST(SelfUpdate, PushCopyReplacesThroughATemporaryNameAndKeepsTheTime)
{
    lh::test::ScratchDir progDir, shared;
    const QString program = progDir.path("levyhall");
    const QString master = shared.path("levyhall");
    writeFile(program, "new program", kBase.addSecs(30));
    writeFile(master, "old", kBase);
    QString why;
    // On failure, why holds the reason, and it is printed.
    ASSERT_TRUE(CopyProgramFile(program, master, &why)) << why.toStdString();
    QFile f(master);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new program"));
    // Same time to the second: the next start does neither pull nor push.
    EXPECT_EQ(QFileInfo(master).lastModified().toSecsSinceEpoch(), kBase.addSecs(30).toSecsSinceEpoch());
    // Only the master remains in the shared folder, so no temporary file is left behind.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files).size(), 1);
    writeFile(progDir.path("patchling"), "h", kBase);
    writeFile(shared.path("Levyhall.db"), "db", kBase);
    // The helper and the database are now in place, so None here comes from the equal times, not
    // from a missing helper or location.
    EXPECT_EQ(PlanSelfUpdate(shared.path("Levyhall.db"), program, progDir.path(), true, "C").action,
              SelfUpdatePlan::None);
}

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstGoes)
{
    lh::test::ScratchDir run;
    // Held in a unique_ptr so that the first lock can be released mid-test by destroying its
    // holder.
    auto first = std::make_unique<SingleInstance>(run.path());
    ASSERT_TRUE(first->tryAcquire());
    SingleInstance second(run.path());
    // A second holder on the same run folder is refused while the first one lives.
    EXPECT_FALSE(second.tryAcquire());
    first.reset();
    // Destroying the first releases the lock, and the same second object can then acquire it, so a
    // failed tryAcquire does not block later attempts.
    EXPECT_TRUE(second.tryAcquire());
}
