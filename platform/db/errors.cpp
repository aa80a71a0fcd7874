/*
 * Builds the data layer's errors: a number with its standard text, and the translation of an
 * engine result into one of those numbers. translateSqlite(int, message, ...) decides by the
 * extended result code first, then by the primary code (its low byte), and for the rest by
 * matching the engine's English message text. The overload taking a connection reads the extended
 * code, message and main file name from it and calls the first. It then replaces that result for a
 * moved file or a leftover journal this user cannot roll back, and makes file-level errors name
 * the file. raise() throws; the others return the error for the caller to throw.
 */
#include "platform/db/errors.h"

#include "platform/db/connection_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::db {

// Builds the error exactly as given; callers that want the standard text pass errorText() as the
// description.
lh::Error dbError(long number, const QString& source, const QString& description)
{
    return lh::Error(number, source, description);
}

// Only texts with a %1 place use `name`; the rest ignore it. A number without its own case gets
// the reserved text with the number filled in: errorText(3000) gives "Reserved error (3000); there
// is no message for this error.".
QString errorText(long number, const QString& name)
{
    switch (number) {
    case ErrObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case ErrInvalidArgument: return QStringLiteral("Invalid argument.");
    case ErrUpdateWithoutEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case ErrNoCurrentRecord: return QStringLiteral("No current record.");
    case ErrDuplicateKey:
        return QStringLiteral("The changes you requested to the table were not successful because they would "
                              "create duplicate values in the index, primary key, or relationship.");
    case ErrFileNotFound: return QStringLiteral("Could not find file '%1'.").arg(name);
    case ErrDiskFull: return QStringLiteral("Not enough space on disk.");
    case ErrReadOnly: return QStringLiteral("Cannot update. Database or object is read-only.");
    case ErrNotInTransaction: return QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction.");
    case ErrTableExists: return QStringLiteral("Table '%1' already exists.").arg(name);
    case ErrInvalidPath: return QStringLiteral("'%1' is not a valid path.").arg(name);
    case ErrFileInUse: return QStringLiteral("Could not use '%1'; file already in use.").arg(name);
    case ErrCorrupt:
        return QStringLiteral("Cannot open database '%1'. It may not be a database that your application "
                              "recognizes, or the file may be corrupt.").arg(name);
    case ErrCannotOpen:
        return QStringLiteral("The database engine cannot open the file '%1'. It is already opened exclusively "
                              "by another user, or you need permission to view its data.").arg(name);
    case ErrNullInIndex: return QStringLiteral("Index or primary key cannot contain a Null value.");
    // The count in this text is fixed; translateSqlite appends the engine's message, which names
    // the unknown column.
    case ErrTooFewParameters: return QStringLiteral("Too few parameters. Expected 1.");
    case ErrSyntax: return QStringLiteral("Syntax error in query expression '%1'.").arg(name);
    case ErrTableNotFound:
        return QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it "
                              "exists and that its name is spelled correctly.").arg(name);
    case ErrAmbiguousField:
        return QStringLiteral("The specified field '%1' could refer to more than one table listed in the FROM "
                              "clause of your SQL statement.").arg(name);
    case ErrCharactersAfterEnd: return QStringLiteral("Characters found after end of SQL statement.");
    case ErrNotValidBookmark: return QStringLiteral("Not a valid bookmark.");
    case ErrFieldTooSmall:
        return QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                              "Try inserting or pasting less data.");
    case ErrFieldNotUpdatable: return QStringLiteral("Field cannot be updated.");
    case ErrRecordDeleted: return QStringLiteral("Record is deleted.");
    case ErrDuplicateField: return QStringLiteral("Cannot define field more than once.");
    case ErrChangedElsewhere:
        return QStringLiteral("The data has been changed. Another user edited this record and saved the changes "
                              "before you attempted to save your changes.");
    case ErrDatabaseExists: return QStringLiteral("Database already exists.");
    case ErrLocked: return QStringLiteral("Could not update; currently locked.");
    case ErrNotSupported: return QStringLiteral("Operation is not supported for this type of object.");
    case ErrItemNotFound: return QStringLiteral("Item not found in this collection.");
    case ErrIndexExists: return QStringLiteral("Index already exists.");
    case ErrRequired:
        return QStringLiteral("The field '%1' cannot contain a Null value because the Required property for this "
                              "field is set to True. Enter a value in this field.").arg(name);
    case ErrZeroLength: return QStringLiteral("Field '%1' cannot be a zero-length string.").arg(name);
    case ErrValidation: return QStringLiteral("One or more values are prohibited by the validation rule set for '%1'.").arg(name);
    case ErrNoReading: return QStringLiteral("A value in '%1' cannot be read as its column's kind.").arg(name);
    case ErrEarlierForms: return QStringLiteral("The database '%1' is not yet in this release's stored forms.").arg(name);
    case ErrUnrecognizedFormat: return QStringLiteral("Unrecognized database format '%1'.").arg(name);
    case ErrInUseElsewhere:
        return QStringLiteral("You attempted to open a database that is already opened by %1. "
                              "Try again when the database is available.").arg(name);
    case ErrObjectInvalid: return QStringLiteral("Object invalid or no longer set.");
    case ErrTypeMismatch: return QStringLiteral("Data type mismatch in criteria expression.");
    default: return QStringLiteral("Reserved error (%1); there is no message for this error.").arg(number);
    }
}

