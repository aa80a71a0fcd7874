/*
 * Binds a screen to one recordset, turns that recordset's events into Qt signals, and offers the
 * same recordset to views as a table model. DataSource keeps a connection or a file name, plus a
 * record source with its parameters and type. refresh() opens the connection when needed, swaps in
 * a new recordset and registers a listener that feeds announce(). RecordsetModel keeps no rows of
 * its own: every call reads the data source's current recordset by position. It resets, or reports
 * changed rows, when the data source's signals arrive, and it reports nothing until refresh() has
 * opened a recordset.
 */
#include "platform/db/datasource.h"

#include "platform/db/errors.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

namespace lh::db {

namespace {
// The source text passed to raise() for every error this file raises.
const QString kSource = QStringLiteral("Data.DataSource");
}

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    // The listener's lambda holds this, so it is removed before the data source goes away;
    // listenerId_ of -1 means no listener was ever added.
    if (listenerId_ >= 0 && rs_.isOpen())
        rs_.removeListener(listenerId_);
}

void DataSource::setConnection(const Connection& db)
{
    db_ = db;
    // databaseName_ follows the connection's path, so databaseName() and a later setDatabaseName()
    // with that same path see it as unchanged.
    databaseName_ = db.path();
}

void DataSource::setDatabaseName(const QString& path)
{
    // Giving the path of the open connection keeps that connection; any other path, or a closed
    // connection, drops it.
    if (db_.isOpen() && db_.path() == path)
        return;
    databaseName_ = path;
    db_ = Connection(); // opened by refresh()
}

QString DataSource::databaseName() const
{
    return db_.isOpen() ? db_.path() : databaseName_;
}

void DataSource::setRecordSource(const SqlText& source, lh::SourceLocation where)
{
    recordSource_ = source;
    // This overload clears the parameters, so values bound for an earlier source are never applied
    // to the new one.
    params_.clear();
    // Kept and handed to each Recordset that refresh() opens.
    sourceSetAt_ = where;
}

void DataSource::setRecordSource(const SqlText& source, const QVariantList& params, lh::SourceLocation where)
{
    recordSource_ = source;
    params_ = params;
    sourceSetAt_ = where;
}

void DataSource::refresh()
{
    if (!db_.isOpen()) {
        // ErrObjectNotSet is raised when there is neither a connection nor a file name; nothing is
        // changed.
        if (databaseName_.isEmpty())
            raise(ErrObjectNotSet, kSource);
        db_ = Connection::open(databaseName_);
    }
    // Open the new recordset first: when it fails, the old one stays in place.
    Recordset fresh;
    // A blank or whitespace-only source leaves fresh closed, so after refresh() hasRecordset() is
    // false and the model shows nothing.
    if (!recordSource_.text().trimmed().isEmpty())
        fresh = Recordset(db_, recordSource_, params_, readOnly_ ? RecordsetType::Snapshot : type_, sourceSetAt_);
    // The old listener is removed only after fresh opened; an exception from the Recordset
    // constructor leaves rs_ and its listener as they were.
    if (listenerId_ >= 0 && rs_.isOpen())
        rs_.removeListener(listenerId_);
    listenerId_ = -1;
    rs_ = fresh;
    if (rs_.isOpen())
        listenerId_ = rs_.addListener([this](const RecordsetEvent& e) { announce(e); });
    // Both signals are emitted even when no recordset was opened, so bound views clear themselves.
    emit refreshed();
    emit currentChanged();
}

Recordset& DataSource::recordset()
{
    // ErrObjectInvalid before the first successful refresh() or with an empty record source.
    if (!rs_.isOpen())
        raise(ErrObjectInvalid, kSource);
    return rs_;
}

const Recordset& DataSource::recordset() const
{
    if (!rs_.isOpen())
        raise(ErrObjectInvalid, kSource);
    return rs_;
}

void DataSource::announce(const RecordsetEvent& e)
{
    switch (e.kind) {
    case RecordsetEvent::Moved:
        emit currentChanged();
        break;
    case RecordsetEvent::Updated:
        emit rowUpdated(e.row);
        break;
    case RecordsetEvent::Added:
        emit rowAdded(e.row);
        break;
    case RecordsetEvent::Deleted:
        emit rowDeleted(e.row);
        // A deletion reports the row and then a current-row change.
        emit currentChanged();
        break;
    case RecordsetEvent::Requeried:
        emit refreshed();
        emit currentChanged();
        break;
    case RecordsetEvent::EditBegun:
    case RecordsetEvent::EditEnded:
        // Begin and end both report the recordset's edit mode at that moment, or None when it is
        // closed.
        emit editModeChanged(rs_.isOpen() ? rs_.editMode() : EditMode::None);
        break;
    }
}

