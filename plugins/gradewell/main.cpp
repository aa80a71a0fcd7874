// Gradewell: the import plug-in for the school tax file (class Gradewell.Import).

#include "plugins/common/frmimport.h"

int main(int argc, char** argv)
{
    return lh::plugin::RunImportPlugin(argc, argv, lh::imports::ImportKind::School);
}
