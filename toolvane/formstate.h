#pragma once
// Window position, tabs, check boxes and option buttons kept in the
// per-user settings store. One implementation for the utility object (which
// passes its settings application) and the main program's form utilities
// (which pass the main program's, lh::stored::Program).
//
// Settings: application = `app`, section = the form's objectName, values
// stored as text, in the form the settings of earlier runs already hold:
//
//   "Window State"         0 normal, 1 minimised, 2 maximised
//   "Window X" / "Window Y" the outer left and top edge, in twips (15 a pixel)
//   "Window H" / "Window W" the outer height and width, in twips
//   <tab control>.Tab      QTabWidget::currentIndex
//   <check box>            "0" unchecked, "1" checked, "2" greyed (partially)
//   <option>|<index>       "True" or "False"
//
// Names are objectNames; a control array member is named by its array's
// name and its "index" property (formsutil.h). Check boxes of one control
// array share one name and so one key.
//
// A check box is bound to data, and left to its binding, when it has a
// non-empty dynamic property "DataSource" or a QDataWidgetMapper that is a
// child of the form maps it.
//
// A form is sizable unless its minimum and maximum sizes are equal or it
// carries Qt::MSWindowsFixedSizeDialogHint.

#include "platform/settings/settings.h"

#include <QString>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace tv {

// Saves state, left, top, height and width, in that order. Errors of the
// settings store reach the caller.
void SaveFormPos(const lh::SettingsApp& app, QWidget* form);
// Restores what SaveFormPos saved: the position of a window (a stored 0
// leaves that edge alone), the size of a sizable form (a stored 0 leaves
// that dimension alone), then the window state. The result is kept inside
// the available area of its screen. Never fails: a step whose value cannot
// be read is left out.
void GetFormPos(const lh::SettingsApp& app, QWidget* form);

// Every QTabWidget of the form. GetTabs never fails and ignores a stored
// index the control does not have; SaveTabs passes errors on.
void SaveTabs(const lh::SettingsApp& app, QWidget* form);
void GetTabs(const lh::SettingsApp& app, QWidget* form);

// One check box. GetCheckBox raises lh::Error 13 for a stored text that is
// not a number and 380 for a number other than 0, 1 and 2.
void SaveCheckBox(const lh::SettingsApp& app, QWidget* form, QCheckBox* box);
void GetCheckBox(const lh::SettingsApp& app, QWidget* form, QCheckBox* box);
// Every check box of the form that is not bound to data.
void SaveCheckBoxes(const lh::SettingsApp& app, QWidget* form);
void GetCheckBoxes(const lh::SettingsApp& app, QWidget* form);

// One option button; it must be a control array member (lh::Error 343
// otherwise). A stored value that is neither True/False nor a number
// raises lh::Error 13. Nothing stored reads as False.
void SaveOption(const lh::SettingsApp& app, QWidget* form, QRadioButton* option);
void GetOption(const lh::SettingsApp& app, QWidget* form, QRadioButton* option);
// Every option button of the form.
void SaveOptions(const lh::SettingsApp& app, QWidget* form);
void GetOptions(const lh::SettingsApp& app, QWidget* form);

// The settings key of an option button: its name, "|" and its index.
QString optionKey(const QRadioButton* option);
// True when the check box is bound to data (see above).
bool isDataBound(const QWidget* form, const QWidget* control);
// True when the form's size may be changed (see above).
bool isSizable(const QWidget* form);

} // namespace tv
