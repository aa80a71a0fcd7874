#pragma once
// Files, paths and processes members of BrennaFunctions (and Wait).

#include "toolvane/bf_core.h"

namespace tv {

class BfFiles : public virtual BfCore {
public:
};

} // namespace tv
