#include "platform/report/engine.h"

#include "platform/report/previewwindow.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <optional>

namespace lh::report {

void PreviewEngine::Preview(const Job& job)
{
    const Document doc = Layout(job);
    // The preview belongs to the window that asked for it (the modal screen
    // open over the main window, else the active one), so nothing comes
    // between the two while it is open or after it closes.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    PreviewWindow window(doc, owner ? owner : parent_);
    if (window.pageCount() == 0)
        return; // cancelled while it was laid out
    window.exec();
    if (window.failure())
        throw *window.failure();
}

void PdfEngine::Preview(const Job& job)
{
    const QString path = QDir(folder_).filePath(QStringLiteral("%1-%2.pdf").arg(files_.size() + 1).arg(KindName(job)));
    WritePdf(job, path);
    files_.append(path);
}

} // namespace lh::report
