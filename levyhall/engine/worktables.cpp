#include "levyhall/engine/worktables.h"

#include "levyhall/shell/data/schema.h"

namespace lh::engine {

void CreateWorkTables(lh::db::Connection& db)
{
    for (const lh::db::TableDef& def : ConnectionWorkTables())
        if (!lh::db::isTemporaryTable(db, def.name))
            lh::db::createTable(db, def);
}

} // namespace lh::engine
