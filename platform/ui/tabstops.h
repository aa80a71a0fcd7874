#pragma once
// The keyboard's way through a window: a read-only box is no Tab stop and
// looks read-only (a click still puts the cursor in it, to select and
// copy), a chain of
// controls sets the Tab order in one call, and a dialog opens with the focus
// on its first box every time.

#include <initializer_list>

class QWidget;

namespace lh {

// Makes a text box (line, several lines, spin or date box) read-only or
// editable again, and takes it out of the Tab order or back into it. A
// read-only box looks it: its ground is the window's colour, whatever
// paints the box on focus (the yellow of a focused box never shows on it);
// editable again, it takes the colour it was last given.
void SetReadOnlyBox(QWidget* box, bool readOnly = true);
// Whether the box was made read-only by SetReadOnlyBox.
bool IsReadOnlyBox(const QWidget* box);

// Tab goes from each control of the list to the next.
void SetTabOrder(std::initializer_list<QWidget*> chain);

// The window's first Tab stop: the first enabled, shown control of its Tab
// chain that takes the focus by Tab (nullptr when it has none).
QWidget* FirstTabStop(QWidget* window);

// Every showing of the window starts as its first: the focus on its first
// Tab stop, not on the control that had it when the window last closed (a
// dialog kept for the next opening, closed by its Cancel button, would
// otherwise open with Cancel focused and typed values one box off). Call
// once, when the window is made; a window that puts the focus somewhere
// itself as it shows still does.
void OpenWithFirstFocus(QWidget* window);

} // namespace lh
