/*
 * Lays the document out once into a PagedDocument when the window is built, then draws only the
 * page shown into one image, again whenever the page, the Whole Page box or the view's size
 * changes. showPage keeps the page number in range and sets the label and buttons before drawPage
 * paints through PagedDocument::paintPage at the printer's measures, scaled down to the view.
 * Print goes through the print dialog to PrintTo, which renders every page with Render; a thrown
 * lh::Error is kept in failure_ and closes the window. doc_ is a reference, so the document must
 * outlive the window.
 */
#include "platform/report/previewwindow.h"

#include "platform/report/progresswindow.h"
#include "platform/runtime/folderhandle.h"
#include "platform/ui/screenroom.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstring>

namespace lh::report {

namespace {
// A report made in less time shows no progress window.
constexpr int kProgressAfterMs = 250;

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

PreviewWindow::PreviewWindow(const Document& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), printer_(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(doc.title);
    // Letter portrait with 36-point margins, half an inch at 72 points to the inch; the layout
    // below reads these measures, so they are set before it.
    printer_.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                                       QPageLayout::Point));
    printer_.setDocName(doc.title);
    {
        // The block closes the progress window as soon as the layout is done, before the preview's
        // controls are built and shown.
        ProgressWindow progress(parent, doc.title, kProgressAfterMs);
        paged_ = std::make_unique<PagedDocument>(doc, &printer_, progress.callback());
    }

