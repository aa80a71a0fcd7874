#pragma once
// The steps of a report being made, from reading its rows (the code that
// fills a job) to drawing its pages (the report library), for one progress
// window over all of them. Qt Core only.

#include <QtGlobal>
#include <functional>

namespace lh::report {

// A step of a report being made, for its progress window.
struct Progress {
    enum Stage {
        Reading,   // rows read from the database (total 0: not known yet)
        Measuring, // rows of a table measured for its column widths
        LayingOut, // pages laid out (total 0: not known yet)
        Printing,  // pages drawn
    };
    Stage stage = Reading;
    qint64 done = 0;
    qint64 total = 0;
};
// Hears of each step; returns false to stop the report.
using ProgressCallback = std::function<bool(const Progress&)>;

} // namespace lh::report
