#pragma once
// What a column takes from a box: the one check for every box whose text is
// written into a column, the record screens' bound boxes (KON's Save and its
// automatic save, KonBoundFields::CheckChanges) and the boxes that dialogs
// and the posting screen write themselves. A refusal names the box by its
// caption (its accessible name, the label whose buddy it is, else the label
// before it in its layout) and says what the column takes: "Address 1 holds
// at most 50 characters.", "Date Deposited takes a date (mm/dd/yyyy).".
//
//   // at a dialog's accepting button, before it answers:
//   if (!BoxFitsColumn(owner1, ProgramDatabase(), "Owners", "Owner 1", windowTitle()))
//       return; // told, the focus on the box, what was typed still in it

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

// What is written into the column for a box's value: an empty text is Null
// in a column other than text, anything else as the box holds it.
QVariant ColumnValue(const QVariant& shown, const lh::db::FieldInfo& column);

// The clerk's text when the column cannot take `value` (as the box holds it,
// written through ColumnValue) (text that is no date, amount or number for its column, a whole
// number beyond it, text longer than it); nothing when it can. `fallback`
// names a box that has no caption.
std::optional<QString> ColumnRefusal(const QWidget* box, const QVariant& value, const lh::db::FieldInfo& column,
                                     const QString& fallback = QString());

// The column as the file defines it (names without regard to case); raises
// 3265 when the table has no such column.
lh::db::FieldInfo ColumnOf(lh::db::Connection& db, const QString& table, const QString& column);

// At an accepting button: true when the column takes what the box shows (its
// user property: a line's text, a text box's plain text) or `value` when one
// is given. Otherwise tells the clerk (under `title`; the program's title
// when empty), puts the focus on the box, leaves its text as typed and
// returns false.
bool BoxFitsColumn(QWidget* box, lh::db::Connection& db, const QString& table, const QString& column,
                   const QString& title = QString(), const QVariant& value = QVariant());
