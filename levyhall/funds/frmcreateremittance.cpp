/*
 * A dialog that builds a tax remittance in five stages. The clerk picks the criteria (tax type,
 * fiscal year, districts, kind of bill, uncleared payments) and presses Build, and the engine's
 * RemittanceBuilder fills a work list. The grid shows that list, and each tick, Select/Clear All
 * and range press changes the builder's marks, which feed the totals. Print marks the bills as
 * printed and previews the report, and Accept posts them; Cancel backs the work out and Create New
 * starts over. The handlers share builder_ and the flags printed_, loaded_, filling_ and
 * reporting_. Form_Load runs on the first non-spontaneous show, and a repeating timer keeps the
 * totals current.
 */
#include "levyhall/funds/frmcreateremittance.h"

#include "levyhall/engine/choicelists.h"
#include "levyhall/funds/districtselector.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/db/datasource.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/escapekey.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"
#include "platform/ui/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using lh::engine::RemittanceBuilder;

namespace {

// Both the dialog's object name and the source named in the error thrown when no report engine is
// installed.
const QString kForm = QStringLiteral("frmCreateRemittance");
// Message paragraphs are joined with two of these, which leaves a blank line between them.
const QString kCrLf = QStringLiteral("\r\n");

// The writes of the shared file this screen's presses start (RunDataStep).
// Opening and Create New free the print marks a builder gone left behind.
const WriteAction kOpen("frmCreateRemittance/Open", "opening the remittance builder");
// kOpen is used when ResetRemittanceScreen runs at opening, kReset for every other reset; the
// other three belong to Print, Accept and Cancel.
const WriteAction kReset("frmCreateRemittance/CreateNew", "starting a new remittance");
const WriteAction kPrint("frmCreateRemittance/Print", "marking the remittance's bills as printed");
const WriteAction kAccept("frmCreateRemittance/Accept", "accepting the remittance");
const WriteAction kCancel("frmCreateRemittance/Cancel", "backing out the remittance");

// Sets the object name and hands back the same pointer with its own type, so one expression can
// create, name and store a widget.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    return named(new QPushButton(QString::fromLatin1(caption), parent), name);
}

// The count of districts in the site configuration, 0 when it has none. Only the value 1 matters
// to this screen: it fixes the selector to ALL and keeps it disabled.
int configuredDistricts()
{
    const auto d = SiteConfig().Districts();
    return d ? d->Count() : 0;
}

// The date part of the program clock, used for printing, accepting and range boxes with no posting
// date.
QDate today() { return lh::appClock().now().date(); }

} // namespace

frmCreateRemittance::frmCreateRemittance(QWidget* parent) : QDialog(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Create Remittance"));
    lh::OpenWithFirstFocus(this);
    // Only builds the widgets: nothing is read from the database until the first show runs
    // Form_Load.
    buildControls();
}

frmCreateRemittance::~frmCreateRemittance() = default;

QString frmCreateRemittance::MoneyFormat() { return lh::formats::Money; }

// Made on first use, and made again whenever the program's database is not the connection the
// builder was made over. A new builder starts without the old one's list and marks. cellValue
// reads builder_ directly and returns nothing when it is null, so painting the grid never creates
// one.
RemittanceBuilder& frmCreateRemittance::Builder()
{
    if (!builder_ || !builder_->connection().isSameConnection(ProgramDatabase()))
        builder_ = std::make_unique<RemittanceBuilder>(ProgramDatabase());
    return *builder_;
}

