#pragma once
// A scratch database for tests: a blank database built from the schema
// (every table, index and saved query of levyhall/shell/data/schema.h) in a
// temporary folder, opened shared, gone when the object goes.
//
//   lh::test::ScratchDatabase sdb;                 // blank
//   lh::test::ScratchDatabase sdb(ScratchDatabase::WithSampleLookups);
//   sdb.db().execute("Insert Into Parcels (ParID) Values (?)", {"01-001-001.0-001.00"});
//   sdb.makeProgramDatabase();                     // GetPreference(), SetDataControls() ... use it
//
// The schema is built once per test program and copied for each scratch
// database, so making one is cheap.

#include "platform/db/connection.h"

#include <QString>
#include <QTemporaryDir>

namespace lh::test {

class ScratchDatabase {
public:
    enum Contents { Blank, WithSampleLookups };
    explicit ScratchDatabase(Contents contents = Blank);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    lh::db::Connection& db() { return db_; }
    // The database file (its folder holds nothing else but the lock file).
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    // Makes this the program's open database (ProgramDatabase()) while the
    // object lives.
    void makeProgramDatabase();
    // Closes the connection (to test what needs the file closed); db()
    // reopens nothing by itself.
    void close() { db_.close(); }

private:
    QTemporaryDir dir_;
    QString path_;
    lh::db::Connection db_;
    bool madeProgram_ = false;
};

} // namespace lh::test
