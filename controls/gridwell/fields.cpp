/*
 * Keeps a sheet's fields in order, with names unique without regard to case. Positions are counted
 * from 1, and indexes from 0 inside. Add builds a row through the field's setters; removing one
 * hides it, detaches its editor, deletes its controls and deletes the field later. generation_
 * goes up on each add and remove. Errors are reported through loc.
 */
#include "controls/gridwell/fields.h"

#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/rowsheet.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QLineEdit>

namespace {
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "Class Module", "Fields"); }

void nameColours(QWidget* box, lh::OleColor fore, lh::OleColor back)
{
    gw::setBoxColours(box, fore, back);
}
} // namespace

Fields::Fields(gw::RowSheet* sheet) : sheet_(sheet) {}

Fields::~Fields()
{
    // Deletes each field still held. Fields removed earlier were already handed to deleteLater.
    for (Field* f : fields_)
        delete f;
}

// A linear search without regard to case, so "Name" finds "NAME"; -1 when none matches.
int Fields::indexOf(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field* Fields::Add(const QString& name, int fieldType, int size, const QVariant& value, const QString& description)
{
    try {
        // A name already there is refused before any row is built.
        if (indexOf(name) >= 0) {
            lh::MsgBox(QStringLiteral("Field: ") + name + QStringLiteral(" already exists in Fields Collection!"),
                       lh::vbOKOnly, QLatin1String(gw::kLibraryTitle));
            return nullptr;
        }
        auto* f = new Field();
        f->setSheet(sheet_);
        try {
            // Setter order: the type first, so the name box exists for the name and a memo gets
            // it. Then the font and the value, and the size last, so the length guard starts from
            // the written value's length. Each setter reports its own errors.
            f->setFieldType(fieldType);
            f->setName(name);
            if (sheet_)
                f->setFieldFont(sheet_->RowFont());
            f->setValue(value);
            f->setSize(size);
            f->setDescription(description);
            fields_.append(f);
            ++generation_;
        } catch (...) {
            f->destroyControls();
            delete f;
            throw;
        }
        return f;
    } catch (...) {
        gw::reportError(loc("Function", "Add"));
        return nullptr;
    }
}

// Guarded pointers read null once a field is deleted, so a caller walking the list can skip
// removed rows.
QList<QPointer<Field>> Fields::snapshot() const
{
    QList<QPointer<Field>> rows;
    rows.reserve(fields_.size());
    for (Field* f : fields_)
        rows.append(f);
    return rows;
}

Field* Fields::Item(const QString& name) const
{
    const int i = indexOf(name);
    return i >= 0 ? fields_[i] : nullptr;
}

Field* Fields::Item(int position) const
{
    try {
        // Positions run from 1 to count; any other position is reported and gives null.
        if (position < 1 || position > fields_.size())
            throw lh::Error::subscriptOutOfRange(QStringLiteral("Fields"));
        return fields_[position - 1];
    } catch (...) {
        gw::reportError(loc("Property", "Item"));
        return nullptr;
    }
}

void Fields::removeAt(int index)
{
    // Order: unlist, hide, detach the editor, delete the controls and drop the sheet, so a late
    // signal raises no sheet event. The field itself is deleted from the event loop.
    Field* f = fields_.takeAt(index);
    ++generation_;
    f->setVisible(false);
    f->Kill();
    // The row's controls go with it, so a sheet rebuilt over and over does
    // not pile up hidden rows.
    f->destroyControls();
    f->setSheet(nullptr);
    f->deleteLater();
}

void Fields::Remove(const QString& name)
{
    try {
        const int i = indexOf(name);
        if (i < 0)
            throw lh::Error::invalidProcedureCall(QStringLiteral("Fields"));
        removeAt(i);
    } catch (...) {
        gw::reportError(loc("Sub", "Remove"));
    }
}

void Fields::Remove(int position)
{
    try {
        if (position < 1 || position > fields_.size())
            throw lh::Error::subscriptOutOfRange(QStringLiteral("Fields"));
        removeAt(position - 1);
    } catch (...) {
        gw::reportError(loc("Sub", "Remove"));
    }
}

void Fields::Clear()
{
    try {
        // Always removes the first field until none are left, then lays the sheet out again. With
        // no sheet, Refresh reports objectNotSet.
        while (!fields_.isEmpty())
            removeAt(0);
        Refresh();
    } catch (...) {
        gw::reportError(loc("Sub", "Clear"));
    }
}

::DropDownValues& Fields::DropDownValues()
{
    // Built on first use with the default constructor, unlike each field's per-row lists.
    if (!ddv_)
        ddv_ = std::make_unique<::DropDownValues>();
    return *ddv_;
}

void Fields::Refresh()
{
    try {
        if (!sheet_)
            throw lh::Error::objectNotSet(QStringLiteral("Fields"));
        sheet_->Relayout();
    } catch (...) {
        gw::reportError(loc("Sub", "Refresh"));
    }
}

void Fields::ClearSelectedRows()
{
    try {
        if (!sheet_)
            throw lh::Error::objectNotSet(QStringLiteral("Fields"));
        // Gives every name box the sheet's name colours again, which clears any row highlight.
        for (Field* f : fields_)
            if (QLineEdit* box = f->FieldNameControl())
                nameColours(box, sheet_->FieldNameForeColor(), sheet_->FieldNameBackColor());
    } catch (...) {
        gw::reportError(loc("Sub", "ClearSelectedRows"));
    }
}
