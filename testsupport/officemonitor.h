#pragma once
// The screen the offscreen platform gives the tests and the benchmarks: an
// office monitor of 1024 x 768 (Qt's own is 800 x 600). Windows open
// against the available area a clerk's screen gives them, so a screen is
// checked and measured as a clerk sees it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lh::test {

// Describes the monitor in `folder` and has the offscreen platform use it,
// when that is the platform asked for (QT_QPA_PLATFORM=offscreen). A path
// with a colon is left: the platform's options are separated by colons.
inline void UseOfficeMonitor(const QString& folder)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString path = folder + QStringLiteral("/screens.json");
    if (path.contains(u':'))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "OfficeMonitor", "x": 0, "y": 0, "width": 1024, "height": 768,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}

} // namespace lh::test
