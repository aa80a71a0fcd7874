// settings_probe get APP SECTION KEY | set APP SECTION KEY VALUE
// A second process for the settings tests.
#include "platform/settings/settings_p.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 5 && a[1] == QLatin1String("get")) {
        std::fputs(lh::GetSetting(a[2], a[3], a[4], QStringLiteral("<none>")).toUtf8().constData(), stdout);
        return 0;
    }
    if (a.size() >= 6 && a[1] == QLatin1String("set")) {
        lh::SaveSetting(a[2], a[3], a[4], a[5]);
        return 0;
    }
    return 2;
}
