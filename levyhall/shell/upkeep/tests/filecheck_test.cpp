// When start-up reads every page of the file, and the cheap check of its
// header.

#include "levyhall/shell/upkeep/filecheck.h"
#include "levyhall/shell/data/schema.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const DatabaseRun kMe{QStringLiteral("1-a"), QStringLiteral("WS-B"), QStringLiteral("pat")};

DatabaseFileState state(quint32 counter) { return {counter, 10, 40960, 1700000000000000000LL, 2049, 77}; }

TEST(FileCheck, TheFullCheckRunsOnlyForAReason)
{
    const DatabaseRun other{QStringLiteral("2-b"), QStringLiteral("WS-A"), QStringLiteral("lee")};
    const DatabaseRun myOld{QStringLiteral("1-old"), QStringLiteral("ws-b"), QStringLiteral("pat")};
    const DatabaseRun myMachineOtherUser{QStringLiteral("3-c"), QStringLiteral("WS-B"), QStringLiteral("kim")};
    struct Case {
        const char* what;
        std::optional<DatabaseRuns> runs;
        DatabaseFileState now;
        QStringList live;
        bool backupDue;
        QString header;
        QStringList reasons;
    };
    const Case cases[] = {
        {"the last run ended cleanly, nothing since", DatabaseRuns{state(7), {}}, state(7), {}, false, {}, {}},
        {"another workstation is up", DatabaseRuns{state(7), {other}}, state(9), {"WS-A"}, false, {}, {}},
        {"no run file yet", std::nullopt, state(7), {}, false, {}, {"there is no record of its last runs"}},
        {"no clean end recorded", DatabaseRuns{std::nullopt, {}}, state(7), {}, false, {}, {"there is no record of its last clean end"}},
        {"changed since the last run ended", DatabaseRuns{state(7), {}}, state(8), {}, false, {},
         {"it was changed by something else since the last run ended"}},
        {"this workstation's run did not end", DatabaseRuns{state(7), {myOld}}, state(7), {}, false, {},
         {"the last run at this workstation did not end cleanly"}},
        {"its machine holds the file: still up", DatabaseRuns{state(7), {other}}, state(7), {"ws-a"}, false, {}, {}},
        {"another's run whose machine holds nothing", DatabaseRuns{state(7), {other}}, state(9), {"WS-C"}, false, {},
         {"the last run at WS-A did not end cleanly"}},
        {"another user's run at this machine", DatabaseRuns{state(7), {myMachineOtherUser}}, state(7), {}, false, {},
         {"the last run at WS-B did not end cleanly"}},
        {"a backup day", DatabaseRuns{state(7), {}}, state(7), {}, true, {}, {"a backup is due"}},
        {"the header at odds with the file", DatabaseRuns{state(7), {}}, state(7), {}, false, "its size is no whole number of pages",
         {"its size is no whole number of pages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FullCheckReasons(c.runs, c.now, c.live, kMe, c.backupDue, c.header), c.reasons);
    }
}

TEST(FileCheck, TheHeaderMustMatchTheFile)
{
    lh::test::ScratchDir dir;
    const QString path = dir.path(QStringLiteral("H.db"));
    CreateBlankDatabase(path).close();
    EXPECT_EQ(DatabaseHeaderProblem(path), QString());
    QByteArray bytes;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    auto problemOf = [&](const QByteArray& content) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        return DatabaseHeaderProblem(path);
    };
    EXPECT_EQ(problemOf(bytes + QByteArray(4096, '\0')), QStringLiteral("its header's page count does not match its size"));
    EXPECT_EQ(problemOf(bytes.left(bytes.size() - 100)), QStringLiteral("its size is no whole number of pages"));
    QByteArray odd = bytes;
    odd[16] = 0x03; // a page size of 768
    odd[17] = 0x00;
    EXPECT_EQ(problemOf(odd), QStringLiteral("its header names a page size no database has"));
    EXPECT_EQ(problemOf("not a database"), QStringLiteral("its header cannot be read"));
}

TEST(FileCheck, CompactionIsWorthItAboveOnePageFreeInTwenty)
{
    EXPECT_FALSE(CompactionWorthIt(0, 1000));
    EXPECT_FALSE(CompactionWorthIt(50, 1000));
    EXPECT_TRUE(CompactionWorthIt(51, 1000));
    EXPECT_TRUE(CompactionWorthIt(1, 2));
    EXPECT_FALSE(CompactionWorthIt(0, 0));
}

TEST(FileCheck, TheRunFileLiesBesideTheDatabase)
{
    EXPECT_EQ(RunFilePath(QStringLiteral("/srv/tax/Levy.db")), QStringLiteral("/srv/tax/Levy.runs"));
    EXPECT_EQ(RunFilePath(QStringLiteral("/srv/tax/Levy")), QStringLiteral("/srv/tax/Levy.runs"));
}

} // namespace
