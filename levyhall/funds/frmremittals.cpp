/*
 * Builds a read-only record screen over the Remittals table: an ID box and a date box bound to
 * daoMain, read-only tax type, total and count fields, and a grid of the remittance's bills fed by
 * a second read-only data source, daoParcels. Every move or refresh of daoMain goes through
 * remittanceMoved. While showEvent or a window activation is inside the base class, stepping_ and
 * moved_ hold that move back so it is shown once, after the step. ShowRemittance reads the summary
 * through lh::engine, fills the header boxes, clears lines_ and points daoParcels at that
 * remittance's bills. cellValue then fills the grid's unbound columns from lines_ row by row, and
 * shownId_ skips the reread when the same remittance is still current.
 */
#include "levyhall/funds/frmremittals.h"

#include "levyhall/engine/remittance.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/navigation/konactions.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/db/datasource.h"
#include "platform/grid/grid.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/tabstops.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression. The template keeps the concrete type, so FormattedBox members such as
// SetFormats can still be called on the result.
template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

RecordScreenSetup frmRemittals::ScreenSetup()
{
    RecordScreenSetup s;
    s.recordSource = "Remittals";
    s.tableName = QStringLiteral("Remittals");
    s.caption = QStringLiteral("Remittals");
    s.recordName = QStringLiteral("remittance");
    s.readOnly = true;
    s.findButton = true;
    s.printButton = true;
    s.closeBox = true;
    // requestable is what showEvent checks before it lets a SearchID put off the first showing to
    // the activation that follows.
    s.requestable = true;
    s.exitClearsStackWithCtrl = true;
    return s;
}

frmRemittals::frmRemittals(QWidget* parent) : RecordScreen(QStringLiteral("frmRemittals"), ScreenSetup(), parent)
{
    QWidget* b = Body();
    auto* id = named(new FormattedBox(FormattedBox::Number, b), QStringLiteral("txtNum0"));
    id->SetFormats(QStringLiteral("####0;;"), QStringLiteral("###0"));
    auto* total = named(new QLineEdit(b), QStringLiteral("txtNum1"));
    lh::SetReadOnlyBox(total);
    total->setAlignment(Qt::AlignRight);
    // The order matters: index 0 is the bound ID and index 1 the total, which ShowRemittance
    // writes through txtNum[1].
    txtNum << id << total;
    txtDate = named(new FormattedBox(FormattedBox::Date, b), QStringLiteral("txtDate"));
    txtDate->SetFormats(lh::formats::Date, lh::formats::Date);
    txtText0 = named(new QLineEdit(b), QStringLiteral("txtText0"));
    lh::SetReadOnlyBox(txtText0);
    lblPaymentCount1 = named(new QLabel(b), QStringLiteral("lblPaymentCount1"));
    // Only the two editable boxes get focus colours; the total and the tax type are read-only.
    for (QLineEdit* e : {static_cast<QLineEdit*>(id), static_cast<QLineEdit*>(txtDate)})
        SetFocusColors(e);
    KonBoundFields::of(daoMain())->bind(id, QStringLiteral("ID"));
    KonBoundFields::of(daoMain())->bind(txtDate, QStringLiteral("Date"));

    daoParcels = new lh::db::DataSource(this);
    daoParcels->setObjectName(QStringLiteral("daoParcels"));
    daoParcels->setReadOnly(true);
    grdRemittals = named(new lh::Grid(b), QStringLiteral("grdRemittals"));
    grdRemittals->setDataSource(daoParcels);
    struct Col {
        const char* field;
        const char* caption;
        int width;
        const char* format;
        Qt::Alignment align;
    };
    // The rows must stay in the order of the Column enum, since colPaymentPending and cellValue's
    // cases index into it. A null field leaves the column unbound: Posted Date, Owner and Paid In
    // Period get their values from cellValue through setUnboundValues.
    const Col cols[] = {
        {"ReceiptNumber", "Receipt Number", 90, "", Qt::AlignRight},
        {nullptr, "Posted Date", 80, lh::formats::ShortDate, Qt::AlignLeft},
        {"ParID", "ParID", 150, "", Qt::AlignLeft},
        {nullptr, "Owner", 200, "", Qt::AlignLeft},
        {"Tax Amount", "Tax Amount", 90, lh::formats::Currency, Qt::AlignRight},
        {"AmountPaid", "Amount Paid", 90, lh::formats::Currency, Qt::AlignRight},
        {nullptr, "Paid In Period", 80, "", Qt::AlignLeft},
        {"PaymentPending", "Payment Pending", 60, "", Qt::AlignLeft},
    };
    for (const Col& c : cols) {
        lh::GridColumn* g = grdRemittals->addColumn(c.field ? QString::fromLatin1(c.field) : QString(), QString::fromLatin1(c.caption));
        g->setWidth(c.width);
        g->setAlignment(c.align);
        g->setNumberFormat(QString::fromLatin1(c.format));
    }
    grdRemittals->column(colPaymentPending)->setCheckBox(true);
    grdRemittals->setUnboundValues([this](int row, int col) { return cellValue(row, col); });
    // The viewport's mouse releases go to eventFilter, which opens the bill's pop-up menu on a
    // right click.
    grdRemittals->view()->viewport()->installEventFilter(this);

    mnuPopup = named(new QMenu(this), QStringLiteral("mnuPopup"));
    mnuViewParcel = mnuPopup->addAction(QStringLiteral("View Parcel"));
    mnuViewParcel->setObjectName(QStringLiteral("mnuViewParcel"));
    connect(mnuViewParcel, &QAction::triggered, this, &frmRemittals::mnuViewParcel_Click);

    auto* g = new QGridLayout;
    g->addWidget(named(new QLabel(QStringLiteral("ID"), b), QStringLiteral("lblID")), 0, 0);
    g->addWidget(id, 0, 1);
    g->addWidget(named(new QLabel(QStringLiteral("Date"), b), QStringLiteral("lblDate")), 0, 2);
    g->addWidget(txtDate, 0, 3);
    g->addWidget(named(new QLabel(QStringLiteral("Tax Type"), b), QStringLiteral("lblTaxType")), 1, 0);
    g->addWidget(txtText0, 1, 1, 1, 3);
    g->addWidget(named(new QLabel(QStringLiteral("Total Remitted"), b), QStringLiteral("lblTotalRemitted")), 2, 0);
    g->addWidget(total, 2, 1);
    g->addWidget(lblPaymentCount1, 2, 2);
    g->setColumnStretch(4, 1);
    auto* v = new QVBoxLayout(b);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addWidget(grdRemittals, 1);
    resize(qMax(900, WidthForBody()), 560); // every column of the grid in sight

    // A refresh counts as a move too; showWhenMoved then drops the case where the same remittance
    // is still current.
    connect(daoMain(), &lh::db::DataSource::currentChanged, this, [this] { remittanceMoved(); });
    connect(daoMain(), &lh::db::DataSource::refreshed, this, [this] { remittanceMoved(); });
    connect(KON1(), &KON::PrintButtonPressed, this, [this] {
        // RunHandler wraps the call, so an lh::Error thrown by KON1_PrintButtonPressed is raised
        // inside it.
        RunHandler(this, QStringLiteral("KON1_PrintButtonPressed"), [this] { KON1_PrintButtonPressed(); });
    });
}

