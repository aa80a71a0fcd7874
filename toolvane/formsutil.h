#pragma once
// Small window helpers shared by the utility object's form members, the
// main program's form utilities and the controls.
//
// How forms and controls are found
// --------------------------------
// A form is a top-level QWidget; its name is its objectName. A control is a
// descendant widget; its name is its objectName. Names are compared without
// regard to case (callers spell them as they please: "txtOwner", "TXTOWNER").
//
// A control array is a set of controls that share one objectName and each
// carry the dynamic property "index" (an int): option button 2 of the array
// optSort is a QRadioButton with objectName "optSort" and property index = 2.
// setControlIndex() makes a widget a member of an array. A control without
// the property is not a member of any array.
//
// Status bar panels
// -----------------
// Panel n of a QStatusBar is its child QLabel whose dynamic property "panel"
// is n (1 = the first, the message panel); addStatusPanel() creates one. A
// status bar that has no such labels at all shows panel 1 as its own
// temporary message (QStatusBar::showMessage).
//
// Close box
// ---------
// A disabled close box is an event filter on the window that refuses the
// close requests that come from the user (close box, Alt+F4, the window
// manager); a close() from the program's own code still closes the window.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace tv {

// ---- control arrays ---------------------------------------------------------

// Makes `w` member `index` of the control array `name`.
void setControlIndex(QWidget* w, const QString& name, int index);
// True when the widget is a member of a control array.
bool hasControlIndex(const QObject* o);
// The index of a control array member. Raises lh::Error 343 ("Object not an
// array") for a control that is not a member of an array.
int controlIndex(const QObject* o);

// The first descendant of `parent` whose objectName equals `name` without
// regard to case (nullptr when none).
QObject* findChildByName(const QObject* parent, const QString& name);
// Every descendant of `parent` whose name equals `name` (no case), in the
// order findChildren lists them.
QList<QObject*> findChildrenByName(const QObject* parent, const QString& name);

// The loaded (existing) top-level window of that name, compared without
// regard to case, in the order the application lists them; nullptr when none.
QWidget* FindLoadedForm(const QString& name);

// The active form: the application's active window, or nullptr.
QWidget* activeForm();

// ---- status bar panels -------------------------------------------------------

// Panel `panel` of the status bar (see above), nullptr when it has none.
QLabel* statusPanel(QStatusBar* bar, int panel);
// Adds panel `panel` (a QLabel) to the status bar and returns it; panel 1
// stretches, the others keep their size.
QLabel* addStatusPanel(QStatusBar* bar, int panel, const QString& text = QString());
// Writes the text of panel `panel`; false when the bar has no such panel.
bool setStatusPanelText(QStatusBar* bar, int panel, const QString& text);
// The text of panel `panel`, "" when there is none.
QString statusPanelText(QStatusBar* bar, int panel);

// ---- positions ---------------------------------------------------------------

// Positions in the settings store are in twips, 15 to a pixel.
constexpr int TwipsPerPixel = 15;

// The form's outer rectangle (frame included), in screen pixels.
QRect outerRect(const QWidget* form);
// Moves the form so that its outer left/top edge is at p.
void moveOuter(QWidget* form, const QPoint& p);
// Resizes the form so that its outer size (frame included) is s.
void resizeOuter(QWidget* form, const QSize& s);
// The screen area a window should stay inside: the available geometry of
// the screen that holds the centre of `r` (the primary screen otherwise).
QRect availableAreaFor(const QRect& r);
// `r` moved (and, when `shrink`, made smaller) so that it lies inside `area`.
QRect keepInside(const QRect& r, const QRect& area, bool shrink);

// Places a form in the middle of its screen (the whole screen, not its
// available area): a form larger than the screen gets negative positions.
void CenterForm(QWidget* form);
// Places a control in the middle of its parent; a parent that is a window
// is measured by its outer size, borders and caption included.
void CenterInParent(QWidget* ctl);

// Alignment codes of ObjectAlign; any other value leaves that direction alone.
enum koHAlign { koLeft = 0, koCenter = 1, koRight = 2 };
enum koVAlign { koTop = 0, koMiddle = 1, koBottom = 2 };
// Aligns `child` to `parent` (offsets in pixels): inside the parent when the
// child lies in it, otherwise side by side in their common container.
void ObjectAlign(QWidget* child, QWidget* parent, int horz = 99, int vert = 99,
                 int horzOffset = 0, int vertOffset = 0);

// ---- mouse pointer -------------------------------------------------------------

// The program's pointer: the hourglass, and back to the default. Calling
// MouseBusy twice and MouseNormal once leaves the default pointer.
void MouseBusy();
void MouseNormal();

// ---- close box -----------------------------------------------------------------

// The filter that refuses user close requests on the window it watches.
class CloseBoxBlocker : public QObject {
    Q_OBJECT
public:
    explicit CloseBoxBlocker(QWidget* window);
    static constexpr const char* ObjectName = "tvCloseBoxBlocker";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Enables (Enable true) or disables the window's close box: a disabled one
// is drawn disabled (the window's flags drop the close button) and refuses
// the window system's close requests. Returns 0 when
// done or when the close box already was in the wanted state, -1 when `w`
// is not a window.
int SetCloseItemEnabled(QWidget* w, bool Enable);
// SetCloseItemEnabled(form, false).
int DisableCloseButton(QWidget* form);
// True while the window's close box is disabled.
bool IsCloseButtonDisabled(const QWidget* w);

// ---- option groups ---------------------------------------------------------------

// The index of the first checked option button named `name` (no case) on
// the form, 0 when none is checked. Raises 343 for a checked button of that
// name outside a control array.
quint8 WhichOption(const QWidget* form, const QString& name);

// ---- paths -------------------------------------------------------------------

// `path` shortened with "..." in place of leading folders (and, when even
// the file name does not fit, the end of the file name) so that it is at
// most `pixels` wide in the font of `ctl`. Keeps the path unchanged when it
// fits; "" for an empty path.
QString compactPath(const QString& path, const QWidget* ctl, int pixels);

} // namespace tv
