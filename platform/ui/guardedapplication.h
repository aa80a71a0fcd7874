#pragma once
// The application object of the main program and the plug-ins: a
// QApplication whose event delivery is the last safety net. An exception
// that escapes a slot or an event handler (which none should) is caught
// here and handed to the program's error report instead of ending the
// program in the middle of the clerk's work.
//
//   lh::GuardedApplication app(argc, argv);
//   app.setErrorReport([](const lh::Error& e, const QString& where) {
//       BrennaFunctions().DisplayError(e, where);
//   });
//
// It also makes the desktop's boxes the prompter in use, and gives every
// window the desktop's keyboard (desktopkeys.h).
// Without a report the error is written to standard error. A report that
// itself fails is written there too; nothing leaves notify().

#include "platform/runtime/error.h"

#include <QApplication>
#include <functional>

namespace lh {

class GuardedApplication : public QApplication {
public:
    // `where`: the event and the object it was for, as
    // "Event 2 (MouseButtonPress) for QPushButton cmdPost".
    using ErrorReport = std::function<void(const lh::Error& error, const QString& where)>;

    GuardedApplication(int& argc, char** argv);
    void setErrorReport(ErrorReport report);

    bool notify(QObject* receiver, QEvent* event) override;

    // The number given to an exception that is no lh::Error.
    static constexpr long ErrUnexpected = 440;

private:
    void report(const lh::Error& error, QObject* receiver, QEvent* event);
    ErrorReport report_;
};

} // namespace lh
