/*
 * Defines two service-payment windows. frmAcceptCheckForService is a dialog with three text boxes
 * tied to database columns, two money boxes and a posted-date box. Its Accept Payment press first
 * calls Refused, which checks the boxes in form order. Only when nothing is refused does it build
 * Payment and record it through lh::engine::AcceptServicePayment inside RunDataStep, then accept.
 * Each programmatic showing clears the dialog and dates it today. frmReviewServices is a read-only
 * grid over the qServices query, loaded through SetDataControls on each programmatic showing.
 */
#include "levyhall/funds/frmservices.h"

#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"
#include "platform/ui/escapekey.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screenroom.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The display format and the edit format shared by both money boxes.
const QString kMoneyShown = lh::formats::Money;
const QString kMoneyEdit = lh::formats::MoneyEdit;
// The action key and the wording that RunDataStep is given for the write of an accepted payment.
const WriteAction kAcceptService("frmAcceptCheckForService/AcceptPayment", "accepting the service payment");

// The amount in a number box: nullopt while empty; false in `ok` while it
// holds text that is no number.
std::optional<lh::Currency> amountIn(const FormattedBox* box, bool& ok)
{
    // Only ever sets ok to false and never back to true, so callers start it at true and one
    // unreadable box marks the whole payment. For example, with the cash box empty and the check
    // box holding "abc", cash is nullopt and ok stays true, then check is nullopt and ok becomes
    // false.
    if (!box->Valid()) {
        ok = false;
        return std::nullopt;
    }
    if (box->IsEmpty())
        return std::nullopt;
    return lh::EnteredMoney(box->Value());
}

} // namespace

// ---- taking a service payment ---------------------------------------------------------------

frmAcceptCheckForService::frmAcceptCheckForService(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAcceptCheckForService"));
    setWindowTitle(QStringLiteral("Accept Check for Service"));
    // Index-aligned with txtFields_: 0 is Checks.Number, 1 is Services.From and 2 is
    // Services.Services. TieOf in Refused reads these ties back.
    const std::pair<const char*, const char*> columns[] = {{"Checks", "Number"}, {"Services", "From"}, {"Services", "Services"}};
    for (int i = 0; i < 3; ++i) {
        txtFields_[i] = new QLineEdit(this);
        txtFields_[i]->setObjectName(QStringLiteral("txtFields%1").arg(i));
        TieToColumn(txtFields_[i], QString::fromLatin1(columns[i].first), QString::fromLatin1(columns[i].second));
        SetFocusColors(txtFields_[i]);
    }
    auto money = [this](const QString& name) {
        auto* f = new FormattedBox(FormattedBox::Number, this);
        f->setObjectName(name);
        f->SetFormats(kMoneyShown, kMoneyEdit);
        f->setAlignment(Qt::AlignRight);
        SetFocusColors(f);
        return f;
    };
    txtNum0_ = money(QStringLiteral("txtNum0"));
    txtNum1_ = money(QStringLiteral("txtNum1"));
    DatePosted_ = new FormattedBox(FormattedBox::Date, this);
    DatePosted_->setObjectName(QStringLiteral("DatePosted"));
    DatePosted_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    SetFocusColors(DatePosted_);

    btnAcceptPayment_ = new QPushButton(QStringLiteral("Accept Payment"), this);
    btnAcceptPayment_->setObjectName(QStringLiteral("btnAcceptPayment"));
    // With autoDefault off, Enter in a box does not press either button.
    btnAcceptPayment_->setAutoDefault(false);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel "), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    connect(btnAcceptPayment_, &QPushButton::clicked, this, &frmAcceptCheckForService::btnAcceptPayment_Click);
    connect(btnCancel_, &QPushButton::clicked, this, &frmAcceptCheckForService::btnCancel_Click);

    auto* g = new QGridLayout;
    auto row = [&](int r, const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, this), r, 0);
        g->addWidget(w, r, 1);
    };
    row(0, QStringLiteral("From"), txtFields_[1]);
    row(1, QStringLiteral("Service Performed"), txtFields_[2]);
    row(2, QStringLiteral("Posted Date"), DatePosted_);
    row(3, QStringLiteral("Cash Amount"), txtNum0_);
    row(4, QStringLiteral("Check Number"), txtFields_[0]);
    row(5, QStringLiteral("Check Amount"), txtNum1_);
    g->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAcceptPayment_);
    buttons->addWidget(btnCancel_);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttons);
    // Tab follows the boxes down the dialog, then the buttons.
    QWidget* const order[] = {txtFields_[1], txtFields_[2], DatePosted_, txtNum0_, txtFields_[0], txtNum1_,
                             btnAcceptPayment_, btnCancel_};
    // Chains each widget in the array to the next, so Tab runs through all eight in order.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    DisableCloseButton(this);
    // Cleared here too, so the dialog is already empty and dated today before its first showing.
    Clear();
    resize(440, 260);
}

