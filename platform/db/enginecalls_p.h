#pragma once
// The data layer's one door to the engine's work: every call that runs the
// engine's code for more than a moment (a statement compiled, stepped, or
// run from its text; a copy's pages) goes through these, and each first
// clears the upper halves of the processor's vector registers.
//
// The engine is built for any x86-64 and runs SSE instructions. The
// toolkit's own code (its hash tables, for one) runs 256-bit AVX and can
// return with those upper halves still in use. While they are, every SSE
// instruction waits on them: on a processor with 512-bit units the engine
// ran at about two thirds of its speed (the remittance builder's Select All
// over 29,835 lines took 10 ms instead of 6), and whether a statement ran
// at full speed depended on what the toolkit had done last.
//
// Below the wrappers the engine's own names for those calls are poisoned:
// a file that includes this header and calls them directly does not
// compile. The data layer's files take the engine's header through this
// one only (tests/homes: SqliteHeader).

#include <sqlite3.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lh::db::engine {

// Clears the vector registers' upper halves on a processor that has them;
// nothing on any other. Header-only, so the raw-engine processes the
// benchmarks start bare take it without the data layer's library.
#if defined(__x86_64__) || defined(__i386__)
// Built for AVX alone, and reached only where the processor has it.
__attribute__((target("avx"), noinline)) inline void zeroUpperHalves() noexcept { _mm256_zeroupper(); }

inline void readyVectorUnits() noexcept
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (avx)
        zeroUpperHalves();
}
#else
inline void readyVectorUnits() noexcept {}
#endif

inline int prepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail = nullptr)
{
    readyVectorUnits();
    return sqlite3_prepare_v2(db, sql, bytes, stmt, tail);
}

inline int step(sqlite3_stmt* stmt)
{
    readyVectorUnits();
    return sqlite3_step(stmt);
}

inline int exec(sqlite3* db, const char* sql, char** error = nullptr)
{
    readyVectorUnits();
    return sqlite3_exec(db, sql, nullptr, nullptr, error);
}

inline int backupStep(sqlite3_backup* backup, int pages)
{
    readyVectorUnits();
    return sqlite3_backup_step(backup, pages);
}

} // namespace lh::db::engine

#pragma GCC poison sqlite3_prepare sqlite3_prepare_v2 sqlite3_prepare_v3 sqlite3_prepare16 sqlite3_prepare16_v2 sqlite3_prepare16_v3
#pragma GCC poison sqlite3_step sqlite3_exec sqlite3_backup_step
