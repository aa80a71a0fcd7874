#pragma once
// Dates, durations and precise timer members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfDates : public virtual BfCore {
public:
};

} // namespace tv