void frmAcceptCheckForService::Clear()
{
    for (QLineEdit* t : txtFields_)
        t->clear();
    txtNum0_->SetValue(lh::Null());
    txtNum1_->SetValue(lh::Null());
    DatePosted_->SetValue(lh::naive(lh::appClock().now().date()));
}

std::optional<lh::engine::ServicePayment> frmAcceptCheckForService::Payment() const
{
    // Both amounts are read before any return, so ok reflects both boxes. An empty date leaves
    // dateReceived unset, while an unreadable date gives nullopt.
    bool ok = true;
    lh::engine::ServicePayment p;
    p.checkNumber = txtFields_[0]->text();
    p.from = txtFields_[1]->text();
    p.services = txtFields_[2]->text();
    p.cash = amountIn(txtNum0_, ok);
    p.checkAmount = amountIn(txtNum1_, ok);
    if (!DatePosted_->Valid())
        return std::nullopt;
    if (!DatePosted_->IsEmpty())
        p.dateReceived = DatePosted_->Value().toDateTime();
    if (!ok)
        return std::nullopt;
    return p;
}

std::optional<frmAcceptCheckForService::Refusal> frmAcceptCheckForService::Refused() const
{
    using lh::engine::ServiceRefusal;
    // The payment's own rules, over what the boxes hold that they can read
    // (a box holding what it cannot read is named at its own place below).
    lh::engine::ServicePayment p;
    // Builds the payment only from what can be read; unreadable amounts stay unset and an
    // unreadable or empty date is left out, so the rule check still runs.
    bool readable = true;
    p.checkNumber = txtFields_[0]->text();
    p.from = txtFields_[1]->text();
    p.services = txtFields_[2]->text();
    p.cash = amountIn(txtNum0_, readable);
    p.checkAmount = amountIn(txtNum1_, readable);
    if (DatePosted_->Valid() && !DatePosted_->IsEmpty())
        p.dateReceived = DatePosted_->Value().toDateTime();
    // The engine returns a single rule refusal, and the switch maps it to the one box it concerns.
    const ServiceRefusal why = lh::engine::CheckServicePayment(p);
    QWidget* ruleBox = nullptr;
    switch (why) {
    case ServiceRefusal::None:
        break;
    case ServiceRefusal::NoPayer:
        ruleBox = txtFields_[1];
        break;
    case ServiceRefusal::NoDate:
        ruleBox = DatePosted_;
        break;
    case ServiceRefusal::NegativeCash:
    case ServiceRefusal::CashRefused:
    case ServiceRefusal::NothingReceived:
        ruleBox = txtNum0_;
        break;
    case ServiceRefusal::CheckWithoutNumber:
        ruleBox = txtFields_[0];
        break;
    case ServiceRefusal::NegativeCheck:
    case ServiceRefusal::CheckRefused:
    case ServiceRefusal::NumberWithoutCheck:
        ruleBox = txtNum1_;
        break;
    }
    // The boxes in the form's order, each with its own captions.
    const std::pair<QWidget*, const char*> boxes[] = {{txtFields_[1], "From"},       {txtFields_[2], "Service Performed"},
                                                      {DatePosted_, "Posted Date"},   {txtNum0_, "Cash Amount"},
                                                      {txtFields_[0], "Check Number"}, {txtNum1_, "Check Amount"}};
    // Each box is checked in turn: its column's limits, then unreadable text or an empty date,
    // then the rule refusal if this is its box. So an earlier box's problem always wins. For
    // example, with Posted Date empty and Check Amount holding "abc", the date (third) is named,
    // not the amount (sixth), unless an earlier box's column refuses first.
    for (const auto& [box, caption] : boxes) {
        if (const std::optional<ColumnTie> tie = TieOf(box)) {
            // Reads the widget's user property, the value that widget type exposes as its main
            // one.
            const QVariant value = box->metaObject()->userProperty().read(box);
            if (auto why = ColumnRefusal(box, value, ColumnOf(ProgramDatabase(), tie->table, tie->column), QString::fromLatin1(caption)))
                return Refusal{box, *why};
        }
        // An empty Posted Date is refused here even when the payment's rules did not name it.
        if (auto* typed = qobject_cast<FormattedBox*>(box); typed && (!typed->Valid() || (typed == DatePosted_ && typed->IsEmpty())))
            return Refusal{box, typed->NotTakenText(QString::fromLatin1(caption))};
        if (box == ruleBox)
            return Refusal{box, lh::engine::ServiceRefusalText(why, p)};
    }
    return std::nullopt;
}

