#pragma once
// The keyboard's way through a window: a read-only box is no Tab stop (a
// click still puts the cursor in it, to select and copy), and a chain of
// controls sets the Tab order in one call.

#include <initializer_list>

class QWidget;

namespace lh {

// Makes a text box (line, several lines, spin or date box) read-only or
// editable again, and takes it out of the Tab order or back into it.
void SetReadOnlyBox(QWidget* box, bool readOnly = true);

// Tab goes from each control of the list to the next.
void SetTabOrder(std::initializer_list<QWidget*> chain);

} // namespace lh
