// main() of every test program: an offscreen QApplication around GoogleTest,
// with the settings store and the per-user data folder pointed at a scratch
// folder so no test touches a real user's files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    if (qEnvironmentVariableIsEmpty("LH_SETTINGS_DIR"))
        qputenv("LH_SETTINGS_DIR", (scratch.path() + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("LevyhallTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
