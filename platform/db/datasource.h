#pragma once
// The bound data source of a screen: a database, a record source (table, saved query or SELECT) and the
// recordset opened over it, with change notification so that bound fields
// and grids follow it; and a Qt table model over it for grids.
//
//   lh::db::DataSource src;              // usually a member of the screen
//   src.setObjectName("daoParcels");
//   src.setConnection(db);               // or setDatabaseName(path)
//   src.setRecordSource("Select * From TempParcels");
//   src.refresh();                       // opens the recordset
//   lh::db::RecordsetModel model(&src);  // grid.setModel(&model)
//
// Every change made through recordset() (moves, edits, adds, deletes,
// requery) is announced by the signals below. A data source whose tag (see
// setTag) is "DON'T SET", in any case, is left alone by SetDataControls.
// refresh() reopens the recordset (3078 and other errors reach the caller).

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>

namespace lh::db {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    // The database: either a connection (shared with the program) or a file
    // name that refresh() opens its own shared connection to.
    void setConnection(const Connection& db);
    Connection connection() const { return db_; }
    void setDatabaseName(const QString& path);
    QString databaseName() const;

    void setRecordSource(const SqlText& source, lh::SourceLocation where = lh::SourceLocation::current());
    // A SELECT with "?" parameters in its WHERE and ORDER BY parts, bound
    // from `params` each time the recordset opens (Recordset's parameters).
    void setRecordSource(const SqlText& source, const QVariantList& params, lh::SourceLocation where = lh::SourceLocation::current());
    void setRecordSource(const Sql& source, lh::SourceLocation where = lh::SourceLocation::current()) { setRecordSource(source.text, source.params, where); }
    SqlText recordSource() const { return recordSource_; }
    QVariantList recordSourceParams() const { return params_; }
    void setRecordsetType(RecordsetType type) { type_ = type; }
    RecordsetType recordsetType() const { return type_; }
    // Free text, as a control's Tag ("DON'T SET" keeps SetDataControls away).
    void setTag(const QString& tag) { tag_ = tag; }
    QString tag() const { return tag_; }
    // Read-only data sources open snapshots.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

    // Opens (or reopens) the recordset over the record source. With an empty
    // record source the data source holds no recordset.
    void refresh();
    bool hasRecordset() const { return rs_.isOpen(); }
    // The recordset (3420 before the first refresh). Copies share its cursor.
    Recordset& recordset();
    const Recordset& recordset() const;

    // Hands out the recordset's changes as signals; called by the recordset.
    void announce(const RecordsetEvent& e);

signals:
    // The recordset was opened again (new rows, new columns).
    void refreshed();
    // The current row changed (moves, requery).
    void currentChanged();
    void rowUpdated(int row);
    void rowAdded(int row);
    void rowDeleted(int row);
    void editModeChanged(lh::db::EditMode mode);

private:
    Connection db_;
    QString databaseName_;
    SqlText recordSource_;
    QVariantList params_;
    lh::SourceLocation sourceSetAt_; // where the program set the record source
    QString tag_;
    RecordsetType type_ = RecordsetType::Dynaset;
    bool readOnly_ = false;
    Recordset rs_;
    int listenerId_ = -1;
};

// A table model over a data source: one row per keyset row, one column per
// field, header texts the field names. Values come through
// Recordset::valueAt, so showing a grid never moves the screen's current
// row. Money shows as lh::Currency's plain text in DisplayRole (the grid
// formats it) and as lh::Currency in EditRole; flags are check states.
// setData writes one field of a row through the recordset (edit and update
// of that row), so errors of the write reach the caller of setData as a
// false result; lastError() tells which.
class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsetModel(DataSource* source, QObject* parent = nullptr);
    ~RecordsetModel() override;

    DataSource* dataSource() const { return source_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The column of a field (without regard to case); -1 when none.
    int columnOf(const QString& fieldName) const;
    // The row showing a bookmark; -1 when none.
    int rowOf(const QVariant& bookmark) const;
    // The last error of setData (number 0 when none).
    const lh::Error& lastError() const { return lastError_; }

private:
    DataSource* source_;
    lh::Error lastError_{0, QString(), QString()};
};

} // namespace lh::db
