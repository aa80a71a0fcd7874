/*
 * Builds and places the navigator's child widgets: a design picture, a toolbar strip of thirteen
 * buttons, a record label, a horizontal scroll bar, a status bar with clock panels, a quick-find
 * frame, a banner and an icon. Each part's rectangle is kept in twips in a Part record and turned
 * into pixels by setPart, so Arrange and TwipsGeometry work in twips throughout. Buttons are
 * looked up by their upper-cased key in parallel maps. Arrange binds the host form on its first
 * call, then recomputes captions, tooltips, visibility, positions and the banner from settings_
 * and view_. The host form's events, SizeFormToControls and the setters call it again.
 */
#include "levyhall/navigation/konlayout.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/ui/twips.h"
#include "toolvane/formsutil.h"
#include "toolvane/toolbarpictures.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The thirteen buttons in toolbar order, with their design picture keys.
struct ButtonDef {
    // key is what Button and the action's tag use. picture names the design picture, which differs
    // from the key only for Delete ("Del").
    const char* key;
    const char* picture;
};
const ButtonDef kButtons[] = {
    {"First", "First"}, {"Prev", "Prev"}, {"Next", "Next"}, {"Last", "Last"}, {"Add", "Add"},
    {"Save", "Save"}, {"Copy", "Copy"}, {"Undo", "Undo"}, {"Delete", "Del"}, {"Find", "Find"},
    {"View", "View"}, {"Print", "Print"}, {"Exit", "Exit"},
};

// Design measures, twips.
constexpr int kButtonWidth = 585;
constexpr int kButtonHeight = 570;      // a button without caption
constexpr int kToolbarHeight = 810;     // the toolbar with captions under the pictures
constexpr int kStatusHeight = 375;
constexpr int kScrollHeight = 255;

// A plain picture for a button until a folder of pictures is loaded.
QIcon designPicture(const QString& key)
{
    // Only the first two letters of the key are drawn, so First shows "Fi" and Delete, drawn from
    // "Del", shows "De".
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(220, 228, 245));
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, key.left(2));
    p.end();
    return QIcon(pm);
}

QRect toPixels(const QRect& t)
{
    // Each edge and size is converted on its own.
    return QRect(lh::twipsToPixels(t.left()), lh::twipsToPixels(t.top()), lh::twipsToPixels(t.width()),
                 lh::twipsToPixels(t.height()));
}

} // namespace

// ---- construction -----------------------------------------------------------------

