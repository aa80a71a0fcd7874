#pragma once
// A test's own declared writes of the shared file, planted to show what the
// watch of the writes refuses and lets pass (platform/db/sharedwrites.h).
// The program's writes are rows of platform/db/declaredwrites.h, the one
// table that makes them otherwise.
//
//   const lh::db::SharedWrite kPlanted = lh::db::PlantedWrites::make("planted", lh::db::WriteGuard::NewRows, {"Items"});

#include "platform/db/sharedwrites.h"

namespace lh::db {

struct PlantedWrites {
    // `comparison`: a rechecked write's (ComparedAgain).
    static SharedWrite make(const char* name, WriteGuard guard, std::initializer_list<const char*> tables,
                            const char* comparison = nullptr)
    {
        return SharedWrite(name, "tests", guard, tables, comparison, "a test's planted write", true);
    }
};

} // namespace lh::db
