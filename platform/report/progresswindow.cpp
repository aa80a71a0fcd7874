/*
 * Wraps a QProgressDialog that is made only when needed: the constructor starts a clock and shows
 * the dialog at once only when showAfterMs is zero or less, otherwise the first update after that
 * delay makes it. update redraws at most every 50 ms, sets the text and bar, and runs pending
 * events so a click on Cancel is seen; its result tells the work whether to go on. After close,
 * update answers true and never shows the dialog again.
 */
#include "platform/report/progresswindow.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace lh::report {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, int showAfterMs)
    : parent_(parent), title_(title), showAfterMs_(showAfterMs)
{
    started_.start();
    if (showAfterMs_ <= 0)
        show();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::show()
{
    dialog_ = std::make_unique<QProgressDialog>(parent_);
    dialog_->setObjectName(QStringLiteral("ReportProgress"));
    dialog_->setWindowTitle(title_);
    // Application modal: the clerk's other windows take no clicks while the report is made.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // A busy bar until an update brings a total.
    dialog_->setRange(0, 0);
    dialog_->setMinimumWidth(360);
    dialog_->setLabelText(StepText(Progress{}));
    dialog_->show();
    // Paints the dialog before the work takes the event loop again.
    QCoreApplication::processEvents();
    updated_.start();
}

QString ProgressWindow::StepText(const Progress& p)
{
    // English grouping whatever the system's locale: 1500 prints as "1,500".
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    switch (p.stage) {
    case Progress::Reading: return QStringLiteral("Reading the rows: %1").arg(en.toString(p.done));
    case Progress::Measuring:
        return QStringLiteral("Measuring the rows: %1 of %2").arg(en.toString(p.done), en.toString(p.total));
    case Progress::LayingOut: return QStringLiteral("Laying out page %1").arg(en.toString(p.done));
    case Progress::Printing: return QStringLiteral("Printing page %1 of %2").arg(en.toString(p.done), en.toString(p.total));
    }
    return {};
}

bool ProgressWindow::update(const Progress& p)
{
    if (closed_)
        return true;
    if (!dialog_) {
        if (started_.elapsed() < showAfterMs_)
            return true;
        show();
    } else if (updated_.elapsed() < 50) {
        return !dialog_->wasCanceled();
    }
    updated_.restart();
    dialog_->setLabelText(StepText(p));
    // A total of 0, or one past int's range, keeps the busy bar; "Printing page 12 of 2,253" sets
    // maximum 2253 and value 12, done held at most the total.
    if (p.total > 0 && p.total <= INT_MAX) {
        dialog_->setMaximum(int(p.total));
        dialog_->setValue(int(std::min(p.done, p.total)));
    } else {
        dialog_->setRange(0, 0);
    }
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

bool ProgressWindow::cancelled() const { return dialog_ && dialog_->wasCanceled(); }

QString ProgressWindow::text() const { return dialog_ ? dialog_->labelText() : QString(); }

void ProgressWindow::close()
{
    closed_ = true;
    if (dialog_)
        dialog_->hide();
    dialog_.reset();
}

} // namespace lh::report
