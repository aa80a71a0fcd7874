#include "plugins/lampwick/frmaddstreetlightbill.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "levyhall/parcels/moneybox.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "plugins/lampwick/streetlight.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace lampwick {

namespace {

// The form's writes of the shared file (RunDataStep).
const WriteAction kEnforceTaxStructure("frmAddStreetLightBill/Load", "making the street-light tax type ready");
const WriteAction kAddBill("frmAddStreetLightBill/AddBill", "adding the street-light bill");

// The amount box: lh::formats::MoneyShortOrNull while it does not have the
// focus, "####0.00" while it is edited. It takes up to twelve digits before
// the point, however they are grouped (separators do not count), so every
// amount up to the largest the books hold goes in whole and one a digit
// larger reaches the refusal that names the box. What it cannot read as an
// amount (separators alone) stays as typed, named at Add's press.
MoneyBox* amountBox(QWidget* parent)
{
    auto* box = new MoneyBox(parent);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\$?\\s*(?=,*(?:[0-9],*){0,12}(?:\\.|$))[0-9,]*(?:\\.[0-9]{0,2})?$")), box));
    box->setDisplayFormat(lh::formats::MoneyShortOrNull);
    box->setEditFormat(QStringLiteral("####0.00"));
    box->setRefuseMinus(true);
    box->setSelectOnFocus(true);
    QFont f(QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::Monospace);
    box->setFont(f);
    return box;
}

} // namespace

QList<QDate> StartingPeriods(int year)
{
    return {QDate(year, 1, 1), QDate(year, 2, QDate(year, 2, 1).daysInMonth()), QDate(year, 3, 1),
            QDate(year, 6, 30), QDate(year, 7, 1), QDate(year, 12, 31)};
}

