#include "levyhall/engine/worktables.h"

#include "levyhall/shell/rules/schema.h"

#include "platform/db/definitions.h"

#include <algorithm>

namespace lh::engine {

void CreateWorkTables(lh::db::Connection& db)
{
    // The tables' names, taken from the schema's definitions once: a
    // connection that has them all (every call but its first) is asked one
    // statement and no definition is made.
    static const QStringList names = [] {
        QStringList n;
        for (const lh::db::TableDef& def : ConnectionWorkTables())
            n << def.name;
        return n;
    }();
    const QStringList have = lh::db::temporaryTableNames(db);
    const auto had = [&have](const QString& name) { return have.contains(name, Qt::CaseInsensitive); };
    if (std::all_of(names.begin(), names.end(), had))
        return;
    for (const lh::db::TableDef& def : ConnectionWorkTables())
        if (!had(def.name))
            lh::db::createTable(db, def);
}

} // namespace lh::engine
