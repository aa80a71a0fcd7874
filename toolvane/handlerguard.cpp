/*
 * Runs a piece of event-handler work and stops any exception it throws at this point. RunGuarded
 * reports every kind of exception through one path, the report lambda, and returns false
 * afterwards. RunHandler only builds the location text and the source from the form's name.
 */
#include "toolvane/handlerguard.h"

#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QScopedValueRollback>
#include <QWidget>

#include <exception>

bool RunGuarded(const QString& location, const QString& source, const std::function<void()>& work, bool* boxOpen)
{
    auto report = [&](const lh::Error& e) {
        tv::MouseNormal();
        bool ignored = false;
        // Holds *boxOpen at true only while DisplayError runs, then puts back the value it had
        // before, even when DisplayError throws. Without a boxOpen, the rollback writes to a local
        // flag that nobody reads.
        const QScopedValueRollback open(boxOpen ? *boxOpen : ignored, true);
        // No AppTitle: the box bears the program's own title.
        BrennaFunctions().DisplayError(e, location);
    };
    try {
        work();
        return true;
    } catch (const lh::Error& e) {
        report(e);
    } catch (const std::exception& e) {
        // Any non-lh exception becomes error -1, with the exception's text decoded from the local
        // 8-bit encoding.
        report(lh::Error(-1, source, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(lh::Error(-1, source, QStringLiteral("Unexpected error")));
    }
    // Reached only after an error has been reported.
    return false;
}

bool RunHandler(QWidget* form, const QString& handler, const std::function<void()>& work, bool* boxOpen)
{
    // A null form gives an empty form name and an empty source instead of a crash.
    const QString name = form ? form->objectName() : QString();
    return RunGuarded(QStringLiteral("Sub '%1' of Form '%2'").arg(handler, name), name, work, boxOpen);
}
