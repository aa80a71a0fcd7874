#pragma once
// What the import engine's own sources share (importengine.h is the
// engine's face): the texts of more than one of its parts and the progress
// of a long loop.

#include "plugins/common/importengine.h"

#include <QString>

namespace lh::imports::detail {

inline const QString kCrLf2 = QStringLiteral("\r\n\r\n");
inline const QString kCannotRead = QStringLiteral("Can't read import file");
inline const QString kNothingImported = QStringLiteral("Nothing was imported. Correct the file and import it again.");

// How often the progress callback hears from a loop (records).
inline constexpr int kProgressStep = 128;

inline void report(const ImportProgress& progress, int done, int total)
{
    if (progress && (done % kProgressStep == 0 || done == total))
        progress(done, total);
}

} // namespace lh::imports::detail
