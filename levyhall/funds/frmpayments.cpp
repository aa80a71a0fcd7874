/*
 * Shows payments one at a time on a read-only record screen. Cash amount and posted date are bound
 * to the main record. The other totals, the payment's checks and the bills it paid are read again
 * by Reposition whenever the main record moves after loading. Check rows are coloured by their
 * deposit state, matching the legend. The bills grid computes its Sub Total and Payment Period
 * cells per row. Right-click menus on both grids and on the Refund box offer jumps to the parcel,
 * the holding bank deposit or the refund, each only when the current row or value allows it. Find
 * picks a parcel and moves to that parcel's latest payment.
 */
#include "levyhall/funds/frmpayments.h"

#include "levyhall/engine/reviews.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/grid/grid.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/tabstops.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kMoneyShown = lh::formats::Money;
const QString kMoneyEdit = lh::formats::MoneyEdit;

// Invalid or null values become 0, so a screen with no current record works with payment id 0.
qint64 whole(const QVariant& v) { return v.isValid() && !lh::IsNull(v) ? v.toLongLong() : 0; }

QColor colour(quint32 rgb) { return QColor(QRgb(rgb)); }

// The label is painted with the same colours the check grid uses for this state, and carries the
// state's name, so the legend always matches the rows.
QLabel* legend(const QString& name, lh::engine::CheckState state, QWidget* parent)
{
    const lh::engine::StateColors c = lh::engine::CheckStateColors(state);
    auto* l = new QLabel(lh::engine::CheckStateName(state), parent);
    l->setObjectName(name);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, colour(c.back));
    p.setColor(QPalette::WindowText, colour(c.text));
    l->setPalette(p);
    l->setAlignment(Qt::AlignCenter);
    l->setMargin(2);
    return l;
}

} // namespace

RecordScreenSetup frmPayments::ScreenSetup()
{
    RecordScreenSetup s;
    s.recordSource = "Payments";
    s.tableName = QStringLiteral("Payments");
    s.caption = QStringLiteral("Payments");
    s.recordName = QStringLiteral("payment");
    s.readOnly = true;
    s.requestable = true;
    s.exitClearsStackWithCtrl = true;
    return s;
}

