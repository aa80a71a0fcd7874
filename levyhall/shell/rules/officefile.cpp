/*
 * Opens the office's database and refuses it when any of the schema's tables still lacks this
 * release's stored forms. TableInAnEarlierForm asks the stored-forms check about the schema's
 * table names only and takes the first one it reports. OpenOfficeFile runs that check right after
 * opening, and closes the connection before any error leaves it.
 */
#include "levyhall/shell/rules/officefile.h"

#include "levyhall/shell/rules/schema.h"
#include "platform/db/errors.h"
#include "platform/db/storedforms.h"

std::optional<QString> TableInAnEarlierForm(lh::db::Connection& db)
{
    const QStringList earlier = lh::db::tablesWithoutStoredForms(db, SchemaTableNames());
    if (earlier.isEmpty())
        return std::nullopt;
    return earlier.first();
}

lh::db::Connection OpenOfficeFile(const QString& path, const lh::db::OpenOptions& options)
{
    lh::db::Connection db = lh::db::Connection::open(path, options);
    std::optional<QString> earlier;
    try {
        earlier = TableInAnEarlierForm(db);
    } catch (...) {
        db.close();
        throw;
    }
    if (!earlier)
        return db;
    // The connection is closed before the refusal is thrown, so no caller ever holds it.
    db.close();
    throw lh::db::dbError(lh::db::ErrEarlierForms, QStringLiteral("Levyhall"),
                          QStringLiteral("The database '%1' was made by an earlier release of Levyhall: its table %2 is not yet "
                                         "in this release's forms. Start Levyhall once on this file to bring it to this "
                                         "release's forms.")
                              .arg(path, *earlier));
}