// Throws in every case, as the [[noreturn]] declaration requires. `name` fills the table, field or
// file place when that number's text has one.
void raise(long number, const QString& source, const QString& name)
{
    throw dbError(number, source, errorText(number, name));
}

namespace {

// Returns the first capture group of the first match, or an empty string when the pattern does not
// match; the pattern is compiled on each call.
QString captured(const QString& message, const QString& pattern)
{
    QRegularExpression re(pattern);
    auto m = re.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The switch tests the primary code, the low byte of an extended code: SQLITE_CONSTRAINT_NOTNULL
// (1299) & 0xff gives SQLITE_CONSTRAINT (19). That selects the constraint branch, where the full
// `rc` then tells the kinds apart.
lh::Error translateSqlite(int rc, const QString& message, const QString& source, const QString& sql)
{
    const int primary = rc & 0xff;
    QString name;
    // A read-only connection waiting for another workstation's unfinished
    // change to be rolled back is held by that workstation, as by a lock.
    if (rc == SQLITE_READONLY_ROLLBACK)
        return dbError(ErrLocked, source, errorText(ErrLocked));
    // The rollback case is tested before this switch because its low byte is SQLITE_READONLY;
    // reaching the switch, it would become 3027 instead of 3218.
    switch (primary) {
    // Busy and locked both mean another connection holds what this one needs, so both become 3218.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return dbError(ErrLocked, source, errorText(ErrLocked));
    case SQLITE_READONLY:
        return dbError(ErrReadOnly, source, errorText(ErrReadOnly));
    case SQLITE_FULL:
        return dbError(ErrDiskFull, source, errorText(ErrDiskFull));
    case SQLITE_CORRUPT:
        return dbError(ErrCorrupt, source, errorText(ErrCorrupt));
    case SQLITE_NOTADB:
        return dbError(ErrUnrecognizedFormat, source, errorText(ErrUnrecognizedFormat));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return dbError(ErrCannotOpen, source, errorText(ErrCannotOpen));
    case SQLITE_MISMATCH:
        return dbError(ErrTypeMismatch, source, errorText(ErrTypeMismatch));
    case SQLITE_CONSTRAINT:
        // Unique, primary key and rowid clashes become 3022. NOT NULL names the column from the
        // message, and CHECK gives 3316 with the engine's message in the name place. Any other
        // constraint kind gives 3316 with the raw message as the whole text.
        switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            return dbError(ErrDuplicateKey, source, errorText(ErrDuplicateKey));
        case SQLITE_CONSTRAINT_NOTNULL:
            // The engine's text reads "NOT NULL constraint failed: T.Amount"; the capture takes
            // everything after the colon and space, here "T.Amount", table prefix included.
            name = captured(message, QStringLiteral("NOT NULL constraint failed: (.*)$"));
            return dbError(ErrRequired, source, errorText(ErrRequired, name));
        case SQLITE_CONSTRAINT_CHECK:
            return dbError(ErrValidation, source, errorText(ErrValidation, message));
        default:
            return dbError(ErrValidation, source, message);
        }
    default:
        // Every code not handled above falls through to the message tests below, SQLITE_ERROR and
        // others such as SQLITE_IOERR alike, and ends in 3000 when none matches.
        break;
    }
    // SQLITE_ERROR: tell the common cases apart by the engine's text.
    // A sum past the 64-bit whole numbers (the engine's Sum) or an amount
    // past the money range (MoneyUnits, SumMoney) is the runtime's overflow.
    if (message == QLatin1String("integer overflow") || message == QLatin1String("Overflow"))
        return lh::Error::overflow(source);
    // The name is what follows the first colon, trimmed. A "main." schema prefix is stripped, so
    // "no such table: main.Bills" gives "Bills"; any other prefix, such as "temp.", stays.
    if (message.startsWith(QLatin1String("no such table:")) || message.startsWith(QLatin1String("no such view:"))) {
        name = message.section(QLatin1Char(':'), 1).trimmed();
        if (name.startsWith(QLatin1String("main.")))
            name = name.mid(5);
        return dbError(ErrTableNotFound, source, errorText(ErrTableNotFound, name));
    }
    // An unknown column becomes 3061, with the engine's message in parentheses after the standard
    // text so the column's name shows.
    if (message.startsWith(QLatin1String("no such column:")))
        return dbError(ErrTooFewParameters, source,
                       errorText(ErrTooFewParameters) + QStringLiteral(" (") + message + QLatin1Char(')'));
    if (message.startsWith(QLatin1String("ambiguous column name:"))) {
        name = message.section(QLatin1Char(':'), 1).trimmed();
        return dbError(ErrAmbiguousField, source, errorText(ErrAmbiguousField, name));
    }
    // The statement's text, when the caller gave it, fills the expression place; otherwise the
    // engine's message does.
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("unrecognized token"))
        || message.startsWith(QLatin1String("incomplete input")))
        return dbError(ErrSyntax, source, errorText(ErrSyntax, sql.isEmpty() ? message : sql));
    if (message.startsWith(QLatin1String("table ")) && message.endsWith(QLatin1String("already exists"))) {
        // The lazy capture between optional quotes takes the bare name: both `table "Bills"
        // already exists` and `table Bills already exists` give Bills.
        name = captured(message, QStringLiteral("^table \"?(.*?)\"? already exists"));
        return dbError(ErrTableExists, source, errorText(ErrTableExists, name));
    }
    if (message.startsWith(QLatin1String("index ")) && message.endsWith(QLatin1String("already exists")))
        return dbError(ErrIndexExists, source, errorText(ErrIndexExists));
    if (message.startsWith(QLatin1String("duplicate column name")))
        return dbError(ErrDuplicateField, source, errorText(ErrDuplicateField));
    // Writing to a view the engine cannot update is reported as read-only (3027).
    if (message.startsWith(QLatin1String("cannot modify")) && message.contains(QLatin1String("view")))
        return dbError(ErrReadOnly, source, errorText(ErrReadOnly));
    // A COMMIT or ROLLBACK with no transaction open becomes 3034.
    if (message.startsWith(QLatin1String("cannot commit")) || message.startsWith(QLatin1String("cannot rollback")))
        return dbError(ErrNotInTransaction, source, errorText(ErrNotInTransaction));
    // Anything unmatched is 3000, carrying the engine's own message, or the reserved text when the
    // engine gave none.
    return dbError(ErrReserved, source, message.isEmpty() ? errorText(ErrReserved) : message);
}

