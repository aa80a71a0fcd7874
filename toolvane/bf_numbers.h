#pragma once
// Numbers, limits and checksums members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfNumbers : public virtual BfCore {
public:
};

} // namespace tv
