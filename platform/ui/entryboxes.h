#pragma once
// How a clerk types into the program's boxes: a date the one way every date
// box takes it, and a box that selects what it holds when a click gives it
// the focus, as Tab does.
//
// A date is typed through the mask "mm/dd/yyyy" while its box has the
// focus: eight plain digits make the date ("05122026" is 05/12/2026), a
// slash goes on to the next part, and a key that cannot belong to a date (a
// letter, a blank) is refused and leaves the box as it was.
//
//   box->setInputMask(lh::DateEntryMask());     // as it takes the focus
//   const QDate d = lh::DateOfEntry(box->displayText());
//   if (!lh::TakesDateKey(keyEvent)) return;    // refused

#include <QDate>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace lh {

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

} // namespace lh
