#pragma once
// HTML message box and text viewer members of BrennaFunctions.

#include "toolvane/bf_core.h"

namespace tv {

class BfHtml : public virtual BfCore {
public:
};

} // namespace tv