void frmCreateRemittance::buildControls()
{
    auto* criteria = new QWidget(this);
    criteria->setObjectName(QStringLiteral("fraCriteria"));
    cboTaxType = named(new QComboBox(criteria), "cboTaxType");
    cboFiscalYear = named(new QComboBox(criteria), "cboFiscalYear");
    cboInterims = named(new QComboBox(criteria), "cboInterims");
    // Criteria casts this index to the bill kind and Form_Unload stores it, so the item order is
    // the order of those kinds: 0 all bills, 1 normal only, 2 interim only.
    cboInterims->addItems({QStringLiteral("ALL Bills"), QStringLiteral("Normal Bills Only"), QStringLiteral("Interim Bills Only")});
    chkAllowUnclearedPayments =
        named(new QCheckBox(QStringLiteral("Allow Uncleared Payments to be Remitted"), criteria), "chkAllowUnclearedPayments");
    btnBuild = button("Build Remittance", "btnBuild", criteria);
    // The selector unfolds over what lies below it, so it is placed by hand
    // over a slot of its folded height.
    selectorSlot_ = new QWidget(criteria);
    // The slot only reserves the folded size in the layout, the design twips converted to pixels.
    // The selector itself is never in the layout.
    selectorSlot_->setFixedSize(lh::twipsToPixels(ucDistrictSelector::kWidthTwips),
                                lh::twipsToPixels(ucDistrictSelector::kFoldedHeightTwips));
    // The selector is a child of the dialog, not of the criteria strip, so unfolded it can lie
    // over the grid and buttons below. placeSelector keeps it over the slot.
    ucDistrictSelector1 = named(new ucDistrictSelector(this), "ucDistrictSelector1");
    ucDistrictSelector1->InitProperties();
    // At run time reading the properties also fills the district list from the site configuration;
    // only the caption is given here, and the other properties keep InitProperties' defaults.
    ucDistrictSelector1->ReadProperties(lh::MapPropertyBag(QVariantMap{{QStringLiteral("Caption"), QStringLiteral("All Districts")}}));
    // Filtering the slot and its parent lets eventFilter move the selector whenever the layout
    // moves or resizes either one.
    selectorSlot_->installEventFilter(this);
    criteria->installEventFilter(this);
    // A fixed height keeps the criteria strip from growing, so the grid takes the extra room.
    criteria->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* g = new QGridLayout(criteria);
    g->setContentsMargins(0, 0, 0, 0);
    auto addLabel = [&](const char* text, const char* name, int row, int col) {
        g->addWidget(named(new QLabel(QString::fromLatin1(text), criteria), name), row, col);
    };
    addLabel("Tax Type", "lblTaxType", 0, 0);
    g->addWidget(cboTaxType, 1, 0);
    addLabel("Fiscal Year", "lblFiscalYear", 0, 1);
    g->addWidget(cboFiscalYear, 1, 1);
    addLabel("Districts", "lblDistricts", 0, 2);
    g->addWidget(selectorSlot_, 1, 2);
    addLabel("Bills to Search for", "lblInterims", 0, 3);
    g->addWidget(cboInterims, 1, 3);
    g->addWidget(chkAllowUnclearedPayments, 2, 0, 1, 3);
    g->addWidget(btnBuild, 1, 4);

    daoTempRemittals = new lh::db::DataSource(this);
    daoTempRemittals->setObjectName(QStringLiteral("daoTempRemittals"));
    // Opened over the program's database by showListRows, which hands it
    // the list's rows as the builder reads them; SetDataControls leaves it.
    daoTempRemittals->setTag(QStringLiteral("DON'T SET"));
    daoTempRemittals->setRecordSource(RemittanceBuilder::ListSource());
    grdRemittals = named(new lh::Grid(this), "grdRemittals");
    grdRemittals->setDataSource(daoTempRemittals);
    // Updates are allowed so a tick in the Selected column is written as a grid line, which raises
    // beforeUpdate and reaches markFromGrid.
    grdRemittals->setAllowUpdate(true);
    grdRemittals->setMultiSelect(false);
    {
        // Selected is the only bound column. The columns after it have no field name and get their
        // values from cellValue.
        lh::GridColumn* c = grdRemittals->addColumn(QStringLiteral("Selected"), QStringLiteral("Selected"));
        c->setCheckBox(true);
        c->setWidth(60);
        struct Unbound {
            const char* caption;
            int width;
            const char* format;
            Qt::Alignment align;
        };
        // These are added in this order right after Selected, so each column's index is the one
        // cellValue's cases and cellColor use.
        const Unbound columns[] = {
            {"Receipt Number", 100, "", Qt::AlignRight},     {"Posted Date", 80, lh::formats::ShortDate, Qt::AlignLeft},
            {"ParID", 140, "", Qt::AlignLeft},               {"Owner", 160, "", Qt::AlignLeft},
            {"Tax Type", 80, "", Qt::AlignLeft},             {"Tax Amount", 85, lh::formats::Currency, Qt::AlignRight},
            {"Amount Paid", 85, lh::formats::Currency, Qt::AlignRight}, {"Paid In Period", 90, "", Qt::AlignLeft},
            {"Payment Pending", 110, "", Qt::AlignLeft},
        };
        for (const Unbound& u : columns) {
            lh::GridColumn* col = grdRemittals->addColumn(QString(), QString::fromLatin1(u.caption));
            col->setWidth(u.width);
            col->setAlignment(u.align);
            // An empty format leaves text columns unformatted.
            col->setNumberFormat(QString::fromLatin1(u.format));
        }
        // Payment Pending shows the builder's pending flag as a box.
        grdRemittals->column(colPaymentPending)->setCheckBox(true);
    }
    // The grid asks for each unbound cell by row and column.
    grdRemittals->setUnboundValues([this](int row, int col) { return cellValue(row, col); });
    // cellColor paints pending lines yellow.
    grdRemittals->setCellBackColor([this](int row, int col) { return cellColor(row, col); });
    // A mark set in the grid reaches the builder as the grid writes its
    // line, so the builder's totals follow every mark without reading the
    // list again.
    connect(grdRemittals, &lh::Grid::beforeUpdate, this, [this](bool* cancel) { markFromGrid(cancel); });

    Picture1 = named(new QWidget(this), "Picture1");
    txtStart = named(new FormattedBox(FormattedBox::Date, Picture1), "txtStart");
    txtEnd = named(new FormattedBox(FormattedBox::Date, Picture1), "txtEnd");
    for (FormattedBox* b : {txtStart, txtEnd}) {
        b->SetFormats(lh::formats::Date, lh::formats::Date);
        SetFocusColors(b);
    }
    btnSelectRange = button("Select Range", "btnSelectRange", Picture1);
    btnClearRange = button("Clear Range", "btnClearRange", Picture1);
    btnSelectAll = button("Select All", "btnSelectAll", Picture1);
    btnClearAll = button("Clear All", "btnClearAll", Picture1);
    // Index 0 is the total paid of all listed payments and index 1 of the marked ones. The label
    // beside each holds its count, set by UpdateRemittanceTotals.
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(Picture1);
        t->setObjectName(QStringLiteral("txtNum%1").arg(i));
        lh::SetReadOnlyBox(t);
        t->setAlignment(Qt::AlignRight);
        txtNum << t;
        auto* l = new QLabel(Picture1);
        l->setObjectName(QStringLiteral("lblPaymentCount%1").arg(i));
        lblPaymentCount << l;
    }
    auto* p = new QGridLayout(Picture1);
    p->addWidget(named(new QLabel(QStringLiteral("Range Start"), Picture1), "lblStart"), 0, 0);
    p->addWidget(txtStart, 0, 1);
    p->addWidget(named(new QLabel(QStringLiteral("Range End"), Picture1), "lblEnd"), 1, 0);
    p->addWidget(txtEnd, 1, 1);
    p->addWidget(btnSelectRange, 0, 2);
    p->addWidget(btnClearRange, 1, 2);
    p->addWidget(btnSelectAll, 0, 3);
    p->addWidget(btnClearAll, 1, 3);
    p->addWidget(named(new QLabel(QStringLiteral("Total Payments"), Picture1), "lblTotalPayments"), 0, 4);
    p->addWidget(txtNum[0], 0, 5);
    p->addWidget(lblPaymentCount[0], 0, 6);
    p->addWidget(named(new QLabel(QStringLiteral("Selected Payments"), Picture1), "lblSelectedPayments"), 1, 4);
    p->addWidget(txtNum[1], 1, 5);
    p->addWidget(lblPaymentCount[1], 1, 6);

    btnPrintReport = button("Print Report", "btnPrintReport", this);
    btnAcceptRemittance = button("Accept Remittance", "btnAcceptRemittance", this);
    btnCreateNewRemittance = button("Create New Remittance", "btnCreateNewRemittance", this);
    btnCancel = button("Cancel", "btnCancel", this);
    // No button is auto-default, so Enter in a box or the grid never presses one of these.
    for (QPushButton* b : {btnBuild, btnPrintReport, btnAcceptRemittance, btnCreateNewRemittance, btnCancel, btnSelectRange,
                           btnClearRange, btnSelectAll, btnClearAll})
        b->setAutoDefault(false);
    // Print, Accept and Create New start disabled, and the list and marking area stay hidden until
    // a Build succeeds.
    btnPrintReport->setEnabled(false);
    btnAcceptRemittance->setEnabled(false);
    btnCreateNewRemittance->setEnabled(false);
    Picture1->hide();
    grdRemittals->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrintReport);
    buttons->addWidget(btnAcceptRemittance);
    buttons->addStretch();
    buttons->addWidget(btnCreateNewRemittance);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(criteria);
    v->addWidget(grdRemittals, 1);
    v->addWidget(Picture1);
    v->addStretch();
    v->addLayout(buttons);
    // Wide enough for every column of the list the build shows.
    const QMargins m = v->contentsMargins();
    // At least 1040 pixels wide, or wider when the grid's preferred width plus the margins asks
    // for more.
    resize(qMax(1040, grdRemittals->sizeHint().width() + m.left() + m.right()), 600);
    lh::OpenWithinScreen(this); // where the screen has the room
    // Raised after every sibling exists, so the selector paints above the widgets it unfolds over.
    ucDistrictSelector1->raise();
    // The first lookup is the selector's own "..." button, found by name among its children; it is
    // not this dialog's btnBuild.
    lh::SetTabOrder({cboTaxType, cboFiscalYear, ucDistrictSelector1->findChild<QPushButton*>(QStringLiteral("btnBuild")),
                     ucDistrictSelector1->ListBox(), cboInterims, btnBuild, chkAllowUnclearedPayments, grdRemittals->view(), txtStart,
                     btnSelectRange, btnSelectAll, txtEnd, btnClearRange, btnClearAll, btnPrintReport, btnAcceptRemittance,
                     btnCreateNewRemittance, btnCancel});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A repeating 250 ms refresh of the totals. Form_Load starts it, and so does
    // UpdateRemittanceTotals while the screen is loaded.
    Timer1->setInterval(250);

    connect(btnBuild, &QPushButton::clicked, this, &frmCreateRemittance::btnBuild_Click);
    connect(btnSelectAll, &QPushButton::clicked, this, &frmCreateRemittance::btnSelectAll_Click);
    connect(btnClearAll, &QPushButton::clicked, this, &frmCreateRemittance::btnClearAll_Click);
    connect(btnSelectRange, &QPushButton::clicked, this, &frmCreateRemittance::btnSelectRange_Click);
    connect(btnClearRange, &QPushButton::clicked, this, &frmCreateRemittance::btnClearRange_Click);
    connect(btnPrintReport, &QPushButton::clicked, this, &frmCreateRemittance::btnPrintReport_Click);
    connect(btnAcceptRemittance, &QPushButton::clicked, this, &frmCreateRemittance::btnAcceptRemittance_Click);
    connect(btnCreateNewRemittance, &QPushButton::clicked, this, &frmCreateRemittance::btnCreateNewRemittance_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmCreateRemittance::btnCancel_Click);
    // Escape presses Cancel; reject does nothing, so Escape cannot close the dialog any other way.
    lh::EscapeClicks(this, btnCancel);
    connect(Timer1, &QTimer::timeout, this, &frmCreateRemittance::Timer1_Timer);
    // A tick in the grid reaches the work table, the builder and the totals at once.
    connect(grdRemittals->view()->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
        // Only an edit of the grid's line goes on; reloads of the model raise the same signal and
        // are ignored.
        if (!grdRemittals->lineChanged())
            return;
        // A one-row change names the row markFromGrid writes. A wider change keeps the row from
        // before.
        if (first.row() == last.row())
            gridLineRow_ = first.row();
        // Deferred to the event loop so the line is committed after the model has finished its own
        // signal. The commit raises beforeUpdate, which reaches markFromGrid, and the totals then
        // include the new mark.
        QTimer::singleShot(0, this, [this] { guard("grdRemittals_Change", [this] {
                                   commitGridLine();
                                   UpdateRemittanceTotals();
                               }); });
    });
    // The clerk's pick of a tax type is remembered (not the screen's own fills).
    connect(cboTaxType, &QComboBox::activated, this, [this](int index) {
        guard("cboTaxType_Click", [&] {
            // Stores the tax type's id, not its text. filling_ keeps the refill in
            // ResetRemittanceScreen from overwriting the clerk's last pick.
            if (!filling_ && index >= 0)
                lh::SaveSetting(LevyhallTitle(), lh::stored::RemittanceTaxType, QString::number(cboTaxType->itemData(index).toLongLong()));
        });
    });
    // Clicking the check box folds an unfolded selector, just as focus on the two combos does in
    // eventFilter.
    connect(chkAllowUnclearedPayments, &QCheckBox::clicked, this, [this] { ucDistrictSelector1->SetViewState(0); });
    cboTaxType->installEventFilter(this);
    cboFiscalYear->installEventFilter(this);
}

