// The report preview as the screens open it (the report engine's Preview,
// modal over the window that asked): Tab walks its controls in reading
// order, every text fits its room, and it opens within a 1024 x 768
// monitor's available area (testsupport/screencheck.h).

#include "platform/report/engine.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

namespace {

using lh::test::WindowCheck;
using namespace lh::report;

class ReportWindows : public lh::test::EveryScreen {};

// A report of `rows` unpaid bills (50 a page), previewed.
auto preview(int rows)
{
    return [rows](const WindowCheck& check) {
        UnpaidParcelsJob job;
        job.taxType = QStringLiteral("County");
        for (int i = 0; i < rows; ++i)
            job.rows.append({QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')),
                             QStringLiteral("Owner %1").arg(i), QStringLiteral("Lot %1").arg(i), 2026, false,
                             lh::Currency::fromWhole(100 + i)});
        lh::test::EveryScreen::Current<ReportWindows>().checkDialog(check, [&] { PreviewEngine().Preview(job); });
    };
}

const lh::test::ScreenCase kCases[] = {
    {"ReportPreview_OnePage", preview(3)},
    {"ReportPreview_ThreePages", preview(120)},
};

LH_EVERY_SCREEN_TESTS(ReportWindows, kCases);

} // namespace
