#pragma once
// The report engine the screens print through (the main window's CR1):
// one call per print, with the whole typed job. An engine keeps nothing
// from one job to the next.
//
//   CR1()->Preview(job);    // levyhall/shell/screenregistry.h
//
// PreviewEngine is the program's: the preview window (previewwindow.h,
// Letter portrait, one page drawn at a time), from which the clerk prints;
// it is a child of the modal
// screen that asked for it, else of the active window, else of the window
// the engine was made with. PdfEngine writes each job
// to a PDF file in a folder instead (tests, and printing to a file).

#include "platform/report/layouts.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace lh::report {

class ReportEngine {
public:
    virtual ~ReportEngine() = default;
    // Shows the job in the preview window and returns once it is closed.
    // Throws lh::Error when the report cannot be made.
    virtual void Preview(const Job& job) = 0;
};

class PreviewEngine : public ReportEngine {
public:
    explicit PreviewEngine(QWidget* parent = nullptr) : parent_(parent) {}
    void Preview(const Job& job) override;

private:
    QWidget* parent_;
};

// Writes job n (from 1) to "<folder>/<n>-<KindName>.pdf".
class PdfEngine : public ReportEngine {
public:
    explicit PdfEngine(QString folder) : folder_(std::move(folder)) {}
    void Preview(const Job& job) override;
    // The files written so far, oldest first.
    const QStringList& files() const { return files_; }
    QString lastFile() const { return files_.isEmpty() ? QString() : files_.last(); }

private:
    QString folder_;
    QStringList files_;
};

} // namespace lh::report
