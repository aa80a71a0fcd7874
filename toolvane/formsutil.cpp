/*
 * Helpers for forms built from Qt widgets: control arrays named by objectName plus an "index"
 * property, status bar panels made from marked QLabel children, outer window geometry and
 * placement, the wait cursor, a removable close-box blocker, option groups and path shortening for
 * display. Name lookups compare objectNames without case and never match an empty name. The
 * geometry helpers use the frame rectangle of a window and the plain geometry of a child widget,
 * so callers can treat both alike. Whether the close box is blocked is kept as a child
 * CloseBoxBlocker, found by its fixed objectName.
 */
#include "toolvane/formsutil.h"

#include "platform/runtime/error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>
#include <QWindow>

namespace tv {

namespace {
// Dynamic property that holds a control array member's index, read by hasControlIndex and
// controlIndex.
const char* const IndexProperty = "index";
// Dynamic property that marks a status bar QLabel as a numbered panel.
const char* const PanelProperty = "panel";

bool sameName(const QObject* o, const QString& name)
{
    // Compares without case, and an empty name never matches, so an empty search finds none of the
    // unnamed objects.
    return !name.isEmpty() && o->objectName().compare(name, Qt::CaseInsensitive) == 0;
}

QList<QLabel*> panelLabels(QStatusBar* bar)
{
    QList<QLabel*> out;
    for (QLabel* l : bar->findChildren<QLabel*>()) {
        if (l->property(PanelProperty).isValid())
            out.append(l);
    }
    return out;
}
} // namespace

// ---- control arrays ---------------------------------------------------------

void setControlIndex(QWidget* w, const QString& name, int index)
{
    // Members of one array share the objectName and differ by the index property.
    w->setObjectName(name);
    w->setProperty(IndexProperty, index);
}

bool hasControlIndex(const QObject* o)
{
    if (!o)
        return false;
    bool ok = false;
    // Any property value that converts to int makes the object an array member; a missing property
    // fails the conversion.
    o->property(IndexProperty).toInt(&ok);
    return ok;
}

int controlIndex(const QObject* o)
{
    bool ok = false;
    // A null object or a missing index raises error 343.
    const int i = o ? o->property(IndexProperty).toInt(&ok) : 0;
    if (!ok)
        throw lh::Error(343, QStringLiteral("Toolvane"), QStringLiteral("Object not an array"));
    return i;
}

QObject* findChildByName(const QObject* parent, const QString& name)
{
    if (!parent)
        return nullptr;
    // findChildren searches all descendants, so the first match in Qt's child order is returned,
    // and it need not be a direct child.
    for (QObject* o : parent->findChildren<QObject*>()) {
        if (sameName(o, name))
            return o;
    }
    return nullptr;
}

QList<QObject*> findChildrenByName(const QObject* parent, const QString& name)
{
    QList<QObject*> out;
    if (!parent)
        return out;
    for (QObject* o : parent->findChildren<QObject*>()) {
        if (sameName(o, name))
            out.append(o);
    }
    return out;
}

QWidget* FindLoadedForm(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only top-level windows are searched; a form embedded in another widget is not found.
        if (w->isWindow() && sameName(w, name))
            return w;
    }
    return nullptr;
}

QWidget* activeForm()
{
    QWidget* w = QApplication::activeWindow();
    if (!w)
        w = QApplication::activeModalWidget();
    return w;
}

// ---- status bar panels ---------------------------------------------------------

QLabel* statusPanel(QStatusBar* bar, int panel)
{
    if (!bar)
        return nullptr;
    for (QLabel* l : panelLabels(bar)) {
        // Panels are matched by their property number, not by their position in the bar.
        if (l->property(PanelProperty).toInt() == panel)
            return l;
    }
    return nullptr;
}

QLabel* addStatusPanel(QStatusBar* bar, int panel, const QString& text)
{
    auto* l = new QLabel(text, bar);
    l->setObjectName(QStringLiteral("panel%1").arg(panel));
    l->setProperty(PanelProperty, panel);
    // Panel 1 gets stretch 1 and takes the spare width; the others keep their natural size.
    bar->addWidget(l, panel == 1 ? 1 : 0);
    return l;
}

