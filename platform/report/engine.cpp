#include "platform/report/engine.h"

#include "platform/report/progresswindow.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include <optional>

namespace lh::report {

namespace {
// A report made in less time shows no progress window.
constexpr int kProgressAfterMs = 250;
} // namespace

void PreviewEngine::Preview(const Job& job)
{
    const Document doc = Layout(job);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                                      QPageLayout::Point));
    printer.setDocName(doc.title);
    // The preview belongs to the window that asked for it (the modal screen
    // open over the main window, else the active one), so nothing comes
    // between the two while it is open or after it closes.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QPrintPreviewDialog dlg(&printer, owner ? owner : parent_);
    dlg.setWindowTitle(doc.title);
    std::optional<lh::Error> failed;
    bool made = false; // the preview's pages were made once
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        try {
            // A long report shows its progress, with Cancel: while the
            // preview is first made Cancel gives the report up; while it is
            // printed, the print.
            ProgressWindow progress(&dlg, doc.title, kProgressAfterMs);
            const int pages = Render(doc, p, progress.callback());
            progress.close();
            if (pages == 0) {
                if (made)
                    p->abort();
                else
                    QTimer::singleShot(0, &dlg, &QDialog::reject);
                return;
            }
            made = true;
        } catch (const lh::Error& e) {
            failed = e;
        }
    });
    dlg.exec();
    if (failed)
        throw *failed;
}

void PdfEngine::Preview(const Job& job)
{
    const QString path = QDir(folder_).filePath(QStringLiteral("%1-%2.pdf").arg(files_.size() + 1).arg(KindName(job)));
    WritePdf(job, path);
    files_.append(path);
}

} // namespace lh::report
