#pragma once
// The preview window of a report: one page at a time at the width of the
// window (or whole), drawn when it is shown, so a report of thousands of
// pages holds one page's picture, never all of them. The clerk leafs
// through it and prints it from there.
//
//   First | Previous | Next | Last | "Page 12 of 752" | Whole Page | Print... | Close
//   keys: Page Down / Page Up, Home / End, Ctrl+P (Print...), Escape (Close)
//
// Print asks for the printer (the desktop's print dialog) and prints every
// page under a progress window with Cancel, which gives the print up.
//
// It opens 900 x 1000 where the screen has the room and within the screen's
// available area otherwise (lh::OpenWithinScreen); Whole Page draws the page
// to fit the part of the window that shows it.

#include "platform/report/document.h"
#include "platform/runtime/error.h"

#include <QDialog>
#include <QImage>
#include <QPrinter>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace lh::report {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Lays the document out (its pages counted, under a progress window
    // when that takes a while). pageCount() is 0 when the clerk cancelled.
    PreviewWindow(const Document& doc, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int pageCount() const;
    int currentPage() const { return page_; }
    void showPage(int page);
    // The picture of the page shown, as drawn for the window.
    QImage pagePicture() const { return picture_; }
    // Prints every page on the printer; false when cancelled. Throws
    // lh::Error when the printer cannot be painted on. A printer that prints
    // to a PDF file (the print dialog's "Print to File") writes it in a
    // folder of the clerk's alone; the finished file is then put at its
    // name for the clerk alone (lh::PlaceFile, MadeFile::ReportPdf), over
    // what lies there, a link replaced, never written through.
    bool PrintTo(QPrinter* printer);
    // A print that failed (the window was closed then), for the caller.
    const std::optional<lh::Error>& failure() const { return failure_; }

    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QLabel* lblPage = nullptr;
    QCheckBox* chkWholePage = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void drawPage();
    void print();

    const Document& doc_;
    QPrinter printer_;
    std::unique_ptr<PagedDocument> paged_;
    QScrollArea* view_ = nullptr;
    QLabel* pageView_ = nullptr;
    QImage picture_;
    int page_ = 0;
    std::optional<lh::Error> failure_;
};

} // namespace lh::report