bool setStatusPanelText(QStatusBar* bar, int panel, const QString& text)
{
    if (!bar)
        return false;
    if (QLabel* l = statusPanel(bar, panel)) {
        l->setText(text);
        return true;
    }
    // A bar without panel labels shows panel 1 as its temporary message, and an empty text clears
    // it. In that case other panel numbers report false.
    if (panel == 1 && panelLabels(bar).isEmpty()) {
        if (text.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(text);
        return true;
    }
    return false;
}

QString statusPanelText(QStatusBar* bar, int panel)
{
    if (!bar)
        return {};
    if (QLabel* l = statusPanel(bar, panel))
        return l->text();
    // Same fallback as setStatusPanelText: panel 1 of a bar without panels reads the message.
    if (panel == 1 && panelLabels(bar).isEmpty())
        return bar->currentMessage();
    return {};
}

// ---- positions -------------------------------------------------------------------

QRect outerRect(const QWidget* form)
{
    // A window's frameGeometry includes the title bar and borders; a child widget has no frame.
    return form->isWindow() ? form->frameGeometry() : form->geometry();
}

void moveOuter(QWidget* form, const QPoint& p)
{
    // For a window, QWidget::move places the frame's top-left corner.
    form->move(p);
}

void resizeOuter(QWidget* form, const QSize& s)
{
    QSize extra(0, 0);
    if (form->isWindow()) {
        // The frame's extra size is the outer size minus the client size, floored at zero.
        // Example: a frame of 816×639 around 800×600 gives 16×39, so an outer 1000×700 asks for a
        // 984×661 client. The result is never below 1×1.
        extra = form->frameGeometry().size() - form->size();
        extra = extra.expandedTo(QSize(0, 0));
    }
    form->resize((s - extra).expandedTo(QSize(1, 1)));
}

QRect availableAreaFor(const QRect& r)
{
    // Tries the screen under the rectangle's centre, then the primary screen. With no screen, the
    // invalid rectangle makes keepInside leave the target alone.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect keepInside(const QRect& r, const QRect& area, bool shrink)
{
    if (!area.isValid())
        return r;
    QRect out = r;
    // Shrinking, when allowed, comes first so that the moves below can fit the whole rectangle.
    if (shrink) {
        out.setWidth(std::min(out.width(), area.width()));
        out.setHeight(std::min(out.height(), area.height()));
    }
    // Right and bottom are pulled in before left and top, so a rectangle wider than the area ends
    // with its left edge on the area's left. Example: in an area from x 0 to 1919, a 400-wide
    // rectangle at x 1700 moves to x 1520.
    if (out.right() > area.right())
        out.moveRight(area.right());
    if (out.bottom() > area.bottom())
        out.moveBottom(area.bottom());
    if (out.left() < area.left())
        out.moveLeft(area.left());
    if (out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    QScreen* screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centres on the whole screen geometry, not the available area, so a task bar is not allowed
    // for.
    const QRect s = screen->geometry();
    const QRect f = outerRect(form);
    // Integer halves: a 1920-wide screen and an 801-wide form give x 960 - 400 = 560.
    moveOuter(form, QPoint(s.x() + s.width() / 2 - f.width() / 2,
                           s.y() + s.height() / 2 - f.height() / 2));
}

void CenterInParent(QWidget* ctl)
{
    if (!ctl || ctl->isWindow() || !ctl->parentWidget())
        return;
    const QWidget* p = ctl->parentWidget();
    // A parent that is a window is measured by its outer size, any other parent by its own size;
    // the move uses the parent's coordinates.
    const QSize ps = p->isWindow() ? outerRect(p).size() : p->size();
    ctl->move(ps.width() / 2 - ctl->width() / 2, ps.height() / 2 - ctl->height() / 2);
}

void ObjectAlign(QWidget* child, QWidget* parent, int horz, int vert, int horzOffset, int vertOffset)
{
    if (!child || !parent)
        return;
    const int pw = parent->width();
    const int ph = parent->height();
    // When the child is not inside the parent, the two are treated as sharing a coordinate space,
    // so the parent's position is added.
    const bool inside = child->parentWidget() == parent;
    const int baseX = inside ? 0 : parent->x();
    const int baseY = inside ? 0 : parent->y();
    int x = child->x();
    int y = child->y();
    switch (horz) {
    case koLeft: x = baseX + horzOffset; break;
    case koCenter: x = baseX + pw / 2 - child->width() / 2 + horzOffset; break;
    // Right and bottom offsets are measured inward from the parent's far edge.
    case koRight: x = baseX + pw - horzOffset - child->width(); break;
    // Any other alignment value leaves that coordinate unchanged.
    default: break;
    }
    switch (vert) {
    case koTop: y = baseY + vertOffset; break;
    case koMiddle: y = baseY + ph / 2 - child->height() / 2 + vertOffset; break;
    case koBottom: y = baseY + ph - vertOffset - child->height(); break;
    default: break;
    }
    if (x != child->x() || y != child->y())
        child->move(x, y);
}

// ---- mouse pointer -----------------------------------------------------------------

void MouseBusy()
{
    // Changing an existing override instead of pushing another keeps repeated MouseBusy calls from
    // deepening Qt's cursor stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MouseNormal()
{
    // Pops every override cursor, including those pushed by other code.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---- close box -------------------------------------------------------------------

CloseBoxBlocker::CloseBoxBlocker(QWidget* window) : QObject(window)
{
    // The fixed objectName lets blockerOf find the blocker among the window's children. With the
    // window as its QObject parent, the blocker is deleted along with the window.
    setObjectName(QString::fromLatin1(ObjectName));
    window->installEventFilter(this);
}

bool CloseBoxBlocker::eventFilter(QObject* watched, QEvent* event)
{
    // Requests from the window system (close box, Alt+F4) arrive as
    // spontaneous close events; close() from code does not.
    if (event->type() == QEvent::Close && event->spontaneous()) {
        // Ignoring and consuming the event keeps the window open and stops the event from reaching
        // the window's own closeEvent.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

namespace {
CloseBoxBlocker* blockerOf(const QWidget* w)
{
    // Only direct children are searched, so a child window's blocker does not count for its
    // parent.
    return w->findChild<CloseBoxBlocker*>(QString::fromLatin1(CloseBoxBlocker::ObjectName),
                                          Qt::FindDirectChildrenOnly);
}
} // namespace

namespace {
// Shows the close box greyed or live: the window manager draws the
// decorations the window's flags ask for. Flags that never named their
// decorations (no CustomizeWindowHint) get the ones Qt gives by default,
// so that only the close box changes.
void showCloseBox(QWidget* w, bool enable)
{
    Qt::WindowFlags f = w->windowFlags();
    if (!(f & Qt::CustomizeWindowHint)) {
        // The default decorations are named explicitly, so that clearing just the close-button
        // hint does not also drop the title bar or the other buttons.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (w->windowType() == Qt::Window)
            f |= Qt::WindowMinMaxButtonsHint;
    }
    f.setFlag(Qt::WindowCloseButtonHint, enable);
    // When the flags would not change, no flag call is made.
    if (f == w->windowFlags())
        return;
    // A window on the screen takes its new decorations where it stands:
    // setWindowFlags would hide it and show it again, and a hidden dialog
    // ends its modal showing (exec), closing a form the clerk was filling
    // (a plug-in's import form locked while it runs).
    if (w->isVisible() && w->windowHandle()) {
        w->overrideWindowFlags(f);
        w->windowHandle()->setFlags(f);
        return;
    }
    w->setWindowFlags(f);
}
} // namespace

int SetCloseItemEnabled(QWidget* w, bool Enable)
{
    // Returns -1 for a null or non-window widget and 0 otherwise, also when nothing needed to
    // change.
    if (!w || !w->isWindow())
        return -1;
    CloseBoxBlocker* b = blockerOf(w);
    if (Enable) {
        if (b) {
            // The filter is removed before the blocker is deleted, and the close box is shown
            // again; with no blocker, enabling does nothing.
            w->removeEventFilter(b);
            delete b;
            showCloseBox(w, true);
        }
    } else if (!b) {
        new CloseBoxBlocker(w);
        showCloseBox(w, false);
    }
    return 0;
}

int DisableCloseButton(QWidget* form)
{
    return SetCloseItemEnabled(form, false);
}

bool IsCloseButtonDisabled(const QWidget* w)
{
    // Reports whether the blocker exists, not what the window flags say.
    return w && blockerOf(w) != nullptr;
}

// ---- option groups -----------------------------------------------------------------

quint8 WhichOption(const QWidget* form, const QString& name)
{
    if (!form)
        return 0;
    for (QRadioButton* b : form->findChildren<QRadioButton*>()) {
        // The first checked button with the name gives its index. When none is checked the result
        // is 0, the same as a checked button with index 0.
        if (sameName(b, name) && b->isChecked())
            return static_cast<quint8>(controlIndex(b));
    }
    return 0;
}

// ---- paths -----------------------------------------------------------------------

QString compactPath(const QString& path, const QWidget* ctl, int pixels)
{
    if (path.isEmpty())
        return {};
    const QFontMetrics fm(ctl ? ctl->font() : QApplication::font());
    const auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= pixels; };
    // The path is returned whole when it fits in `pixels` in the control's font, or in the
    // application font when there is no control.
    if (fits(path))
        return path;

    const QString ell = QStringLiteral("...");
    // The last slash or backslash splits the folders from the file name, and that same character
    // joins the shortened parts.
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QChar sep = cut >= 0 ? path.at(cut) : QChar(u'/');
    const QString file = cut >= 0 ? path.mid(cut + 1) : path;

    // Folders are dropped from the front, after the root. Example: "C:\a\b\c\f.txt" tries
    // "C:\...\b\c\f.txt", then "C:\...\c\f.txt", then "C:\...\f.txt", then "...\f.txt". A path
    // whose only separator comes first skips this.
    if (cut > 0) {
        // root, then leading folders dropped one by one: "/home/.../b/file"
        const QStringList parts = path.left(cut).split(sep);
        const QString root = parts.first();
        for (int k = 1; k < parts.size(); ++k) {
            QStringList keep = parts.mid(1 + k);
            keep.prepend(ell);
            keep.prepend(root);
            keep.append(file);
            const QString candidate = keep.join(sep);
            if (fits(candidate))
                return candidate;
        }
        const QString bare = ell + sep + file;
        if (fits(bare))
            return bare;
    }
    // Not even the file name fits: cut its end.
    QString f = file;
    // The file name loses characters from its end until it fits with "..." appended. When nothing
    // fits, the result is "..." alone.
    while (!f.isEmpty() && !fits(f + ell))
        f.chop(1);
    return f + ell;
}

} // namespace tv