    btnFirst = named(new QPushButton(QStringLiteral("First"), this), "btnFirst");
    btnPrevious = named(new QPushButton(QStringLiteral("Previous"), this), "btnPrevious");
    btnNext = named(new QPushButton(QStringLiteral("Next"), this), "btnNext");
    btnLast = named(new QPushButton(QStringLiteral("Last"), this), "btnLast");
    lblPage = named(new QLabel(this), "lblPage");
    chkWholePage = named(new QCheckBox(QStringLiteral("Whole Page"), this), "chkWholePage");
    btnPrint = named(new QPushButton(QStringLiteral("Print..."), this), "btnPrint");
    btnClose = named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
    view_ = named(new QScrollArea(this), "scrPage");
    view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_->setBackgroundRole(QPalette::Dark);
    pageView_ = named(new QLabel(view_), "lblPicture");
    view_->setWidget(pageView_);
    view_->setFocusPolicy(Qt::NoFocus);
    // Always there, so the page keeps one width whatever its height.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Resize events of the viewport reach eventFilter, which draws the page again at the new
    // width.
    view_->viewport()->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrevious, btnNext, btnLast, lblPage, chkWholePage})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(btnPrint);
    bar->addWidget(btnClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(view_, 1);
    // A page's width on a large monitor; on a smaller one the window keeps
    // within the screen and the page scrolls inside it (or, whole, is drawn
    // to the part of the window that shows it).
    resize(900, 1000);
    lh::OpenWithinScreen(this);

    connect(btnFirst, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    connect(chkWholePage, &QCheckBox::toggled, this, [this] { drawPage(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { print(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // With no pages (the layout was cancelled) showPage returns at once, page_ stays 0 and
    // drawPage draws nothing.
    showPage(1);
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::pageCount() const { return paged_ ? paged_->pageCount() : 0; }

void PreviewWindow::showPage(int page)
{
    const int pages = pageCount();
    if (pages == 0)
        return;
    // Next on page 3 of 3 asks for page 4 and stays on 3; Previous on page 1 stays on 1.
    page_ = std::clamp(page, 1, pages);
    lblPage->setText(QStringLiteral("Page %1 of %2").arg(page_).arg(pages));
    btnFirst->setEnabled(page_ > 1);
    btnPrevious->setEnabled(page_ > 1);
    btnNext->setEnabled(page_ < pages);
    btnLast->setEnabled(page_ < pages);
    drawPage();
    // Each page shown starts at its top.
    view_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::drawPage()
{
    // page_ is 0 until a page has been shown, so resizes before then or with no pages draw
    // nothing.
    if (page_ < 1)
        return;
    // The page at the window's width (or whole in it), drawn with the
    // printer's measures: the picture's resolution is the printer's and the
    // painter scales it down.
    const int dpi = printer_.resolution();
    const QPageLayout layout = printer_.pageLayout();
    const QRect paper = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    // The 24 pixels leave room around the page; neither side is taken below 200 pixels. With a
    // view 876 wide the room is 852, and since Letter paper is 8.5 by 11 inches at any resolution
    // d, the scale is 852 / (8.5 d) and the picture comes to 852 x 1102.
    const QSize room = view_->viewport()->size() - QSize(24, 24);
    double scale = double(std::max(200, room.width())) / paper.width();
    if (chkWholePage->isChecked())
        scale = std::min(scale, double(std::max(200, room.height())) / paper.height());
    QImage image(QSize(int(paper.width() * scale), int(paper.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per meter from dots per inch, rounded: the painter then measures fonts as on the
    // printer, and the scale shrinks the result uniformly.
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(scale, scale);
        // Applied after the scale, the move is in printer pixels: the page's content starts at the
        // margins.
        p.translate(paint.topLeft());
        paged_->paintPage(p, page_);
    }
    // The label shows it at the screen's own resolution.
    image.setDotsPerMeterX(QImage().dotsPerMeterX());
    image.setDotsPerMeterY(QImage().dotsPerMeterY());
    picture_ = image;
    pageView_->setPixmap(QPixmap::fromImage(picture_));
    pageView_->resize(picture_.size());
}

bool PreviewWindow::PrintTo(QPrinter* printer)
{
    // Printed to a PDF file, the printer writes it by name: into a folder
    // of the clerk's alone, and the finished file is put at the name the
    // clerk chose for the clerk alone (what a report shows is the books').
    const QString target = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    // Set only for a PDF target; an empty target means a real printer, which prints directly.
    std::optional<lh::PrivateWork> work;
    const QString written = QStringLiteral("report.pdf");
    if (!target.isEmpty()) {
        work.emplace();
        if (!work->isOpen())
            throw lh::Error(75, QStringLiteral("Report"), QStringLiteral("Cannot create the file \"%1\": %2")
                                                              .arg(target, QString::fromLocal8Bit(std::strerror(work->error()))));
        // The printer now writes into the private folder; the clerk's file name is put back by
        // NamedAgain below.
        printer->setOutputFileName(work->filePath(written));
    }
    // Its destructor runs on every way out, returning, cancelled or thrown, so printer_ keeps the
    // clerk's file name for the next print dialog.
    struct NamedAgain {
        QPrinter* printer;
        const QString& target;
        ~NamedAgain()
        {
            if (!target.isEmpty())
                printer->setOutputFileName(target);
        }
    } namedAgain{printer, target};
    ProgressWindow progress(this, doc_.title, kProgressAfterMs);
    const int pages = Render(doc_, printer, progress.callback());
    progress.close();
    if (pages == 0) {
        // A cancelled render leaves no job and no file at the clerk's name.
        printer->abort();
        return false;
    }
    if (work) {
        const lh::FolderHandle::File finished = work->folder().openFile(written);
        lh::Placing how;
        how.replace = true;
        const lh::Placed placed =
            finished.isOpen() ? lh::PlaceFile(lh::MadeFile::ReportPdf, finished.handle(), target, std::nullopt, how) : lh::Placed{};
        if (!placed.placed)
            throw lh::Error(75, QStringLiteral("Report"),
                            placed.why.isEmpty() ? QStringLiteral("Cannot create the file \"%1\".").arg(target) : placed.why);
    }
    return true;
}

void PreviewWindow::print()
{
    // The dialog edits printer_ itself, so the printer and file the clerk chose last stay chosen
    // for the next print.
    QPrintDialog dlg(&printer_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        // Its false on a cancel needs no answer: the preview simply stays open.
        PrintTo(&printer_);
    } catch (const lh::Error& e) {
        failure_ = e;
        // Closing the window hands the error to whoever opened it, through failure().
        reject();
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageDown: showPage(page_ + 1); return;
    case Qt::Key_PageUp: showPage(page_ - 1); return;
    case Qt::Key_Home: showPage(1); return;
    case Qt::Key_End: showPage(pageCount()); return;
    case Qt::Key_P:
        if (e->modifiers() & Qt::ControlModifier) {
            print();
            return;
        }
        break;
    default: break;
    }
    // Keys not handled here, Escape among them, go to QDialog, which closes the window on Escape;
    // P without Ctrl passes on too.
    QDialog::keyPressEvent(e);
}

bool PreviewWindow::eventFilter(QObject* o, QEvent* e)
{
    // The page follows the width it is shown at.
    if (o == view_->viewport() && e->type() == QEvent::Resize)
        drawPage();
    // The resize is only watched, not taken: the viewport still lays itself out.
    return QDialog::eventFilter(o, e);
}

} // namespace lh::report
