#include "controls/gridwell/gridwelllib.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"

#include <QDateTime>
#include <QLocale>
#include <exception>
#include <memory>

namespace gw {

BrennaFunctions& bf()
{
    thread_local std::unique_ptr<BrennaFunctions> obj;
    if (!obj)
        obj = std::make_unique<BrennaFunctions>();
    return *obj;
}

namespace {
thread_local int rowCounter = 0;
}

int nextRowNumber() { return ++rowCounter; }
int currentRowNumber() { return rowCounter; }

QString location(const char* kind, const char* procedure, const char* objectKind, const char* object)
{
    return QStringLiteral("%1 '%2' of %3 '%4'")
        .arg(QLatin1String(kind), QLatin1String(procedure), QLatin1String(objectKind), QLatin1String(object));
}

void reportError(const QString& where)
{
    long number = 0;
    QString source;
    QString description;
    try {
        throw;
    } catch (const lh::Error& e) {
        number = e.number();
        source = e.source();
        description = e.description();
    } catch (const std::exception& e) {
        number = 5;
        description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        number = 5;
        description = QStringLiteral("Unexpected error");
    }
    try {
        // The error entry as the utility object's report shows it.
        const QString entry = QStringLiteral("Error #\t\t%1\r\nDescription:\t%2\r\nSource:\t\t%3\r\n\r\nLocation:\t\t%4\r\nTimeStamp:\t%5")
                                  .arg(number)
                                  .arg(description, source, where,
                                       lh::appClock().now().toString(QStringLiteral("M/d/yyyy h:mm:ss AP")));
        lh::MsgBox(entry, lh::vbOKOnly | lh::vbInformation,
                   QStringLiteral("[") + bf().AppTitle + QStringLiteral("] Program Error"));
    } catch (...) {
    }
}

} // namespace gw
