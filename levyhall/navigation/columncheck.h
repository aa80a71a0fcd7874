#pragma once
// The column check of the boxes lives beneath the screens, beside the
// handler guard: toolvane/columncheck.h.
#include "toolvane/columncheck.h"
