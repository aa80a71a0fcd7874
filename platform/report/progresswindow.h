#pragma once
// The progress window of a report being made: with a Cancel button, it
// tells which step the report is at and answers the clerk between steps.
// It shows at once, or only once the report has taken showAfterMs (so a
// short report flashes no window). Its callback is handed to what reads the rows and to
// Render; it returns false once Cancel was pressed.
//
//   lh::report::ProgressWindow progress(this, "Unpaid Parcels");
//   auto job = MakeUnpaidParcelsJob(db, ..., progress.callback());
//   if (!job) return;                                  // cancelled
//
// The texts: "Reading the rows: 1,200", "Measuring the rows: 2,000 of
// 37,600", "Laying out page 12", "Printing page 12 of 752".

#include "platform/report/document.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace lh::report {

class ProgressWindow {
public:
    ProgressWindow(QWidget* parent, const QString& title, int showAfterMs = 0);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Shows the step (at most every 50 ms) and lets the clerk's clicks
    // through; false once Cancel was pressed.
    bool update(const Progress& p);
    ProgressCallback callback()
    {
        return [this](const Progress& p) { return update(p); };
    }
    bool cancelled() const;
    // The text shown now.
    QString text() const;
    // Takes the window away (the destructor does too).
    void close();

    static QString StepText(const Progress& p);

private:
    void show();
    QWidget* parent_;
    QString title_;
    int showAfterMs_;
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer started_, updated_;
    bool closed_ = false;
};

} // namespace lh::report
