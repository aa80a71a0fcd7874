#pragma once
// Recordsets: a cursor over the rows of a table, a saved query (view) or a
// SELECT, with the behaviour the record screens and the algorithms rely on.
//
//   lh::db::Recordset rs = db.openRecordset("Select * From Parcels Where ParID Like '01-%' Order By ParID");
//   while (!rs.eof()) { QString id = rs.value("parid").toString(); rs.moveNext(); }
//
//   rs.addNew();                       // the AutoNumber is known at once:
//   qint64 id = rs.value("ID").toLongLong();
//   rs.setValue("ParID", "01-001-001.0-001.00");
//   rs.update();                       // rs.lastModified() is the new row's bookmark
//
// Keyset. A recordset over one table (a bare table name, or a SELECT from
// one table without grouping, DISTINCT or aggregates) or over a saved query
// with a recorded key field fetches the row identifiers once, when it opens
// (and on requery; a caller that has just read them may hand them to
// requery(keys) instead), and reads a row's values when it becomes current. Rows
// other workstations add later appear after requery(); rows they delete
// read as deleted (3167); their changes to a row show when the row is read
// again. Any other query (joins, GROUP BY, ...) is read whole into memory
// and is read-only.
//
// Position. bof() before the first row, eof() after the last; both on an
// empty recordset. Moving past either end raises 3021, as do field access
// and changes without a current row. recordCount() is the number of rows
// (the whole keyset; moving to the last row first is not needed).
// absolutePosition() is 0-based, -1 without a current row. A bookmark is
// the row identifier (a row number for in-memory results).
//
// Fields. Found by name without regard to case ("parid" finds ParID; a
// qualified "Parcels.ParID" or a bracketed "[Tax Amount]" is accepted);
// 3265 when there is none. Values as values.h maps them: Null is
// lh::Null(), money is lh::Currency, dates are naive QDateTime, flags bool.
//
// Editing. edit() or addNew(), then setValue(), then update() or
// cancelUpdate(). Only the fields set are written, so a concurrent change to
// another field of the row is not lost; and each is written only while the
// row still holds the value the edit began from, or the one setShown() gave
// (what the clerk was shown), compared in the update's own transaction
// (shownrow.h): another workstation's change of such a field raises 3197
// (ErrChangedElsewhere) and writes nothing, a row deleted elsewhere raises
// 3167; either way the edit is dropped. addNew() fills the buffer with the
// columns' defaults and, for a table with an AutoNumber key, reserves the
// new identifier at once (it is never handed out again, also when the new
// row is cancelled). After update() of a new row, the row joins the end of
// the keyset, lastModified() is its bookmark and the row current before
// addNew() stays current. deleteRecord() deletes the current row; it stays
// current as a deleted row (fields raise 3167) until the next move. It is
// refused with 3197 when a field setShown() named holds another value now;
// a row another workstation deleted first leaves the keyset all the same,
// with 3167.
// Moving while editing drops the edit. A read-only recordset raises 3027.
// Setting a field: 3020 without edit/addNew, 3164 for a field that cannot be
// written (AutoNumber, expression), 3163 for text longer than its column,
// 3464 for a value of the wrong kind. update(): 3314 for Null in a Required
// field, 3315 for "" where zero length is not allowed.
//
// Finding. findFirst/findLast/findNext/findPrevious take an SQL condition
// over the recordset's fields ("ParID='01-001'", "ID=5", "D>=#3/5/2006#"),
// with "?" for values bound from `params` ("Owner=?", {name});
// a match becomes current, and noMatch() tells when none was found (the
// position then stays where it was).
//
// Parameters. A SELECT may take "?" parameters in its WHERE and ORDER BY
// parts, bound from the values given when it opens (and again on requery);
// a parameter in the select list or the FROM part makes it read whole and
// read-only.
//
// A Recordset is a handle: copies share one cursor (a screen and the helpers
// it hands its recordset to move one position); clone() gives an independent cursor over the
// same rows, positioned where this one is.

#include "platform/db/connection.h"
#include "platform/db/values.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace lh::db {

struct RecordsetData;

enum class EditMode {
    None,
    Edit,
    AddNew,
};

struct FieldInfo {
    QString name;           // as the query names it
    FieldType type = FieldType::Unknown;
    int size = 0;           // Text size
    QString table;          // base table of the column (empty for expressions)
    QString origin;         // the table's column name
    bool updatable = false; // can be written through this recordset
    bool autoNumber = false;
    bool required = false;
    bool allowZeroLength = true;
};