qint64 frmRemittals::CurrentRemittalID() const
{
    // Returns 0 when there is no recordset, the recordset is empty, the cursor is before the first
    // or past the last row, or ID is null; callers take 0 as "no remittance".
    if (!daoMain()->hasRecordset())
        return 0;
    const lh::db::Recordset& rs = daoMain()->recordset();
    if (rs.isEmpty() || rs.bof() || rs.eof())
        return 0;
    const QVariant id = rs.value(QStringLiteral("ID"));
    return id.isValid() && !lh::IsNull(id) ? id.toLongLong() : 0;
}

void frmRemittals::ActivateRefresh()
{
    // Remittances accepted elsewhere join the list; the one shown stays (the
    // navigator would go back to the one it last moved to, not to one the
    // screen stack asked for).
    const qint64 shown = CurrentRemittalID();
    // For example, with remittance 42 shown, if reopening lands on another row, FindKey(42) goes
    // back to 42. When nothing was shown (0), no search is made.
    ReopenRecordset();
    if (shown > 0 && CurrentRemittalID() != shown)
        FindKey(shown);
}

// An accepted remittance's bills do not change (a bill on one is held by
// it), so a remittance is read once per move to it: opening the screen,
// its activations and the navigator's moves each read it at most once.
void frmRemittals::remittanceMoved()
{
    // Inside a base-class step only the flag is set; showEvent or event shows it once the step has
    // ended.
    if (stepping_ > 0) {
        moved_ = true;
        return;
    }
    showWhenMoved();
}

void frmRemittals::showWhenMoved()
{
    RunHandler(this, QStringLiteral("daoMain_Reposition"), [this] {
        // shownId_ starts at -1, so the first move shows the screen even when no remittance is
        // current (ID 0).
        if (CurrentRemittalID() != shownId_)
            ShowRemittance();
    });
}

void frmRemittals::showEvent(QShowEvent* e)
{
    // Moves made while the base class loads the screen are held back and not shown at once.
    ++stepping_;
    RecordScreen::showEvent(e);
    --stepping_;
    // A remittance asked for (the screen stack's SearchID) is found by the
    // activation that follows the showing: the bills are read there, once.
    const bool asked = Setup().requestable && !SecondTimeThru() && SearchID().isValid() && !lh::IsNull(SearchID()) &&
                       !SearchID().toString().trimmed().isEmpty();
    // When a remittance was asked for, moved_ stays set, and the activation that follows (event
    // below) shows the remittance FindKey settled on.
    if (moved_ && !asked) {
        moved_ = false;
        showWhenMoved();
    }
}

