// main() of the GUI test programs: an offscreen QApplication around
// GoogleTest, on a screen of 1024 x 768, with the program's keyboard
// (desktopkeys.h) and scratch settings and data folders (testenv.h); it
// marks the clerk's presses (presses.h).

#include "platform/ui/desktopkeys.h"
#include "platform/ui/qtprompter.h"
#include "testsupport/presses.h"
#include "testsupport/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

namespace {

// Offscreen, the screen is an office monitor of 1024 x 768 (Qt's own is
// 800 x 600): windows open against the available area a clerk's screen
// gives them, and the every-screen tests check them against it.
void useOfficeMonitor(const QTemporaryDir& scratch)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString path = scratch.filePath(QStringLiteral("screens.json"));
    if (path.contains(u':'))
        return; // the platform's options are separated by colons
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "OfficeMonitor", "x": 0, "y": 0, "width": 1024, "height": 768,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}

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
    useOfficeMonitor(scratch);
    PressingApplication app(argc, argv);
    lh::installDesktopPrompter();
    lh::installDesktopKeys(); // the keyboard the program's application object gives
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("LevyhallTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
