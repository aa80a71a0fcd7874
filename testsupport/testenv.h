#pragma once
// What every test program's main() does before the application object
// exists: the settings store and the per-user data and configuration
// folders point into a scratch folder, so no test touches a real user's
// files, and Qt draws offscreen.

#include <QTemporaryDir>

namespace lh::test {

inline void prepareTestEnvironment(const QTemporaryDir& scratch)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LH_SETTINGS_DIR"))
        qputenv("LH_SETTINGS_DIR", (scratch.path() + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
}

} // namespace lh::test