bool frmRemittals::event(QEvent* e)
{
    // Only window activation is treated as a step; every other event goes straight to the base
    // class.
    if (e->type() != QEvent::WindowActivate)
        return RecordScreen::event(e);
    ++stepping_;
    const bool handled = RecordScreen::event(e);
    --stepping_;
    // Shows once where the activation ended, after any ActivateRefresh and FindKey inside it.
    if (moved_) {
        moved_ = false;
        showWhenMoved();
    }
    return handled;
}

void frmRemittals::ShowRemittance()
{
    const qint64 id = CurrentRemittalID();
    // The ID is recorded before the read, so a failed or empty read is not retried for the same
    // remittance.
    shownId_ = id;
    lh::db::Connection db = daoMain()->connection();
    // With no remittance or a closed connection, r is empty. The tax type is then blank, the total
    // is a default Currency and the count reads "(0)".
    const auto r = id > 0 && db.isOpen() ? lh::engine::ReadRemittance(db, id) : std::nullopt;
    txtText0->setText(r ? r->taxType : QString());
    txtNum[1]->setText(lh::Format(r ? r->total : lh::Currency(), frmCreateRemittance::MoneyFormat()));
    lblPaymentCount1->setText(QStringLiteral("(%1)").arg(r ? r->count : 0));
    // daoParcels takes daoMain's connection the first time an open one is at hand, and keeps it
    // after that.
    if (db.isOpen() && !daoParcels->connection().isOpen())
        daoParcels->setConnection(db);
    // Without a remittance the list is empty.
    lines_.clear();
    // The record source is set even for ID 0; the refresh only runs once daoParcels has an open
    // connection.
    daoParcels->setRecordSource(lh::engine::RemittanceBillsSource(id));
    if (daoParcels->connection().isOpen())
        daoParcels->refresh();
}

QVariant frmRemittals::cellValue(int row, int col) const
{
    if (!daoParcels->hasRecordset())
        return {};
    const lh::db::Recordset& rs = daoParcels->recordset();
    lh::db::Connection db = daoParcels->connection();
    // A line when its row is first shown, with the rows shown below it, once
    // per remittance shown; a row's bill is its bookmark (the bill's ID, the
    // key of the rows).
    const auto line = lines_.line(db, row, rs.recordCount(), [&rs](int r) { return rs.bookmarkAt(r).toLongLong(); },
                                  grdRemittals->rowsShownFrom(row));
    if (!line)
        return {};
    switch (col) {
    case colPostedDate:
        // An invalid posted date becomes a null QVariant, so the cell is blank and not a default
        // date.
        return line->postedDate.isValid() ? QVariant(line->postedDate) : QVariant();
    case colOwner:
        return line->owner;
    case colPaidInPeriod:
        return line->paidInPeriod;
    default:
        // Bound columns return nothing here; the grid reads them from daoParcels.
        return {};
    }
}

void frmRemittals::KON1_PrintButtonPressed()
{
    const qint64 id = CurrentRemittalID();
    // Print does nothing when no remittance is shown.
    if (id <= 0)
        return;
    lh::db::Connection db = daoMain()->connection();
    const auto job = lh::engine::RemittalReprintJob(db, id);
    // When the engine builds no reprint job for this remittance, Print does nothing either.
    if (!job)
        return;
    if (!CR1())
        throw lh::Error(-1, objectName(), QStringLiteral("No report engine is installed."));
    MouseNormal();
    CR1()->Preview(*job);
}

void frmRemittals::mnuViewParcel_Click()
{
    RunHandler(this, QStringLiteral("mnuViewParcel_Click"), [this] {
        const int row = grdRemittals->row();
        // The grid's row is -1 when no row is current; rows past rowCount are ignored too.
        if (!daoParcels->hasRecordset() || row < 0 || row >= grdRemittals->rowCount())
            return;
        const lh::db::Recordset& rs = daoParcels->recordset();
        // The grid row is used directly as the recordset row index to read that bill's ParID.
        const QVariant parcel = rs.valueAt(row, rs.fieldIndex(QStringLiteral("ParID")));
        if (!parcel.isValid() || lh::IsNull(parcel))
            return;
        // Passes this screen's stack name and the remittance ID along with the parcel ID for the
        // jump.
        JumpTo(QStringLiteral("Remittals"), CurrentRemittalID(), QStringLiteral("Parcels"), parcel.toString());
    });
}

bool frmRemittals::eventFilter(QObject* o, QEvent* e)
{
    // Only a right-button release over the viewport, with at least one row, opens the menu.
    // Returning true swallows that release; all other events go to the base class.
    if (o == grdRemittals->view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton && grdRemittals->rowCount() > 0) {
            mnuPopup->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    return RecordScreen::eventFilter(o, e);
}
