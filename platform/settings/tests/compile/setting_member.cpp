// Does not compile: a setting declared as a member of a struct of its own.
#include "platform/settings/settings.h"

struct Placement {
    lh::Setting where{"Settings", "Where", ""};
};

Placement placement;
