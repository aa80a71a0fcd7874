/*
 * Builds a bank deposit from the checks and cash on hand. The draft is loaded from the program
 * database; the clerk ticks checks and enters cash, number and date; readFields copies those
 * entries into the draft, and RecalcDeposit shows the draft's figures in the read-only boxes. The
 * updating_ flag marks values the code writes itself, so that the boxes' Changed signals are not
 * taken as typing. On each showing Form_Load runs once and Form_Activate runs every time. Print
 * previews a report and records the exact request printed, and Accept refuses to go on if the
 * deposit has changed since then.
 */
#include "levyhall/funds/frmmakedeposit.h"

#include "levyhall/funds/depositreport.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screennotices.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"
#include "platform/ui/escapekey.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The object name of the window, used as its name.
const QString kForm = QStringLiteral("frmMakeDeposit");
const QString kMoneyShown = lh::formats::Money;
const QString kMoneyEdit = lh::formats::MoneyEdit;
// One write action shared by both calls to AcceptDeposit in btnAccept_Click, the first try and the
// retry that allows a duplicate number.
const WriteAction kAcceptDeposit("frmMakeDeposit/Accept", "accepting the deposit");

// Indexes both txtNum_ and specs, so the order of this enum must match the order of the specs
// rows.
enum Figure { CashOnHand, CashToDeposit, ChecksOnHand, ChecksToDeposit, TotalDeposit, OnHandCount, SelectedCount, DepositNumber };

// Boxes take money as a double; conversions elsewhere go through lh::Currency.
QVariant money(lh::Currency c) { return QVariant::fromValue(c.toDouble()); }

// A number box's value as money: none while empty or holding text that is
// no number (its press names the box).
std::optional<lh::Currency> moneyOf(FormattedBox* box)
{
    // Returns none for an empty box and for one whose text is no number; refused() later checks
    // Valid() on its own so that such a box is named.
    if (!box->Valid() || box->IsEmpty())
        return std::nullopt;
    return lh::EnteredMoney(box->Value());
}

} // namespace

