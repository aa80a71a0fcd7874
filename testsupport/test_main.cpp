// main() of the GUI test programs: an offscreen QApplication around
// GoogleTest, on a screen of 1024 x 768 (officemonitor.h), with the
// program's keyboard (desktopkeys.h) and scratch settings and data folders
// (testenv.h); it marks the clerk's presses (presses.h).

#include "platform/ui/desktopkeys.h"
#include "platform/ui/qtprompter.h"
#include "testsupport/officemonitor.h"
#include "testsupport/presses.h"
#include "testsupport/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Marks the clerk's presses (presses.h): an input event's handling is one;
// a timer's or a queued call's is none, also inside a press's dialog.
class PressingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel: {
            const lh::test::PressScope press(true);
            return QApplication::notify(receiver, event);
        }
        case QEvent::Timer:
        case QEvent::MetaCall: {
            const lh::test::PressScope none(false);
            return QApplication::notify(receiver, event);
        }
        default:
            return QApplication::notify(receiver, event);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    lh::test::prepareTestEnvironment(scratch);
    lh::test::UseOfficeMonitor(scratch.path());
    PressingApplication app(argc, argv);
    lh::installDesktopPrompter();
    lh::installDesktopKeys(); // the keyboard the program's application object gives
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("LevyhallTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
