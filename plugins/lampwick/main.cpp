// Lampwick: the street-light bill plug-in (class Lampwick.PF).

#include "plugins/common/parcelfunction.h"
#include "plugins/lampwick/lampwick.h"

int main(int argc, char** argv)
{
    return lh::plugin::RunParcelFunctionPlugin(argc, argv, lampwick::About(), [](lh::plugin::PluginEntry& entry) {
        entry.addMethod(1, lampwick::Method1);
    });
}