namespace {

// Looks the id up with the reentrant call and a 4096-byte buffer. When the lookup fails or finds
// no entry, uid 1234 for instance, the text is "#1234".
QString userName(uid_t uid)
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("#%1").arg(uid);
}

// The journal of a change that a workstation left unfinished lies beside
// the database. Whoever opens the database next rolls the change back and
// removes the journal; a user who may not (another user's journal in a
// folder with the sticky bit, or a folder or journal this user may not
// write) gets an I/O or open error from the engine on every reading. The
// message names the journal and its owner instead. Nothing when the journal
// is not there or this user could remove it.
std::optional<QString> leftoverJournalText(const QString& databasePath)
{
    // The journal is the database path with "-journal" appended. lstat judges whatever entry
    // stands at that name, a symbolic link included, not its target.
    const QString journal = databasePath + QStringLiteral("-journal");
    const QByteArray j = QFile::encodeName(journal);
    const QByteArray folder = QFile::encodeName(QFileInfo(databasePath).absolutePath());
    struct stat js, fs;
    // No journal, or a folder that cannot be examined, gives nothing: there is no leftover change
    // to explain.
    if (::lstat(j.constData(), &js) != 0 || ::stat(folder.constData(), &fs) != 0)
        return std::nullopt;
    const uid_t me = ::geteuid();
    // In a sticky folder only the entry's owner, the folder's owner or root may remove an entry. A
    // journal of another user there is therefore not removable even with write permission on the
    // folder.
    const bool sticky = (fs.st_mode & S_ISVTX) != 0 && js.st_uid != me && fs.st_uid != me && me != 0;
    // Removing the journal needs write and search permission on the folder. The roll-back also
    // reads and writes the journal itself, which is checked next.
    const bool removable = ::access(folder.constData(), W_OK | X_OK) == 0 && !sticky;
    if (removable && ::access(j.constData(), R_OK | W_OK) == 0)
        return std::nullopt;
    // Both user names come from userName, so an owner without a user-database entry shows as "#"
    // and the number.
    return QStringLiteral("The database '%1' cannot be read from this workstation: a change to it was left unfinished, and its "
                          "journal file '%2', which belongs to the user '%3', cannot be rolled back by the user '%4' (it may "
                          "not be removed or written). Let the user '%3' open the database once, which finishes the roll-back, "
                          "or ask the administrator to remove that file.")
        .arg(databasePath, journal, userName(js.st_uid), userName(me));
}

} // namespace

