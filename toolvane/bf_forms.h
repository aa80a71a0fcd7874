#pragma once
// Form and control helpers and UI-state persistence members of BrennaFunctions.
//
// Forms are top-level QWidgets and controls their descendants, both named by
// objectName; control arrays, status bar panels and the disabled close box
// are described in formsutil.h, the stored settings in formstate.h (the
// settings application is the object's settingsApp(), bf_core.h). Where a member takes an
// optional form, nullptr means the application's active window.
//
// GetFormPos, GetTabs and DisplayVersion restore or paint what is only
// cosmetic, so they skip their own errors and never fail; the others pass
// lh::Error on to the caller.

#include "toolvane/bf_core.h"
#include "toolvane/formsutil.h"
#include "toolvane/toolbarpictures.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace tv {

class BfForms : public virtual BfCore {
public:
    // Hourglass / default pointer on the form (the active form when none).
    void MouseBusy(QWidget* oForm = nullptr);
    void MouseNormal(QWidget* oForm = nullptr);
    // Keeps the window above all others, or releases it; the window is
    // shown without being activated.
    void AlwaysOnTop(QWidget* myfrm, bool SetOnTop);

    // Window position in the settings store. Both refuse to work while
    // no settings application is set and say AppTitle must be set.
    void SaveFormPos(QWidget* Frm = nullptr);
    void GetFormPos(QWidget* Frm = nullptr);

    void CenterForm(QWidget* Frm);
    // Centres the control in its parent (a window parent by its outer size).
    void CenterObject(QWidget* obj);
    // Centre the control horizontally / vertically on the form's outer size.
    void CenterObjHorz(QWidget* Frm, QWidget* ctl);
    void CenterObjVert(QWidget* Frm, QWidget* ctl);
    // Offsets in pixels; 99 (or any value but 0 to 2) leaves a direction alone.
    void ObjectAlign(QWidget* Child, QWidget* Parent, int Horz = 99, int Vert = 99,
                     int HorzOffset = 0, int VertOffSet = 0);

    // Back colour yellow (the focused control of the active form when none
    // is given), and back to the window background colour.
    void Highlight(QWidget* obj = nullptr);
    void White(QWidget* ctl);
    static const QColor HighlightColor;

    // Writes the focused control's tool tip (of the given form, or of the
    // active form) to the StatusMessage property of the controls named
    // "kon1" and "kon" and to panel 1 of the status bars named "StatusBar"
    // and "StatusBar1"; HideHint writes "" to the same places.
    void ShowHint(QWidget* Frm = nullptr);
    void HideHint(QWidget* Frm = nullptr);
    // Writes the message into panel `Panel` of every status bar of the form.
    void Status(const QString& Message, int Panel = 1, QWidget* oForm = nullptr);

    // Loads the toolbar pictures of the folder and gives the toolbar's
    // buttons their icons (toolbarpictures.h); returns the pictures.
    ToolbarPictures LoadToolbar(QWidget* TLB, const QString& IMGPath);

    // Shows version, build time and build date at the form's lower left,
    // just above its status bar, in a label named "lblVersionInfo".
    void DisplayVersion(int HorzOffset = 0, const QString& EXEName = QString(), QWidget* Frm = nullptr,
                        const QColor& TextColor = QColor(0, 128, 0));
    // The three lines DisplayVersion shows for a program file, at time `now`.
    static QStringList versionLines(const QString& programFile, const QDateTime& now);

    void SaveTabs(QWidget* oForm);
    void GetTabs(QWidget* oForm);
    void SaveCheckBox(QWidget* oForm, QCheckBox* oCheckBox);
    void GetCheckBox(QWidget* oForm, QCheckBox* oCheckBox);
    void SaveCheckBoxes(QWidget* oForm);
    void GetCheckBoxes(QWidget* oForm);
    void SaveOption(QWidget* oForm, QRadioButton* oOption);
    void GetOption(QWidget* oForm, QRadioButton* oOption);
    void SaveOptions(QWidget* oForm);
    void GetOptions(QWidget* oForm);
    quint8 WhichOption(QWidget* oForm, const QString& sOptionButton);

    // Disables the form's close box (formsutil.h); 0 done, -1 not a window.
    int DisableCloseButton(QWidget* Frm);
    // The path shortened with "..." to fit the control's width less 5 pixels.
    QString FitFilename(QWidget* ctl, const QString& S);

private:
    const lh::SettingsApp& savingTo() const;
};

} // namespace tv
