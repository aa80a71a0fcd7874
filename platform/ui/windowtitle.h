#pragma once
// Room for a window's title. The desktop's title bar shows the title beside
// the window's icon and its three buttons and cuts it in the middle when the
// window is too narrow ("Receip...dy Used"); a window opens at least as wide
// as its title needs.

class QString;
class QWidget;

namespace lh {

// The width a window needs for its title bar to show `title` whole: the text
// in the title bar's font (the window's font, bold) beside the icon and the
// three buttons.
int TitleBarWidth(const QWidget* window, const QString& title);
// The same for the window's own title.
int TitleBarWidth(const QWidget* window);

// Widens `window` (before it is shown, or at its showing) to what its title
// needs; the height stays.
void WidenForTitle(QWidget* window);

} // namespace lh