frmMakeDeposit::frmMakeDeposit(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Create Bank Deposit"));

    // Column 0 holds the tick, with the check's id in Qt::UserRole; columns 1 to 4 are display
    // text only.
    grdChecks_ = new QTableWidget(0, 5, this);
    grdChecks_->setObjectName(QStringLiteral("grdChecks"));
    grdChecks_->setHorizontalHeaderLabels(
        {QStringLiteral("Selected"), QStringLiteral("Check Number"), QStringLiteral("Amount"), QStringLiteral("Owner"), QStringLiteral("Date")});
    grdChecks_->verticalHeader()->hide();
    grdChecks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdChecks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdChecks_->setTabKeyNavigation(false); // Tab goes on to the buttons
    grdChecks_->horizontalHeader()->setStretchLastSection(true);
    // itemChanged also fires while fillChecks sets items, which is why fillChecks blocks the
    // table's signals; only the clerk's ticks reach checkTicked.
    connect(grdChecks_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { checkTicked(item); });
    // A payment posted elsewhere reloads the checks and figures while this window exists, whether
    // or not it is shown.
    connect(&ScreenNotices::instance(), &ScreenNotices::PaymentPosted, this, &frmMakeDeposit::Update);

    struct Spec {
        const char* caption;
        QString shown, edit;
        bool entered;
    };
    // Only Cash to Deposit and Deposit Number are entered; every other box is made read-only
    // below. The two count boxes have no caption of their own.
    const Spec specs[8] = {
        {"Cash OnHand", kMoneyShown, kMoneyEdit, false},
        {"Cash to Deposit", kMoneyShown, kMoneyEdit, true},
        {"Total Checks OnHand", kMoneyShown, kMoneyEdit, false},
        {"Total Checks to Deposit", kMoneyShown, kMoneyEdit, false},
        {"Total Deposit Amount", kMoneyShown, kMoneyEdit, false},
        {"", QStringLiteral("##0"), QStringLiteral("##0"), false},
        {"", QStringLiteral("##0"), QStringLiteral("##0"), false},
        {"Deposit Number", QStringLiteral("####0;;"), QStringLiteral("####0"), true},
    };
    // A figure typed by the clerk (not one shown by the recomputation).
    auto typed = [this] {
        // Values written by the code (recomputed figures, proposed number, reset cash) arrive here
        // under updating_ and are ignored; otherwise showing a figure would read the fields and
        // recalculate again.
        if (updating_)
            return;
        readFields();
        RecalcDeposit();
    };
    for (int i = 0; i < 8; ++i) {
        auto* box = new FormattedBox(FormattedBox::Number, this);
        // Connected before typed, so Qt runs this first and numberTyped_ is already set when
        // typed's readFields decides whether the number is the clerk's. The OR keeps the flag set
        // until proposeNumber clears it.
        if (i == DepositNumber)
            connect(box, &FormattedBox::Changed, this, [this] { numberTyped_ = numberTyped_ || !updating_; });
        box->setObjectName(QStringLiteral("txtNum%1").arg(i));
        box->SetFormats(specs[i].shown, specs[i].edit);
        lh::SetReadOnlyBox(box, !specs[i].entered);
        box->setAlignment(Qt::AlignRight);
        SetFocusColors(box);
        connect(box, &FormattedBox::Changed, this, typed);
        txtNum_[i] = box;
    }
    DepositDate_ = new FormattedBox(FormattedBox::Date, this);
    DepositDate_->setObjectName(QStringLiteral("DepositDate"));
    DepositDate_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    SetFocusColors(DepositDate_);
    connect(DepositDate_, &FormattedBox::Changed, this, typed);

    // Each button runs its slot through RunHandler under the name "<name>_Click", e.g.
    // "btnAccept_Click".
    auto button = [this](const char* name, const char* caption, void (frmMakeDeposit::*slot)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, slot, name] {
            RunHandler(this, QStringLiteral("%1_Click").arg(QString::fromLatin1(name)), [this, slot] { (this->*slot)(); });
        });
        return b;
    };
    btnSelectAll_ = button("btnSelectAll", "Select All Checks", &frmMakeDeposit::btnSelectAll_Click);
    btnUnselectAll_ = button("btnUnselectAll", "Unselect All Checks", &frmMakeDeposit::btnUnselectAll_Click);
    btnFillCashDeposit_ = button("btnFillCashDeposit", "> >", &frmMakeDeposit::btnFillCashDeposit_Click);
    btnFillCashDeposit_->setToolTip(QStringLiteral("Transfer All Cash OnHand"));
    btnPrintDeposit_ = button("btnPrintDeposit", "Print Deposit Report", &frmMakeDeposit::btnPrintDeposit_Click);
    btnAccept_ = button("btnAccept", "Accept Deposit", &frmMakeDeposit::btnAccept_Click);
    btnCancel_ = button("btnCancel", "Cancel", &frmMakeDeposit::btnCancel_Click);
    // Escape clicks Cancel, so it takes the same printed-deposit prompt.
    lh::EscapeClicks(this, btnCancel_);

    auto* figures = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    figures->addWidget(label(QStringLiteral("Cash OnHand")), 0, 0);
    figures->addWidget(txtNum_[CashOnHand], 0, 1);
    figures->addWidget(btnFillCashDeposit_, 0, 2);
    figures->addWidget(label(QStringLiteral("Cash to Deposit")), 0, 3);
    figures->addWidget(txtNum_[CashToDeposit], 0, 4);
    figures->addWidget(label(QStringLiteral("Total Checks OnHand")), 1, 0);
    figures->addWidget(txtNum_[ChecksOnHand], 1, 1);
    figures->addWidget(txtNum_[OnHandCount], 1, 2);
    figures->addWidget(label(QStringLiteral("Total Checks to Deposit")), 1, 3);
    figures->addWidget(txtNum_[ChecksToDeposit], 1, 4);
    figures->addWidget(txtNum_[SelectedCount], 1, 5);
    figures->addWidget(label(QStringLiteral("Total Deposit Amount")), 2, 3);
    figures->addWidget(txtNum_[TotalDeposit], 2, 4);
    figures->addWidget(label(QStringLiteral("Deposit Number")), 3, 0);
    figures->addWidget(txtNum_[DepositNumber], 3, 1);
    figures->addWidget(label(QStringLiteral("Deposit Date")), 3, 3);
    figures->addWidget(DepositDate_, 3, 4);

    auto* selection = new QHBoxLayout;
    selection->addWidget(btnSelectAll_);
    selection->addWidget(btnUnselectAll_);
    selection->addStretch();
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(btnPrintDeposit_);
    actions->addWidget(btnAccept_);
    actions->addWidget(btnCancel_);

    auto* main = new QVBoxLayout(this);
    main->addWidget(grdChecks_, 1);
    main->addLayout(selection);
    main->addLayout(figures);
    main->addLayout(actions);
    resize(760, 520);
    lh::OpenWithinScreen(this);
    lh::SetTabOrder({grdChecks_, btnSelectAll_, btnUnselectAll_, btnFillCashDeposit_, txtNum_[CashToDeposit],
                     txtNum_[DepositNumber], DepositDate_, btnPrintDeposit_, btnAccept_, btnCancel_});
    // Before the first showing: new window flags hide a shown window and
    // show it again, which would load the screen a second time inside its
    // own first showing.
    DisableCloseButton(this);
}