// Runs one handler under its name and returns false when the work failed and was reported.
// reporting_ is passed along, and Timer1_Timer skips its ticks while it is set.
bool frmCreateRemittance::guard(const char* handler, const std::function<void()>& work)
{
    return RunHandler(this, QString::fromLatin1(handler), work, &reporting_);
}

// ---- the grid ---------------------------------------------------------------------------

qint64 frmCreateRemittance::BillIdAt(int row) const
{
    // The bill of a row is its AssessedValuesID in the work list. A missing recordset, a missing
    // field, a row out of range or an invalid value all give 0, which every caller treats as no
    // bill.
    if (!daoTempRemittals->hasRecordset())
        return 0;
    const lh::db::Recordset& rs = daoTempRemittals->recordset();
    const int field = rs.fieldIndex(QStringLiteral("AssessedValuesID"));
    if (field < 0 || row < 0 || row >= rs.recordCount())
        return 0;
    const QVariant v = rs.valueAt(row, field);
    return v.isValid() ? v.toLongLong() : 0;
}

void frmCreateRemittance::markFromGrid(bool* cancel)
{
    // A mark that cannot be written is reported once and dropped: the grid
    // does not try the line again at every tick.
    const bool written = guard("grdRemittals_BeforeUpdate", [this] {
        // The row comes from the last single-row dataChanged, not from the grid's current row.
        const int row = gridLineRow_;
        const qint64 bill = BillIdAt(row);
        if (bill <= 0)
            return;
        const QVariant v = grdRemittals->cellValue(row, colSelected);
        Builder().SetMarked(bill, v.isValid() && !lh::IsNull(v) && v.toBool(), row);
    });
    // The failed mark is cancelled and the line's edit dropped, so the box shows the builder's
    // mark again.
    if (!written) {
        *cancel = true;
        grdRemittals->cancelLine();
    }
}

