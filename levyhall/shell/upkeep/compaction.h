#pragma once
// Compaction in place and the machines that hold the database.
//
// CompactDatabase, GetDatabaseUsers and ListActiveMachines are declared in
// upkeep.h.

#include "levyhall/shell/upkeep/upkeep.h"

#include <functional>
#include <QList>

namespace upkeep {

// Runs steps in order under the data layer's error box: on an lh::Error the
// box offers Abort (stop, returns false), Retry (run the step again) and
// Ignore (go on with the next step).
bool runStepsWithErrorBox(const QList<std::function<void()>>& steps);

} // namespace upkeep
