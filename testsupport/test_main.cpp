// main() of the GUI test programs: an offscreen QApplication around
// GoogleTest, with the program's keyboard (desktopkeys.h) and scratch
// settings and data folders (testenv.h).

#include "platform/ui/desktopkeys.h"
#include "platform/ui/qtprompter.h"
#include "testsupport/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    lh::test::prepareTestEnvironment(scratch);
    QApplication app(argc, argv);
    lh::installDesktopPrompter();
    lh::installDesktopKeys(); // the keyboard the program's application object gives
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("LevyhallTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
