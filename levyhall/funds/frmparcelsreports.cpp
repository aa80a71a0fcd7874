/*
 * Lets the clerk choose a tax type, a fiscal year and one of two sort orders, then hands the
 * report the subclass makes to the report engine. The base dialog builds the controls, and every
 * programmatic showing refills both lists through Form_Load, preselecting the tax type printed
 * last. Print Report checks that both lists have a choice and that an engine exists, saves the tax
 * type, and calls the subclass's printReport with the tax type's id, the year and the checked sort
 * index. Each subclass builds its job inside readAndPrint, where index 1 picks its own second
 * order.
 */
#include "levyhall/funds/frmparcelsreports.h"

#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/parcelreports.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/report/progresswindow.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "platform/ui/windowtitle.h"
#include "toolvane/formsutil.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Returns its argument, so a widget can be created, named and stored in one expression.
template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// The date the reports are made for comes from the program's clock, read at each Print.
QDate today() { return lh::appClock().now().date(); }

// Reads the report's rows under a progress window (Cancel gives the report
// up) and hands the report to the report engine.
template <class Make>
void readAndPrint(QWidget* form, Make make)
{
    // The job takes whatever type make returns. It is declared outside the inner block so the
    // progress window is destroyed before the preview opens, while the job survives it.
    decltype(make(lh::report::ProgressCallback{})) job;
    {
        lh::report::ProgressWindow progress(form, form->windowTitle());
        job = make(progress.callback());
    }
    // A job that tests false, such as a report the clerk gave up at the progress window, previews
    // nothing.
    if (job)
        CR1()->Preview(*job);
}

} // namespace

ParcelsReportDialog::ParcelsReportDialog(const QString& formName, const QString& caption, const QString& otherOrder,
                                         QWidget* parent)
    : QDialog(parent), form_(formName)
{
    setObjectName(formName);
    setWindowTitle(caption);
    lh::OpenWithFirstFocus(this);

    cboTaxType = named(new QComboBox(this), QStringLiteral("cboTaxType"));
    cboFiscalYear = named(new QComboBox(this), QStringLiteral("cboFiscalYear"));
    frmSortBy = named(new QGroupBox(QStringLiteral("Sort Report By"), this), QStringLiteral("frmSortBy"));
    auto* sort = new QVBoxLayout(frmSortBy);
    const QString orders[2] = {QStringLiteral("Parcel ID"), otherOrder};
    for (int i = 0; i < 2; ++i) {
        optSort[i] = new QRadioButton(orders[i], frmSortBy);
        // Each radio button gets the indexed name optSort with index i. WhichOption reads that
        // index at Print, so it returns 0 for Parcel ID and 1 for the other order.
        tv::setControlIndex(optSort[i], QStringLiteral("optSort"), i);
        sort->addWidget(optSort[i]);
    }
    optSort[0]->setChecked(true);
    btnPrintReport = named(new QPushButton(QStringLiteral("Print Report"), this), QStringLiteral("btnPrintReport"));
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("btnCancel"));
    // Enter in the dialog presses Print Report.
    btnPrintReport->setDefault(true);

    auto* g = new QGridLayout;
    g->addWidget(named(new QLabel(QStringLiteral("Tax Type"), this), QStringLiteral("lblTaxType")), 0, 0);
    g->addWidget(cboTaxType, 0, 1);
    g->addWidget(named(new QLabel(QStringLiteral("Fiscal Year"), this), QStringLiteral("lblFiscalYear")), 1, 0);
    g->addWidget(cboFiscalYear, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrintReport);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(frmSortBy);
    v->addLayout(buttons);

    connect(btnPrintReport, &QPushButton::clicked, this, &ParcelsReportDialog::btnPrintReport_Click);
    // Cancel only rejects, which hides the modal dialog.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    lh::WidenForTitle(this);
}

void ParcelsReportDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They do not reload the lists, so the clerk's current choices survive; only the
    // program's own showing refills them.
    if (!e->spontaneous())
        RunHandler(this, QStringLiteral("Form_Load"), [this] { Form_Load(); });
}

