#pragma once
// The engine's work on a connection while a call runs: its virtual-machine
// instructions (counted in hundreds by the progress handler). A test that
// compares two sizes of the same work sees whether it grows with the list,
// the number of tax types or its square. The test program links SQLite.

#include "platform/db/connection.h"
#include "platform/db/connection_p.h"

#include <functional>
#include <sqlite3.h>

namespace lh::test {

inline qint64 EngineInstructions(lh::db::Connection& db, const std::function<void()>& fn)
{
    qint64 hundreds = 0;
    sqlite3* h = lh::db::handleOf(db);
    sqlite3_progress_handler(
        h, 100,
        [](void* n) {
            ++*static_cast<qint64*>(n);
            return 0;
        },
        &hundreds);
    fn();
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return hundreds * 100;
}

} // namespace lh::test