// Prefers the connection's extended code and message over the bare result code. Without a
// connection, the engine's generic text for `rc` is used; an extended code of 0 falls back to
// `rc`.
lh::Error translateSqlite(sqlite3* db, int rc, const QString& source, const QString& sql)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    lh::Error e = translateSqlite(ext ? ext : rc, message, source, sql);
    // Errors about the file itself name it.
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // The file was moved or deleted under the open connection: nothing can
    // be written to it (the engine calls it read-only), and it is said so.
    if (ext == SQLITE_READONLY_DBMOVED)
        return dbError(ErrFileNotFound, source,
                       QStringLiteral("The database file '%1' is no longer where it was opened: it was moved or deleted while "
                                      "the program had it open. Nothing was written. Put it back in its place (or choose it "
                                      "with File > Set Database Location) and start the program again.")
                           .arg(file && *file ? QString::fromUtf8(file) : QStringLiteral("?")));
    // The journal check runs only for I/O and open errors on a connection whose main database has
    // a file name.
    const int primary = (ext ? ext : rc) & 0xff;
    if (file && *file && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
        if (const auto text = leftoverJournalText(QString::fromUtf8(file)))
            return dbError(ErrCannotOpen, source, *text);
    }
    // The file-level errors take the file's path in their name place, replacing the empty name the
    // first translation gave them: 3049 becomes "Cannot open database '/data/x.db'. ...".
    if (file && *file
        && (e.number() == ErrCorrupt || e.number() == ErrUnrecognizedFormat || e.number() == ErrCannotOpen))
        e = dbError(e.number(), source, errorText(e.number(), QString::fromUtf8(file)));
    return e;
}

} // namespace lh::db
