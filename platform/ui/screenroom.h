#pragma once
// Room on the screen for a window. Offices run the program on monitors down
// to 800 x 600: a window never opens larger than the available area of its
// screen (less the desktop's frame around it), and what does not fit then
// scrolls inside the window (a grid, a panel).

#include <QRect>

class QWidget;

namespace lh {

// The area a window's client part may take on the screen it opens on: the
// screen's available area less the desktop's frame (its own frame once
// shown, else a title bar and borders).
QRect ScreenRoom(const QWidget* window);

// At every showing the window is made to fit ScreenRoom: narrower and lower
// when it would be larger (not below its minimum size, which must fit), and
// moved inside the area when it would stand past an edge. Call once, when
// the window is made.
void OpenWithinScreen(QWidget* window);

} // namespace lh
