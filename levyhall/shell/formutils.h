#pragma once
// Form utilities of the main program: the window helpers its forms call.
// They do what the utility library's members of the same names do
// (toolvane/formsutil.h, toolvane/formstate.h), with the settings always
// kept under the main program's own application title, "Levyhall".
//
// Settings: application "Levyhall", section = the form's objectName,
// key "<tab control>.Tab" for a selected tab (default 0) and the check box's
// name for its state ("0", "1", "2"; default 0).

#include "toolvane/handlerguard.h"

#include <QString>

class QCheckBox;
class QWidget;

void CenterForm(QWidget* form);
void CenterInParent(QWidget* control);
void MouseBusy();
void MouseNormal();
// The loaded top-level window of that name (no case), or nullptr.
QWidget* FindLoadedForm(const QString& name);
// 0 when done (or already so), -1 when `window` is not a window. A disabled
// close box refuses every close request of the user (close box, Alt+F4, the
// window manager); the program's own close() still closes.
int SetCloseItemEnabled(QWidget* window, bool Enable);
int DisableCloseButton(QWidget* form);
// The index of the checked option button of that name, 0 when none is.
quint8 WhichOption(QWidget* form, const QString& name);
// GetTabs ignores a stored index the control does not have; SaveTabs passes errors on.
void SaveTabs(QWidget* form);
void GetTabs(QWidget* form);
// GetCheckBox raises lh::Error 13 for a stored text that is not a number.
void SaveCheckBox(QWidget* form, QCheckBox* box);
void GetCheckBox(QWidget* form, QCheckBox* box);
// Every check box of the form not bound to a data source.
void SaveCheckBoxes(QWidget* form);
void GetCheckBoxes(QWidget* form);
// The one guard of every handler, RunHandler and RunGuarded, lives beneath
// the shell (toolvane/handlerguard.h), where the navigation and the controls
// reach it too; the forms that include this header have it with it.
