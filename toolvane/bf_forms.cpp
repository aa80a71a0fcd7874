/*
 * Implements BfForms: pointer, placement, colour, hint, status and version helpers for top-level
 * forms and their controls, plus saving and reading form state. Members that take an optional form
 * resolve nullptr to activeForm() through formOrActive. Placement and persistence mostly forward
 * to tv:: helpers, with persistence going through settingsApp(). Saves reach it through savingTo,
 * which raises when it is unset. Reads return quietly without it, and GetFormPos, GetTabs and
 * DisplayVersion also swallow std::exception. DisplayVersion builds its text from versionLines and
 * keeps one label per form, which it finds again by name.
 */
#include "toolvane/bf_forms.h"

#include "toolvane/formstate.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QWidget>

#ifndef LH_VERSION_MAJOR
// Version used when the build defines no LH_VERSION_MAJOR; versionLines prints it as "Version
// 1.0.0".
#define LH_VERSION_MAJOR 1
#define LH_VERSION_MINOR 0
#define LH_VERSION_PATCH 0
#endif

namespace tv {

// Red and green at full, no blue.
const QColor BfForms::HighlightColor = QColor(255, 255, 0);

namespace {

// The library's own title, for its own messages.
const QString LibraryTitle = QStringLiteral("Toolvane");

// The given widget, or activeForm() when it is null; the result can still be null.
QWidget* formOrActive(QWidget* f) { return f ? f : activeForm(); }

// While no settings application is set, shows the AppTitle message naming the member and returns
// true, so the caller leaves the settings untouched.
bool refuseWithoutTitle(const std::optional<lh::SettingsApp>& app, const char* member)
{
    if (app)
        return false;
    lh::MsgBox(QStringLiteral("AppTitle must be set before using the %1 function.").arg(QLatin1String(member)),
               lh::vbOKOnly, LibraryTitle);
    return true;
}

void setBackColor(QWidget* w, const QColor& c)
{
    // Both roles are set because entry controls paint their background with Base and plain widgets
    // with Window.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

QString ordinal(int n)
{
    // The teens take "th" whatever their last digit: 11 gives "11th" and 112 "112th", while 21
    // gives "21st" and 102 "102nd".
    const int mod100 = n % 100;
    const int mod10 = n % 10;
    QString suffix = QStringLiteral("th");
    if (mod100 < 11 || mod100 > 13) {
        if (mod10 == 1)
            suffix = QStringLiteral("st");
        else if (mod10 == 2)
            suffix = QStringLiteral("nd");
        else if (mod10 == 3)
            suffix = QStringLiteral("rd");
    }
    return QString::number(n) + suffix;
}

void writeHint(QWidget* form, const QString& text)
{
    // Both names are tried, and each one found is written, so a form can carry either or both.
    for (const char* name : {"kon1", "kon"}) {
        if (QObject* o = findChildByName(form, QLatin1String(name)))
            o->setProperty("StatusMessage", text);
    }
    for (const char* name : {"StatusBar", "StatusBar1"}) {
        // Only status bars with these names get the hint, and only in panel 1; Status writes to
        // every status bar.
        if (auto* bar = qobject_cast<QStatusBar*>(findChildByName(form, QLatin1String(name))))
            setStatusPanelText(bar, 1, text);
    }
}

} // namespace

// ---- pointer, placement ---------------------------------------------------------

void BfForms::MouseBusy(QWidget* oForm)
{
    // Only a top-level window takes the pointer; a control passed here, or no form at all, leaves
    // the pointer unchanged.
    if (QWidget* f = formOrActive(oForm); f && f->isWindow())
        f->setCursor(Qt::WaitCursor);
}

void BfForms::MouseNormal(QWidget* oForm)
{
    if (QWidget* f = formOrActive(oForm); f && f->isWindow())
        f->unsetCursor();
}

void BfForms::AlwaysOnTop(QWidget* myfrm, bool SetOnTop)
{
    if (!myfrm)
        throw lh::Error::objectNotSet(LibraryTitle);
    // Geometry and the no-activate attribute are saved first because the flag change hides the
    // window; the attribute is set only for the show, so the window returns without being
    // activated.
    const QRect geometry = myfrm->geometry();
    const bool noActivate = myfrm->testAttribute(Qt::WA_ShowWithoutActivating);
    // Changing the flags hides the window; it comes back where it was.
    myfrm->setWindowFlag(Qt::WindowStaysOnTopHint, SetOnTop);
    myfrm->setAttribute(Qt::WA_ShowWithoutActivating, true);
    myfrm->setGeometry(geometry);
    myfrm->show();
    myfrm->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
}

void BfForms::SaveFormPos(QWidget* Frm)
{
    // The form is resolved before the title check; it is null when none is given and no window is
    // active.
    Frm = formOrActive(Frm);
    if (refuseWithoutTitle(settingsApp(), "SaveFormPos"))
        return;
    tv::SaveFormPos(*settingsApp(), Frm);
}

void BfForms::GetFormPos(QWidget* Frm)
{
    Frm = formOrActive(Frm);
    if (refuseWithoutTitle(settingsApp(), "GetFormPos"))
        return;
    // Errors of the restore are dropped, leaving the form where it was.
    try {
        tv::GetFormPos(*settingsApp(), Frm);
    } catch (const std::exception&) {
        // this member skips its own errors
    }
}

void BfForms::CenterForm(QWidget* Frm) { tv::CenterForm(Frm); }

void BfForms::CenterObject(QWidget* obj) { tv::CenterInParent(obj); }

void BfForms::CenterObjHorz(QWidget* Frm, QWidget* ctl)
{
    if (!Frm || !ctl)
        throw lh::Error::objectNotSet(LibraryTitle);
    // Centres on the form's outer width: an outer width of 400 and a control 100 wide put the
    // control at x 150; its y stays.
    ctl->move(outerRect(Frm).width() / 2 - ctl->width() / 2, ctl->y());
}

void BfForms::CenterObjVert(QWidget* Frm, QWidget* ctl)
{
    if (!Frm || !ctl)
        throw lh::Error::objectNotSet(LibraryTitle);
    ctl->move(ctl->x(), outerRect(Frm).height() / 2 - ctl->height() / 2);
}

void BfForms::ObjectAlign(QWidget* Child, QWidget* Parent, int Horz, int Vert, int HorzOffset, int VertOffSet)
{
    tv::ObjectAlign(Child, Parent, Horz, Vert, HorzOffset, VertOffSet);
}

// ---- colours, hints, status ---------------------------------------------------------

void BfForms::Highlight(QWidget* obj)
{
    // With no control given, the application's focused widget is highlighted; nothing happens when
    // no widget has focus.
    if (!obj)
        obj = QApplication::focusWidget();
    if (obj)
        setBackColor(obj, HighlightColor);
}

void BfForms::White(QWidget* ctl)
{
    // Uses the application palette's Base colour for this control's class, so the control's own
    // changed palette is not reused.
    if (ctl)
        setBackColor(ctl, QApplication::palette(ctl).color(QPalette::Base));
}

void BfForms::ShowHint(QWidget* Frm)
{
    QWidget* form = formOrActive(Frm);
    if (!form)
        return;
    // The hint of the form's focused control: the given form's, or the
    // active form's when none is given.
    const QWidget* focus = form->focusWidget();
    // A focused control without a tool tip, or no focused control, writes an empty text and so
    // clears the hint.
    writeHint(form, focus ? focus->toolTip() : QString());
}

void BfForms::HideHint(QWidget* Frm)
{
    if (QWidget* form = formOrActive(Frm))
        writeHint(form, QString());
}

void BfForms::Status(const QString& Message, int Panel, QWidget* oForm)
{
    QWidget* form = formOrActive(oForm);
    if (!form)
        return;
    // Every status bar among the form's descendants gets the text, whatever its name.
    for (QStatusBar* bar : form->findChildren<QStatusBar*>())
        setStatusPanelText(bar, Panel, Message);
}

ToolbarPictures BfForms::LoadToolbar(QWidget* TLB, const QString& IMGPath)
{
    ToolbarPictures pictures = ToolbarPictures::load(IMGPath);
    pictures.applyTo(TLB);
    return pictures;
}

// ---- version text ---------------------------------------------------------------------

QStringList BfForms::versionLines(const QString& programFile, const QDateTime& now)
{
    QStringList lines;
    // The first of three lines is always the library version.
    lines << QStringLiteral("Version %1.%2.%3").arg(LH_VERSION_MAJOR).arg(LH_VERSION_MINOR).arg(LH_VERSION_PATCH);
    const QFileInfo fi(programFile);
    // An empty name or a missing file gives an empty second line and then "Not yet Compiled", so
    // there are still three lines.
    if (!programFile.isEmpty() && fi.exists()) {
        // The build stamp is the program file's last modification time.
        const QDateTime d = lh::naive(fi.lastModified());
        lines << QStringLiteral("Build: ") + lh::Format(d, lh::formats::TimeOfDay);
        // The date line says "Today" when the file's date equals the date of now; otherwise it
        // joins the WeekdayShortMonth text, the ordinal day (day 3 gives "3rd") and ", " with the
        // year.
        if (d.date() == now.date())
            lines << QStringLiteral("Today");
        else
            lines << lh::Format(d, lh::formats::WeekdayShortMonth) + QLatin1Char(' ') + ordinal(d.date().day())
                         + QStringLiteral(", ") + QString::number(d.date().year());
    } else {
        lines << QString() << QStringLiteral("Not yet Compiled");
    }
    return lines;
}

void BfForms::DisplayVersion(int HorzOffset, const QString& EXEName, QWidget* Frm, const QColor& TextColor)
{
    try {
        QWidget* form = formOrActive(Frm);
        if (!form)
            return;
        // An empty EXEName means this program's own file; a relative name is taken from the
        // program's folder, so "tool" becomes that folder + "/tool".
        QString program = EXEName;
        if (program.isEmpty())
            program = QCoreApplication::applicationFilePath();
        else if (QFileInfo(program).isRelative())
            program = QCoreApplication::applicationDirPath() + u'/' + program;

        // b is the height to leave free at the bottom. The first status bar, found by type or by
        // one of three names, counts only when visible, and the search stops at that first one
        // either way.
        int b = 0;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const QString n = w->objectName().toUpper();
            if (qobject_cast<QStatusBar*>(w) || n == QLatin1String("STATUSBAR") || n == QLatin1String("STATUSBAR1")
                || n == QLatin1String("SSBAR")) {
                if (w->isVisibleTo(form))
                    b = w->height();
                break;
            }
        }

        // Finding the label again by name makes repeated calls update one label instead of adding
        // another; it ignores the mouse so clicks reach the controls beneath.
        auto* label = form->findChild<QLabel*>(QStringLiteral("lblVersionInfo"));
        if (!label) {
            label = new QLabel(form);
            label->setObjectName(QStringLiteral("lblVersionInfo"));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        QFont f = label->font();
        f.setPointSize(9);
        label->setFont(f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, TextColor);
        label->setPalette(p);
        label->setText(versionLines(program, lh::appClock().now()).join(u'\n'));
        // Sized to its text before the move, since its height decides its top.
        label->adjustSize();
        // Bottom-aligned above the status bar: form height 500, bar 20 and label 45 give y 435; x
        // is the offset plus 3.
        label->move(HorzOffset + 3, form->height() - b - label->height());
        label->show();
        // Raised so that sibling controls don't cover it.
        label->raise();
    } catch (const std::exception&) {
        // this member skips its own errors
    }
}

// ---- persistence -------------------------------------------------------------------------

// Without a settings application a save raises 5 and a read leaves the
// form as it is.
const lh::SettingsApp& BfForms::savingTo() const
{
    // Raised as an invalid procedure call; every Save member below comes through here.
    if (!settingsApp())
        throw lh::Error::invalidProcedureCall(LibraryTitle);
    return *settingsApp();
}

void BfForms::SaveTabs(QWidget* oForm) { tv::SaveTabs(savingTo(), oForm); }

void BfForms::GetTabs(QWidget* oForm)
{
    // Reads return without a settings application instead of raising, leaving the controls as they
    // are.
    if (!settingsApp())
        return;
    try {
        tv::GetTabs(*settingsApp(), oForm);
    } catch (const std::exception&) {
        // this member skips its own errors
    }
}

void BfForms::SaveCheckBox(QWidget* oForm, QCheckBox* oCheckBox) { tv::SaveCheckBox(savingTo(), oForm, oCheckBox); }
void BfForms::GetCheckBox(QWidget* oForm, QCheckBox* oCheckBox)
{
    // Errors from this read reach the caller; among the reads, only GetTabs catches them.
    if (settingsApp())
        tv::GetCheckBox(*settingsApp(), oForm, oCheckBox);
}
void BfForms::SaveCheckBoxes(QWidget* oForm) { tv::SaveCheckBoxes(savingTo(), oForm); }
void BfForms::GetCheckBoxes(QWidget* oForm)
{
    if (settingsApp())
        tv::GetCheckBoxes(*settingsApp(), oForm);
}
void BfForms::SaveOption(QWidget* oForm, QRadioButton* oOption) { tv::SaveOption(savingTo(), oForm, oOption); }
void BfForms::GetOption(QWidget* oForm, QRadioButton* oOption)
{
    if (settingsApp())
        tv::GetOption(*settingsApp(), oForm, oOption);
}
void BfForms::SaveOptions(QWidget* oForm) { tv::SaveOptions(savingTo(), oForm); }
void BfForms::GetOptions(QWidget* oForm)
{
    if (settingsApp())
        tv::GetOptions(*settingsApp(), oForm);
}

quint8 BfForms::WhichOption(QWidget* oForm, const QString& sOptionButton)
{
    // A null form raises object not set before the tv:: helper is called.
    if (!oForm)
        throw lh::Error::objectNotSet(LibraryTitle);
    return tv::WhichOption(oForm, sOptionButton);
}

int BfForms::DisableCloseButton(QWidget* Frm) { return tv::DisableCloseButton(Frm); }

QString BfForms::FitFilename(QWidget* ctl, const QString& S)
{
    // An empty path or no control gives "" without measuring.
    if (S.isEmpty() || !ctl)
        return {};
    // Keeps 5 pixels back from the control's width, so a 200-pixel control fits the path into 195.
    return compactPath(S, ctl, ctl->width() - 5);
}

} // namespace tv