// ---- RecordsetModel ------------------------------------------------------------------

RecordsetModel::RecordsetModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent ? parent : source), source_(source)
{
    // A refresh can change the rows and the columns, so only a full reset fits.
    connect(source_, &DataSource::refreshed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(source_, &DataSource::rowUpdated, this, [this](int row) {
        // A negative row is ignored; the range spans every column, and std::max keeps it at column
        // 0 when there are none.
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    });
    // Keyset rows change under the model only through these notifications,
    // which come after the change; a reset keeps views consistent.
    connect(source_, &DataSource::rowAdded, this, [this](int) {
        beginResetModel();
        endResetModel();
    });
    connect(source_, &DataSource::rowDeleted, this, [this](int) {
        beginResetModel();
        endResetModel();
    });
}

RecordsetModel::~RecordsetModel() = default;

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    if (parent.isValid() || !source_->hasRecordset())
        return 0;
    return source_->recordset().recordCount();
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !source_->hasRecordset())
        return 0;
    return source_->recordset().fieldCount();
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !source_->hasRecordset())
        return {};
    // Any lh::Error raised while reading becomes an empty value, so painting a grid never throws.
    try {
        const Recordset& rs = source_->recordset();
        const QVariant v = rs.valueAt(index.row(), index.column());
        // Bool values appear only as check states; DisplayRole gives them no text, and other types
        // get no CheckStateRole.
        const bool isFlag = v.typeId() == QMetaType::Bool;
        if (role == Qt::CheckStateRole)
            return isFlag ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
        if (role == Qt::EditRole)
            return lh::IsNull(v) ? QVariant() : v;
        if (role == Qt::DisplayRole) {
            if (lh::IsNull(v) || isFlag)
                return QVariant();
            if (v.typeId() == qMetaTypeId<lh::Currency>())
                return v.value<lh::Currency>().toString();
            return v;
        }
        if (role == Qt::UserRole)
            return rs.bookmarkAt(index.row());
    } catch (const lh::Error&) {
        return {};
    }
    return {};
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !source_->hasRecordset())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QList<FieldInfo> f = source_->recordset().fields();
    // A section outside the field list gets an empty header.
    return section >= 0 && section < f.size() ? QVariant(f.at(section).name) : QVariant();
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !source_->hasRecordset())
        return f;
    const Recordset& rs = source_->recordset();
    const QList<FieldInfo> fields = rs.fields();
    // A cell is editable only when both the recordset and that field are updatable; the size check
    // guards columns past the field list.
    if (rs.updatable() && index.column() < fields.size() && fields.at(index.column()).updatable) {
        f |= Qt::ItemIsEditable;
        if (fields.at(index.column()).type == FieldType::Boolean)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edits and check toggles are written; any other role returns false without touching
    // lastError_.
    if (!index.isValid() || !source_->hasRecordset() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    // Reset first, so a successful write leaves error number 0.
    lastError_ = lh::Error(0, QString(), QString());
    Recordset& rs = source_->recordset();
    try {
        // Write through a second cursor so the screen's current row stays.
        Recordset c = rs.clone();
        // The clone is placed on the edited row by that row's bookmark, not by position.
        c.setBookmark(rs.bookmarkAt(index.row()));
        c.edit();
        QVariant v = value;
        if (role == Qt::CheckStateRole)
            v = value.toInt() == Qt::Checked;
        c.setValue(index.column(), v);
        c.update();
        // The screen's recordset is resynced and the update is announced here, so rowUpdated
        // reaches views for a write made through the clone.
        rs.resync();
        source_->announce({RecordsetEvent::Updated, index.row()});
        return true;
    } catch (const lh::Error& e) {
        // The error is kept for lastError(), and the model's views see only the false result.
        lastError_ = e;
        return false;
    }
}

int RecordsetModel::columnOf(const QString& fieldName) const
{
    // -1 with no recordset, the same as for an unknown field.
    if (!source_->hasRecordset())
        return -1;
    return source_->recordset().fieldIndex(fieldName);
}

int RecordsetModel::rowOf(const QVariant& bookmark) const
{
    if (!source_->hasRecordset())
        return -1;
    return source_->recordset().rowOf(bookmark);
}

} // namespace lh::db
