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

#include "platform/ui/prompter.h"

#include <QDate>
#include <QString>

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

// An accepting press refused over one box: an accepting button is never
// greyed for what the clerk typed, its press says why (`style`, the title
// empty: the program's), the focus goes to the box (its page of tabs shown),
// and what it holds stays as typed to be put right.
void RefuseAtBox(QWidget* box, const QString& text, const QString& title = QString(), int style = vbExclamation);

} // namespace lh