KonLayout::KonLayout(QWidget* navigator) : QObject(navigator), nav_(navigator)
{
    // picKON is shown only in design mode, when Arrange finds UserMode off.
    picKONw_ = new QLabel(nav_);
    picKONw_->setObjectName(QStringLiteral("picKON"));
    picKONw_->setPixmap(designPicture(QStringLiteral("KON")).pixmap(32, 30));
    gKON_.w = picKONw_;
    setPart(gKON_, QRect(0, 0, 480, 450));
    picKONw_->hide();

    picToolBarw_ = new QWidget(nav_);
    picToolBarw_->setObjectName(QStringLiteral("picToolBar"));
    gToolBar_.w = picToolBarw_;
    setPart(gToolBar_, QRect(600, 0, 7575, 800));

    toolbar_ = new QWidget(picToolBarw_);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    // Toolbar1 is wider than the strip that holds it (12075 against 7575 twips), so the strip's
    // width, set by Arrange, decides how much of it shows.
    toolbar_->setGeometry(toPixels(QRect(0, 0, 12075, kToolbarHeight)));
    QFont captions = toolbar_->font();
    captions.setPointSizeF(7.5); // "Delete" fits under its picture
    toolbar_->setFont(captions);
    int left = 0;
    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        auto* a = new QAction(designPicture(QString::fromLatin1(b.picture)), key, toolbar_);
        a->setObjectName(key);
        // The "key" property keeps the original case for SetButtonEnabled. The maps below are
        // keyed by the upper-cased form, so Button("delete") and Button("Delete") find the same
        // action.
        a->setProperty("key", key);
        a->setData(key); // the tag names the action
        toolbar_->addAction(a);
        auto* w = new QToolButton(toolbar_);
        w->setObjectName(QStringLiteral("btn") + key);
        w->setDefaultAction(a);
        w->setAutoRaise(true);
        w->setIconSize(QSize(32, 32));
        w->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        w->installEventFilter(this);
        const QString u = key.toUpper();
        buttons_.insert(u, a);
        buttonWidgets_.insert(u, w);
        // Start positions step by the button width: First at 0, Prev at 585, Next at 1170, up to
        // Exit at 7020 twips.
        buttonTwips_.insert(u, QRect(left, 0, kButtonWidth, kToolbarHeight));
        w->setGeometry(toPixels(buttonTwips_.value(u)));
        left += kButtonWidth;
        buttonOrder_.append(a);
        buttonEntries_.append({a, key, u, w});
        // The action is captured, so listeners learn which button was clicked.
        connect(a, &QAction::triggered, this, [this, a] { emit ButtonClicked(a); });
    }

    lblRecordNumber_ = new QLabel(QStringLiteral("Record 99,999 of 99,999"), nav_);
    lblRecordNumber_->setObjectName(QStringLiteral("lblRecordNumber"));
    gLabel_.w = lblRecordNumber_;
    setPart(gLabel_, QRect(0, 5040, 2055, kScrollHeight));

    hscroll_ = new QScrollBar(Qt::Horizontal, nav_);
    hscroll_->setObjectName(QStringLiteral("HScroll1"));
    // Without tracking, the scroll bar reports a new value only when the thumb is released, not
    // while it is dragged. The range 0..0 keeps it on one position until a range is set elsewhere.
    hscroll_->setTracking(false);
    hscroll_->setPageStep(1);
    hscroll_->setRange(0, 0);
    gScroll_.w = hscroll_;
    setPart(gScroll_, QRect(2040, 5040, 7575, kScrollHeight));

    statusBar_ = new QStatusBar(nav_);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    // Panel 1 is plain. Panels 2 and 3 hold time and date, and SetTimeDateShown and UpdateTimeDate
    // address them by those numbers.
    tv::addStatusPanel(statusBar_, 1);
    tv::addStatusPanel(statusBar_, 2)->setObjectName(QStringLiteral("time"));
    tv::addStatusPanel(statusBar_, 3)->setObjectName(QStringLiteral("date"));
    statusBar_->setGeometry(toPixels(QRect(0, 5280, 9660, kStatusHeight)));
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &KonLayout::UpdateTimeDate);
    clock_->start();
    // Called once here so the panels are filled before the first one-second tick.
    UpdateTimeDate();

    fmeQuickFind_ = new QGroupBox(QStringLiteral("Quick Find"), nav_);
    fmeQuickFind_->setObjectName(QStringLiteral("fmeQuickFind"));
    gQuickFind_.w = fmeQuickFind_;
    setPart(gQuickFind_, QRect(5880, 3480, 3015, 615));
    // The frame is filtered so that the mouse entering it opens the field list (see eventFilter).
    fmeQuickFind_->installEventFilter(this);
    fmeQuickFind_->hide();
    cboQuickFind_ = new QComboBox(fmeQuickFind_);
    cboQuickFind_->setObjectName(QStringLiteral("cboQuickFind"));
    cboQuickFind_->setGeometry(toPixels(QRect(120, 240, 2775, 315)));
    cboFieldList_ = new QComboBox(fmeQuickFind_);
    cboFieldList_->setObjectName(QStringLiteral("cboFieldList"));
    // Both combos share one rectangle. The field list, made later, lies above the quick-find box
    // when shown.
    cboFieldList_->setGeometry(toPixels(QRect(120, 240, 2775, 315)));
    cboFieldList_->hide();

    picLogo_ = new LogoPictureBox(nav_);
    picLogo_->setObjectName(QStringLiteral("picLogo"));
    picLogo_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    QFont lf(QStringLiteral("Arial"));
    lf.setPointSize(12);
    lf.setBold(true);
    picLogo_->setFont(lf);
    gLogo_.w = picLogo_;
    setPart(gLogo_, QRect(0, 120, 275, 3885));

    picIconw_ = new QLabel(nav_);
    picIconw_->setObjectName(QStringLiteral("picIcon"));
    gIcon_.w = picIconw_;
    setPart(gIcon_, QRect(0, 0, 15, 15));

    // The navigator itself is not placed through setPart here: only its size is applied, and its
    // position is left to its parent.
    gSelf_.w = nav_;
    gSelf_.twips = QRect(0, 0, 9660, 5655);
    nav_->resize(toPixels(gSelf_.twips).size());

}

