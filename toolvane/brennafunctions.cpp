/*
 * Defaulted constructor and destructor of the object that gathers the bf_* groups.
 */
#include "toolvane/brennafunctions.h"

BrennaFunctions::BrennaFunctions() = default;
BrennaFunctions::~BrennaFunctions() = default;