QVariant frmCreateRemittance::cellValue(int row, int col) const
{
    const qint64 bill = BillIdAt(row);
    if (bill <= 0 || !builder_)
        return {};
    // The builder reads a line when its row is first shown, with the rows
    // shown below it, once per load of the list.
    const auto line = builder_->ListedLine(bill, grdRemittals->rowsShownFrom(row), row);
    if (!line)
        return {};
    switch (col) {
    case colReceiptNumber:
        return line->receiptNumber;
    case colPostedDate:
        // A posting date that is not valid shows as an empty cell, not a null date.
        return line->postedDate.isValid() ? QVariant(line->postedDate) : QVariant();
    case colParID:
        return line->parcelId;
    case colOwner:
        return line->owner;
    case colTaxType:
        return line->taxType;
    case colTaxAmount:
        return QVariant::fromValue(line->taxAmount);
    case colAmountPaid:
        return QVariant::fromValue(line->amountPaid);
    case colPaidInPeriod:
        return line->paidInPeriod;
    case colPaymentPending:
        return line->pending;
    default:
        return {};
    }
}

QColor frmCreateRemittance::cellColor(int row, int col) const
{
    if (col != colSelected && col != colPaymentPending)
        return {};
    // Both the Selected and Payment Pending cells of a pending line are yellow; an invalid colour
    // leaves the grid's own.
    return cellValue(row, colPaymentPending).toBool() ? QColor(255, 255, 0) : QColor();
}