KonLayout::~KonLayout() = default;

void KonLayout::setPart(Part& p, const QRect& twips)
{
    p.twips = twips;
    // A part without a widget keeps just its rectangle in twips.
    if (p.w)
        p.w->setGeometry(toPixels(twips));
}

QRect KonLayout::TwipsGeometry(const QString& part) const
{
    const QString u = part.toUpper();
    if (u == QLatin1String("PICTOOLBAR")) return gToolBar_.twips;
    if (u == QLatin1String("LBLRECORDNUMBER")) return gLabel_.twips;
    if (u == QLatin1String("HSCROLL1")) return gScroll_.twips;
    if (u == QLatin1String("FMEQUICKFIND")) return gQuickFind_.twips;
    if (u == QLatin1String("PICLOGO")) return gLogo_.twips;
    if (u == QLatin1String("PICICON")) return gIcon_.twips;
    if (u == QLatin1String("PICKON")) return gKON_.twips;
    if (u == QLatin1String("KON")) return gSelf_.twips;
    // Names are matched without regard to case. An unknown name, which includes Toolbar1 and the
    // buttons, gives an empty rectangle.
    return QRect();
}

// ---- the toolbar -----------------------------------------------------------------------

QAction* KonLayout::Button(const QString& key) const
{
    return buttons_.value(key.toUpper(), nullptr);
}

bool KonLayout::ButtonEnabled(const QString& key) const
{
    // A hidden action reads as disabled, so the state is kept here too; a
    // visible button that the host disabled itself counts as disabled.
    QAction* a = Button(key);
    return a && enabledOf(a, key.toUpper());
}

bool KonLayout::enabledOf(QAction* a, const QString& upper) const
{
    // Example: after SetButtonEnabled(Save, false) the answer is false whether Save is shown or
    // hidden. With no stored flag, a hidden Save answers true and a shown one follows its action.
    return buttonEnabled_.value(upper, true) && (!a->isVisible() || a->isEnabled());
}

void KonLayout::SetButtonEnabled(QAction* a, bool on)
{
    // Stored before the action changes, so the state survives while Arrange hides the button.
    buttonEnabled_.insert(a->property("key").toString().toUpper(), on);
    a->setEnabled(on);
}

bool KonLayout::ButtonVisible(const QString& key) const
{
    QAction* a = Button(key);
    return a && a->isVisible();
}

bool KonLayout::ButtonSwitchedOn(const QString& key) const
{
    const QString k = key.toUpper();
    // A read-only view switches off every changing button, whatever its setting.
    if (view_->ReadOnly())
        for (const char* changing : {"SAVE", "COPY", "ADD", "DELETE", "UNDO"})
            if (k == QLatin1String(changing))
                return false;
    const Settings& s = settings_;
    if (k == QLatin1String("FIRST") || k == QLatin1String("PREV") || k == QLatin1String("NEXT") || k == QLatin1String("LAST"))
        return s.MoveButtons;
    if (k == QLatin1String("ADD")) return s.AddButton;
    if (k == QLatin1String("SAVE")) return s.SaveButton;
    if (k == QLatin1String("COPY")) return s.CopyRecordButton;
    if (k == QLatin1String("UNDO")) return s.UndoButton;
    if (k == QLatin1String("DELETE")) return s.DeleteButton;
    if (k == QLatin1String("FIND")) return s.FindButton;
    if (k == QLatin1String("VIEW")) return s.ViewButton;
    if (k == QLatin1String("PRINT")) return s.PrintButton;
    return true; // Exit: hidden by its switch alone, and only once (see the layout)
}

