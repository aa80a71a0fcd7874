// Quillpress: the tax bill printing plug-in (class Quillpress.PF).

#include "plugins/common/parcelfunction.h"
#include "plugins/quillpress/quillpress.h"

#include <QStringList>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The viewer-watch arguments take their own path and never reach the plug-in entry.
    if (quillpress::IsViewerWatch(arguments))
        return quillpress::RunViewerWatch(argc, argv);
    return lh::plugin::RunParcelFunctionPlugin(argc, argv, quillpress::About(), [](lh::plugin::PluginEntry& entry) {
        // Methods 1 and 2 share one handler; each lambda captures its number by value so
        // quillpress::Method knows which was called.
        for (int m = 1; m <= 2; ++m)
            entry.addMethod(m, [m](const QString& XML, const std::optional<QString>& SiteConfig) {
                return quillpress::Method(m, XML, SiteConfig);
            });
    });
}
