// Does not compile: an application's name made outside the declarations.
#include "platform/settings/settings.h"

const lh::SettingsApp kMine = lh::SettingsApp("Mine");