QRect KonLayout::ButtonTwips(const QString& key) const
{
    return buttonTwips_.value(key.toUpper());
}

QString KonLayout::ButtonToolTip(const QString& key) const
{
    QAction* a = Button(key);
    // Empty until Arrange has set the tips, and again while ToolTips is off.
    return a ? a->property("konToolTip").toString() : QString();
}

// ---- the other parts -------------------------------------------------------------------

QString KonLayout::RecordLabel() const
{
    return lblRecordNumber_->text();
}

void KonLayout::Paint()
{
    // The flag outlives an Arrange that returns early for a hidden host, so the banner is drawn by
    // the first pass that reaches it.
    bannerStale_ = true;
    Arrange();
}

void KonLayout::SetRecordLabel(const QString& text)
{
    // An unchanged text costs no layout pass.
    if (lblRecordNumber_->text() == text)
        return;
    lblRecordNumber_->setText(text);
    Arrange(); // the label's change event
}

void KonLayout::SetIcon(const QPixmap& picture, bool fit)
{
    picIconw_->setPixmap(picture);
    // With fit, an empty picture collapses the icon part to zero width, keeping its left, top and
    // 15-twip height. A real picture leaves the rectangle alone.
    if (fit && picture.isNull())
        setPart(gIcon_, QRect(gIcon_.twips.left(), gIcon_.twips.top(), 0, 15));
}

void KonLayout::SetIconSunken(bool sunken)
{
    picIconw_->setFrameStyle(sunken ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}

void KonLayout::SetShowStatusBar(bool on)
{
    // Kept in settings_ so that the next WindowActivate shows the bar only when the setting is on.
    settings_.ShowStatusBar = on;
    statusBar_->setVisible(on);
}

void KonLayout::SetTimeDateShown(bool on)
{
    // Panel 1 is left alone, and a missing panel is skipped.
    if (QLabel* l = tv::statusPanel(statusBar_, 2)) l->setVisible(on);
    if (QLabel* l = tv::statusPanel(statusBar_, 3)) l->setVisible(on);
}

void KonLayout::UpdateTimeDate()
{
    const QDateTime now = lh::appClock().now();
    tv::setStatusPanelText(statusBar_, 2, lh::Format(now, lh::formats::TimeOfDay));
    tv::setStatusPanelText(statusBar_, 3, lh::Format(now, lh::formats::ShortDate));
}

// ---- events of the host form and the parts ---------------------------------------------

bool KonLayout::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == host_) {
        switch (t) {
        case QEvent::WindowActivate:
            // The status bar is shown only while the host window is active, and only when
            // ShowStatusBar is on.
            if (settings_.ShowStatusBar) {
                statusBar_->setVisible(true);
                Arrange();
            }
            break;
        case QEvent::WindowDeactivate:
            if (statusBar_->isVisible())
                statusBar_->hide();
            break;
        case QEvent::Resize:
        case QEvent::Show:
            Arrange();
            break;
        default:
            break;
        }
        // Host events always continue on to the host.
        return false;
    }
    if (watched == fmeQuickFind_ && t == QEvent::Enter) {
        cboFieldList_->show();
        cboFieldList_->setFocus();
        // Entering the quick-find frame opens the field list at once, with focus on it.
        cboFieldList_->showPopup();
        return false;
    }
    if (t == QEvent::ToolTip) {
        // Returning true swallows the tooltip event. Without that, a button whose action has an
        // empty tip would show the action's text, which is Qt's fallback.
        if (auto* b = qobject_cast<QToolButton*>(watched); b && b->parent() == toolbar_)
            if (!b->defaultAction() || b->defaultAction()->property("konToolTip").toString().isEmpty())
                return true; // no tooltip while ToolTips is off
    }
    return false;
}

