#include "levyhall/funds/frmbankdeposits.h"

#include "levyhall/engine/deposits.h"
#include "levyhall/funds/depositreport.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/screennotices.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/grid/grid.h"
#include "platform/db/shownrow.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMoneyShown = lh::formats::MoneyBareZero;
const QString kMoneyEdit = lh::formats::MoneyEditSigned;

// The writes of the shared file this screen's presses start (RunDataStep).
const WriteAction kCleared("frmBankDeposits/ClearedBank", "marking the check cleared or not");
const WriteAction kMarkAllCleared("frmBankDeposits/MarkAllCleared", "marking the deposit's checks cleared");
const WriteAction kChangeDeposit("frmBankDeposits/ChangeDeposit", "saving the deposit's changes");

lh::Currency moneyOf(const QVariant& v)
{
    if (!v.isValid() || lh::IsNull(v) || v.toString().trimmed().isEmpty())
        return {};
    return lh::CCur(v);
}

bool hasCurrent(lh::db::DataSource* src)
{
    lh::db::Recordset& rs = src->recordset();
    return rs.isOpen() && !rs.isEmpty() && !rs.bof() && !rs.eof();
}

} // namespace

RecordScreenSetup frmBankDeposits::ScreenSetup()
{
    RecordScreenSetup s;
    s.recordSource = "BankDeposits";
    s.tableName = QStringLiteral("BankDeposits");
    s.caption = QStringLiteral("Bank Deposits");
    s.addButton = true;
    s.findButton = true;
    s.printButton = true;
    s.closeBox = false;
    s.requestable = true;
    s.recordName = QStringLiteral("deposit");
    return s;
}

