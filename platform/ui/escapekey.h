#pragma once
// Escape on a screen or dialog does what its Cancel or Exit button does.
//
// A dialog whose Cancel is QDialog::reject() has this already: Escape
// rejects it. A window whose Cancel or Exit does more than that (asks
// first where there is unsaved work, backs out what was printed), or that
// is no QDialog, names its button here once:
//
//   lh::EscapeClicks(this, btnCancel);   // Escape clicks Cancel
//   lh::EscapeCloses(this);              // no such button: as the close box
//
// Escape then clicks the button, so the button's own handler runs with its
// questions; a button that is hidden or disabled is not clicked, and the
// window stays. Escape that a control keeps for itself (a cell being
// edited, a grid line being changed) stays with the control and never
// reaches the window. Escape with Shift, Ctrl or Alt, and the repeats of a
// held Escape, do nothing.
//
// The button never takes the focus a control hands on as it is disabled
// while it holds it (a Build or Save that disables itself as it works): Qt
// passes such a focus down the Tab order, and on Cancel the clerk's next
// Enter or Space would leave the window with its work. It goes to the
// window's first Tab stop instead (a screen may put it where its work
// continues before it disables the control).

class QAbstractButton;
class QWidget;

namespace lh {

// Escape on `window` clicks `button` (its Cancel or Exit).
void EscapeClicks(QWidget* window, QAbstractButton* button);

// The button Escape clicks on `window` (nullptr when Escape closes it or
// does nothing of its own).
QAbstractButton* EscapeButtonOf(QWidget* window);

// Escape on `window` closes it as its close box does (close(): the
// window's closeEvent decides), for a window without Cancel or Exit.
void EscapeCloses(QWidget* window);

} // namespace lh
