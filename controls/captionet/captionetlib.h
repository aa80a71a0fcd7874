#pragma once
// What the caption label library keeps for itself: its one utility object,
// made at the first error it reports.

class BrennaFunctions;

namespace captionet {

inline constexpr const char* LibraryDescription = "Brenna Software Label Control";

BrennaFunctions& LibraryFunctions();

} // namespace captionet
