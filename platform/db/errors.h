#pragma once
// Errors of the data layer. Every failure is an lh::Error whose number is the
// one callers branch on (the numbers the rest of the system has always used
// for these conditions: 3021 no current record, 3265 item not found, ...),
// with a source naming the object that failed ("Data.Recordset", ...).
//
// Engine (SQLite) failures are translated by translateSqlite(): busy and
// locked become 3218, a missing table 3078, a missing column 3061, duplicate
// keys 3022, syntax errors 3075, and so on; anything without a better number
// becomes 3000 with the engine's own text. A database whose leftover
// journal (an unfinished change of another workstation) this user cannot
// roll back gives 3051 with a text naming the journal file and its owner.

#include "platform/runtime/error.h"

#include <QString>

namespace lh::db {

// Error numbers the data layer raises.
enum ErrNo : long {
    ErrObjectNotSet = 91,              // no open connection / object not set
    ErrReserved = 3000,                // engine error without a closer number
    ErrInvalidArgument = 3001,
    ErrUpdateWithoutEdit = 3020,       // Update/CancelUpdate/field write without AddNew or Edit
    ErrNoCurrentRecord = 3021,
    ErrDuplicateKey = 3022,            // unique index or primary key violated
    ErrFileNotFound = 3024,            // database file does not exist
    ErrDiskFull = 3026,
    ErrReadOnly = 3027,                // object or database is read-only
    ErrNotInTransaction = 3034,
    ErrTableExists = 3010,
    ErrInvalidPath = 3044,
    ErrFileInUse = 3045,               // shared open refused: held exclusively elsewhere
    ErrCorrupt = 3049,
    ErrCannotOpen = 3051,              // no permission / read-only file / not openable
    ErrNullInIndex = 3058,
    ErrTooFewParameters = 3061,        // unknown column name in SQL
    ErrSyntax = 3075,
    ErrTableNotFound = 3078,           // unknown table or query
    ErrAmbiguousField = 3079,
    ErrCharactersAfterEnd = 3142,      // a second statement in a text run as one statement
    ErrNotValidBookmark = 3159,
    ErrFieldTooSmall = 3163,           // text longer than the column size
    ErrFieldNotUpdatable = 3164,
    ErrRecordDeleted = 3167,
    ErrDuplicateField = 3191,
    ErrChangedElsewhere = 3197,        // a row written while another workstation had changed what was shown of it
    ErrDatabaseExists = 3204,
    ErrLocked = 3218,                  // busy timeout passed: locked by another workstation
    ErrNotSupported = 3251,
    ErrItemNotFound = 3265,            // no field, index or definition of that name
    ErrIndexExists = 3284,
    ErrRequired = 3314,                // Null in a Required column
    ErrZeroLength = 3315,              // "" in a column that does not allow zero length
    ErrValidation = 3316,              // CHECK constraint refused the row (a stored form: storedforms.h)
    ErrNoReading = 3317,               // a stored value read as no flag, date or amount (storedforms.h)
    ErrEarlierForms = 3318,            // a file not yet in this release's stored forms (storedforms.h)
    ErrUnrecognizedFormat = 3343,      // file is not a database
    ErrInUseElsewhere = 3356,          // exclusive open refused: others hold the database
    ErrObjectInvalid = 3420,           // connection closed under a recordset or statement
    ErrTypeMismatch = 3464,
};

// Builds an error of the data layer.
lh::Error dbError(long number, const QString& source, const QString& description);

// The standard texts of the errors above ("No current record.", ...).
// `name` fills the place of a table, field or file name where the text has one.
QString errorText(long number, const QString& name = QString());

// Raises the standard error of that number.
[[noreturn]] void raise(long number, const QString& source, const QString& name = QString());

// Turns an engine result code and message into a data-layer error.
lh::Error translateSqlite(int resultCode, const QString& message, const QString& source,
                          const QString& sql = QString());

} // namespace lh::db