frmBankDeposits::frmBankDeposits(QWidget* parent) : RecordScreen(QStringLiteral("frmBankDeposits"), ScreenSetup(), parent)
{
    setWindowTitle(QStringLiteral("Review Bank Deposits"));
    QWidget* b = Body();

    daoChecks_ = new lh::db::DataSource(this);
    daoChecks_->setObjectName(QStringLiteral("daoChecks"));
    daoChecks_->setReadOnly(true);

    auto box = [b](const QString& name, FormattedBox::Kind kind, const QString& shown, const QString& edit) {
        auto* f = new FormattedBox(kind, b);
        f->setObjectName(name);
        f->SetFormats(shown, edit);
        SetFocusColors(f);
        return f;
    };
    txtDates0_ = box(QStringLiteral("txtDates0"), FormattedBox::Date, lh::formats::Date, lh::formats::Date);
    txtNum_[0] = box(QStringLiteral("txtNum0"), FormattedBox::Number, kMoneyShown, kMoneyEdit);
    txtNum_[1] = box(QStringLiteral("txtNum1"), FormattedBox::Number, kMoneyShown, kMoneyEdit);
    txtNum_[2] = box(QStringLiteral("txtNum2"), FormattedBox::Number, kMoneyShown, kMoneyEdit);
    txtNum_[7] = box(QStringLiteral("txtNum7"), FormattedBox::Number, QStringLiteral("####0;;"), QStringLiteral("####0"));
    // The check amount is the sum of the deposit's checks and the deposit
    // total is computed: neither is typed.
    lh::SetReadOnlyBox(txtNum_[1]);
    lh::SetReadOnlyBox(txtNum_[2]);
    for (FormattedBox* f : {txtNum_[0], txtNum_[1], txtNum_[2], txtNum_[7]})
        f->setAlignment(Qt::AlignRight);
    KonBoundFields* bound = KonBoundFields::of(daoMain());
    bound->bind(txtDates0_, QStringLiteral("Date"));
    bound->bind(txtNum_[0], QStringLiteral("CashAmount"));
    bound->bind(txtNum_[1], QStringLiteral("CheckAmount"));
    bound->bind(txtNum_[7], QStringLiteral("DepositNumber"));

    grdChecks_ = new lh::Grid(b);
    grdChecks_->setObjectName(QStringLiteral("grdChecks"));
    grdChecks_->setDataSource(daoChecks_);
    grdChecks_->addColumn(QStringLiteral("DateReceived"), QStringLiteral("Date Received"))->setNumberFormat(lh::formats::ShortDate);
    lh::GridColumn* amount = grdChecks_->addColumn(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount->setNumberFormat(lh::formats::Currency);
    amount->setAlignment(Qt::AlignRight);
    grdChecks_->addColumn(QStringLiteral("Number"), QStringLiteral("Number"));
    grdChecks_->addColumn(QStringLiteral("Owner"), QStringLiteral("Owner"))->setWidth(180);
    grdChecks_->addColumn(QStringLiteral("ClearedBank"), QStringLiteral("Cleared Bank"))->setCheckBox(true);
    lh::GridColumn* cleared = grdChecks_->addColumn(QStringLiteral("DateCleared"), QStringLiteral("Date Cleared"));
    cleared->setNumberFormat(lh::formats::DateWithWeekday);
    // As wide as the date it shows with its day's name.
    cleared->setWidth(qMax(cleared->width(), grdChecks_->fontMetrics().horizontalAdvance(QStringLiteral("Wed 09/30/2026")) + 16));
    grdChecks_->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setVisible(false);
    connect(grdChecks_->view(), &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == ColClearedBank)
            ToggleCleared(i.row());
    });
    connect(grdChecks_, &lh::Grid::keyDown, this, [this](QKeyEvent* e, bool* handled) {
        if (e->key() == Qt::Key_Space && grdChecks_->col() == ColClearedBank && grdChecks_->row() >= 0) {
            *handled = true;
            ToggleCleared(grdChecks_->row());
        }
    });

    btnMarkAllCleared_ = new QPushButton(QStringLiteral("Mark All Checks As Cleared"), b);
    btnMarkAllCleared_->setObjectName(QStringLiteral("btnMarkAllCleared"));
    connect(btnMarkAllCleared_, &QPushButton::clicked, this,
            [this] { RunHandler(this, QStringLiteral("btnMarkAllCleared_Click"), [this] { btnMarkAllCleared_Click(); }); });
    connect(&ScreenNotices::instance(), &ScreenNotices::DepositAccepted, this, &frmBankDeposits::Update);

    lblChecksTotal_ = new QLabel(QStringLiteral("Checks Total"), b);
    lblChecksTotal_->setObjectName(QStringLiteral("lblChecksTotal"));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Date Deposited"), b), 0, 0);
    g->addWidget(txtDates0_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Deposit Number"), b), 0, 2);
    g->addWidget(txtNum_[7], 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Cash Total"), b), 1, 0);
    g->addWidget(txtNum_[0], 1, 1);
    g->addWidget(lblChecksTotal_, 1, 2);
    g->addWidget(txtNum_[1], 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Deposit Total"), b), 2, 2);
    g->addWidget(txtNum_[2], 2, 3);
    auto* v = new QVBoxLayout(b);
    v->addLayout(g);
    v->addWidget(grdChecks_, 1);
    v->addWidget(btnMarkAllCleared_, 0, Qt::AlignLeft);
    lh::SetTabOrder({txtDates0_, txtNum_[7], txtNum_[0], grdChecks_->view(), btnMarkAllCleared_});

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(100);
    connect(Timer1_, &QTimer::timeout, this, [this] { RunHandler(this, QStringLiteral("Timer1_Timer"), [this] { Timer1_Timer(); }); });

    connect(daoMain(), &lh::db::DataSource::currentChanged, this, [this] {
        if (Loaded())
            RunHandler(this, QStringLiteral("daoMain_Reposition"), [this] { Reposition(); });
    });
    // Every column of the checks in sight, where the screen has the room.
    resize(qMax(720, WidthForBody()), 560);
}

void frmBankDeposits::LoadAfterNavigator()
{
    daoChecks_->setConnection(ProgramDatabase());
    KON* kon = KON1();
    connect(kon, &KON::BeforeAdd, this, [this] { onBeforeAdd(); });
    connect(kon, &KON::PrintButtonPressed, this, [this] { RunHandler(this, QStringLiteral("KON1_PrintButtonPressed"), [this] { onPrint(); }); });
    connect(kon, &KON::CheckFields, this, [this](const KonIdField&) {
        if (!RunHandler(this, QStringLiteral("KON1_CheckFields"), [this] { onCheckFields(); }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    connect(kon, &KON::BeforeSave, this, [this](const KonIdField&) {
        RunHandler(this, QStringLiteral("KON1_BeforeSave"), [this] { onBeforeSave(); });
    });
    setWindowTitle(QStringLiteral("Review Bank Deposits"));
    Reposition();
}

void frmBankDeposits::ActivateRefresh()
{
    Reposition();
}

void frmBankDeposits::Update()
{
    RunHandler(this, QStringLiteral("Update"), [this] {
        if (!Loaded())
            Form_Load();
        ReopenRecordset();
        Reposition();
    });
}

qint64 frmBankDeposits::currentDepositId() const
{
    if (!hasCurrent(daoMain()))
        return 0;
    return daoMain()->recordset().value(QStringLiteral("ID")).toLongLong();
}

// The checks of the deposit shown, the count in the caption of the checks
// total and the deposit total.
void frmBankDeposits::Reposition()
{
    if (!hasCurrent(daoMain()))
        return;
    lh::db::Recordset& rs = daoMain()->recordset();
    daoChecks_->setRecordSource(lh::engine::DepositChecksSource(currentDepositId()));
    daoChecks_->refresh();
    lblChecksTotal_->setText(QStringLiteral("Checks Total (%1)").arg(grdChecks_->rowCount()));
    const lh::Currency total = moneyOf(rs.value(QStringLiteral("CashAmount"))) + moneyOf(rs.value(QStringLiteral("CheckAmount")));
    txtNum_[2]->SetValue(total.toDouble());
}

// ---- clearing --------------------------------------------------------------------------------

void frmBankDeposits::ToggleCleared(int row)
{
    RunHandler(this, QStringLiteral("grdChecks_ClearedBank"), [this, row] {
        if (row < 0 || row >= grdChecks_->rowCount())
            return;
        const qint64 check = grdChecks_->cellValue(row, ColID).toLongLong();
        const QVariant was = grdChecks_->cellValue(row, ColClearedBank);
        const bool cleared = was.isValid() && !lh::IsNull(was) && was.toBool();
        lh::engine::ClearOutcome out = lh::engine::ClearOutcome::Unchanged;
        if (RunDataStep(kCleared, [&] { out = lh::engine::SetCheckCleared(ProgramDatabase(), check, !cleared, lh::appClock().now()); }) !=
            lh::vbOK)
            return;
        const QString refusal = lh::engine::ClearRefusalText(out);
        if (!refusal.isEmpty())
            lh::MsgBox(refusal, lh::vbExclamation, QStringLiteral("Cleared Bank"));
        daoChecks_->refresh();
        grdChecks_->setRow(std::min(row, grdChecks_->rowCount() - 1));
    });
}

void frmBankDeposits::btnMarkAllCleared_Click()
{
    const qint64 deposit = currentDepositId();
    if (deposit == 0)
        return;
    if (RunDataStep(kMarkAllCleared, [&] { lh::engine::MarkAllChecksCleared(ProgramDatabase(), deposit, lh::appClock().now()); }) != lh::vbOK)
        return;
    daoChecks_->refresh();
}

// ---- Add, Print, Save --------------------------------------------------------------------------

void frmBankDeposits::onBeforeAdd()
{
    // The navigator drops its own blank record; the deposit is made on the
    // deposit creation screen once the navigator is done.
    KON1()->SetReply(QStringLiteral("NO"));
    QTimer::singleShot(0, this, [this] { RunHandler(this, QStringLiteral("KON1_BeforeAdd"), [this] { addDeposit(); }); });
}

void frmBankDeposits::addDeposit()
{
    QWidget* make = Screens::Instance(QStringLiteral("frmMakeDeposit"));
    if (!make) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    if (auto* deposit = qobject_cast<frmMakeDeposit*>(make))
        deposit->Clear();
    Screens::ShowModal(make);
    const qint64 id = make->property("NewDepositID").toLongLong();
    if (id > 0) {
        SetSearchID(id);
        Timer1_->start();
    }
    ReopenRecordset();
}

void frmBankDeposits::Timer1_Timer()
{
    Timer1_->stop();
    const qint64 id = SearchID().toLongLong();
    if (id > 0) {
        if (FindKey(id))
            KON1()->RecordSetReposition();
        Reposition();
    }
    SetSearchID(QString());
}

void frmBankDeposits::onPrint()
{
    const qint64 id = currentDepositId();
    if (id == 0)
        return;
    ReportEngine* engine = CR1();
    if (!engine) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    const auto deposit = lh::engine::ReadDeposit(ProgramDatabase(), id);
    if (!deposit)
        return;
    engine->Preview(DepositReportJob(*deposit));
    MouseNormal();
}

// Before the navigator writes any field: a deposit number the clerk typed is
// a whole number within the deposit numbers (the column alone would take
// 2.5, or a negative one), refused naming its box, which keeps what was
// typed. The number the deposit holds is not checked again: one an earlier
// release stored (0, below 0) stays while its cash or date is changed.
void frmBankDeposits::onCheckFields()
{
    FormattedBox* number = txtNum_[7];
    if (currentDepositId() == 0 || !KonBoundFields::of(daoMain())->Changed(number) || number->IsEmpty() ||
        lh::engine::DepositNumberOf(number->Value()))
        return;
    KON1()->SetReply(QStringLiteral("NO"));
    RefuseAtBox(number, lh::engine::DepositNumberRefusalText(), QStringLiteral("Bank Deposit"));
}

// The navigator's Save: an accepted deposit's cash, date and number change
// only after the clerk confirms, through the engine; the navigator itself
// never writes the deposit. Only the values the clerk changed are written,
// each while the deposit still holds what was shown of it.
void frmBankDeposits::onBeforeSave()
{
    KON1()->SetReply(QStringLiteral("NO"));
    const qint64 id = currentDepositId();
    lh::db::Recordset& rs = daoMain()->recordset();
    KonBoundFields* bound = KonBoundFields::of(daoMain());
    auto reshow = [&] {
        if (rs.editMode() != lh::db::EditMode::None)
            rs.cancelUpdate();
        daoMain()->refresh();
        FindKey(id);
        bound->UpdateControls();
        KON1()->RecordSetReposition();
        Reposition();
    };
    if (id == 0)
        return;
    // Nothing typed, nothing asked and nothing written.
    if (!bound->Changed(txtNum_[0]) && !bound->Changed(txtDates0_) && !bound->Changed(txtNum_[7]))
        return;
    // A box holding what it cannot read is named (the one wording).
    if (!lh::EntriesTaken(this, QStringLiteral("Bank Deposit")))
        return;
    const int asked = lh::MsgBox(QStringLiteral("This deposit has been accepted.\r\n\r\nDo you want to change its cash amount, "
                                                "date and deposit number to the values shown?"),
                                 lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Change Bank Deposit?"));
    if (asked == lh::vbNo)
        reshow(); // dropped: the deposit as stored
    if (asked != lh::vbYes)
        return; // Cancel: what was typed stays
    lh::engine::DepositChange change;
    change.depositId = id;
    change.cash.shown = bound->ShownFrom(txtNum_[0]);
    if (bound->Changed(txtNum_[0]))
        change.cash.changed =
            txtNum_[0]->IsEmpty() ? std::nullopt : std::optional<lh::Currency>(lh::EnteredMoney(txtNum_[0]->Value()));
    change.date.shown = bound->ShownFrom(txtDates0_);
    if (bound->Changed(txtDates0_))
        change.date.changed = txtDates0_->IsEmpty() ? QDate() : txtDates0_->Value().toDateTime().date();
    // A number not typed over is the one the deposit holds, kept as it is.
    const FormattedBox* numberBox = txtNum_[7];
    change.number.shown = bound->ShownFrom(numberBox);
    if (bound->Changed(numberBox))
        change.number.changed = numberBox->IsEmpty() ? std::nullopt : lh::engine::DepositNumberOf(numberBox->Value());
    if (rs.editMode() != lh::db::EditMode::None)
        rs.cancelUpdate(); // the navigator's own edit is not written
    lh::engine::DepositChangeOutcome out;
    auto write = [&](lh::engine::NumberCheck numbers) {
        return RunDataStep(kChangeDeposit, [&] { out = lh::engine::ChangeAcceptedDeposit(ProgramDatabase(), change, numbers); }) ==
               lh::vbOK;
    };
    if (!write(lh::engine::RefuseDuplicateNumber))
        return; // nothing written: what was typed stays
    if (out.status == lh::engine::DepositChangeOutcome::DuplicateNumber &&
        lh::MsgBox(QStringLiteral("Deposit number %1 is already used by another deposit.\r\n\r\nSave this deposit with the same "
                                  "number anyway?")
                       .arg(change.number.changed.value_or(std::nullopt).value_or(0)),
                   lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Change Bank Deposit?")) == lh::vbYes &&
        !write(lh::engine::AllowDuplicateNumber))
        return;
    // A refusal answered by OK alone is no question.
    const QString title = QStringLiteral("Change Bank Deposit");
    switch (out.status) {
    case lh::engine::DepositChangeOutcome::Saved:
        reshow();
        KON1()->SetReply(QStringLiteral("SAVED")); // saved here: the navigator writes nothing more
        return;
    case lh::engine::DepositChangeOutcome::DuplicateNumber:
        return; // not saved with that number: what was typed stays
    case lh::engine::DepositChangeOutcome::NoSuchDeposit:
        KON1()->RecordDeletedElsewhere();
        return;
    case lh::engine::DepositChangeOutcome::ChangedElsewhere: {
        // The deposit is read again as stored: each box another workstation
        // changed shows what it stored (what the clerk typed there kept in
        // the message), the total with it, and Undo or a No at Exit shows
        // the deposit as the file holds it; the clerk's other changes stay
        // for the next Save.
        rs.resync();
        const QList<lh::db::TypedOver> typed = bound->ShowChangedElsewhere();
        Reposition();
        TellChangedElsewhere(QStringLiteral("deposit"), typed, title);
        return;
    }
    case lh::engine::DepositChangeOutcome::NegativeCash:
        lh::MsgBox(QStringLiteral("The cash of a deposit cannot be less than zero."), lh::vbExclamation, title);
        return;
    case lh::engine::DepositChangeOutcome::CashNotTaken:
        lh::MsgBox(out.cashProblem + QStringLiteral("\r\n\r\nThe deposit was not changed."), lh::vbExclamation, title);
        return;
    case lh::engine::DepositChangeOutcome::NumberNotTaken:
        lh::MsgBox(lh::engine::DepositNumberRefusalText(), lh::vbExclamation, title);
        return;
    case lh::engine::DepositChangeOutcome::DateNotTaken:
        lh::MsgBox(lh::engine::DepositDateRefusalText() + QStringLiteral("\r\n\r\nThe deposit was not changed."), lh::vbExclamation,
                   title);
        return;
    case lh::engine::DepositChangeOutcome::NoDate:
        lh::MsgBox(QStringLiteral("An accepted deposit keeps its date: please enter the Date Deposited.\r\n\r\nThe deposit was "
                                  "not changed."),
                   lh::vbExclamation, title);
        return;
    case lh::engine::DepositChangeOutcome::CashAboveOnHand:
        lh::MsgBox(QStringLiteral("The cash of this deposit cannot be raised above the cash on hand.\r\n\r\nThe deposit was not "
                                  "changed."),
                   lh::vbExclamation, title);
        return;
    }
}
