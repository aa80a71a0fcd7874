#include "levyhall/shell/formutils.h"

#include "levyhall/shell/program.h"
#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formstate.h"
#include "toolvane/formsutil.h"

#include <QScopedValueRollback>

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

bool RunGuarded(const QString& location, const QString& source, const std::function<void()>& work, bool* boxOpen)
{
    auto report = [&](const lh::Error& e) {
        MouseNormal();
        bool ignored = false;
        const QScopedValueRollback open(boxOpen ? *boxOpen : ignored, true);
        BrennaFunctions bf;
        bf.AppTitle = LevyhallTitle();
        bf.DisplayError(e, location);
    };
    try {
        work();
        return true;
    } catch (const lh::Error& e) {
        report(e);
    } catch (const std::exception& e) {
        report(lh::Error(-1, source, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(lh::Error(-1, source, QStringLiteral("Unexpected error")));
    }
    return false;
}

bool RunHandler(QWidget* form, const QString& handler, const std::function<void()>& work, bool* boxOpen)
{
    const QString name = form ? form->objectName() : QString();
    return RunGuarded(QStringLiteral("Sub '%1' of Form '%2'").arg(handler, name), name, work, boxOpen);
}
