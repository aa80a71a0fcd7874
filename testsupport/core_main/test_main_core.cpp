// main() of the test programs that link no Qt Gui or Widgets (lh_add_test
// ... CORE): a QCoreApplication around GoogleTest, with scratch settings and
// data folders (testenv.h).

#include "testsupport/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    lh::test::prepareTestEnvironment(scratch);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("LevyhallTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