frmPayments::frmPayments(QWidget* parent) : RecordScreen(QStringLiteral("frmPayments"), ScreenSetup(), parent)
{
    QWidget* b = Body();
    // Both secondary sources are read-only and get their connection only in LoadAfterNavigator.
    daoChecks_ = new lh::db::DataSource(this);
    daoChecks_->setObjectName(QStringLiteral("daoChecks"));
    daoChecks_->setReadOnly(true);
    daoParcels_ = new lh::db::DataSource(this);
    daoParcels_->setObjectName(QStringLiteral("daoParcels"));
    daoParcels_->setReadOnly(true);

    // ---- the payment's fields
    for (int i : {0, 1, 2, 4, 6}) {
        // Only boxes 0, 1, 2, 4 and 6 are created, and this file uses no other index of txtNum_.
        auto* f = new FormattedBox(FormattedBox::Number, b);
        f->setObjectName(QStringLiteral("txtNum%1").arg(i));
        f->SetFormats(kMoneyShown, kMoneyEdit);
        f->setAlignment(Qt::AlignRight);
        lh::SetReadOnlyBox(f);
        SetFocusColors(f);
        txtNum_[i] = f;
    }
    DatePosted_ = new FormattedBox(FormattedBox::Date, b);
    DatePosted_->setObjectName(QStringLiteral("DatePosted"));
    DatePosted_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    lh::SetReadOnlyBox(DatePosted_);
    SetFocusColors(DatePosted_);
    // Only cash and date are bound to the record. Boxes 1, 2, 4 and 6 are filled by Reposition
    // from ReadPaymentTotals.
    KonBoundFields* bound = KonBoundFields::of(daoMain());
    bound->bind(txtNum_[0], QStringLiteral("CashAmount"));
    bound->bind(DatePosted_, QStringLiteral("DatePosted"));

    // ---- checks, coloured by their way to the bank
    grdChecks_ = new lh::Grid(b);
    grdChecks_->setObjectName(QStringLiteral("grdChecks"));
    grdChecks_->setDataSource(daoChecks_);
    grdChecks_->addColumn(QStringLiteral("Number"), QStringLiteral("Number"))->setWidth(110);
    lh::GridColumn* amount = grdChecks_->addColumn(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount->setNumberFormat(lh::formats::Currency);
    amount->setAlignment(Qt::AlignRight);
    // The hidden columns hold the values the row colours and the View Bank Deposit jump read.
    for (const char* hidden : {"ID", "Deposited", "ClearedBank", "BankDepositID"})
        grdChecks_->addColumn(QString::fromLatin1(hidden), QString::fromLatin1(hidden))->setVisible(false);
    // A row's state comes from its deposit id plus its deposited and cleared flags. Both colour
    // callbacks ignore the column, so every cell of a check row shares one background and text
    // colour.
    auto checkColors = [this](int row) {
        return lh::engine::CheckStateColors(
            lh::engine::CheckStateOf(grdChecks_->cellValue(row, ColBankDepositID), grdChecks_->cellValue(row, ColDeposited),
                                     grdChecks_->cellValue(row, ColCleared)));
    };
    grdChecks_->setCellBackColor([checkColors](int row, int) { return colour(checkColors(row).back); });
    grdChecks_->setCellForeColor([checkColors](int row, int) { return colour(checkColors(row).text); });

    auto* fraLegend = new QGroupBox(QStringLiteral("Check Legend"), b);
    fraLegend->setObjectName(QStringLiteral("fraLegend"));
    auto* lg = new QVBoxLayout(fraLegend);
    lg->addWidget(legend(QStringLiteral("lblNotDeposited"), lh::engine::CheckState::NotDeposited, fraLegend));
    lg->addWidget(legend(QStringLiteral("lblDepositedNotCleared"), lh::engine::CheckState::Deposited, fraLegend));
    lg->addWidget(legend(QStringLiteral("lblDepositedCleared"), lh::engine::CheckState::Cleared, fraLegend));

    // ---- the bills the payment paid
    TDBGrid1_ = new lh::Grid(b);
    TDBGrid1_->setObjectName(QStringLiteral("TDBGrid1"));
    TDBGrid1_->setDataSource(daoParcels_);
    TDBGrid1_->addColumn(QStringLiteral("ParID"), QStringLiteral("Parcel ID"))->setWidth(140);
    TDBGrid1_->addColumn(QStringLiteral("Owner"), QStringLiteral("Owner"))->setWidth(160);
    TDBGrid1_->addColumn(QStringLiteral("Location"), QStringLiteral("Location"))->setWidth(140);
    TDBGrid1_->addColumn(QStringLiteral("Use"), QStringLiteral("Use"))->setWidth(40);
    TDBGrid1_->addColumn(QStringLiteral("Type"), QStringLiteral("Tax"))->setWidth(90);
    lh::GridColumn* face = TDBGrid1_->addColumn(QStringLiteral("Tax Amount"), QStringLiteral("Tax Amount"));
    face->setNumberFormat(lh::formats::Currency);
    face->setAlignment(Qt::AlignRight);
    TDBGrid1_->addColumn(QStringLiteral("GroupName"), QStringLiteral("Tax Group"))->setWidth(90);
    lh::GridColumn* subTotal = TDBGrid1_->addColumn(QString(), QStringLiteral("Sub Total"));
    subTotal->setAlignment(Qt::AlignRight);
    // The Sub Total column is at least wide enough for $9,999,999.99 plus 16 pixels of padding.
    subTotal->setWidth(qMax(subTotal->width(), TDBGrid1_->fontMetrics().horizontalAdvance(QStringLiteral("$9,999,999.99")) + 16));
    TDBGrid1_->addColumn(QStringLiteral("ReceiptNumber"), QStringLiteral("Receipt #"))->setWidth(70);
    TDBGrid1_->addColumn(QString(), QStringLiteral("Payment Period"))->setWidth(100);
    TDBGrid1_->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setVisible(false);
    // Sub Total and Payment Period have no field name. billCell computes their values, and
    // billCellColor colours only the Period cells.
    TDBGrid1_->setUnboundValues([this](int row, int col) { return billCell(row, col); });
    TDBGrid1_->setCellBackColor([this](int row, int col) { return billCellColor(row, col); });

    // ---- pop-up menus
    mnuBills_ = new QMenu(this);
    mnuBills_->addAction(QStringLiteral("View Parcel"), this, [this] {
        RunHandler(this, QStringLiteral("mnuViewParcel_Click"), [this] { mnuViewParcel_Click(); });
    })->setObjectName(QStringLiteral("mnuViewParcel"));
    mnuChecks_ = new QMenu(this);
    mnuChecks_->addAction(QStringLiteral("View Bank Deposit"), this, [this] {
        RunHandler(this, QStringLiteral("mnuViewBankDeposit_Click"), [this] { mnuViewBankDeposit_Click(); });
    })->setObjectName(QStringLiteral("mnuViewBankDeposit"));
    mnuRefund_ = new QMenu(this);
    mnuRefund_->addAction(QStringLiteral("View Refund"), this, [this] {
        RunHandler(this, QStringLiteral("mnuViewRefund_Click"), [this] { mnuViewRefund_Click(); });
    })->setObjectName(QStringLiteral("mnuViewRefund"));
    // A right-click first makes the clicked row current, so the offer test and the menu action
    // both see that row. A click below the last row keeps the current row unchanged. The menu
    // appears only when the offer holds.
    for (lh::Grid* g : {TDBGrid1_, grdChecks_}) {
        QWidget* port = g->view()->viewport();
        port->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(port, &QWidget::customContextMenuRequested, this, [this, g, port](const QPoint& pos) {
            RunHandler(this, g == grdChecks_ ? QStringLiteral("grdChecks_MouseUp") : QStringLiteral("TDBGrid1_MouseUp"), [&] {
                const QModelIndex at = g->view()->indexAt(pos);
                if (at.isValid())
                    g->setRow(at.row());
                if (g == grdChecks_ ? ViewBankDepositOffered() : ViewParcelOffered())
                    popup(g == grdChecks_ ? mnuChecks_ : mnuBills_, port, pos);
            });
        });
    }
    // The Refund box gets a menu only while ViewRefundOffered sees a nonzero refund.
    txtNum_[6]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtNum_[6], &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        RunHandler(this, QStringLiteral("txtNum_MouseDown"), [&] {
            if (ViewRefundOffered())
                popup(mnuRefund_, txtNum_[6], pos);
        });
    });

    // ---- layout
    auto label = [b](const QString& text) { return new QLabel(text, b); };
    auto* fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("Posted Date")), 0, 0);
    fields->addWidget(DatePosted_, 0, 1);
    fields->addWidget(label(QStringLiteral("Cash Amount")), 1, 0);
    fields->addWidget(txtNum_[0], 1, 1);
    fields->addWidget(label(QStringLiteral("Check SubTotal")), 2, 0);
    fields->addWidget(txtNum_[2], 2, 1);
    fields->addWidget(label(QStringLiteral("Total Payment")), 3, 0);
    fields->addWidget(txtNum_[4], 3, 1);
    fields->addWidget(label(QStringLiteral("Tax SubTotal")), 4, 0);
    fields->addWidget(txtNum_[1], 4, 1);
    fields->addWidget(label(QStringLiteral("Refund")), 5, 0);
    fields->addWidget(txtNum_[6], 5, 1);
    fields->setRowStretch(6, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(grdChecks_, 1);
    top->addWidget(fraLegend, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout(b);
    v->addLayout(top);
    v->addWidget(TDBGrid1_, 1);

    // Moves before the screen has loaded are ignored, since LoadAfterNavigator runs the first
    // Reposition itself once the connections are set.
    connect(daoMain(), &lh::db::DataSource::currentChanged, this, [this] {
        if (Loaded())
            RunHandler(this, QStringLiteral("daoMain_Reposition"), [this] { Reposition(); });
    });
    // Every column of the bills in sight, where the screen has the room.
    resize(qMax(900, WidthForBody()), 600);
}

// An empty or null ID gives 0.
qint64 frmPayments::CurrentPaymentID() const { return whole(CurrentField(QStringLiteral("ID"))); }

void frmPayments::LoadAfterNavigator()
{
    // The connections must be set before Reposition, which queries through both sources.
    daoChecks_->setConnection(ProgramDatabase());
    daoParcels_->setConnection(ProgramDatabase());
    Reposition();
}

void frmPayments::ActivateRefresh()
{
    // Payments posted elsewhere since the last showing appear.
    ReopenRecordset();
    // Reposition is called explicitly, so checks, bills and totals follow whichever record is
    // current after the reopen.
    Reposition();
}

// The checks and bills of the payment shown, and its totals.
void frmPayments::Reposition()
{
    const qint64 id = CurrentPaymentID();
    // The PaymentID > 0 condition keeps checks stored with payment id 0 out of the list when no
    // payment is current, since that id is then 0.
    daoChecks_->setRecordSource("Select * From Checks Where PaymentID = ? And PaymentID > 0 Order By ID",
                                {id});
    daoChecks_->refresh();
    daoParcels_->setRecordSource(lh::engine::PaymentBillsSource(), {id});
    daoParcels_->refresh();
    // Name columns are refitted after the bills refresh, so their widths follow the new rows.
    fitNameColumns();
    const std::optional<lh::engine::PaymentTotals> t = lh::engine::ReadPaymentTotals(ProgramDatabase(), id);
    // The member pointer chooses which total goes into which box; for example, show(2, &checks)
    // puts the checks total into Check SubTotal. When ReadPaymentTotals finds nothing, every box
    // shows Null.
    auto show = [&](int i, lh::Currency lh::engine::PaymentTotals::*field) {
        txtNum_[i]->SetValue(t ? QVariant::fromValue((*t).*field) : lh::Null());
    };
    show(2, &lh::engine::PaymentTotals::checks);
    show(4, &lh::engine::PaymentTotals::total);
    show(1, &lh::engine::PaymentTotals::taxPaid);
    show(6, &lh::engine::PaymentTotals::refund);
}

void frmPayments::fitNameColumns()
{
    // The owners and tax groups of the payment shown, whole: their columns
    // widen for long names (and never narrow below their opening width).
    const QFontMetrics fm(TDBGrid1_->view()->font());
    // Only the first 500 rows are measured. The width is the widest text plus 16 pixels, but never
    // below 160 for Owner or 90 for Tax Group. An owner name measuring 200 pixels gives 216.
    for (const auto& [col, opening] : {std::pair{int(ColOwner), 160}, std::pair{int(ColTaxGroup), 90}}) {
        int want = opening;
        for (int row = 0; row < TDBGrid1_->rowCount() && row < 500; ++row)
            want = qMax(want, fm.horizontalAdvance(TDBGrid1_->cellText(row, col)) + 16);
        // The width is set even when it equals the opening width, so a column widened for an
        // earlier payment shrinks back to it.
        TDBGrid1_->column(col)->setWidth(want);
    }
}

QVariant frmPayments::billCell(int row, int col) const
{
    if (col == ColSubTotal) {
        const QString parId = TDBGrid1_->cellValue(row, ColParcelID).toString();
        // The value is the parcel's subtotal within the current payment, queried from the database
        // for each cell requested and returned as formatted text.
        return lh::Format(lh::engine::PaymentParcelSubTotal(ProgramDatabase(), CurrentPaymentID(), parId),
                          lh::formats::MoneyInText);
    }
    if (col == ColPeriod)
        return lh::engine::PaymentBillPeriod(ProgramDatabase(), whole(TDBGrid1_->cellValue(row, ColBillID))).name;
    // Bound columns get no computed value.
    return QVariant();
}

QColor frmPayments::billCellColor(int row, int col) const
{
    // Only Period cells are coloured. Other cells, and periods whose style has no colour, get an
    // invalid QColor.
    if (col != ColPeriod)
        return QColor();
    const lh::engine::BillPeriod p =
        lh::engine::PaymentBillPeriod(ProgramDatabase(), whole(TDBGrid1_->cellValue(row, ColBillID)));
    const std::optional<quint32> rgb = lh::engine::BillPeriodColor(p.style);
    return rgb ? colour(*rgb) : QColor();
}

// ---- jumps ------------------------------------------------------------------------------------

void frmPayments::popup(QMenu* menu, QWidget* over, const QPoint& pos) { menu->popup(over->mapToGlobal(pos)); }

bool frmPayments::ViewParcelOffered() const
{
    const int row = TDBGrid1_->row();
    // A jump to a parcel needs a current row inside the grid.
    return row >= 0 && row < TDBGrid1_->rowCount();
}

bool frmPayments::ViewBankDepositOffered() const
{
    const int row = grdChecks_->row();
    // The current check must also be held by a deposit. HoldingDeposit's result is dereferenced in
    // mnuViewBankDeposit_Click to get the deposit to jump to.
    return row >= 0 && row < grdChecks_->rowCount() && lh::engine::HoldingDeposit(grdChecks_->cellValue(row, ColBankDepositID));
}

bool frmPayments::ViewRefundOffered() const
{
    const QVariant v = txtNum_[6]->Value();
    // An empty or null refund, or a refund of zero, offers no menu.
    return v.isValid() && !lh::IsNull(v) && !lh::CCur(v).isZero();
}

void frmPayments::mnuViewParcel_Click()
{
    // The offer is checked again when the action runs, not only when the menu opened.
    if (!ViewParcelOffered())
        return;
    // The parcel's ID text is the key passed for Parcels, together with this screen's table and
    // current payment id.
    JumpTo(QStringLiteral("Payments"), CurrentPaymentID(), QStringLiteral("Parcels"),
           TDBGrid1_->cellValue(TDBGrid1_->row(), ColParcelID).toString());
}

void frmPayments::mnuViewBankDeposit_Click()
{
    if (!ViewBankDepositOffered())
        return;
    JumpTo(QStringLiteral("Payments"), CurrentPaymentID(), QStringLiteral("BankDeposits"),
           *lh::engine::HoldingDeposit(grdChecks_->cellValue(grdChecks_->row(), ColBankDepositID)));
}

void frmPayments::mnuViewRefund_Click()
{
    // A payment whose refund row is gone pushes 0: the refunds screen finds
    // nothing and stays where it was.
    JumpTo(QStringLiteral("Payments"), CurrentPaymentID(), QStringLiteral("Refunds"),
           lh::engine::RefundOfPayment(ProgramDatabase(), CurrentPaymentID()));
}

// ---- Find: a payment of the chosen parcel ----------------------------------------------------

void frmPayments::FindRequested()
{
    const QVariant parcel = ChooseInFinder(ParcelFinderRS(), ParcelFinderTitle(), ParcelFinderFieldDefs());
    // An invalid result means the finder closed without a choice, so nothing moves.
    if (!parcel.isValid())
        return;
    // A parcel with no payment leaves the screen where it is; otherwise its latest payment becomes
    // current through FindKey.
    if (const std::optional<qint64> id = lh::engine::LatestPaymentOfParcel(ProgramDatabase(), parcel.toString()))
        FindKey(*id);
}