void frmCreateRemittance::commitGridLine()
{
    // Committing raises beforeUpdate, so a tick still being edited reaches the builder before any
    // bulk mark or total reads the marks.
    if (grdRemittals->lineChanged())
        grdRemittals->commitLine();
}

// ---- the screen's routines ---------------------------------------------------------------

lh::engine::RemittanceCriteria frmCreateRemittance::Criteria() const
{
    lh::engine::RemittanceCriteria c;
    // The tax type is the item's id; no choice gives 0, and no fiscal year gives 0 as well.
    c.taxTypeId = cboTaxType->currentIndex() >= 0 ? cboTaxType->currentData().toLongLong() : 0;
    c.fiscalYear = cboFiscalYear->currentIndex() >= 0 ? cboFiscalYear->currentText().toInt() : 0;
    // "ALL" or district numbers such as "1,5"; empty if nothing was ever assigned.
    c.districts = ucDistrictSelector1->SelectedItems();
    // No choice (index -1) is clamped to 0, the kind that takes every bill.
    c.kind = lh::engine::BillKind(std::clamp(cboInterims->currentIndex(), 0, 2));
    c.allowUncleared = chkAllowUnclearedPayments->isChecked();
    return c;
}

void frmCreateRemittance::setCriteriaEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cboTaxType, cboFiscalYear, cboInterims, chkAllowUnclearedPayments, btnBuild})
        w->setEnabled(on);
    // With exactly one district the selector stays disabled even when the other criteria are
    // enabled. With 0 districts it follows on.
    ucDistrictSelector1->SetEnabled(on && configuredDistricts() != 1);
}

void frmCreateRemittance::handFocusOn(QWidget* pressed, QWidget* next)
{
    // Moves the focus only if the pressed button holds it, before the button is disabled.
    if (pressed->hasFocus() && next)
        next->setFocus(Qt::TabFocusReason);
}

void frmCreateRemittance::setMarkingEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{grdRemittals, btnSelectAll, btnClearAll, btnSelectRange, btnClearRange,
                                                      txtStart, txtEnd})
        w->setEnabled(on);
}

// Empties the builder as a data step and sets the screen back to choosing criteria. It returns
// false, leaving the screen as it was, whenever the step does not return OK; Form_Load then
// leaves.
bool frmCreateRemittance::ResetRemittanceScreen(bool opening)
{
    if (RunDataStep(opening ? kOpen : kReset, [this] { Builder().Reset(); }, &reporting_) != lh::vbOK)
        return false;
    btnPrintReport->setEnabled(false);
    printed_ = false;
    grdRemittals->hide();
    Picture1->hide();
    DisableCloseButton(this);
    SetDataControls(this);
    GetCheckBoxes(this);

    filling_ = true;
    // Clears filling_ on every exit from here, a thrown error included.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{filling_};
    cboFiscalYear->clear();
    // One district: ALL is the only choice, fixed before the criteria are enabled again below.
    if (configuredDistricts() == 1) {
        ucDistrictSelector1->SetSelectedItems(QStringLiteral("ALL"));
        ucDistrictSelector1->SetEnabled(false);
    }
    for (int year : lh::engine::ReadUnremittedFiscalYears(ProgramDatabase()))
        cboFiscalYear->addItem(QString::number(year));
    cboFiscalYear->setCurrentIndex(cboFiscalYear->count() > 0 ? 0 : -1);

    // The stored kind read as a number; an empty or unreadable setting gives 0. For example "2"
    // picks Interim Bills Only, and "7" is out of range and gives 0, ALL Bills.
    const int kind = int(lh::Val(lh::GetSetting(LevyhallTitle(), lh::stored::RemittanceBillKind)));
    cboInterims->setCurrentIndex(kind >= 0 && kind < cboInterims->count() ? kind : 0);

    cboTaxType->clear();
    for (const auto& t : lh::engine::ReadTaxTypeChoices(ProgramDatabase()))
        cboTaxType->addItem(t.type, t.id);
    cboTaxType->setCurrentIndex(cboTaxType->count() > 0 ? 0 : -1);
    // The stored id picks its tax type when one matches; otherwise the first item set above stays.
    const qint64 stored = qint64(lh::Val(lh::GetSetting(LevyhallTitle(), lh::stored::RemittanceTaxType)));
    for (int i = 0; i < cboTaxType->count(); ++i)
        if (cboTaxType->itemData(i).toLongLong() == stored) {
            cboTaxType->setCurrentIndex(i);
            break;
        }

    setCriteriaEnabled(true);
    setMarkingEnabled(true);
    // Create New disables itself: the focus goes back to the first
    // criterion, as at the opening, not down the Tab order to Cancel.
    handFocusOn(btnCreateNewRemittance, lh::FirstTabStop(this));
    // Disabled only after the focus has left it.
    btnCreateNewRemittance->setEnabled(false);
    btnAcceptRemittance->setEnabled(false);
    // Shows the list and totals the reset builder holds, while the grid stays hidden.
    LoadRemittanceBills();

    // With nothing to choose from, there is nothing to build.
    QString nothing;
    // A missing tax type is reported before a missing fiscal year, and either one disables Build.
    if (cboTaxType->count() == 0)
        nothing = QStringLiteral("There is no tax type to remit: every tax type is disabled or none is set up.");
    else if (cboFiscalYear->count() == 0)
        nothing = QStringLiteral("There are no bills left to remit.");
    if (!nothing.isEmpty()) {
        btnBuild->setEnabled(false);
        lh::MsgBox(nothing, lh::vbOKOnly | lh::vbInformation, QStringLiteral("Create Remittance"));
    }
    return true;
}

