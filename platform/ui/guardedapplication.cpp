/*
 * Makes the QApplication catch whatever escapes event delivery: notify() wraps the base delivery
 * in try/catch, turns an lh::Error, any std::exception or anything else into one lh::Error, and
 * report() hands it, with the event and its receiver described, to the report set by
 * setErrorReport or else to standard error.
 */
#include "platform/ui/guardedapplication.h"

#include "platform/ui/desktopkeys.h"
#include "platform/ui/qtprompter.h"

#include <QEvent>
#include <QMetaEnum>
#include <cstdio>
#include <exception>

namespace lh {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Done as the application object is made, so windows made after it find both in place.
    installDesktopPrompter();
    installDesktopKeys();
}

void GuardedApplication::setErrorReport(ErrorReport report) { report_ = std::move(report); }

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const lh::Error& e) {
        report(e, receiver, event);
    } catch (const std::exception& e) {
        report(lh::Error(ErrUnexpected, QStringLiteral("Levyhall"), QString::fromLocal8Bit(e.what())), receiver, event);
    } catch (...) {
        report(lh::Error(ErrUnexpected, QStringLiteral("Levyhall"), QStringLiteral("Unknown error")), receiver, event);
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void GuardedApplication::report(const lh::Error& error, QObject* receiver, QEvent* event)
{
    QString where = QStringLiteral("Event %1").arg(event ? int(event->type()) : 0);
    if (event) {
        // valueToKey gives null for a type with no name in the enum, such as a custom event
        // number; then only the number is shown.
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        if (name)
            where += QStringLiteral(" (%1)").arg(QLatin1String(name));
    }
    // An empty objectName leaves a trailing blank, which the trim below removes.
    if (receiver)
        where += QStringLiteral(" for %1 %2").arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
    where = where.trimmed();
    try {
        if (report_) {
            report_(error, where);
            return;
        }
    } catch (...) {
        // the report failed as well: standard error below
    }
    // Reached when no report is set, or when the report itself threw.
    std::fprintf(stderr, "%s: error %ld (%s) %s\n", qPrintable(where), error.number(), qPrintable(error.source()),
                 qPrintable(error.description()));
}

} // namespace lh