void frmAcceptCheckForService::btnAcceptPayment_Click()
{
    RunHandler(this, QStringLiteral("btnAcceptPayment_Click"), [&] {
        // The button is never greyed for what was typed: its press names
        // the box that is wrong (the first in the form's order), and what
        // was typed stays to be put right.
        if (const std::optional<Refusal> refused = Refused()) {
            RefuseAtBox(refused->box, refused->text);
            return;
        }
        // Dereferencing is sound here: Refused returns nothing only when every FormattedBox is
        // Valid, and those are the only cases in which Payment returns nullopt.
        const lh::engine::ServicePayment p = *Payment();
        lh::engine::ServiceOutcome out;
        // Any result other than vbOK leaves the dialog open with what was typed.
        if (RunDataStep(kAcceptService, [&] { out = lh::engine::AcceptServicePayment(ProgramDatabase(), p); }) != lh::vbOK)
            return;
        // The engine can still refuse at write time; the message is shown and the dialog stays
        // open.
        if (!out.accepted()) {
            lh::MsgBox(lh::engine::ServiceRefusalText(out.refusal, p), lh::vbExclamation);
            return;
        }
        accept();
    });
}

void frmAcceptCheckForService::btnCancel_Click() { reject(); }

void frmAcceptCheckForService::showEvent(QShowEvent* e)
{
    // Only a programmatic show resets the form. A spontaneous one from the window system, such as
    // a restore, keeps what was typed.
    if (!e->spontaneous()) {
        Clear();
        txtFields_[1]->setFocus();
    }
    QDialog::showEvent(e);
}

// ---- the list of service payments ----------------------------------------------------------

frmReviewServices::frmReviewServices(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmReviewServices"));
    setWindowTitle(QStringLiteral("Services"));
    daoMain_ = new lh::db::DataSource(this);
    daoMain_->setObjectName(QStringLiteral("daoMain"));
    daoMain_->setReadOnly(true);
    // Ordering by ID after DateReceived keeps payments from the same day in a stable order.
    daoMain_->setRecordSource("Select * From qServices Order By DateReceived, ID");

    grdServices_ = new lh::Grid(this);
    grdServices_->setObjectName(QStringLiteral("grdServices"));
    grdServices_->setDataSource(daoMain_);
    grdServices_->addColumn(QStringLiteral("DateReceived"), QStringLiteral("Date Received"))
        ->setNumberFormat(lh::formats::ShortDate);
    grdServices_->addColumn(QStringLiteral("From"), QStringLiteral("From"))->setWidth(160);
    grdServices_->addColumn(QStringLiteral("Services"), QStringLiteral("Services"))->setWidth(200);
    grdServices_->addColumn(QStringLiteral("CheckNumber"), QStringLiteral("CheckNumber"));
    // Check, cash and total columns share the currency format and right alignment.
    for (const auto& [field, caption] : {std::pair{"CheckAmount", "Check Amount"}, std::pair{"CashAmount", "Cash Amount"},
                                         std::pair{"total", "Total"}}) {
        lh::GridColumn* c = grdServices_->addColumn(QString::fromLatin1(field), QString::fromLatin1(caption));
        c->setNumberFormat(lh::formats::Currency);
        c->setAlignment(Qt::AlignRight);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(grdServices_);
    resize(qMax(900, sizeHint().width()), 420); // every column in sight, Total too, beside the scroll bar the rows bring
    lh::OpenWithinScreen(this);
    lh::EscapeCloses(this); // as its close box, its only way out
}

void frmReviewServices::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        // Spontaneous shows skip the reload, so the grid is read again only when the screen is
        // shown by the program.
        RunHandler(this, QStringLiteral("Form_Load"), [this] { SetDataControls(this); });
    }
    QWidget::showEvent(e);
}
