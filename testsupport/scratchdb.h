#pragma once
// A scratch database for tests: a blank database built from the schema
// (every table, index and saved query of levyhall/shell/rules/schema.h) in a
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
#include <functional>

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

// Makes the file as an earlier release made it: no table carries the
// checks of the stored forms (platform/db/storedforms.h), so a test plants
// the other forms such a file holds ('True' in a flag, '4/12/2026' in a
// date, '$5' in an amount) with plain SQL, for the upgrade to read.
void WithoutStoredForms(lh::db::Connection& db);

// Runs `write` on the file as an earlier release made it (WithoutStoredForms),
// then brings every table to its stored forms as the upgrade at the first
// start of this release does (lh::db::bringToStoredForms): what such a
// file held in other forms, as the program then reads it.
//
//   lh::test::WrittenByAnEarlierRelease(db, [&] { db.execute("Update TaxTypes Set [Use]='No'"); });
void WrittenByAnEarlierRelease(lh::db::Connection& db, const std::function<void()>& write);

} // namespace lh::test