void frmCreateRemittance::LoadRemittanceBills()
{
    showListRows();
    UpdateRemittanceTotals();
}

// The grid's rows are the list's rows as the builder last read them (every
// change of the list's rows reads them), so they are handed to the data
// source rather than read again; what the rows show is read from the list
// and the bills as before. A data source not yet open over the builder's
// database (the program's) opens over it.
void frmCreateRemittance::showListRows()
{
    lh::db::Connection& db = Builder().connection();
    // Over the same connection the rows are requeried with the builder's keys, without reopening.
    // Otherwise the data source is reopened over the builder's database from ListSource.
    if (daoTempRemittals->hasRecordset() && daoTempRemittals->connection().isSameConnection(db)) {
        daoTempRemittals->recordset().requery(Builder().ListKeys());
        return;
    }
    daoTempRemittals->setConnection(db);
    daoTempRemittals->refresh();
}

void frmCreateRemittance::UpdateRemittanceTotals()
{
    const lh::engine::RemittanceTotals t = Builder().Totals();
    txtNum[0]->setText(lh::Format(t.listedPaid, MoneyFormat()));
    lblPaymentCount[0]->setText(QString::number(t.listed));
    txtNum[1]->setText(lh::Format(t.markedPaid, MoneyFormat()));
    lblPaymentCount[1]->setText(QString::number(t.marked));
    // Print is possible only with at least one marked payment.
    btnPrintReport->setEnabled(t.marked > 0);
    // Also starts the refresh again after a failed tick stopped it, but only while the screen is
    // loaded.
    if (loaded_ && !Timer1->isActive())
        Timer1->start();
}

// ---- criteria and marking -----------------------------------------------------------------