void ParcelsReportDialog::Form_Load()
{
    cboFiscalYear->clear();
    cboTaxType->clear();
    lh::db::Connection& db = ProgramDatabase();
    // The years appear in the order ReadUnremittedFiscalYears returns them, and the first one is
    // preselected.
    for (int year : lh::engine::ReadUnremittedFiscalYears(db))
        cboFiscalYear->addItem(QString::number(year), year);
    if (cboFiscalYear->count() > 0)
        cboFiscalYear->setCurrentIndex(0);
    for (const lh::engine::TaxTypeChoice& t : lh::engine::ReadTaxTypeChoices(db))
        cboTaxType->addItem(t.type, t.id);
    if (cboTaxType->count() > 0) {
        // This is the tax type id saved at the last Print. If no item carries it (no setting yet,
        // or that type no longer listed), the first tax type is chosen instead.
        const qint64 remembered =
            lh::GetSetting(LevyhallTitle(), lh::stored::ReportTaxType.of(form_)).toLongLong();
        const int at = cboTaxType->findData(remembered);
        cboTaxType->setCurrentIndex(at >= 0 ? at : 0);
    }
    optSort[0]->setChecked(true);
}

void ParcelsReportDialog::btnPrintReport_Click()
{
    RunHandler(this, QStringLiteral("btnPrintReport_Click"), [this] {
        // An empty list has current index -1, so printing stops with a message instead of reading
        // missing item data.
        if (cboTaxType->currentIndex() < 0) {
            lh::MsgBox(QStringLiteral("There is no tax type to report on."), lh::vbExclamation);
            return;
        }
        if (cboFiscalYear->currentIndex() < 0) {
            lh::MsgBox(QStringLiteral("There is no fiscal year to report on."), lh::vbExclamation);
            return;
        }
        // This check comes before the setting is saved, so a failed Print with no engine changes
        // nothing.
        if (!CR1())
            throw lh::Error(-1, form_, QStringLiteral("No report engine is installed."));
        const qint64 taxTypeId = cboTaxType->currentData().toLongLong();
        // The tax type is saved before the report is made, so it is remembered even if the clerk
        // then gives the report up.
        lh::SaveSetting(LevyhallTitle(), lh::stored::ReportTaxType.of(form_), QString::number(taxTypeId));
        printReport(taxTypeId, cboFiscalYear->currentData().toInt(), WhichOption(this, QStringLiteral("optSort")));
    });
}

// ---- the two dialogs ------------------------------------------------------------------

frmPaidParcelsReport::frmPaidParcelsReport(QWidget* parent)
    : ParcelsReportDialog(QStringLiteral("frmPaidParcelsReport"), QStringLiteral("Paid Parcels Report"),
                          QStringLiteral("Receipt Number"), parent)
{
}

void frmPaidParcelsReport::printReport(qint64 taxTypeId, int fiscalYear, int order)
{
    // The lambda captures the parameters by reference. That is fine because readAndPrint calls it
    // before returning. Order 1 selects Receipt Number; any other value selects Parcel ID.
    readAndPrint(this, [&](const lh::report::ProgressCallback& progress) {
        return lh::engine::MakePaidParcelsJob(
            ProgramDatabase(), taxTypeId, fiscalYear,
            order == 1 ? lh::report::PaidParcelsOrder::ReceiptNumber : lh::report::PaidParcelsOrder::ParcelId, today(), progress);
    });
}

frmUnpaidParcelsReport::frmUnpaidParcelsReport(QWidget* parent)
    : ParcelsReportDialog(QStringLiteral("frmUnpaidParcelsReport"), QStringLiteral("UnPaid Parcels Report"),
                          QStringLiteral("Owner's Name"), parent)
{
}

void frmUnpaidParcelsReport::printReport(qint64 taxTypeId, int fiscalYear, int order)
{
    // Order 1 selects Owner's Name; any other value selects Parcel ID.
    readAndPrint(this, [&](const lh::report::ProgressCallback& progress) {
        return lh::engine::MakeUnpaidParcelsJob(
            ProgramDatabase(), taxTypeId, fiscalYear,
            order == 1 ? lh::report::UnpaidParcelsOrder::OwnerName : lh::report::UnpaidParcelsOrder::ParcelId, today(), progress);
    });
}