frmMakeDeposit::~frmMakeDeposit() = default;

// ---- load, activation, Clear, Update --------------------------------------------------------

void frmMakeDeposit::showEvent(QShowEvent* e)
{
    // Form_Load runs only until it sets loaded_; Form_Activate runs on every showing, including
    // the first, right after the load.
    QWidget::showEvent(e);
    if (!loaded_)
        RunHandler(this, QStringLiteral("Form_Load"), [this] { Form_Load(); });
    RunHandler(this, QStringLiteral("Form_Activate"), [this] { Form_Activate(); });
}

void frmMakeDeposit::Form_Load()
{
    // The date is set under updating_ so that the load does not run readFields and RecalcDeposit
    // before any checks are loaded.
    updating_ = true;
    DepositDate_->SetValue(lh::appClock().now().date().startOfDay(Qt::UTC));
    updating_ = false;
    loaded_ = true;
    // The activation that follows proposes the number and reads the checks.
}

void frmMakeDeposit::Form_Activate()
{
    // A number this screen proposed, not yet printed, follows the deposits
    // other workstations made meanwhile; one the clerk typed stays.
    if (!printed_ && !numberTyped_) {
        // Runs on the first showing and whenever the number is neither printed nor typed;
        // readFields then clears the draft's number, because a proposed number is not the clerk's.
        proposeNumber();
        readFields();
    }
    Update();
}

void frmMakeDeposit::proposeNumber()
{
    // Restores the earlier updating_ value rather than clearing it, so a caller already inside a
    // filling step stays protected.
    const bool was = updating_;
    updating_ = true;
    const std::optional<qint64> next = lh::engine::NextDepositNumber(ProgramDatabase());
    // With no next number the box is emptied; the deposit then has no number until Accept assigns
    // one.
    txtNum_[DepositNumber]->SetValue(next ? QVariant(*next) : lh::Null());
    updating_ = was;
    // Whatever the clerk typed before is now replaced by a proposed number, so it is no longer
    // theirs.
    numberTyped_ = false;
}

void frmMakeDeposit::Clear()
{
    // Resets the cash to 0 and the date to today without triggering typed; the single readFields
    // and RecalcDeposit below then pick up both values.
    updating_ = true;
    txtNum_[CashToDeposit]->SetValue(0);
    DepositDate_->SetValue(lh::appClock().now().date().startOfDay(Qt::UTC));
    updating_ = false;
    // Forgetting the printed request lets Form_Activate propose numbers again and lets Cancel
    // leave without asking.
    depositPrinted_ = false;
    printed_.reset();
    readFields();
    RecalcDeposit();
}

void frmMakeDeposit::Update()
{
    // Reload, refill and recalculate run as one handler, so a failing read is reported under
    // "Update" and stops the steps after it.
    RunHandler(this, QStringLiteral("Update"), [this] {
        draft_.load(ProgramDatabase());
        fillChecks();
        RecalcDeposit();
    });
}

// ---- the check list --------------------------------------------------------------------------

