#pragma once
// A write of a row a clerk was shown. Another workstation may have changed
// the row since it was read for the clerk: the write carries what the clerk
// was shown of each column it depends on, and in the same transaction as
// the write the row is read as stored and compared with it. A column that
// holds another value now, or a row that is gone, stops the write whole:
// nothing is written, and the caller shows what is stored (Changed) or says
// the row was deleted (Deleted).
//
//   lh::db::ShownRow row(QStringLiteral("Parcels"), QStringLiteral("ParID"), parId);
//   row.change(QStringLiteral("Notes"), notesShown, notesTyped); // written, while Notes still holds notesShown
//   row.depends(QStringLiteral("Location"), locationShown);      // compared, not written
//   const lh::db::ShownCheck c = lh::db::SaveShown(db, row);     // one transaction
//   if (c.status == lh::db::ShownCheck::Changed)
//       ... c.stored.value("Notes") is what the other workstation stored ...
//
// An action that checks more than the row writes inside its own
// transaction: CompareShown, its own checks, then WriteShown. Such an action
// is a declared write of a shown row (sharedwrites.h: WriteGuard::ShownRow),
// and the test programs fail one that writes before it compared; SaveShown
// is one itself when nothing is declared around it.
//
// A recordset's update() and deleteRecord() go through the same comparison
// (recordset.h: setShown); its failures are the errors ErrChangedElsewhere
// (3197) and ErrRecordDeleted (3167).
//
// A column written with the value it holds already (another workstation
// stored the same) is no change lost.
//
// Values compare as the column reads them (values.h): money exactly, dates
// to the second, flags as a Boolean column reads them, text exactly (case
// counts: a name corrected from "smith" to "Smith" is a change); Null and
// Empty are the same.

#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lh::db {

class ShownRow {
public:
    struct Column {
        QString name;
        QVariant shown; // what the clerk was shown
        QVariant value; // what is written (when `written`)
        bool written = false;
    };

    ShownRow() = default;
    // The row of `table` whose `keyColumn` holds `key` ("rowid" for a
    // table without a key column of its own).
    ShownRow(QString table, QString keyColumn, QVariant key);

    // The column is written with `value`, provided it still holds `shown`.
    ShownRow& change(const QString& column, const QVariant& shown, const QVariant& value);
    // The write depends on the column holding `shown` still; it is not written.
    ShownRow& depends(const QString& column, const QVariant& shown);

    const QString& table() const { return table_; }
    const QString& keyColumn() const { return keyColumn_; }
    const QVariant& key() const { return key_; }
    const QList<Column>& columns() const { return columns_; }
    // Whether any column is written.
    bool writes() const;
    // What was shown of a column (Empty when it is not one of the row's).
    QVariant shown(const QString& column) const;

private:
    Column& column(const QString& name);
    QString table_;
    QString keyColumn_;
    QVariant key_;
    QList<Column> columns_;
};

struct ShownCheck {
    enum Status {
        Same,    // every column holds what was shown
        Changed, // another workstation changed a column the write depends on
        Deleted, // the row is gone
    };
    Status status = Same;
    QStringList changed; // the columns whose stored value differs from the one shown
    Row stored;          // the row's columns as stored now (empty when Deleted)
    bool same() const { return status == Same; }
};

// Reads the row's columns as stored now and compares them with what was
// shown. Runs inside the caller's transaction, so no other workstation
// writes between it and the write; outside one it raises 3034.
ShownCheck CompareShown(Connection& db, const ShownRow& row);
// An action that compares what the clerk was shown by a reading of its own
// (several rows at once: an exoneration's values over a group's bills)
// says so once that reading found them as shown, inside its transaction
// (3034 outside one).
void ComparedAsShown(Connection& db);
// Writes the row's written columns (nothing when there are none); returns
// the rows changed. No comparison: run after CompareShown in one transaction.
qint64 WriteShown(Connection& db, const ShownRow& row);
// One transaction: CompareShown, and WriteShown when it found the row as
// shown.
ShownCheck SaveShown(Connection& db, const ShownRow& row);

// A row's columns as stored now, for a screen that shows them again after
// its write was refused (changed elsewhere): the data layer's reading of a
// row as stored, as a recordset's; nullopt when the row is gone.
std::optional<Row> ReadStoredRow(Connection& db, const QString& table, const QString& keyColumn, const QVariant& key,
                                 const QStringList& columns);

// Whether a value shown and the value stored are the same, as a column of
// the type reads them.
bool SameShownValue(const QVariant& shown, const QVariant& stored, FieldType type);

// The clerk's texts, naming the record ("refund", "parcel", ...).
QString ChangedElsewhereText(const QString& what);
QString DeletedElsewhereText(const QString& what);

// What the clerk typed into a box that shows what another workstation
// stored now: the box's name, the text typed, and the text the box showed
// before the clerk typed (empty: all of it was typed).
struct TypedOver {
    QString box;
    QString typed;
    QString shown = {};
};
// The lines of `typed` that are not lines of `shown` in the same order
// (what the clerk added or changed, each line whole; a text of one line is
// the one line when it changed at all). Lines end at CR LF, CR or LF.
QStringList AddedLines(const QString& shown, const QString& typed);
// ChangedElsewhereText with what was typed into each box that shows what
// is stored now, kept in the message so that it can be typed in again: the
// box's name and the lines added there (not the lines it showed already).
// The message also says that the same is on the clipboard
// (TypedOverClipboardText), which its caller puts there.
QString ChangedElsewhereText(const QString& what, const QList<TypedOver>& typed);
// What the clerk typed, as ChangedElsewhereText lists it, for the clipboard:
// the lines added (CR LF between them); with more than one box, each box's
// name on a line before its lines. Empty when nothing was typed.
QString TypedOverClipboardText(const QList<TypedOver>& typed);

} // namespace lh::db
