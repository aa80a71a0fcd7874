#include "platform/ui/qtprompter.h"

#include "platform/ui/screenroom.h"
#include "platform/ui/windowtitle.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace lh {

namespace {

QWidget* ownerWindow() { return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                   : QApplication::activeWindow(); }

bool g_keepAbove = false;

// A box of this process stands above other programs' windows when asked
// (KeepBoxesAbove).
void placeAbove(QWidget* box)
{
    if (g_keepAbove)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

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

// The program's texts break their lines and paragraphs with CR LF or a lone
// CR ("\r\r" between paragraphs); the desktop's labels break at LF alone
// and show a CR as a blank.
QString withLineBreaks(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A text taller than the screen has room for (another workstation's change
// over a long box of notes, a long list of what was refused) is shown in a
// scrolling area of the box, in its place, bounded so that the whole box,
// its buttons too, stands on the screen.
void boundToTheScreen(QMessageBox& box, const QString& message)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QRect room = ScreenRoom(&box);
    if (!grid || !label || !room.isValid())
        return;
    const QFontMetrics fm(label->font());
    // As wide as the box wraps a long text (half the screen, at most 500 px).
    const int width = qMin(room.width() / 2, 500);
    const int height = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, message).height();
    // What the box needs besides its text: its margins, the buttons' row,
    // and the spaces between them, each a few lines high at most.
    const int rest = 6 * fm.lineSpacing() + 4 * box.style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    if (height + rest <= room.height())
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    label->setText(QString());
    label->hide();
    auto* text = new QLabel(message, nullptr);
    text->setObjectName(QStringLiteral("lblMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("scrMessage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(text);
    scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width(), room.height() - rest);
    grid->addWidget(scroll, row, column, rows, columns);
}

} // namespace

int QtPrompter::showMessage(const MessageRequest& request)
{
    QMessageBox box(qtIcon(request.style), request.title, QString(), QMessageBox::NoButton, ownerWindow());
    // Plain characters, whatever the text quotes (a county file's cell,
    // another workstation's name): a tag in it is shown, never obeyed.
    box.setTextFormat(Qt::PlainText);
    const QString text = withLineBreaks(request.text);
    box.setText(text);
    boundToTheScreen(box, text);
    QMap<QAbstractButton*, int> answers;
    for (int b : buttonsOf(request.style)) {
        QAbstractButton* button = box.addButton(qtButton(b));
        answers.insert(button, b);
        if (b == defaultButtonOf(request.style))
            box.setDefaultButton(static_cast<QPushButton*>(button));
        if (b == cancelButtonOf(request.style))
            box.setEscapeButton(button);
    }
    // As wide as its title needs (the box sizes itself to its texts only).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(&box, request.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    placeAbove(&box);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    return answers.value(box.clickedButton(), cancelButtonOf(request.style));
}

int QtPrompter::showWait(const WaitRequest& request, const std::function<bool()>& again)
{
    QDialog wait(ownerWindow());
    wait.setObjectName(QStringLiteral("lhWait"));
    wait.setWindowTitle(request.title);
    auto* text = new QLabel(&wait);
    text->setObjectName(QStringLiteral("lblWait"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(withLineBreaks(request.text));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &wait);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, &wait, &QDialog::reject);
    auto* layout = new QVBoxLayout(&wait);
    layout->addWidget(text);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    wait.setMinimumWidth(wait.fontMetrics().averageCharWidth() * 60);
    WidenForTitle(&wait);
    placeAbove(&wait);
    int answer = vbCancel;
    QElapsedTimer waited;
    waited.start();
    QTimer tries;
    tries.setInterval(std::max(1, request.everyMs));
    // What a try raises ends the wait and goes on to the caller, never
    // through the window's event loop.
    std::exception_ptr raised;
    QObject::connect(&tries, &QTimer::timeout, &wait, [&] {
        try {
            if (again()) {
                answer = vbOK;
                wait.accept();
            } else if (waited.elapsed() >= request.forMs) {
                answer = vbIgnore;
                wait.accept();
            }
        } catch (...) {
            raised = std::current_exception();
            tries.stop();
            wait.reject();
        }
    });
    tries.start();
    // The program waits: the pointer says so over every window but the box.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const int shown = wait.exec();
    QApplication::restoreOverrideCursor();
    if (raised)
        std::rethrow_exception(raised);
    return shown == QDialog::Accepted ? answer : vbCancel;
}

std::optional<QString> QtPrompter::showInput(const InputRequest& request)
{
    QInputDialog dlg(ownerWindow());
    placeAbove(&dlg);
    dlg.setWindowTitle(request.title);
    dlg.setLabelText(request.prompt);
    for (QLabel* label : dlg.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextValue(request.defaultText);
    WidenForTitle(&dlg); // "Receipt # ... Already Used" whole in the title bar
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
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

QVariant QtPrompter::showColor(const QVariant& initial, const QString& title)
{
    const QColor c = QColorDialog::getColor(initial.value<QColor>(), ownerWindow(), title);
    if (!c.isValid())
        return {};
    return c;
}

QVariant QtPrompter::showFont(const QVariant& initial, const QString& title)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial.value<QFont>(), ownerWindow(), title);
    if (!ok)
        return {};
    return f;
}

// The colour and font members of the Prompter interface: their values are
// Qt Gui's, so they live here.
std::optional<QColor> Prompter::color(const QColor& initial, const QString& title)
{
    beginQuestion(QStringLiteral("color"), title);
    const QVariant v = showColor(QVariant(initial), title);
    if (!v.isValid())
        return std::nullopt;
    return v.value<QColor>();
}

std::optional<QFont> Prompter::font(const QFont& initial, const QString& title)
{
    beginQuestion(QStringLiteral("font"), title);
    const QVariant v = showFont(QVariant(initial), title);
    if (!v.isValid())
        return std::nullopt;
    return v.value<QFont>();
}

void installDesktopPrompter()
{
    static QtPrompter desktop;
    setDesktopPrompter(&desktop);
}

void KeepBoxesAbove(bool on) { g_keepAbove = on; }

bool BoxesKeptAbove() { return g_keepAbove; }

namespace {
// lh_ui loaded: the desktop's boxes and dialogs answer.
[[maybe_unused]] const bool g_installed = [] {
    installDesktopPrompter();
    return true;
}();
} // namespace

} // namespace lh
