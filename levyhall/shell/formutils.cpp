/*
 * Forwards each form helper to the tv utility library of the same name. The tab and check-box
 * state helpers add LevyhallTitle(), so their values are saved and read under the main program's
 * settings title, and the window and cursor helpers pass through unchanged. A value saved here is
 * found only by a reader that uses the same title.
 */
#include "levyhall/shell/formutils.h"

#include "levyhall/shell/program.h"
#include "toolvane/formstate.h"
#include "toolvane/formsutil.h"

void CenterForm(QWidget* form) { tv::CenterForm(form); }
void CenterInParent(QWidget* control) { tv::CenterInParent(control); }
void MouseBusy() { tv::MouseBusy(); }
void MouseNormal() { tv::MouseNormal(); }
QWidget* FindLoadedForm(const QString& name) { return tv::FindLoadedForm(name); }
int SetCloseItemEnabled(QWidget* window, bool Enable) { return tv::SetCloseItemEnabled(window, Enable); }
int DisableCloseButton(QWidget* form) { return tv::DisableCloseButton(form); }
quint8 WhichOption(QWidget* form, const QString& name) { return tv::WhichOption(form, name); }
void SaveTabs(QWidget* form) { tv::SaveTabs(LevyhallTitle(), form); }
void GetTabs(QWidget* form) { tv::GetTabs(LevyhallTitle(), form); }
void SaveCheckBox(QWidget* form, QCheckBox* box) { tv::SaveCheckBox(LevyhallTitle(), form, box); }
void GetCheckBox(QWidget* form, QCheckBox* box) { tv::GetCheckBox(LevyhallTitle(), form, box); }
void SaveCheckBoxes(QWidget* form) { tv::SaveCheckBoxes(LevyhallTitle(), form); }
void GetCheckBoxes(QWidget* form) { tv::GetCheckBoxes(LevyhallTitle(), form); }
