// The report preview as the screens open it (the report engine's Preview,
// modal over the window that asked): Tab walks its controls in reading
// order, every text fits its room, and it opens within a 1024 x 768
// monitor's available area (testsupport/screencheck.h).

#include "platform/report/engine.h"
#include "platform/report/layouts.h"
#include "platform/report/previewwindow.h"
#include "platform/report/progresswindow.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

using lh::test::WindowCheck;
using namespace lh::report;

class ReportWindows : public lh::test::EveryScreen {};

UnpaidParcelsJob unpaidBills(int rows)
{
    UnpaidParcelsJob job;
    job.taxType = QStringLiteral("County");
    for (int i = 0; i < rows; ++i)
        job.rows.append({QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Owner %1").arg(i),
                         QStringLiteral("Lot %1").arg(i), 2026, false, lh::Currency::fromWhole(100 + i)});
    return job;
}

// A report of `rows` unpaid bills (50 a page), previewed. A layout that
// takes a while shows its progress window first; the check waits for the
// preview.
auto preview(int rows)
{
    return [rows](const WindowCheck& check) {
        const UnpaidParcelsJob job = unpaidBills(rows);
        lh::test::EveryScreen::Current<ReportWindows>().checkDialog(
            check, [&] { PreviewEngine().Preview(job); }, lh::test::ModalCheck::Of<PreviewWindow>());
    };
}

const lh::test::ScreenCase kCases[] = {
    {"ReportPreview_OnePage", preview(3)},
    {"ReportPreview_ThreePages", preview(120)},
};

LH_EVERY_SCREEN_TESTS(ReportWindows, kCases);

// What a slow layout does, made sure of: the progress window comes first,
// stands while events run and goes; then the preview runs its own loop. The
// check looks past the progress window, whether it is told which window it
// means or not, and checks and closes the preview.
TEST(ModalCheckTest, TheWindowMeantIsCheckedWhateverComesFirst)
{
    const UnpaidParcelsJob job = unpaidBills(3);
    const Document doc = LayoutUnpaidParcels(job);
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "told the preview" : "by default");
        QString checked;
        lh::test::ModalCheck modal([&](QWidget* w) { checked = w->objectName(); },
                                   told ? lh::test::ModalCheck::Of<PreviewWindow>() : lh::test::ModalCheck::Means());
        {
            ProgressWindow progress(nullptr, QStringLiteral("Unpaid Parcels"));
            ASSERT_TRUE(lh::test::IsWorkInProgress(QApplication::activeModalWidget()));
            for (int pass = 0; pass < 5; ++pass)
                QCoreApplication::processEvents();
        }
        PreviewWindow window(doc);
        // A check that took the progress window would leave the preview
        // open: it is closed here, so that the test fails instead of hanging.
        QTimer rescue;
        rescue.setInterval(0);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (modal.ran() && window.isVisible())
                window.reject();
        });
        rescue.start();
        window.exec();
        EXPECT_TRUE(modal.ran());
        EXPECT_EQ(checked.toStdString(), "ReportPreview");
    }
}

} // namespace
