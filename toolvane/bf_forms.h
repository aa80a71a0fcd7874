#pragma once
// Form and control helpers and UI-state persistence members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfForms : public virtual BfCore {
public:
};

} // namespace tv
