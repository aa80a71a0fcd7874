#include "platform/report/engine.h"

#include "platform/runtime/error.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <optional>

namespace lh::report {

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
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        try {
            Render(doc, p);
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
