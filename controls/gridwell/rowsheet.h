#pragma once
// What the rows of a property sheet (Field) and their collection (Fields)
// ask of the sheet they stand on. The sheet (koPropertyControl) owns them
// and calls down into them; they call up only through this, so the row
// classes know nothing of the sheet's own. They are built into a library
// of their own, gridwell_rows, which the sheet's library links: a row's
// source that includes the sheet's header does not compile, and a call
// from a row into the sheet does not link.

#include "platform/ui/olecolor.h"

#include <QFont>

class Field;
class QLineEdit;
class QObject;
class QWidget;

namespace gw {

class RowSheet {
public:
    // A new row's read-only name box, below the rows there.
    virtual QLineEdit* AddField() = 0;
    // The editor of the row's type beside its name box, showing the row's
    // value (a QLineEdit for text and number rows, a koSimpleCheck, a
    // QDateEdit, else a field editor); null for a row without one, or
    // after a report when it cannot be made.
    virtual QWidget* AddEditor(Field* f) = 0;
    // An edit of the row, for the host (the sheet's Changed).
    virtual void RaiseChangedEvent(Field* f) = 0;
    // Moves the rows so that the row of this name box is in sight whole.
    virtual void ShowRow(QLineEdit* nameBox) = 0;
    // Every row's name box back in the sheet's name colours.
    virtual void ClearSelectedRows() = 0;
    // The label that shows the focused row's description (null: none).
    virtual QObject* DescriptionLabel() const = 0;
    // The font of the sheet, which every row's editor takes.
    virtual QFont RowFont() const = 0;
    // Lays every row out again.
    virtual void Relayout() = 0;
    virtual lh::OleColor FieldNameBackColor() const = 0;
    virtual lh::OleColor FieldNameForeColor() const = 0;

protected:
    ~RowSheet() = default;
};

} // namespace gw
