// The engine's work starts with the processor's vector registers' upper
// halves cleared, whatever the caller's code left in them: each way the
// data layer runs a statement hands the engine clean registers. A SQL
// function reads the registers' state from inside the engine's step.

#include "platform/db/connection_p.h"
#include "platform/db/db.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <functional>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

using namespace lh::db;

namespace {

#if defined(__x86_64__)

// Whether the processor says which register states are in use (XGETBV
// with ECX=1), and has the 256-bit registers this test dirties.
bool statesReadable()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d))
        return false;
    return (a & (1u << 2)) != 0;
}

// Whether the upper halves of the vector registers 0-15 are in use: the
// 256-bit halves (state component 2) or the 512-bit ones (component 6).
bool upperHalvesInUse()
{
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & ((1u << 2) | (1u << 6))) != 0;
}

// Leaves a 256-bit register's upper half in use, as AVX code that returns
// without clearing it does. Only where statesReadable() (the processor has
// AVX).
void dirtyUpperHalves()
{
    static const unsigned char bytes[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    asm volatile("vmovdqu %0, %%ymm1" : : "m"(bytes) : "xmm1");
}

void upperHalvesInUseSql(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, upperHalvesInUse() ? 1 : 0); }

struct Path {
    const char* name;
    // Runs "Select UpperHalvesInUse()" (or stores what it gives) the
    // path's way; returns what the function saw.
    std::function<int(Connection&)> run;
};

TEST(EngineCalls, EachWayOfRunningAStatementHandsTheEngineClearedVectorRegisters)
{
    if (!statesReadable())
        GTEST_SKIP() << "the processor does not say which register states are in use";
    // The processor reports the dirtying and the clearing both, or the
    // test cannot tell them apart here.
    dirtyUpperHalves();
    const bool dirtied = upperHalvesInUse();
    asm volatile("vzeroupper");
    if (!dirtied || upperHalvesInUse())
        GTEST_SKIP() << "the processor does not report the upper halves' state as it changes";

    lh::test::ScratchDir dir;
    Connection db = Connection::create(dir.path(QStringLiteral("v.db")));
    ASSERT_EQ(sqlite3_create_function_v2(handleOf(db), "UpperHalvesInUse", 0, SQLITE_UTF8, nullptr, &upperHalvesInUseSql,
                                         nullptr, nullptr, nullptr),
              SQLITE_OK);
    db.executeScript("CREATE TABLE Seen (ID INTEGER PRIMARY KEY, InUse INTEGER)");
    const auto stored = [](Connection& c) {
        const int seen = c.value("Select InUse From Seen Order By ID Desc Limit 1").toInt();
        c.execute("Delete From Seen");
        return seen;
    };
    const Path paths[] = {
        {"value", [](Connection& c) { return c.value("Select UpperHalvesInUse()").toInt(); }},
        {"rows", [](Connection& c) { return c.rows("Select UpperHalvesInUse() As u").first().value(0).toInt(); }},
        {"row", [](Connection& c) { return c.row("Select UpperHalvesInUse() As u")->value(0).toInt(); }},
        {"execute",
         [&](Connection& c) {
             c.execute("Insert Into Seen (InUse) Select UpperHalvesInUse()");
             return stored(c);
         }},
        {"insert",
         [&](Connection& c) {
             c.insert("Insert Into Seen (InUse) Values (UpperHalvesInUse())");
             return stored(c);
         }},
        {"executeScript",
         [&](Connection& c) {
             c.executeScript("Insert Into Seen (InUse) Select UpperHalvesInUse(); Select 1");
             return stored(c);
         }},
        {"a prepared statement's step",
         [](Connection& c) {
             Statement st = c.prepare("Select UpperHalvesInUse()");
             dirtyUpperHalves(); // after the prepare: the step alone
             return st.step() ? st.value(0).toInt() : -1;
         }},
        {"a kept statement's step again",
         [](Connection& c) {
             Statement st = c.prepare("Select UpperHalvesInUse() Union All Select UpperHalvesInUse()");
             if (!st.step())
                 return -1;
             dirtyUpperHalves(); // between the rows
             return st.step() ? st.value(0).toInt() : -1;
         }},
        {"a snapshot recordset",
         [](Connection& c) {
             Recordset rs = c.openRecordset("Select UpperHalvesInUse() As u", RecordsetType::Snapshot);
             return rs.value(0).toInt();
         }},
        {"a dynaset recordset",
         [&](Connection& c) {
             c.execute("Insert Into Seen (InUse) Values (0)");
             Recordset rs = c.openRecordset("Select ID, InUse, UpperHalvesInUse() As u From Seen");
             const int seen = rs.value(QStringLiteral("u")).toInt();
             c.execute("Delete From Seen");
             return seen;
         }},
    };
    for (const Path& p : paths) {
        dirtyUpperHalves();
        ASSERT_TRUE(upperHalvesInUse()) << p.name;
        EXPECT_EQ(p.run(db), 0) << p.name << ": the engine ran with the upper halves in use";
    }
}

#else

TEST(EngineCalls, EachWayOfRunningAStatementHandsTheEngineClearedVectorRegisters)
{
    GTEST_SKIP() << "the vector registers' upper halves are an x86-64 matter";
}

#endif

} // namespace
