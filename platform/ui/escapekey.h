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

class QAbstractButton;
class QWidget;

namespace lh {

// Escape on `window` clicks `button` (its Cancel or Exit).
void EscapeClicks(QWidget* window, QAbstractButton* button);

// Escape on `window` closes it as its close box does (close(): the
// window's closeEvent decides), for a window without Cancel or Exit.
void EscapeCloses(QWidget* window);

} // namespace lh
