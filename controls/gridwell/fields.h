#pragma once
// The rows of one property sheet, in the order of adding, keyed by name
// (compared without regard to case).

#include "controls/gridwell/field.h"

#include <QList>
#include <QString>
#include <memory>

namespace gw {
class RowSheet;
}

class Fields {
public:
    // The rows of `sheet` (none: rows cannot be built, reported).
    explicit Fields(gw::RowSheet* sheet = nullptr);
    ~Fields();
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // Creates the field, builds its row and returns it; a name already in
    // the collection is refused with a message and gives null.
    Field* Add(const QString& name, int fieldType, int size = 0, const QVariant& value = QString(),
               const QString& description = QString());
    // By name: null when not there (nothing reported). By position (from 1):
    // null after a report when out of range.
    Field* Item(const QString& name) const;
    Field* Item(int position) const;
    Field* operator[](const QString& name) const { return Item(name); }
    Field* operator[](int position) const { return Item(position); }
    int Count() const { return int(fields_.size()); }
    // Takes the row off the sheet (its controls are deleted) and out of the
    // collection; the other rows keep their places until the next layout.
    void Remove(const QString& name);
    void Remove(int position);
    // Takes every row off the sheet, then lays the sheet out again.
    void Clear();

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }
    // The rows as they stand now, for a walk that calls into the rows (an
    // editor may report a change, and the host may then add or remove rows).
    QList<QPointer<Field>> snapshot() const;
    // Counts every add and remove: a walk over a snapshot tells by it that
    // the rows changed under it.
    quint64 generation() const { return generation_; }

    // A list belonging to the collection itself; nothing reads it.
    ::DropDownValues& DropDownValues();
    void setDropDownValues(std::unique_ptr<::DropDownValues> list) { ddv_ = std::move(list); }

    // ---- the library's own use -------------------------------------------
    gw::RowSheet* Sheet() const { return sheet_; }
    void setSheet(gw::RowSheet* sheet) { sheet_ = sheet; }
    void Refresh();
    void ClearSelectedRows();

private:
    int indexOf(const QString& name) const;
    void removeAt(int index);

    QList<Field*> fields_;
    gw::RowSheet* sheet_ = nullptr;
    std::unique_ptr<::DropDownValues> ddv_;
    quint64 generation_ = 0;
};