void frmCreateRemittance::btnBuild_Click()
{
    guard("btnBuild_Click", [this] {
        // Folding first makes the selection final. The districts are saved before anything is
        // checked, so they are kept even when the build is refused or declined.
        ucDistrictSelector1->SetViewState(0);
        lh::SaveSetting(LevyhallTitle(), lh::stored::RemittanceDistricts, ucDistrictSelector1->SelectedItems());
        if (cboTaxType->currentIndex() < 0) {
            lh::MsgBox(QStringLiteral("You must First Select a Valid Tax Group."), lh::vbOKOnly | lh::vbInformation,
                       QStringLiteral("Select Tax Group First"));
            return;
        }
        // No is the default button; any answer but Yes builds nothing.
        if (lh::MsgBox(QStringLiteral("This Action will Build a new Remittance.") + kCrLf + kCrLf +
                           QStringLiteral("Are you sure you want to take this Action?"),
                       lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Build Remittance")) != lh::vbYes)
            return;
        btnAcceptRemittance->setEnabled(false);
        lh::engine::RemittanceBuildOutcome out;
        // Build reads the file and fills this workstation's own list: a
        // reading step (Create New frees what a print had marked).
        if (RunDataStep([&] { out = Builder().Build(Criteria()); }, &reporting_) != lh::vbOK)
            return;
        // A refusal still reloads the list and totals from the builder. The criteria stay enabled,
        // so the clerk can change them and build again.
        if (out.status != lh::engine::RemittanceFilterOutcome::Ready) {
            LoadRemittanceBills();
            lh::MsgBox(lh::engine::RefusalText(out), lh::vbOKOnly | lh::vbExclamation, QStringLiteral("Build Remittance"));
            return;
        }
        LoadRemittanceBills();
        // The range boxes start at the first and last posting dates of the list, each one today
        // when its end of the span is not valid.
        const auto [first, last] = Builder().PostingDateSpan();
        txtStart->SetValue(first.isValid() ? first : today());
        txtEnd->SetValue(last.isValid() ? last : today());
        grdRemittals->show();
        Picture1->show();
        setMarkingEnabled(true);
        btnCreateNewRemittance->setEnabled(true);
        // Build disables itself: the focus goes on to the list, where the
        // marking starts, not down the Tab order to Cancel.
        handFocusOn(btnBuild, grdRemittals->view());
        // The criteria are locked until Create New resets the screen.
        setCriteriaEnabled(false);
    });
}

void frmCreateRemittance::afterMarking(bool sameRows)
{
    // Marks alone change no row of the list: their values are read again
    // where the grid shows them, the list's rows are not.
    if (sameRows)
        grdRemittals->rowValuesChanged({colSelected});
    else
        showListRows();
    UpdateRemittanceTotals();
}

void frmCreateRemittance::btnSelectAll_Click()
{
    guard("btnSelectAll_Click", [this] {
        commitGridLine();
        // Marks every listed line; only the Selected cells are read again, not the rows.
        Builder().MarkAll(true);
        afterMarking(true);
    });
}

void frmCreateRemittance::btnClearAll_Click()
{
    guard("btnClearAll_Click", [this] {
        commitGridLine();
        Builder().MarkAll(false);
        afterMarking(true);
    });
}

void frmCreateRemittance::markRange(bool on)
{
    // A pending tick is committed first so the range mark is applied after it.
    commitGridLine();
    // The press names the first box that holds no date, puts the focus
    // there and keeps what was typed.
    const auto dateIn = [](const FormattedBox* box) {
        // A box that is not valid, or is empty, gives a null date.
        return box->Valid() && !box->IsEmpty() ? box->Value().toDateTime().date() : QDate();
    };
    const QDate start = dateIn(txtStart);
    const QDate end = dateIn(txtEnd);
    if (!start.isValid() || !end.isValid()) {
        // Start is checked first: with both boxes wrong, Range Start is the box named.
        FormattedBox* wrong = start.isValid() ? txtEnd : txtStart;
        RefuseAtBox(wrong, wrong->NotTakenText(wrong == txtStart ? QStringLiteral("Range Start") : QStringLiteral("Range End")),
                    on ? QStringLiteral("Select Range") : QStringLiteral("Clear Range"));
        return;
    }
    Builder().MarkRange(start, end, on);
    afterMarking(true);
}

void frmCreateRemittance::btnSelectRange_Click()
{
    guard("btnSelectRange_Click", [this] { markRange(true); });
}

void frmCreateRemittance::btnClearRange_Click()
{
    guard("btnClearRange_Click", [this] { markRange(false); });
}

void frmCreateRemittance::Timer1_Timer()
{
    // Skipped while hidden or while a report is up; the next tick tries again.
    if (!isVisible() || reporting_)
        return;
    const bool ok = guard("Timer1_Timer", [this] {
        commitGridLine();
        UpdateRemittanceTotals();
    });
    // A failure is reported once; the refresh starts again with the clerk's
    // next action that brings the totals up to date.
    if (!ok)
        Timer1->stop();
}

// ---- print, accept, cancel, new -------------------------------------------------------------

void frmCreateRemittance::btnPrintReport_Click()
{
    // Three guarded stages: commit and mark the bills as printed, show a refusal, or preview the
    // report. Each stage returns early when it fails.
    lh::engine::RemittancePrintOutcome out;
    bool stepped = false;
    const bool marked = guard("btnPrintReport_Click", [&] {
        commitGridLine();
        UpdateRemittanceTotals();
        stepped = RunDataStep(kPrint, [&] { out = Builder().Print(today()); }, &reporting_) == lh::vbOK;
    });
    if (!marked || !stepped)
        return;
    // A refusal re-reads the list so the grid matches what the builder now holds.
    if (out.status != lh::engine::RemittancePrintOutcome::Printed) {
        guard("btnPrintReport_Click", [&] {
            afterMarking();
            lh::MsgBox(lh::engine::RefusalText(out), lh::vbOKOnly | lh::vbExclamation, QStringLiteral("Print Report"));
        });
        return;
    }
    const bool shown = guard("btnPrintReport_Click", [&] {
        // Thrown and reported by the guard. The screen stays in marking with printed_ unset.
        if (!CR1())
            throw lh::Error(-1, kForm, QStringLiteral("No report engine is installed."));
        MouseNormal();
        CR1()->Preview(out.job);
    });
    if (!shown)
        return;
    // Only after a shown preview: Accept is enabled and marking locked, so the marks stay those on
    // the paper.
    printed_ = true;
    btnAcceptRemittance->setEnabled(true);
    setMarkingEnabled(false);
}

void frmCreateRemittance::btnAcceptRemittance_Click()
{
    guard("btnAcceptRemittance_Click", [this] {
        // Yes is the default here, unlike Build and Cancel.
        if (lh::MsgBox(QStringLiteral("This action will Accept this Remittance and post all selected parcels as Remitted.") + kCrLf +
                           kCrLf + QStringLiteral("Are you sure this is the action you wish to take?"),
                       lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton1, QStringLiteral("Accept Remittance?")) != lh::vbYes)
            return;
        lh::engine::RemittanceAcceptOutcome out;
        if (RunDataStep(kAccept, [&] { out = Builder().Accept(today()); }, &reporting_) != lh::vbOK)
            return;
        switch (out.status) {
        case lh::engine::RemittanceAcceptOutcome::Accepted:
        // An already accepted remittance leaves the screen just as a new acceptance does.
        case lh::engine::RemittanceAcceptOutcome::AlreadyAccepted:
            leave();
            return;
        case lh::engine::RemittanceAcceptOutcome::BillsChanged:
            // The paper no longer tells the truth: back to marking, print again.
            printed_ = false;
            btnAcceptRemittance->setEnabled(false);
            setMarkingEnabled(true);
            // The builder reads the bills again, and the list and totals follow.
            Builder().Refresh();
            afterMarking();
            break;
        case lh::engine::RemittanceAcceptOutcome::NotPrinted:
            printed_ = false;
            btnAcceptRemittance->setEnabled(false);
            setMarkingEnabled(true);
            break;
        }
        // Reached only after the two refusals, each with its own wording.
        lh::MsgBox(lh::engine::RefusalText(out), lh::vbOKOnly | lh::vbExclamation, QStringLiteral("Accept Remittance"));
    });
}

void frmCreateRemittance::btnCancel_Click()
{
    guard("btnCancel_Click", [this] {
        // The clerk is asked only after a print. Cancel is the default button, and any answer but
        // Yes keeps the screen.
        if (printed_ &&
            lh::MsgBox(QStringLiteral("Canceling this screen will back out the Remittance you printed.") + kCrLf + kCrLf +
                           QStringLiteral("Are you sure this is the Action you wish to take?"),
                       lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton3, QStringLiteral("Cancel Remittance?")) != lh::vbYes)
            return;
        // Backing out runs even with nothing printed, and the screen is left only when the step
        // returns OK.
        if (RunDataStep(kCancel, [this] { Builder().Cancel(); }, &reporting_) != lh::vbOK)
            return;
        leave();
    });
}

void frmCreateRemittance::btnCreateNewRemittance_Click()
{
    guard("btnCreateNewRemittance_Click", [this] {
        commitGridLine();
        // Counted after committing a pending tick. With no marks the screen resets without asking.
        const int n = Builder().Totals().marked;
        if (n > 0 && printed_) {
            if (lh::MsgBox(QStringLiteral("You have made selections in this current Remittance and have printed it.") + kCrLf +
                               kCrLf + QStringLiteral("The printed copy should be destroyed") + kCrLf + kCrLf +
                               QStringLiteral("Are you sure you want to clear this report and make a new Remittance?"),
                           lh::vbYesNoCancel | lh::vbInformation | lh::vbDefaultButton2,
                           QStringLiteral("Create a New Remittance Report")) != lh::vbYes)
                return;
        } else if (n > 0) {
            if (lh::MsgBox(QStringLiteral("Are you sure you want to create a new Remittance Report."),
                           lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2,
                           QStringLiteral("Build New Remittance Report")) != lh::vbYes)
                return;
        }
        // The reset's result is not checked here; a failed step leaves the built list as it is.
        ResetRemittanceScreen();
    });
}

// ---- life cycle -----------------------------------------------------------------------------

void frmCreateRemittance::Form_Load()
{
    // Set before the reset so its totals update starts the refresh, and so a second show does not
    // load again.
    loaded_ = true;
    // Cancelled at a locked file as it opens: the screen is not opened.
    if (!ResetRemittanceScreen(true)) {
        // Deferred so the show in progress finishes before the dialog hides.
        QTimer::singleShot(0, this, [this] { leave(); });
        return;
    }
    Timer1->start();
}

void frmCreateRemittance::Form_Unload()
{
    Timer1->stop();
    // The kind of bill is stored here. The tax type is stored when picked and the districts at
    // Build.
    lh::SaveSetting(LevyhallTitle(), lh::stored::RemittanceBillKind, QString::number(cboInterims->currentIndex()));
    SaveCheckBoxes(this);
    // The next non-spontaneous show loads the screen again.
    loaded_ = false;
}

void frmCreateRemittance::leave()
{
    // The dialog is hidden, not destroyed; builder_ outlives it until the next load resets it.
    Form_Unload();
    hide();
}

void frmCreateRemittance::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeSelector();
    // Shows sent by the window system (spontaneous ones) do not load again.
    if (!loaded_ && !e->spontaneous())
        guard("Form_Load", [this] { Form_Load(); });
}

void frmCreateRemittance::closeEvent(QCloseEvent* e)
{
    // The close box is disabled: the screen is left through Accept or Cancel.
    e->ignore();
}

void frmCreateRemittance::reject()
{
    // Nothing leaves but Accept and Cancel (Escape clicks Cancel).
}

void frmCreateRemittance::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    placeSelector();
}

void frmCreateRemittance::placeSelector()
{
    if (!selectorSlot_ || !ucDistrictSelector1)
        return;
    // Mapped into the dialog's coordinates because the selector is the dialog's child while the
    // slot sits inside the criteria strip.
    const QPoint at = selectorSlot_->mapTo(this, QPoint(0, 0));
    ucDistrictSelector1->move(at);
    // Its width is its own: the slot's folded, wider unfolded for long district names.
    ucDistrictSelector1->raise();
}

bool frmCreateRemittance::eventFilter(QObject* o, QEvent* e)
{
    // Focus on a criterion combo folds the selector so its list no longer covers them.
    if (e->type() == QEvent::FocusIn && (o == cboTaxType || o == cboFiscalYear))
        ucDistrictSelector1->SetViewState(0);
    // The selector follows its slot wherever the layout puts it.
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && (o == selectorSlot_ || o == selectorSlot_->parentWidget()))
        placeSelector();
    // The event always goes on, so every watched widget still handles it.
    return QDialog::eventFilter(o, e);
}