// What changed, for listeners (the bound data source and its table model).
struct RecordsetEvent {
    enum Kind {
        Moved,     // the current row changed
        Updated,   // row `row` was written
        Added,     // row `row` was appended (after update of a new row)
        Deleted,   // row `row` was deleted and taken out of the keyset
        Requeried, // everything may have changed
        EditBegun, // edit() or addNew()
        EditEnded, // update() or cancelUpdate()
    };
    Kind kind;
    int row = -1;
};

class Recordset {
public:
    using Listener = std::function<void(const RecordsetEvent&)>;

    Recordset();
    Recordset(const Connection& db, const SqlText& source, RecordsetType type = RecordsetType::Dynaset,
              lh::SourceLocation where = lh::SourceLocation::current());
    Recordset(const Connection& db, const SqlText& source, const QVariantList& params,
              RecordsetType type = RecordsetType::Dynaset, lh::SourceLocation where = lh::SourceLocation::current());
    ~Recordset();
    Recordset(const Recordset&);
    Recordset& operator=(const Recordset&);
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    void close();
    QString source() const;
    RecordsetType type() const;
    Connection connection() const;
    // Whether rows can be added, changed and deleted through it.
    bool updatable() const;
    // The table that updates go to (empty for in-memory results).
    QString baseTable() const;

    // ---- position
    bool bof() const;
    bool eof() const;
    // Both bof() and eof(): no current row at either end.
    bool isEmpty() const { return bof() && eof(); }
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Moves by `rows` from the current row (negative: backwards); past
    // either end gives bof/eof.
    void move(int rows);
    int recordCount() const;
    int absolutePosition() const;
    void setAbsolutePosition(int position);
    // The current row's place as a percentage (0..100) of the rows, as a
    // scroll bar shows it; -1 without a current row. Setting it moves to the
    // row at that place (a value outside 0..100 raises 3001).
    double percentPosition() const;
    void setPercentPosition(double percent);
    QVariant bookmark() const;
    void setBookmark(const QVariant& bookmark);
    // The bookmark of the row last added or changed through this cursor.
    QVariant lastModified() const;
    Recordset clone() const;
    // Reads the query again; the first row becomes current.
    void requery();
    // As requery(), with the keys the query gives now (its rows' ID or
    // rowid, in its order) handed in by a caller that has just read them
    // itself, so they are not read again. A recordset read whole, or keyed
    // by text, reads them as requery() does.
    void requery(const QList<qint64>& keys);
    // Forgets the values read so far, so the next read fetches them again
    // (after the row was written through another cursor).
    void resync();

    // ---- fields
    int fieldCount() const;
    QList<FieldInfo> fields() const;
    // -1 when there is no field of that name.
    int fieldIndex(const QString& name) const;
    FieldInfo field(const QString& name) const;
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    QVariant operator[](const QString& name) const { return value(name); }
    void setValue(const QString& name, const QVariant& value);
    void setValue(int index, const QVariant& value);
    // What the clerk was shown of a field of the current row: the next
    // update() or deleteRecord() lands only while the row still holds it
    // (also for a field not written: the write depends on it). Forgotten at
    // a move, a cancel and after the write. Nothing for a new row.
    void setShown(const QString& name, const QVariant& value);
    void setShown(int index, const QVariant& value);
    // A value of any row by its position in the keyset, without moving the
    // cursor (for grids). Null for a row deleted meanwhile.
    QVariant valueAt(int row, int field) const;
    // The bookmark of the row at a position.
    QVariant bookmarkAt(int row) const;
    // The position of a bookmark; -1 when it is not in the recordset.
    int rowOf(const QVariant& bookmark) const;

    // ---- editing
    EditMode editMode() const;
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteRecord();

    // ---- finding
    void findFirst(const SqlText& condition, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    void findLast(const SqlText& condition, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    void findNext(const SqlText& condition, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    void findPrevious(const SqlText& condition, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    bool noMatch() const;

    // ---- notification
    int addListener(Listener listener);
    void removeListener(int id);

    bool sameCursor(const Recordset& other) const { return d_ == other.d_; }

private:
    explicit Recordset(std::shared_ptr<RecordsetData> d) : d_(std::move(d)) {}
    RecordsetData& data() const;
    void requeryWith(const QList<qint64>* keys);
    std::shared_ptr<RecordsetData> d_;
};

} // namespace lh::db