void frmMakeDeposit::fillChecks()
{
    // Without the blocker, each setCheckState below would call checkTicked and recalculate once
    // per row.
    const QSignalBlocker block(grdChecks_);
    const QList<lh::engine::DepositCheck>& checks = draft_.checks();
    grdChecks_->setRowCount(int(checks.size()));
    for (int r = 0; r < checks.size(); ++r) {
        const lh::engine::DepositCheck& c = checks[r];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Ticks come from the draft's selection after the reload, not from the rows replaced here.
        tick->setCheckState(draft_.isSelected(c.id) ? Qt::Checked : Qt::Unchecked);
        tick->setData(Qt::UserRole, c.id);
        grdChecks_->setItem(r, 0, tick);
        const QString texts[4] = {c.number, lh::Format(c.amount, lh::formats::Currency), c.owner,
                                  c.dateReceived.isValid() ? lh::Format(c.dateReceived, lh::formats::ShortDate) : QString()};
        for (int k = 0; k < 4; ++k) {
            auto* item = new QTableWidgetItem(texts[k]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (k == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdChecks_->setItem(r, k + 1, item);
        }
    }
}

void frmMakeDeposit::checkTicked(QTableWidgetItem* item)
{
    // Only the tick column carries a check id and a state to copy into the draft.
    if (!item || item->column() != 0)
        return;
    draft_.setSelected(item->data(Qt::UserRole).toLongLong(), item->checkState() == Qt::Checked);
    RecalcDeposit();
}

// ---- figures -----------------------------------------------------------------------------------

void frmMakeDeposit::readFields(bool forSlip)
{
    // An empty or non-numeric cash box gives the draft no cash amount.
    draft_.setCash(moneyOf(txtNum_[CashToDeposit]));
    const FormattedBox* number = txtNum_[DepositNumber];
    // The number goes to the deposit as the clerk's own only when typed or
    // printed on the slip; one only proposed is left to Accept, which takes
    // the next free number inside its transaction.
    const bool clerks = numberTyped_ || printed_ || forSlip;
    // Example: proposed number 42, untyped and unprinted, so the draft gets no number and Accept
    // takes the next free one. Typed 42, so the draft gets DepositNumberOf(42). An empty box gives
    // no number in either case.
    draft_.setDepositNumber(!clerks || number->IsEmpty() ? std::nullopt : lh::engine::DepositNumberOf(number->Value()));
    // An invalid or empty date reaches the draft as a null QDate.
    draft_.setDate(DepositDate_->Valid() && !DepositDate_->IsEmpty() ? DepositDate_->Value().toDateTime().date() : QDate());
}

void frmMakeDeposit::showFigure(int index, const QVariant& value)
{
    txtNum_[index]->SetValue(value);
}

void frmMakeDeposit::RecalcDeposit()
{
    RunHandler(this, QStringLiteral("RecalcDeposit"), [this] {
        const lh::engine::DepositFigures f = draft_.figures();
        {
            // The rollback restores updating_ even if a SetValue throws; while it is set, the
            // boxes' Changed signals do not run typed again.
            const QScopedValueRollback filling(updating_, true);
            showFigure(CashOnHand, money(f.cashOnHand));
            showFigure(ChecksOnHand, money(f.checksOnHand));
            showFigure(ChecksToDeposit, money(f.checksToDeposit));
            showFigure(OnHandCount, f.checksOnHandCount);
            showFigure(SelectedCount, f.checksToDepositCount);
            showFigure(TotalDeposit, money(f.totalDeposit));
        }
        // Print and Accept are greyed only while there is nothing to
        // deposit, never for what was typed: pressed, they name the box
        // that is wrong (refused).
        const bool ready = f.blocked != lh::engine::DepositFigures::NothingToDeposit ||
                           !txtNum_[CashToDeposit]->Valid();
        btnPrintDeposit_->setEnabled(ready);
        btnAccept_->setEnabled(ready);
    });
}

// ---- buttons -----------------------------------------------------------------------------------

void frmMakeDeposit::btnSelectAll_Click()
{
    // The check list is redrawn from the draft, since the draft's selection changed without any
    // item changing.
    draft_.selectAll();
    fillChecks();
    RecalcDeposit();
}

void frmMakeDeposit::btnUnselectAll_Click()
{
    draft_.unselectAll();
    fillChecks();
    RecalcDeposit();
}

void frmMakeDeposit::btnFillCashDeposit_Click()
{
    // Written outside updating_ on purpose: the box's Changed runs typed, which reads the new cash
    // and recalculates.
    txtNum_[CashToDeposit]->SetValue(money(draft_.cashOnHand()));
}

void frmMakeDeposit::btnPrintDeposit_Click()
{
    ReportEngine* engine = CR1();
    // With no report engine nothing is read, checked or recorded as printed.
    if (!engine) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    // forSlip makes even a proposed number the deposit's own, because it is about to appear on the
    // slip.
    readFields(true);
    if (refused())
        return;
    // The request is taken before the preview; Accept compares it with a new request to detect any
    // change since printing.
    const lh::engine::DepositRequest request = draft_.request();
    // With no number in the draft, the report is given 0 as its number.
    engine->Preview(DepositReportJob(draft_, draft_.depositNumber().value_or(0)));
    MouseNormal();
    // From now on readFields keeps the number as the clerk's, and Form_Activate no longer proposes
    // a new one.
    printed_ = request;
    depositPrinted_ = true;
}

bool frmMakeDeposit::refused()
{
    // In the order of the boxes: the cash, the number, the date.
    FormattedBox* cash = txtNum_[CashToDeposit];
    // Checked in box order, so the first wrong box is the one named.
    if (!cash->Valid()) {
        RefuseAtBox(cash, cash->NotTakenText(QStringLiteral("Cash to Deposit")), windowTitle());
        return true;
    }
    const lh::engine::DepositFigures f = draft_.figures();
    // The draft's own judgement of the cash amount, reported at the cash box.
    if (!f.cashProblem.isEmpty()) {
        RefuseAtBox(cash, f.cashProblem, windowTitle());
        return true;
    }
    if (numberRefused())
        return true;
    if (!DepositDate_->Valid() || DepositDate_->IsEmpty()) {
        RefuseAtBox(DepositDate_, DepositDate_->NotTakenText(QStringLiteral("Deposit Date")), windowTitle());
        return true;
    }
    // Nothing to deposit: the buttons are greyed.
    return f.blocked == lh::engine::DepositFigures::NothingToDeposit;
}

bool frmMakeDeposit::numberRefused()
{
    // A number that is no deposit number (2.5, 19 digits, 0) is refused, never
    // rounded, cut or replaced by the next one.
    FormattedBox* number = txtNum_[DepositNumber];
    // EntryTaken handles text that is no number; the checks below handle numbers that are no
    // deposit number.
    if (!lh::EntryTaken(number, windowTitle()))
        return true; // typed text that is no number at all
    // An empty box is accepted, leaving the number to Accept.
    if (number->IsEmpty() || lh::engine::DepositNumberOf(number->Value()))
        return false;
    RefuseAtBox(number, lh::engine::DepositNumberRefusalText(), windowTitle());
    return true;
}

void frmMakeDeposit::workOutAgain()
{
    lh::db::Connection& db = ProgramDatabase();
    draft_.load(db);
    fillChecks();
    // A negative on-hand amount counts as zero. Example: cash 500 with 300 on hand, so the box is
    // set to 300.
    const lh::Currency onHand = std::max(draft_.cashOnHand(), lh::Currency());
    updating_ = true;
    // Written under updating_; the readFields below picks up the capped amount once, after the new
    // number is proposed.
    if (draft_.cash() && *draft_.cash() > onHand)
        txtNum_[CashToDeposit]->SetValue(money(onHand));
    updating_ = false;
    // A number the clerk typed is kept even after a refusal.
    if (!numberTyped_)
        proposeNumber();
    readFields();
    RecalcDeposit();
}

void frmMakeDeposit::btnAccept_Click()
{
    readFields();
    if (refused())
        return;
    const lh::engine::DepositRequest request = draft_.request();
    // Any change since printing (checks, cash, number or date) makes the request differ, and then
    // nothing is written.
    if (printed_ && *printed_ != request) {
        lh::MsgBox(QStringLiteral("The deposit has changed since its report was printed.\r\n\r\n"
                                  "Please print the deposit report again before you accept the deposit."),
                   lh::vbExclamation, QStringLiteral("Make Deposit?"));
        return;
    }
    // An empty cash box is described as "No Cash"; otherwise the draft's amount is used, with zero
    // when the draft has none.
    const QString cash = txtNum_[CashToDeposit]->IsEmpty()
                             ? QStringLiteral("No Cash")
                             : lh::Format(draft_.cash().value_or(lh::Currency()), lh::formats::MoneyInText) + QStringLiteral(" in Cash");
    const QStringList lines = {
        QStringLiteral("This Action will make a Bank Deposit for the Following..."),
        QString(),
        QStringLiteral("    ") + txtNum_[SelectedCount]->text() + QStringLiteral(" Check(s) Totalling ") + txtNum_[ChecksToDeposit]->text(),
        QStringLiteral("    ") + cash,
        QStringLiteral("    ================================"),
        QStringLiteral("    For a Total Deposit of ") + txtNum_[TotalDeposit]->text(),
        QString(),
        QStringLiteral("Is this the Action you wish to take?"),
    };
    // No and Cancel both leave without writing anything.
    if (lh::MsgBox(lines.join(QStringLiteral("\r\n")), lh::vbYesNoCancel | lh::vbQuestion, QStringLiteral("Make Deposit?")) != lh::vbYes)
        return;

    lh::db::Connection& db = ProgramDatabase();
    lh::engine::AcceptOutcome out;
    // A step that does not finish OK ends the accept; the draft and boxes stay as they were.
    if (RunDataStep(kAcceptDeposit, [&] { out = lh::engine::AcceptDeposit(db, request); }) != lh::vbOK)
        return;
    if (out.status == lh::engine::AcceptOutcome::DuplicateNumber) {
        // The second button is the default, so Enter declines a duplicate number.
        if (lh::MsgBox(lh::engine::AcceptRefusalText(out) + QStringLiteral("\r\n\r\nAccept the deposit with this number anyway?"),
                       lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Make Deposit?")) != lh::vbYes)
            return;
        if (RunDataStep(kAcceptDeposit, [&] { out = lh::engine::AcceptDeposit(db, request, lh::engine::AllowDuplicateNumber); }) !=
            lh::vbOK)
            return;
    }
    // On any other refusal the screen is rebuilt from the database by workOutAgain, keeping a
    // typed number.
    if (out.status != lh::engine::AcceptOutcome::Accepted) {
        lh::MsgBox(lh::engine::AcceptRefusalText(out), lh::vbExclamation, QStringLiteral("Make Deposit?"));
        RunHandler(this, QStringLiteral("btnAccept_Click"), [this] { workOutAgain(); });
        return;
    }
    // A number only proposed may have been taken meanwhile by another
    // workstation: the clerk learns the one the deposit got.
    const qint64 shown = txtNum_[DepositNumber]->Value().toLongLong();
    // Only a number proposed and not sent with the request can differ. Example: 42 was shown,
    // another workstation took it, and the deposit got 43.
    const QString numbered = !request.depositNumber && !txtNum_[DepositNumber]->IsEmpty() && out.depositNumber != shown
                                 ? QStringLiteral("\r\n\r\nIt is deposit number %1 (number %2 was taken meanwhile by another "
                                                  "deposit).")
                                       .arg(out.depositNumber)
                                       .arg(shown)
                                 : QString();

    // The deposit is in: a fresh one is prepared for the next showing.
    draft_.load(db);
    fillChecks();
    // The cash reset is kept out of typed; the readFields and RecalcDeposit below pick it up after
    // the new number is proposed.
    updating_ = true;
    txtNum_[CashToDeposit]->SetValue(0);
    updating_ = false;
    proposeNumber();
    readFields();
    RecalcDeposit();
    printed_.reset();
    depositPrinted_ = false;
    // Records the accepted deposit's id; Cancel sets it back to 0.
    newDepositID_ = out.depositId;
    lh::MsgBox(QStringLiteral("Your Bank Deposit has been Accepted.") + numbered, lh::vbInformation | lh::vbOKOnly,
               QStringLiteral("Deposit Accepted"));
    // Sent only after the deposit is accepted and the screen is reset.
    emit ScreenNotices::instance().DepositAccepted();
    // The window is only hidden, so the same object, with its fresh draft, serves the next
    // showing.
    hide();
}

void frmMakeDeposit::btnCancel_Click()
{
    // Only a printed deposit asks before leaving; the second button is the default, and anything
    // but Yes stays on the screen.
    if (depositPrinted_ &&
        lh::MsgBox(QStringLiteral("If you cancel from this screen the deposit you have printed will not be valid.\r\n\r\n"
                                  "Do you wish to cancel?"),
                   lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Cancel Deposit?")) != lh::vbYes)
        return;
    newDepositID_ = 0;
    hide();
}
