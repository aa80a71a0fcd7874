// Midrun: the import plug-in for the interim tax file (class Midrun.Import).

#include "plugins/common/frmimport.h"

int main(int argc, char** argv)
{
    return lh::plugin::RunImportPlugin(argc, argv, lh::imports::ImportKind::Interim);
}
