#include "levyhall/shell/upkeep/compaction.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "platform/db/errors.h"
#include "platform/db/sessions.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"

#include <QFileInfo>
#include <optional>

namespace upkeep {

bool runStepsWithErrorBox(const QList<std::function<void()>>& steps)
{
    for (const auto& step : steps)
        if (RunDataStep(step) == lh::vbAbort)
            return false;
    return true;
}

} // namespace upkeep

CompactResult CompactDatabase(const QString& databasePath, const UpkeepMessage& status)
{
    auto note = [&](const QString& text) {
        if (status)
            status(text);
    };
    if (!QFileInfo(databasePath).isFile()) {
        lh::MsgBox(QStringLiteral("DB could not be found for Compacting"), lh::vbCritical);
        return CompactResult::Missing;
    }
    const QString refused = QStringLiteral("Could Not Compact ") + databasePath + QStringLiteral("...");
    // Never compact under another workstation: it only leaves a note.
    if (lh::db::isDatabaseInUse(databasePath)) {
        note(refused);
        return CompactResult::InUse;
    }

    note(QStringLiteral("Compacting ") + databasePath + QStringLiteral("..."));
    std::optional<lh::db::Connection> db;
    bool inUse = false;
    bool cannotOpen = false;
    bool vacuumed = false;
    upkeep::runStepsWithErrorBox({
        [&] {
            try {
                lh::db::OpenOptions o;
                o.mode = lh::db::OpenMode::Exclusive;
                db = lh::db::Connection::open(databasePath, o);
            } catch (const lh::Error& e) {
                // A file this user cannot write (read-only) is not
                // compacted, quietly: opening it afterwards tells the clerk.
                if (e.number() == lh::db::ErrCannotOpen) {
                    cannotOpen = true;
                    return;
                }
                if (e.number() != lh::db::ErrInUseElsewhere && e.number() != lh::db::ErrFileInUse)
                    throw;
                inUse = true;
            }
        },
        [&] {
            // In place: the file is never replaced by a copy another
            // workstation could be opening meanwhile.
            if (db) {
                db->execute("VACUUM");
                vacuumed = true;
            }
        },
        [&] {
            if (db)
                db->close();
        },
    });
    if (db && db->isOpen())
        db->close();
    if (inUse) {
        note(refused);
        return CompactResult::InUse;
    }
    note(QString());
    if (cannotOpen)
        return CompactResult::Abandoned;
    return vacuumed ? CompactResult::Compacted : CompactResult::Abandoned;
}

QString GetDatabaseUsers(const QString& databasePath)
{
    // Only slots that a live connection holds count: a slot left behind by
    // a program that ended without closing names nobody.
    QStringList names;
    for (const QString& m : lh::db::activeMachines(databasePath)) {
        const QString n = m.trimmed();
        if (!n.isEmpty() && !names.contains(n))
            names << n;
    }
    return names.join(QStringLiteral("\r\n"));
}

void ListActiveMachines(const QString& databasePath)
{
    const QString path = databasePath.isEmpty() ? ProgramDatabase().path() : databasePath;
    BrennaFunctions bf;
    lh::MsgBox(QStringLiteral("Active Machines with the Database Open\r\rDatabase:") + bf.SQ(path) + QStringLiteral("\r\r") +
                   GetDatabaseUsers(path),
               lh::vbInformation);
}
