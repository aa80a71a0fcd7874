// Does not compile: a table of settings declared outside the declarations.
#include "platform/settings/settings.h"

#include <array>

const std::array<lh::Setting, 2> kFont{{{"Settings", "FontName", ""}, {"Settings", "FontSize", ""}}};
