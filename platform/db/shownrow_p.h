#pragma once
// The shown-row comparison as the data layer's own writes make it.

#include "platform/db/shownrow.h"

namespace lh::db {

// CompareShown, telling the declared write standing (sharedwrites.h) that
// what the clerk was shown was compared only when `asShown`: a recordset
// whose edit began inside the write's transaction, with nothing the clerk
// was shown given, compares the row with itself.
ShownCheck compareShown(Connection& db, const ShownRow& row, bool asShown);

} // namespace lh::db
