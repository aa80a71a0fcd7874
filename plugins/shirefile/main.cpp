// Shirefile: the import plug-in for the county and municipal tax file (class Shirefile.Import).

#include "plugins/common/frmimport.h"

int main(int argc, char** argv)
{
    return lh::plugin::RunImportPlugin(argc, argv, lh::imports::ImportKind::County);
}
