#pragma once
// Delimited lists, quoting and text members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfText : public virtual BfCore {
public:
};

} // namespace tv
