#pragma once
// How a clerk types into the program's boxes: a date the one way every date
// box takes it, a box that selects what it holds when a click gives it the
// focus, as Tab does, and an accepting press refused over what a box holds.
//
// A date is typed through the mask "mm/dd/yyyy" while its box has the
// focus: eight plain digits make the date ("05122026" is 05/12/2026), a
// slash goes on to the next part, and a key that cannot belong to a date (a
// letter, a blank) is refused and leaves the box as it was. Every date box
// of the program takes its dates through TakeDates, the one piece that
// knows this; the box itself only says what it shows with the focus (its
// edit text) and without it (its display text):
//
//   lh::TakeDates(this);                                  // once, when made
//   void focusInEvent(QFocusEvent* e) override  { QLineEdit::focusInEvent(e); setText(editText()); }
//   void focusOutEvent(QFocusEvent* e) override { QLineEdit::focusOutEvent(e); if (!lh::IsTakingDate(this)) setText(shownText()); }
//   const QDate d = lh::DateOfEntry(displayText());      // as the clerk types

#include "platform/runtime/takestext.h"
#include "platform/ui/prompter.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace lh {

// From now on the box takes dates the one way: the mask goes on as it takes
// the focus, before its own focusInEvent, and comes off as it loses it,
// before its own focusOutEvent (not when a menu or another window takes the
// focus for a moment: the date being typed stays as it is). Taking the focus
// by Tab, by a shortcut or from the program (a refused date sends the clerk
// back to it), or as the entry begins, it selects what it holds
// (SelectEntry); by a click, once the button is released (SelectOnClick). A
// key that cannot belong to a date (TakesDateKey) never reaches the box.
void TakeDates(QLineEdit* box);

// Whether a date is being typed into the box: its mask is on (a box of
// TakeDates between taking the focus and losing it).
bool IsTakingDate(const QLineEdit* box);

// The input mask of a date being typed.
QString DateEntryMask();

// The date the text of a box typed through the mask makes (its blanks as
// the mask shows them, '_'); an invalid QDate unless month, day and a
// four-digit year make a real date.
QDate DateOfEntry(const QString& text);

// Whether the text holds no digit (an empty mask, "__/__/____").
bool IsBlankEntry(const QString& text);

// Whether the key may be typed into a date: digits, the slash, and keys
// that type nothing (arrows, Tab, Backspace, shortcuts).
bool TakesDateKey(const QKeyEvent* e);

// Selects what the box holds, so typing replaces it; a masked box that
// holds no digit (an empty date) gets the cursor at its first place.
void SelectEntry(QLineEdit* box);

// From now on a click that gives the box the focus selects it as Tab does
// (SelectEntry), once the button is released; a selection the clerk drags
// stays his own, and a click into the box that has the focus places the
// cursor.
void SelectOnClick(QLineEdit* box);

// What an unfinished date shows once its box is left: what was typed, the
// mask's blanks taken out ("05/1_/____" shows "05/1"), so nothing unfinished
// looks like a date; typed again, the mask puts it back in its places.
QString UnfinishedDate(const QString& masked);

// The date a pasted text is: eight plain digits (mm dd yyyy), or month, day
// and a four-digit year between slashes; an invalid QDate for any other
// text. A date box takes a paste only when it is a date (TakeDates).
QDate PastedDate(const QString& text);

// The name the clerk knows a box by: its accessible name, the label whose
// buddy it is, else the label before it (or before the row that holds it)
// in its layout; `fallback` when it has none.
QString BoxCaption(const QWidget* box, const QString& fallback = QString());

// A box that takes money, a date or a number: it keeps what the clerk typed
// when it cannot read it and shows it as typed (never a value made of it),
// and a click that enters it selects what it shows, as Tab and a shortcut
// do (SelectOnClick; a date box as TakeDates says), so that what the clerk
// types replaces the figure shown, one it fills in as it takes the focus too,
// and says so when asked (`refusal`: why it cannot take what it holds,
// naming the box by the caption given; nothing when it can). Every such box
// of the program says what it takes where it is made, so that the accepting
// press refuses it in the one wording (TakesText) at the one place
// (RefuseAtBox), and so that the tests find every one.
//
//   lh::TakesEntry(box, lh::Takes::Amount, [this](const QString& caption) {
//       return readable() ? std::nullopt : std::optional(lh::TakesText(lh::Takes::Amount, caption));
//   });
//   ...
//   if (!lh::EntryTaken(txtCash, QStringLiteral("Post Payment")))   // at the press
//       return;
using EntryRefusal = std::function<std::optional<QString>(const QString& caption)>;
void TakesEntry(QWidget* box, Takes what, EntryRefusal refusal);
// Other words for the box's refusal, said when it cannot read what it holds
// (a bound box speaks as its column does: "Check # takes a whole number
// from ... to ..."); nothing from `words` keeps the box's own.
void WordEntry(QWidget* box, EntryRefusal words);
// What the box takes; nothing for a box that takes no money, date or number.
std::optional<Takes> EntryOf(const QWidget* box);
// Why the box cannot take what it holds, naming it; nothing when it can.
std::optional<QString> EntryProblem(const QWidget* box);
// The boxes of `window` that take money, a date or a number and that the
// clerk can type into, in the order they were made (not those of a dialog
// the window owns).
QList<QWidget*> Entries(const QWidget* window);
// At an accepting press: false, the box refused (RefuseAtBox), when it
// holds what it cannot read; true otherwise.
bool EntryTaken(QWidget* box, const QString& title = QString(), int style = vbExclamation);
// The same for every box of `window` (Entries), refusing the first.
bool EntriesTaken(QWidget* window, const QString& title = QString(), int style = vbExclamation);

// An accepting press refused over one box: an accepting button is never
// greyed for what the clerk typed, its press says why (`style`, the title
// empty: the program's), the focus goes to the box (its page of tabs shown),
// and what it holds stays as typed to be put right.
void RefuseAtBox(QWidget* box, const QString& text, const QString& title = QString(), int style = vbExclamation);

} // namespace lh
