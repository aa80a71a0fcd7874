#pragma once
// Database lookup members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfLookups : public virtual BfCore {
public:
};

} // namespace tv
