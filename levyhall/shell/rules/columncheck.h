#pragma once
// What a column takes from a box: the one check for every box whose text is
// written into a column, the record screens' bound boxes (KON's Save and its
// automatic save, KonBoundFields::CheckChanges) and the boxes that dialogs,
// screens, the plug-ins' forms and Preferences write themselves. A refusal
// names the box by its caption (its accessible name, the label whose buddy
// it is, else the label before it in its layout) and says what the column
// takes: "Address 1 holds at most 50 characters.", "Date Deposited takes a
// date (mm/dd/yyyy).".
//
// A box written by a dialog or a screen is tied to its column where the box
// is made; its width and what it takes are the column's, as the file defines
// it, never a number typed into the screen. The accepting press checks every
// tied box of its window:
//
//   TieToColumn(owner1, "Owners", "Owner 1");           // where the box is made
//   TieToColumn(address, "Refunds", "Address", [this] { return Address(); }); // the value as stored
//   ...
//   if (!BoxesFitTheirColumns(this, ProgramDatabase(), windowTitle()))
//       return; // told, the focus on the box, what was typed still in it
//
// A rule of the program over the file's columns, beside the one runner of
// writes (datahelpers.h), so that the navigator, the screens, Preferences
// and the plug-ins' forms share it; a library of its own (levyhall_columns,
// Qt Widgets), since the other data helpers are Qt Core.

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVariant>

#include <functional>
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

// Ties the box to the column its text is written into; `value`, when given,
// is what is written for it (a text box's lines with CR LF between them).
void TieToColumn(QWidget* box, const QString& table, const QString& column, std::function<QVariant()> value = {});

struct ColumnTie {
    QString table;
    QString column;
};
// The column the box is tied to; nothing for a box tied to none.
std::optional<ColumnTie> TieOf(const QWidget* box);
// The boxes of `window` tied to a column, in the order they were made (not
// those of a dialog the window owns).
QList<QWidget*> TiedBoxes(const QWidget* window);

// The same for one tied box (a press that writes that box alone); true for
// a box tied to no column.
bool BoxFitsItsColumn(QWidget* box, lh::db::Connection& db, const QString& title = QString());

// At an accepting button: true when every tied box of `window` holds what
// its column takes; otherwise the first that does not is refused as
// BoxFitsColumn refuses it, and false.
// `refused`, when given, is set to the box refused.
bool BoxesFitTheirColumns(QWidget* window, lh::db::Connection& db, const QString& title = QString(),
                          QWidget** refused = nullptr);