frmAddStreetLightBill::frmAddStreetLightBill(lh::db::Connection& db, const lh::plugin::AboutInfo& about, QWidget* parent)
    : QDialog(parent), db_(db), about_(about)
{
    setObjectName(QStringLiteral("frmAddStreetLightBill"));
    setWindowTitle(QStringLiteral("Add Street Light Tax Bill"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ParcelEntry1 = new ParcelEntry(this);
    ParcelEntry1->setObjectName(QStringLiteral("ParcelEntry1"));
    ParcelEntry1->setDatabase(&db_);
    Frame1 = new QGroupBox(QStringLiteral("Payment Period"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ucPaymentPeriods1 = new PaymentPeriods(Frame1);
    ucPaymentPeriods1->setObjectName(QStringLiteral("ucPaymentPeriods1"));
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(ucPaymentPeriods1);
    txtAmount = amountBox(this);
    txtAmount->setObjectName(QStringLiteral("txtAmount"));
    txtEffDate = new lh::DateBox(this);
    txtEffDate->setObjectName(QStringLiteral("txtEffDate"));
    btnAddBill = new QPushButton(QStringLiteral("Add Street Light Bill"), this);
    btnAddBill->setObjectName(QStringLiteral("btnAddBill"));
    btnAddBill->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    panel1 = new QLabel(QStringLiteral("About"), StatusBar1);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setProperty("Key", QStringLiteral("About"));
    panel1->setToolTip(QStringLiteral("About"));
    panel1->setCursor(Qt::PointingHandCursor);
    StatusBar1->addWidget(panel1, 1);
    panel1->installEventFilter(this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Tax Amount"), this), 0, 0);
    fields->addWidget(txtAmount, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Effective Date"), this), 1, 0);
    fields->addWidget(txtEffDate, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAddBill);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ParcelEntry1);
    layout->addWidget(Frame1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(ParcelEntry1, &ParcelEntry::Changed, this, &frmAddStreetLightBill::ParcelEntry1_Change);
    connect(txtAmount, &QLineEdit::textEdited, this, &frmAddStreetLightBill::txtAmount_Change);
    connect(btnAddBill, &QPushButton::clicked, this, &frmAddStreetLightBill::btnAddBill_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmAddStreetLightBill::btnCancel_Click);

    Form_Load();
}

frmAddStreetLightBill::~frmAddStreetLightBill() = default;

void frmAddStreetLightBill::Form_Load()
{
    // Cancel at a locked file: the form is not shown (Loaded() is false).
    loaded_ = RunDataStep(kEnforceTaxStructure, [this] { EnforceTaxStructure(); }, nullptr, DataErrors::PassOn) == lh::vbOK;
    tv::DisableCloseButton(this);
    const QList<QDate> periods = StartingPeriods(lh::appClock().now().date().year());
    for (int i = 0; i < PaymentPeriods::DateCount; ++i)
        ucPaymentPeriods1->SetDate(i, periods.at(i));
    ParcelEntry1->setValue(QStringLiteral("00-000-000.0-000.00"));
    txtAmount->setValue(lh::Currency());
    txtEffDate->SetValue(lh::appClock().now().date());
    setState(0);
}

void frmAddStreetLightBill::EnforceTaxStructure()
{
    lampwick::EnforceTaxStructure(db_);
}

void frmAddStreetLightBill::setPARID(const QString& parid)
{
    parid_ = parid;
    ParcelEntry1->setValue(parid);
    // The entry reports a change only when its Parcel part changed: the
    // parcel is looked up here in any case.
    ParcelEntry1_Change(ParcelEntry1->Value());
}

void frmAddStreetLightBill::setDefaultDistrict(int district)
{
    ParcelEntry1->setDefaultDistrict(district);
}

void frmAddStreetLightBill::setState(int state)
{
    state_ = state;
    applyStateRule();
}

void frmAddStreetLightBill::applyStateRule(bool moveFocus)
{
    switch (state_) {
    case 0:
        txtAmount->setEnabled(false);
        break;
    case 1:
        txtAmount->setEnabled(true);
        if (moveFocus)
            txtAmount->setFocus();
        break;
    default:
        break;
    }
    // Never greyed for what was typed: only while no parcel is found.
    btnAddBill->setEnabled(state_ != 0);
}

void frmAddStreetLightBill::ParcelEntry1_Change(const QString& value)
{
    try {
        BrennaFunctions BF;
        if (db_.value("Select Count(*) From Parcels Where PARID=?", {value}).toLongLong() <= 0) {
            state_ = 0;
            panel1->setText(QStringLiteral("No Parcel Found"));
        } else {
            state_ = 1;
            panel1->setText(BF.GSV("Select [Owner 1] From qCurrentOwners Where PARID=?",
                                   db_, {value})
                                .toString());
        }
        applyStateRule();
    } catch (const lh::Error& e) {
        BrennaFunctions().DisplayError(e, QStringLiteral("Sub 'ParcelEntry1_Change' of Form 'frmAddStreetLightBill'"));
    }
}

void frmAddStreetLightBill::txtAmount_Change()
{
    if (txtAmount->value().value_or(lh::Currency()) > lh::Currency())
        state_ = 2;
    applyStateRule();
}

void frmAddStreetLightBill::btnAddBill_Click()
{
    if (!btnAddBill->isEnabled())
        return;
    // The boxes in their order: a date the periods lack first, then what
    // the bill's own check refuses (the amount, the effective date), named
    // at its box with nothing written; text that is no amount or no date is
    // named as such.
    if (const std::optional<PaymentPeriods::WrongBox> wrong = ucPaymentPeriods1->Wrong(PaymentPeriods::EveryDate)) {
        lh::RefuseAtBox(ucPaymentPeriods1->box(wrong->index), wrong->text, kAddTitle, lh::vbCritical);
        return;
    }
    if (!lh::EntriesTaken(this, kAddTitle, lh::vbCritical))
        return;
    StreetLightBill bill;
    bill.PARID = ParcelEntry1->Value();
    bill.Amount = txtAmount->value().value_or(lh::Currency());
    bill.EffectiveDate = txtEffDate->date();
    for (int i = 0; i < PaymentPeriods::DateCount; ++i)
        bill.Periods[size_t(i)] = ucPaymentPeriods1->Date(i).toDate();
    try {
        // Cancel at a locked file: nothing written, the form as it was.
        if (RunDataStep(kAddBill, [&] { addedBillId_ = AddStreetLightBill(db_, bill, lh::appClock().now().date().year()).BillID; },
                        nullptr, DataErrors::PassOn) != lh::vbOK)
            return;
    } catch (const StreetLightRefusal& r) {
        QWidget* const box = r.About == StreetLightRefusal::Amount          ? static_cast<QWidget*>(txtAmount)
                             : r.About == StreetLightRefusal::EffectiveDate ? static_cast<QWidget*>(txtEffDate)
                                                                            : nullptr;
        lh::RefuseAtBox(box, r.Text, r.Title, lh::vbCritical);
        return;
    } catch (const lh::Error& e) {
        BrennaFunctions().DisplayError(e, QStringLiteral("Sub 'btnAddBill_Click' of Form 'frmAddStreetLightBill'"));
        return;
    }
    state_ = 0;
    ParcelEntry1->Clear();
    txtAmount->setValue(lh::Currency());
    applyStateRule();
    ParcelEntry1->setFocus();
    if (SingleEntry)
        done(QDialog::Accepted);
}

void frmAddStreetLightBill::btnCancel_Click()
{
    UserCanceled = true;
    done(QDialog::Rejected);
}

void frmAddStreetLightBill::reject()
{
    // Escape, or closing the form from code: the same as Cancel.
    btnCancel_Click();
}

void frmAddStreetLightBill::Form_Activate()
{
    UserCanceled = false;
    // A later activation (a message box closed over the form, the clerk back
    // from another window) leaves the focus where it was, so a refused box
    // keeps it.
    const bool first = !activated_;
    activated_ = true;
    applyStateRule(first);
    if (first && txtAmount->isEnabled() && SingleEntry)
        txtAmount->setFocus();
}

bool frmAddStreetLightBill::event(QEvent* e)
{
    // An activation that arrives after the form was left changes nothing
    // (it would clear the Cancel flag).
    if (e->type() == QEvent::WindowActivate && isVisible())
        Form_Activate();
    return QDialog::event(e);
}

void frmAddStreetLightBill::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        activated_ = false;
    // A window that is never activated (no window manager) still starts
    // as an activated one would.
    Form_Activate();
}

void frmAddStreetLightBill::StatusBar1_PanelClick(const QString& key)
{
    if (key != QLatin1String("About"))
        return;
    lh::plugin::frmAbout about(about_, this);
    about.exec();
}

bool frmAddStreetLightBill::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == panel1) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            StatusBar1_PanelClick(watched->property("Key").toString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lampwick
