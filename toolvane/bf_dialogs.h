#pragma once
// Common dialog members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfDialogs : public virtual BfCore {
public:
};

} // namespace tv