// ---- layout ------------------------------------------------------------------------------------

void KonLayout::Arrange()
{
    // Each step runs inside attempt, which swallows any exception, so one failing step leaves the
    // others to run.
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    // setGeometry, setVisible and the host binding can deliver events that call Arrange again, and
    // inLayout_ turns those calls away.
    if (inLayout_)
        return;
    if (!host_) {
        // The host is the navigator's top-level window, bound once. A navigator that is itself a
        // window gets no host and is never arranged.
        QWidget* form = nav_->window();
        if (form && form != nav_) {
            host_ = form;
            form->installEventFilter(this);
            emit HostBound(form); // the keys' preview
            // Lowered so the host's own controls stack above the navigator.
            nav_->lower();
        }
    }
    // Nothing is arranged for a hidden host; its Show event, caught by the filter above, calls
    // Arrange again.
    if (!host_ || !host_->isVisible())
        return;
    inLayout_ = true;

    // captions, then tooltips
    for (const ButtonEntry& b : buttonEntries_) {
        attempt([&] {
            // With ButtonLabels off, the captions are cleared and the buttons show pictures only.
            b.action->setText(settings_.ButtonLabels ? b.key : QString());
            b.widget->setToolButtonStyle(settings_.ButtonLabels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
            // A button is drawn again when its state changes; one whose
            // state stays as it was keeps its picture.
            b.action->setEnabled(enabledOf(b.action, b.upper));
        });
    }
    const QString T = view_->TableName();
    const QList<QPair<const char*, QString>> tips = {
        {"First", QStringLiteral("Move to the first ") + T + QStringLiteral(" in Database")},
        {"Prev", QStringLiteral("Move to the previous ") + T + QStringLiteral(" in Database")},
        {"Next", QStringLiteral("Move to the next ") + T + QStringLiteral(" in the Database")},
        {"Last", QStringLiteral("Move to the Last ") + T + QStringLiteral(" in the Database")},
        {"Add", QStringLiteral("Add a new ") + T + QStringLiteral(" to this Database")},
        {"Save", QStringLiteral("Save this ") + T + QStringLiteral(" to the Database")},
        {"Copy", QStringLiteral("Create a Copy of this ") + T},
        {"Undo", QStringLiteral("Undo/Cancel changes made to this ") + T},
        {"Delete", QStringLiteral("Delete/Remove this ") + T + QStringLiteral(" from the Database")},
        {"Find", QStringLiteral("Find a ") + T + QStringLiteral(" in the Database")},
        {"View", QStringLiteral("View All ") + T + QStringLiteral("(s)")},
        {"Print", QStringLiteral("Print this ") + T},
        {"Exit", QStringLiteral("Exit out of this screen")},
    };
    // Set again only when the table's name or the switch changed since.
    if (!tipsTable_ || *tipsTable_ != T || tipsShown_ != settings_.ToolTips) {
        // Each tip goes both to the action and to konToolTip, which ButtonToolTip and the ToolTip
        // filter read.
        for (const auto& entry : tips)
            attempt([&] {
                QAction* a = Button(QString::fromLatin1(entry.first));
                const QString t = settings_.ToolTips ? entry.second : QString();
                a->setProperty("konToolTip", t);
                a->setToolTip(t);
            });
        tipsTable_ = T;
        tipsShown_ = settings_.ToolTips;
    }

    // visibility
    attempt([&] {
        for (const ButtonEntry& b : buttonEntries_) {
            // Buttons other than Exit are shown or hidden on every pass according to
            // ButtonSwitchedOn.
            if (b.upper != QLatin1String("EXIT"))
                b.action->setVisible(ButtonSwitchedOn(b.key));
            else if (!settings_.ExitButton)
                b.action->setVisible(false); // and not shown again by the layout
        }
        // the visible buttons side by side
        int left = 0;
        // A hidden button still gets a rectangle at the current left edge but does not advance it.
        // Example: with MoveButtons off, First to Last all sit at 0, Add starts at 0 and Save at
        // 585.
        for (const ButtonEntry& b : buttonEntries_) {
            const int h = settings_.ButtonLabels ? kToolbarHeight : kButtonHeight;
            const QRect twips(left, 0, kButtonWidth, h);
            buttonTwips_[b.upper] = twips;
            b.widget->setGeometry(toPixels(twips));
            b.widget->setVisible(b.action->isVisible());
            // A hidden button's action is disabled as well.
            b.action->setEnabled(b.action->isVisible() && enabledOf(b.action, b.upper));
            if (b.action->isVisible())
                left += kButtonWidth;
        }
    });

    // strip width: up to the last visible button
    attempt([&] {
        // The scan runs from the right end back, and the first visible button sets the strip's
        // width to its right edge plus 60. Example: with all buttons shown, Exit at 7020 gives
        // 7020 + 585 + 60 = 7665. First, Prev and Next are not scanned, so when none of the listed
        // buttons shows, the strip keeps its width.
        for (const char* k : {"Exit", "Print", "View", "Find", "Delete", "Undo", "Copy", "Save", "Add", "Last"}) {
            if (ButtonVisible(QString::fromLatin1(k))) {
                const QRect b = ButtonTwips(QString::fromLatin1(k));
                QRect g = gToolBar_.twips;
                g.setWidth(b.left() + b.width() + 60);
                setPart(gToolBar_, g);
                break;
            }
        }
    });

    // Outside UserMode the navigator shrinks to a 480-twip square that shows only picKON.
    if (!settings_.UserMode) {
        attempt([&] { setPart(gSelf_, QRect(0, 0, 480, 480)); });
        picKONw_->show();
        picKONw_->raise();
    } else {
        picKONw_->hide();
        const int toolbarH = settings_.ButtonLabels ? kToolbarHeight : kButtonHeight;
        // The strip is 60 twips taller than the buttons: 870 with captions, 630 without.
        const int stripH = toolbarH + 60;
        attempt([&] {
            toolbar_->setGeometry(toPixels(QRect(0, 0, 12075, toolbarH)));
            QRect g = gToolBar_.twips;
            // The horizontal offset comes from ToolbarOffsetX; the vertical position is settled
            // per toolbar position below.
            setPart(gToolBar_, QRect(int(settings_.ToolbarOffsetX), g.top(), g.width(), stripH));
        });
        int labelW = gLabel_.twips.width();
        attempt([&] {
            const QString text = lblRecordNumber_->text();
            const QFont font = host_->font();
            if (labelMeasuredTwips_ < 0 || text != labelMeasuredText_ || font != labelMeasuredFont_) {
                // The width is the text's advance in the host's font, in twips, plus 200. It is
                // remeasured only when the text or font changed, and the scroll bar starts where
                // the label ends.
                labelMeasuredTwips_ = QFontMetrics(font).horizontalAdvance(text) * lh::kTwipsPerPixel + 200;
                labelMeasuredText_ = text;
                labelMeasuredFont_ = font;
            }
            labelW = labelMeasuredTwips_;
            QRect l = gLabel_.twips;
            setPart(gLabel_, QRect(l.left(), l.top(), labelW, l.height()));
            QRect s = gScroll_.twips;
            setPart(gScroll_, QRect(labelW, s.top(), s.width(), s.height()));
        });
        // The inner sizes come from the host's client area and outerW from its frame, all in
        // twips.
        const int innerW = host_->width() * lh::kTwipsPerPixel;
        const int innerH = host_->height() * lh::kTwipsPerPixel;
        const int outerW = host_->frameGeometry().width() * lh::kTwipsPerPixel;
        const int statusH = settings_.ShowStatusBar ? kStatusHeight : 0;
        // At position 1 the navigator fills the height, with the scroll bar and label along the
        // bottom above the status bar. Example: innerH 6000 with the status bar shown puts them at
        // 6000 - (375 + 255) = 5370.
        if (settings_.ToolBarPosition == 1) {
            attempt([&] { statusBar_->setVisible(settings_.ShowStatusBar); });
            attempt([&] {
                QRect g = gToolBar_.twips;
                setPart(gToolBar_, QRect(g.left(), int(settings_.ToolbarOffsetY), g.width(), g.height()));
            });
            attempt([&] {
                if (!settings_.ParentControl.isEmpty()) {
                    QWidget* m = nullptr;
                    for (QWidget* c : host_->findChildren<QWidget*>())
                        if (c->objectName().toUpper() == settings_.ParentControl && !nav_->isAncestorOf(c) && c != nav_) {
                            m = c;
                            break;
                        }
                    if (!m)
                        return;
                    const int mh = m->height() * lh::kTwipsPerPixel;
                    const int mw = m->width() * lh::kTwipsPerPixel;
                    QRect self = gSelf_.twips;
                    setPart(gSelf_, QRect(self.left(), self.top(), self.width(), mh));
                    const int top = mh - (statusH + kScrollHeight);
                    setPart(gScroll_, QRect(gScroll_.twips.left(), top, mw - labelW, kScrollHeight));
                    setPart(gLabel_, QRect(gLabel_.twips.left(), top, gLabel_.twips.width(), gLabel_.twips.height()));
                } else {
                    QRect self = gSelf_.twips;
                    setPart(gSelf_, QRect(self.left(), self.top(), self.width(), innerH));
                    const int top = innerH - (statusH + kScrollHeight);
                    setPart(gScroll_, QRect(gScroll_.twips.left(), top, innerW - labelW, kScrollHeight));
                    setPart(gLabel_, QRect(gLabel_.twips.left(), top, gLabel_.twips.width(), gLabel_.twips.height()));
                }
            });
        } else if (settings_.ToolBarPosition == 2) {
            // At position 2 the navigator docks at the bottom with a height of 375 + strip + 255,
            // e.g. 1500 with captions. Its top is innerH minus that, and the scroll bar sits right
            // under the strip. Other positions leave height and scroll bar as they were.
            attempt([&] {
                const int h = kStatusHeight + stripH + kScrollHeight;
                setPart(gSelf_, QRect(gSelf_.twips.left(), innerH - h, gSelf_.twips.width(), h));
                setPart(gScroll_, QRect(gScroll_.twips.left(), stripH, gScroll_.twips.width(), kScrollHeight));
            });
        }
        attempt([&] { fmeQuickFind_->setVisible(settings_.QuickFindDropDown); });
        attempt([&] {
            QRect self = gSelf_.twips;
            // In user mode the width always follows the host's inner width.
            setPart(gSelf_, QRect(self.left(), self.top(), innerW, self.height()));
        });
        attempt([&] {
            QRect q = gQuickFind_.twips;
            // Quick find is right-aligned, 100 twips inside the outer frame width.
            setPart(gQuickFind_, QRect(outerW - q.width() - 100, q.top(), q.width(), q.height()));
        });
        // the status bar lies along the bottom edge, full width
        attempt([&] {
            statusBar_->setGeometry(toPixels(QRect(0, gSelf_.twips.height() - kStatusHeight, gSelf_.twips.width(), kStatusHeight)));
        });
        if (!settings_.Caption.isEmpty()) {
            picLogo_->show();
            if (!logoPainter_)
                logoPainter_ = std::make_unique<cLogo>();
            // The painter draws at each new colour it is given; this pass
            // draws the banner once below when its look changed, so it hands
            // the colours over with the painter off its picture box.
            logoPainter_->SetDrawingObject(nullptr);
            logoPainter_->SetStartColor(settings_.LabelStartColor);
            logoPainter_->SetEndColor(settings_.LabelEndColor);
            logoPainter_->SetCaption(settings_.Caption);
            logoPainter_->SetDrawingObject(picLogo_);
            attempt([&] {
                const int top = stripH + int(settings_.ToolbarOffsetY);
                // The banner fills the space between the strip and the scroll bar. Example: self
                // height 6000, strip 870, status bar shown, offset 0 gives top 870 and height 6000
                // - 1500 = 4500.
                const int h = gSelf_.twips.height() - (stripH + statusH + kScrollHeight + int(settings_.ToolbarOffsetY));
                setPart(gLogo_, QRect(gLogo_.twips.left(), top, gLogo_.twips.width(), h));
            });
            // Drawn when its look changed (or Paint asked): a pass that
            // moved nothing of it, as a new record label's, leaves it be.
            const BannerLook look{picLogo_->size(), settings_.Caption, settings_.LabelStartColor, settings_.LabelEndColor,
                                  picLogo_->ForeColor(), picLogo_->font(), picLogo_->logicalDpiY()};
            if (bannerStale_ || !(look == bannerDrawn_)) {
                bannerDrawn_ = look;
                bannerStale_ = false;
                logoPainter_->Draw();
            }
        } else {
            picLogo_->hide();
        }
    }
    attempt([&] {
        picToolBarw_->setAutoFillBackground(true);
        QPalette pal = picToolBarw_->palette();
        // The strip's background follows the host window's colour on each pass.
        pal.setColor(QPalette::Window, host_->palette().color(QPalette::Window));
        picToolBarw_->setPalette(pal);
    });
    // While a record is being added, the scroll bar's enabled state is left as it is; otherwise it
    // follows MoveButtons.
    if (!view_->AddingRecord())
        hscroll_->setEnabled(settings_.MoveButtons);
    inLayout_ = false;
}

bool KonLayout::LoadToolbar(const QString& Path)
{
    const QString path = Path.trimmed();
    // An empty or missing folder answers false. Once the folder exists the answer is true, even
    // when loading its pictures throws.
    if (path.isEmpty() || !QDir(path).exists())
        return false;
    try {
        const tv::ToolbarPictures pics = tv::ToolbarPictures::load(path);
        // The pictures of the folder replace the design pictures entirely.
        for (QAction* a : buttonOrder_)
            a->setIcon(QIcon());
        pics.applyTo(toolbar_);
    } catch (...) {
    }
    return true;
}

void KonLayout::SizeFormToControls(float HorzBorder, float VertBorder)
{
    QWidget* form = nav_->window();
    if (!form || form == nav_)
        return;
    int right = 0, bottom = 0, menu = 0;
    // Extents are taken in twips from each control's right and bottom edges, skipping the
    // navigator and its parts.
    for (QWidget* c : form->findChildren<QWidget*>()) {
        if (c == nav_ || nav_->isAncestorOf(c))
            continue; // the navigator covers the form; its own parts are not the host's
        if (auto* mb = qobject_cast<QMenuBar*>(c)) {
            // A visible menu bar adds 275 twips to the height instead of counting as a control.
            if (mb->isVisible())
                menu = 275;
            continue;
        }
        if (c->parentWidget() != form && c->parentWidget() && c->parentWidget()->inherits("QMenu"))
            continue;
        const QRect g = c->geometry();
        right = qMax(right, (g.left() + g.width()) * lh::kTwipsPerPixel);
        bottom = qMax(bottom, (g.top() + g.height()) * lh::kTwipsPerPixel);
    }
    // Both extents are clamped to 3000..20000 twips, so a form with no controls still measures
    // 3000 by 3000 before borders.
    bottom = qBound(3000, bottom, 20000);
    right = qBound(3000, right, 20000);
    // Arranged first so that the strip height read below matches the current labels setting, and
    // arranged again after the resize to fit the parts to the new size.
    Arrange();
    const int stripH = gToolBar_.twips.height();
    const int w = right + int(HorzBorder);
    // Example: bottom 4000, strip 870, VertBorder 500 and a visible menu give 4000 + 255 + 870 +
    // 500 + 275 = 5900 twips.
    const int h = bottom + kScrollHeight + stripH + int(VertBorder) + menu;
    tv::resizeOuter(form, QSize(lh::twipsToPixels(w), lh::twipsToPixels(h)));
    Arrange();
}
