#include "platform/ui/qtprompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lh {

namespace {

QWidget* ownerWindow() { return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                   : QApplication::activeWindow(); }

QMessageBox::StandardButton qtButton(int b)
{
    switch (b) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon qtIcon(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int QtPrompter::showMessage(const MessageRequest& request)
{
    QMessageBox box(qtIcon(request.style), request.title, request.text, QMessageBox::NoButton, ownerWindow());
    QMap<QAbstractButton*, int> answers;
    for (int b : buttonsOf(request.style)) {
        QAbstractButton* button = box.addButton(qtButton(b));
        answers.insert(button, b);
        if (b == defaultButtonOf(request.style))
            box.setDefaultButton(static_cast<QPushButton*>(button));
        if (b == cancelButtonOf(request.style))
            box.setEscapeButton(button);
    }
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    return answers.value(box.clickedButton(), cancelButtonOf(request.style));
}

std::optional<QString> QtPrompter::showInput(const InputRequest& request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(ownerWindow(), request.title, request.prompt,
                                               QLineEdit::Normal, request.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

FileDialogAnswer QtPrompter::showFileDialog(const FileDialogRequest& request)
{
    QFileDialog dlg(ownerWindow(), request.title, request.initialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    switch (request.kind) {
    case FileDialogKind::Open:
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogKind::OpenMany:
        dlg.setFileMode(QFileDialog::ExistingFiles);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogKind::Save:
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        break;
    case FileDialogKind::Folder:
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.filters.isEmpty()) {
        dlg.setNameFilters(request.filters);
        dlg.selectNameFilter(request.filters.value(request.filterIndex, request.filters.first()));
    }
    if (!request.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);

    FileDialogAnswer answer;
    if (dlg.exec() != QDialog::Accepted)
        return answer;
    answer.accepted = true;
    answer.files = dlg.selectedFiles();
    answer.filterIndex = std::max<qsizetype>(0, request.filters.indexOf(dlg.selectedNameFilter()));
    return answer;
}

std::optional<QColor> QtPrompter::showColor(const QColor& initial, const QString& title)
{
    const QColor c = QColorDialog::getColor(initial, ownerWindow(), title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

std::optional<QFont> QtPrompter::showFont(const QFont& initial, const QString& title)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, ownerWindow(), title);
    if (!ok)
        return std::nullopt;
    return f;
}

} // namespace lh
