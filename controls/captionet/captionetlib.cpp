/*
 * Hands out the library's one BrennaFunctions, made at the first call and kept afterwards.
 */
#include "controls/captionet/captionetlib.h"

#include "toolvane/brennafunctions.h"

#include <memory>

namespace captionet {

BrennaFunctions& LibraryFunctions()
{
    static std::unique_ptr<BrennaFunctions> bf;
    if (!bf)
        bf = std::make_unique<BrennaFunctions>();
    return *bf;
}

} // namespace captionet
