/*
 * Saves and restores a form's visible state in the settings store: the window's outer geometry and
 * state, the current page of each tab widget, and the states of check boxes and option buttons.
 * Every value is written as text, keyed by the form's objectName as section and by the control's
 * name, plus its index for option buttons. The save functions raise object not set for a missing
 * form, while GetFormPos and GetTabs return quietly and skip what they cannot read. Geometry is
 * converted between pixels and twips and is kept on screen through the formsutil helpers.
 */
#include "toolvane/formstate.h"

#include "toolvane/formsutil.h"

#include "platform/runtime/error.h"
#include "platform/settings/keptsettings.h"
#include "platform/settings/settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <cmath>
#include <optional>

namespace tv {

namespace {

// The form's objectName is the settings section. A null form raises object not set, which is why
// the bulk functions call this before looping over children.
QString section(const QWidget* form)
{
    if (!form)
        throw lh::Error::objectNotSet(QStringLiteral("Toolvane"));
    return form->objectName();
}

// Returns the control unchanged, or raises object not set for null so that no member access runs
// on it.
template <typename T> T* need(T* control)
{
    if (!control)
        throw lh::Error::objectNotSet(QStringLiteral("Toolvane"));
    return control;
}

// A stored text read as a whole number (halves to even); nullopt when it is
// not a number.
std::optional<long> wholeNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return static_cast<long>(std::nearbyint(d));
}

// For values that must be present: a missing or non-numeric text raises type mismatch instead of
// being skipped.
long wholeOrMismatch(const QString& text)
{
    const auto n = wholeNumber(text);
    if (!n)
        throw lh::Error::typeMismatch(QStringLiteral("Toolvane"));
    return *n;
}

// Divides by TwipsPerPixel and rounds to the nearest pixel. At 15 a pixel, 1500 twips give 100
// pixels and 1508 give 101 (100.53 rounded).
int toPixels(long twips) { return static_cast<int>(std::lround(twips / double(TwipsPerPixel))); }
// No rounding is needed in this direction: 100 pixels are 1500 twips.
long toTwips(int pixels) { return static_cast<long>(pixels) * TwipsPerPixel; }

// The outer rectangle a window returns to when it is neither maximised nor
// minimised.
QRect normalOuterRect(const QWidget* form)
{
    const QRect outer = outerRect(form);
    if (!form->isWindow()
        || !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return outer;
    // A maximised or minimised window saves its restore rectangle rather than its present one.
    const QRect normal = form->normalGeometry();
    if (!normal.isValid())
        return outer;
    const QRect inner = form->geometry();
    // normalGeometry holds the client area only, so the frame is measured from the current outer
    // and inner rectangles and added back. Example: outer (0,0,1024,768) and inner (8,31,1008,729)
    // give margins 8, 31, 8, 8.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return normal.marginsAdded(frame);
}

int stateNumber(const QWidget* form)
{
    const Qt::WindowStates s = form->windowState();
    // Minimised is tested first, so a window minimised from the maximised state is stored as 1.
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void setOptionValue(QRadioButton* b, bool on)
{
    if (on || !b->isChecked()) {
        b->setChecked(on);
        return;
    }
    // The checked button of an exclusive group refuses to be cleared;
    // lift the exclusivity for the moment, as a stored "all False" asks.
    QButtonGroup* group = b->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(autoExclusive);
    if (groupExclusive)
        group->setExclusive(true);
}

} // namespace

// ---- window position ----------------------------------------------------------

void SaveFormPos(const lh::SettingsApp& app, QWidget* form)
{
    // A null form raises here, before any value is written.
    const QString sec = section(form);
    const QRect r = normalOuterRect(form);
    lh::SaveSetting(app, lh::kept::WindowState.of(sec), QString::number(stateNumber(form)));
    lh::SaveSetting(app, lh::kept::WindowX.of(sec), QString::number(toTwips(r.x())));
    lh::SaveSetting(app, lh::kept::WindowY.of(sec), QString::number(toTwips(r.y())));
    lh::SaveSetting(app, lh::kept::WindowH.of(sec), QString::number(toTwips(r.height())));
    lh::SaveSetting(app, lh::kept::WindowW.of(sec), QString::number(toTwips(r.width())));
}

void GetFormPos(const lh::SettingsApp& app, QWidget* form)
{
    if (!form)
        return;
    const QString sec = section(form);
    // Each read gives nullopt for a missing or non-numeric value, and the step that needs it is
    // then skipped.
    const auto read = [&](const lh::WindowSetting& s) { return wholeNumber(lh::GetSetting(app, s.of(sec))); };
    const auto x = read(lh::kept::WindowX);
    const auto y = read(lh::kept::WindowY);
    const auto h = read(lh::kept::WindowH);
    const auto w = read(lh::kept::WindowW);

    const bool sizable = isSizable(form);
    const QRect current = outerRect(form);
    QRect target = current;
    // Only a window is moved; a child widget keeps its position and can only be resized.
    if (form->isWindow()) {
        // A stored 0 counts as no value for that edge, so the form keeps its current left or top.
        if (x && *x != 0)
            target.moveLeft(toPixels(*x));
        if (y && *y != 0)
            target.moveTop(toPixels(*y));
    }
    if (sizable) {
        // Sizes must be positive; a zero or negative width or height keeps the current one.
        if (w && *w > 0)
            target.setWidth(toPixels(*w));
        if (h && *h > 0)
            target.setHeight(toPixels(*h));
    }
    if (form->isWindow())
        target = keepInside(target, availableAreaFor(target), sizable);
    // Size and position are applied separately, and each only when it changed.
    if (target.size() != current.size())
        resizeOuter(form, target.size());
    if (target.topLeft() != current.topLeft())
        moveOuter(form, target.topLeft());

    const QString stateText = lh::GetSetting(app, lh::kept::WindowState.of(sec));
    if (!stateText.isEmpty()) {
        const auto s = wholeNumber(stateText);
        // The minimised, maximised and full-screen bits are cleared and only the stored state is
        // added, so a stored 2 turns full screen into maximised; other state bits are kept.
        Qt::WindowStates st = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
        // Values outside 0 to 2 leave the window state as it is.
        if (s && (*s == 0 || *s == 1 || *s == 2)) {
            if (*s == 1)
                st |= Qt::WindowMinimized;
            else if (*s == 2)
                st |= Qt::WindowMaximized;
            form->setWindowState(st);
        }
    }
}

bool isSizable(const QWidget* form)
{
    // The fixed-size hint wins even when the minimum and maximum sizes differ.
    if (form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
        return false;
    return form->minimumSize() != form->maximumSize();
}

// ---- tabs ------------------------------------------------------------------------

void SaveTabs(const lh::SettingsApp& app, QWidget* form)
{
    // Called only for its check: a null form raises before the loop.
    section(form);
    // findChildren searches all descendants, so tab widgets nested inside others are saved too.
    // Each key joins the form section with the tab widget's name.
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        lh::SaveSetting(app, lh::kept::TabPage.of(section(form), t->objectName()), QString::number(t->currentIndex()));
}

void GetTabs(const lh::SettingsApp& app, QWidget* form)
{
    if (!form)
        return;
    for (QTabWidget* t : form->findChildren<QTabWidget*>()) {
        const auto i = wholeNumber(lh::GetSetting(app, lh::kept::TabPage.of(section(form), t->objectName())));
        // An index the widget does not have is ignored, and its current page stays.
        if (i && *i >= 0 && *i < t->count())
            t->setCurrentIndex(static_cast<int>(*i));
    }
}

// ---- check boxes -------------------------------------------------------------------

void SaveCheckBox(const lh::SettingsApp& app, QWidget* form, QCheckBox* box)
{
    int v = 0;
    // need raises for a null box before its objectName is used in the key.
    switch (need(box)->checkState()) {
    case Qt::Unchecked: v = 0; break;
    case Qt::Checked: v = 1; break;
    case Qt::PartiallyChecked: v = 2; break;
    }
    lh::SaveSetting(app, lh::kept::CheckBoxState.of(section(form), box->objectName()), QString::number(v));
}

void GetCheckBox(const lh::SettingsApp& app, QWidget* form, QCheckBox* box)
{
    const QString sec = section(form);
    // An empty or non-numeric stored text raises type mismatch here, whereas GetTabs skips such
    // values.
    const long v = wholeOrMismatch(lh::GetSetting(app, lh::kept::CheckBoxState.of(sec, need(box)->objectName())));
    switch (v) {
    case 0: box->setCheckState(Qt::Unchecked); break;
    case 1: box->setCheckState(Qt::Checked); break;
    case 2: box->setCheckState(Qt::PartiallyChecked); break;
    // Error 380 comes for any other number, for example a stored "3".
    default: throw lh::Error(380, QStringLiteral("Toolvane"), QStringLiteral("Invalid property value"));
    }
}

bool isDataBound(const QWidget* form, const QWidget* control)
{
    const QVariant ds = control->property("DataSource");
    // DataSource counts when it converts to a non-empty text or holds a non-null QObject pointer.
    if (ds.isValid() && !ds.isNull() && !ds.toString().isEmpty())
        return true;
    if (ds.isValid() && ds.typeId() == QMetaType::QObjectStar && ds.value<QObject*>())
        return true;
    if (form) {
        // Any mapper among the form's descendants counts, and mappedSection gives -1 for a widget
        // it does not map. The cast is needed only because mappedSection takes a non-const
        // pointer.
        for (QDataWidgetMapper* m : form->findChildren<QDataWidgetMapper*>()) {
            if (m->mappedSection(const_cast<QWidget*>(control)) >= 0)
                return true;
        }
    }
    return false;
}

void SaveCheckBoxes(const lh::SettingsApp& app, QWidget* form)
{
    section(form);
    for (QCheckBox* c : form->findChildren<QCheckBox*>()) {
        if (!isDataBound(form, c))
            SaveCheckBox(app, form, c);
    }
}

void GetCheckBoxes(const lh::SettingsApp& app, QWidget* form)
{
    section(form);
    for (QCheckBox* c : form->findChildren<QCheckBox*>()) {
        if (!isDataBound(form, c))
            GetCheckBox(app, form, c);
    }
}

// ---- option buttons ------------------------------------------------------------------

QString optionKey(const QRadioButton* option)
{
    // controlIndex raises error 343 for a button with no "index" property. A button "optSize" with
    // index 2 gets the key "optSize|2".
    return need(option)->objectName() + u'|' + QString::number(controlIndex(option));
}

void SaveOption(const lh::SettingsApp& app, QWidget* form, QRadioButton* option)
{
    lh::SaveSetting(app, lh::kept::OptionState.of(section(form), optionKey(option)),
                    option->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

namespace {
bool storedOption(const lh::SettingsApp& app, QWidget* form, QRadioButton* option)
{
    const QString text = lh::GetSetting(app, lh::kept::OptionState.of(section(form), optionKey(option))).trimmed();
    // Texts are trimmed and compared without case, so " true " reads as true. Any other text must
    // be a whole number, and a non-zero one reads as true.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return wholeOrMismatch(text) != 0;
}
} // namespace

void GetOption(const lh::SettingsApp& app, QWidget* form, QRadioButton* option)
{
    setOptionValue(option, storedOption(app, form, option));
}

void SaveOptions(const lh::SettingsApp& app, QWidget* form)
{
    section(form);
    for (QRadioButton* b : form->findChildren<QRadioButton*>())
        SaveOption(app, form, b);
}

void GetOptions(const lh::SettingsApp& app, QWidget* form)
{
    section(form);
    // Clear first, then set, so the order of the buttons cannot let a
    // later False undo an earlier True of the same group.
    QList<QPair<QRadioButton*, bool>> values;
    // Every stored value is read before any button changes, so a value that raises type mismatch
    // leaves all buttons as they were.
    for (QRadioButton* b : form->findChildren<QRadioButton*>())
        values.append({b, storedOption(app, form, b)});
    for (const auto& [b, on] : values) {
        if (!on)
            setOptionValue(b, false);
    }
    for (const auto& [b, on] : values) {
        if (on)
            setOptionValue(b, true);
    }
}

} // namespace tv
