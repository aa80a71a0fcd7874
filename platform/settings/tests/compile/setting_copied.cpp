// Does not compile: a copy of a declared setting, a second object of it.
#include "platform/settings/keptsettings.h"

const lh::Setting kFontName = lh::kept::MemoFontName;
