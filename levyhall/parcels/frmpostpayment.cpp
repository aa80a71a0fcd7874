/*
 * Gathers one tax payment and posts it as a whole: the bills of one or more parcels as work lines,
 * each line with its receipt number, plus the checks, the cash and an optional refund. A
 * PaymentPosting object (posting_) holds the payment, made by Form_Load on the program database.
 * Each press asks it for a change and then redraws the grids and total boxes from what it returns
 * (refreshLines, refreshChecks, refreshTaxTypes, RefreshTotals); nothing is edited in place.
 * Writes to the shared file go through RunDataStep with a named WriteAction, and any answer other
 * than vbOK leaves the screen as it was. Posting() loads the screen on first use, so another
 * screen can call AddParcel before this one is shown.
 */
#include "levyhall/parcels/frmpostpayment.h"

#include "controls/termdial/datebox.h"
#include "levyhall/parcels/frmissuerefund.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screennotices.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace lh::engine;

namespace {

// Object name of the dialog.
const QString kForm = QStringLiteral("frmPostPayment");
// Message texts are joined with CR LF; showParcelInfo turns the address's CR LF into plain
// newlines for the text box.
const QString kCrLf = QStringLiteral("\r\n");
// Background of a line's Payment Period cell, picked in refreshLines by the line's rateSign: below
// zero green, above zero red, zero yellow.
const QColor kYellow(255, 255, 0), kGreen(0, 255, 0), kRed(255, 0, 0);

// The writes of the shared file this screen's presses start (RunDataStep).
// The work-table steps among them take the file's write lock too: they
// are one transaction with the receipt numbers they check.
const WriteAction kAddParcel("frmPostPayment/AddParcel", "adding the parcel to the payment");
const WriteAction kNewPaymentForParcel("frmPostPayment/NewPaymentForParcel", "starting a new payment for the parcel");
const WriteAction kChangeReceipt("frmPostPayment/ChangeReceiptNumber", "changing the parcel's receipt number");
const WriteAction kRemoveParcel("frmPostPayment/RemoveParcel", "removing the parcel from the payment");
const WriteAction kClearMoney("frmPostPayment/ClearMoney", "clearing the payment's money");
const WriteAction kClearAllParcels("frmPostPayment/ClearAllParcels", "removing every parcel from the payment");
const WriteAction kTaxTypeUse("frmPostPayment/TaxTypeUse", "changing the tax types in use");
// Posting is one step: the whole payment lands or none of it does, and Retry at a locked file runs
// it again.
const WriteAction kPost("frmPostPayment/Post", "posting the payment");

// A table with one column per caption and no row numbers, selecting whole single rows; its last
// column stretches over the width that is left.
QTableWidget* makeGrid(QWidget* parent, const QString& name, const QStringList& captions)
{
    auto* g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(captions);
    g->verticalHeader()->setVisible(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setTabKeyNavigation(false); // Tab goes on to the next control
    g->setWordWrap(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A selectable text item that can be typed in only when editable is true; the checks grid asks for
// that so a check's number and amount can be corrected in place.
QTableWidgetItem* cell(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

// A checkbox item without text; ticking it raises cellChanged, which the lines and tax-type grids
// take as a change to their Use column.
QTableWidgetItem* tick(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString money(lh::Currency c) { return lh::Format(c, lh::formats::Currency); }

// The highest receipt number with thousands separators, named when a typed number is refused and
// when a counter has no number left.
QString lastReceiptText() { return lh::Format(PaymentPosting::kLastReceiptNumber, QStringLiteral("#,##0")); }

// Shown by the add-parcel loop and by Change Receipt Number whenever the engine answers that the
// typed text is not a usable receipt number.
void sayNotAReceiptNumber()
{
    lh::MsgBox(QStringLiteral("A receipt number is a whole number from 1 to %1.").arg(lastReceiptText()), lh::vbExclamation,
               QStringLiteral("Not a Receipt Number"));
}

// The bills of a waiting load's receipt, as the boxes name them.
QString receiptGroup(const ParcelLoad& load)
{
    // The counter of the first pending group decides the wording: an interim counter is named by
    // fiscal year and sub-year, any other by its tax group's name.
    const ReceiptCounterKey& c = load.pending.first().counter;
    if (c.interim)
        return QStringLiteral("the interim bills of fiscal year %1, sub-year %2").arg(c.fiscalYear).arg(c.fiscalSubYear);
    return QStringLiteral("the tax group %1").arg(c.groupName);
}

} // namespace

// Only the controls are built here; the payment's data is first read by Form_Load, through
// ensureLoaded, on the first show or the first call that needs the posting.
frmPostPayment::frmPostPayment(QWidget* parent) : QDialog(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Post Payment"));
    lh::OpenWithFirstFocus(this);
    buildControls();
}

frmPostPayment::~frmPostPayment() = default;

// Builds the widgets, lays them out, sets the Tab order, sizes the window to fit the lines grid,
// and wires every signal to its handler.
void frmPostPayment::buildControls()
{
    // ---- parcel search --------------------------------------------------------
    cboInterims = new QComboBox(this);
    cboInterims->setObjectName(QStringLiteral("cboInterims"));
    // The index of the chosen item (0 to 2) is saved as the PostingBillKind setting and passed to
    // BillsToLoad, so the items must stay in this order.
    cboInterims->addItems({QStringLiteral("ALL Bills"), QStringLiteral("Normal Bills Only"), QStringLiteral("Interim Bills Only!")});
    ParcelEntry1 = new ParcelEntry(this);
    ParcelEntry1->setObjectName(QStringLiteral("ParcelEntry1"));
    // autoDefault is off, so Enter never presses a button by itself; Enter in the check boxes is
    // handled in eventFilter instead.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        return b;
    };
    // Made in reading order, which Tab follows.
    btnAddParcel = button("btnAddParcel", "Add Parcel to Payment");
    btnSearchForParcel = button("btnSearchForParcel", "Search For Parcel");
    btnClearAllParcels = button("btnClearAllParcels", "Clear All Parcels");
    btnClearAllParcels->setToolTip(QStringLiteral("Clear All Parcels From this Payment"));

    // The search in three short lines, so that the lines and the payment fit
    // beside each other on a small monitor: the bill kind; the parcel number
    // and its Add; the search and the clearing.
    auto* fraSearch = new QWidget(this);
    fraSearch->setObjectName(QStringLiteral("fraSearch"));
    auto* search = new QVBoxLayout(fraSearch);
    search->setContentsMargins(0, 0, 0, 0);
    auto row = [search](std::initializer_list<QWidget*> ws) {
        auto* line = new QHBoxLayout;
        for (QWidget* w : ws)
            line->addWidget(w, 0, Qt::AlignBottom);
        line->addStretch();
        search->addLayout(line);
    };
    row({new QLabel(QStringLiteral("Bills to Searh for"), this), cboInterims});
    row({ParcelEntry1, btnAddParcel});
    row({btnSearchForParcel, btnClearAllParcels});

    // ---- current parcel ----------------------------------------------------------
    auto* parcelFrame = new QGroupBox(QStringLiteral("Current Parcel Information"), this);
    // Hidden until the parcel entry finds a parcel (showParcelInfo); an invalid number hides it
    // again.
    picParcelInfo = new QWidget(parcelFrame);
    picParcelInfo->setObjectName(QStringLiteral("picParcelInfo"));
    grdOwners = makeGrid(picParcelInfo, QStringLiteral("grdOwners"),
                         {QStringLiteral("Owner 1"), QStringLiteral("Owner 2"), QStringLiteral("Effective")});
    grdOwners->setEditTriggers(QAbstractItemView::NoEditTriggers);
    txtAddress = new QPlainTextEdit(picParcelInfo);
    // Gives the box the control-array name txtFields with index 3, as the other boxes get
    // txtFields or txtNum with their index.
    tv::setControlIndex(txtAddress, QStringLiteral("txtFields"), 3);
    lh::SetReadOnlyBox(txtAddress);
    txtLocation = new QLineEdit(picParcelInfo);
    tv::setControlIndex(txtLocation, QStringLiteral("txtFields"), 4);
    lh::SetReadOnlyBox(txtLocation);
    // The parcel's owners and address take the room they need; the lines
    // below keep the rest.
    const int line = grdOwners->fontMetrics().height() + 8;
    grdOwners->setMaximumHeight(grdOwners->horizontalHeader()->sizeHint().height() + 3 * line + 2 * grdOwners->frameWidth());
    // Four lines of address text, plus 12 pixels of frame and padding.
    txtAddress->setFixedHeight(4 * txtAddress->fontMetrics().lineSpacing() + 12);
    auto* info = new QGridLayout(picParcelInfo);
    info->addWidget(new QLabel(QStringLiteral("Owner(s)"), picParcelInfo), 0, 0, 1, 2);
    info->addWidget(grdOwners, 1, 0, 1, 2);
    info->addWidget(new QLabel(QStringLiteral("Address"), picParcelInfo), 2, 0);
    info->addWidget(txtAddress, 2, 1);
    info->addWidget(new QLabel(QStringLiteral("Location"), picParcelInfo), 3, 0);
    info->addWidget(txtLocation, 3, 1);
    auto* frameLayout = new QVBoxLayout(parcelFrame);
    frameLayout->addWidget(picParcelInfo);
    picParcelInfo->hide();

    // The tax type first, its tick beside it: several types share a group's
    // name, and a long one (a group renamed by a plug-in) would push the
    // types out of a small screen's view.
    grdTaxTypes = makeGrid(this, QStringLiteral("grdTaxTypes"),
                           {QStringLiteral("Tax Type"), QStringLiteral("Use"), QStringLiteral("Tax Group")});

    // ---- work lines ------------------------------------------------------------------
    TDBGrid1 = makeGrid(this, QStringLiteral("TDBGrid1"),
                        {QStringLiteral("Parcel ID"), QStringLiteral("Owner"), QStringLiteral("Location"), QStringLiteral("Use"),
                         QStringLiteral("Tax"), QStringLiteral("Tax Amount"), QStringLiteral("Tax Group"), QStringLiteral("Sub Total"),
                         QStringLiteral("Receipt #"), QStringLiteral("Payment Period")});
    // A right-click raises customContextMenuRequested instead of a built-in menu; linesContextMenu
    // picks the row and shows mnuPopup.
    TDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        // Each column as wide as what it shows: a whole parcel number, an
        // amount, a receipt number; names and places as wide as most are.
        const QFontMetrics fm(TDBGrid1->font());
        // Room around a cell's text: the style's focus-frame margin plus one on each side, and 2
        // more. A margin of 2 gives 2 * 3 + 2 = 8 pixels.
        const int margins = 2 * (TDBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TDBGrid1) + 1) + 2;
        // One sample per column, in the captions' order. The Use column's sample is empty, so its
        // header decides its width; each column becomes the wider of its header and its sample
        // text plus margins.
        const QString samples[] = {QStringLiteral("00-000-000.0-000.00"), QString(20, u'x'), QString(18, u'x'), QString(),
                                   QString(10, u'x'), QStringLiteral("$999,999.99"), QString(16, u'x'),
                                   QStringLiteral("$9,999,999.99"), QStringLiteral("9999999"), QStringLiteral("Discount")};
        for (int c = 0; c < TDBGrid1->columnCount(); ++c)
            TDBGrid1->setColumnWidth(c, qMax(TDBGrid1->horizontalHeader()->sectionSizeHint(c),
                                             fm.horizontalAdvance(samples[c]) + margins));
    }
    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuChangeReceiptNumber = mnuPopup->addAction(QStringLiteral("Change Receipt Number"));
    mnuChangeReceiptNumber->setObjectName(QStringLiteral("mnuChangeReceiptNumber"));
    mnuRemoveParcel = mnuPopup->addAction(QStringLiteral("Remove Parcel from Payment"));
    mnuRemoveParcel->setObjectName(QStringLiteral("mnuRemoveParcel"));
    auto* Label1 = new QLabel(QStringLiteral("Parcels"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Shows the totals' receiptCount in brackets, set by RefreshTotals.
    lblParcelCount = new QLabel(QStringLiteral("(0)"), this);
    lblParcelCount->setObjectName(QStringLiteral("lblParcelCount"));

    // ---- payment information -------------------------------------------------------------
    auto* payFrame = new QGroupBox(QStringLiteral("Payment Information"), this);
    payFrame->setObjectName(QStringLiteral("fraPayment"));
    DatePosted = new lh::DateBox(payFrame);
    DatePosted->setObjectName(QStringLiteral("DatePosted"));
    DatePosted->setDisplayFormat(lh::formats::DateWithWeekday);
    txtCheckNumber = new QLineEdit(payFrame);
    tv::setControlIndex(txtCheckNumber, QStringLiteral("txtFields"), 0);
    TieToColumn(txtCheckNumber, QStringLiteral("Checks"), QStringLiteral("Number")); // as typed
    ColourOnFocus(txtCheckNumber);
    // Seven money boxes. Only cash (0) and check amount (1) take typing; 2 to 6 are filled by
    // RefreshTotals: check subtotal, total payment, tax subtotal, imbalance and refund.
    for (int i = 0; i <= 6; ++i) {
        auto* box = new MoneyBox(payFrame);
        tv::setControlIndex(box, QStringLiteral("txtNum"), i);
        if (i >= 2) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        txtNum << box;
    }
    txtNum[0]->setRefuseMinus(true);
    txtNum[1]->setRefuseMinus(true);
    // The imbalance box shows its figure in the over/short format.
    txtNum[5]->setDisplayFormat(lh::formats::OverShort);
    btnAddCheck = button("btnAddCheck", "Add Check to Payment");
    btnClearAllChecks = button("btnClearAllChecks", "Clear All Checks");
    btnClearAllChecks->setToolTip(QStringLiteral("Clear All Checks from this Payment"));
    grdChecks = makeGrid(payFrame, QStringLiteral("grdChecks"), {QStringLiteral("Number"), QStringLiteral("Amount")});
    btnIssueRefund = button("btnIssueRefund", "Issue Refund");
    btnDeleteRefund = button("btnDeleteRefund", "Delete Refund");
    btnPostPayment = button("btnPostPayment", "Post Payment");
    btnCancel = button("btnCancel", "Cancel ");
    ChkAutoPost = new QCheckBox(QStringLiteral("Auto Post Single Entry"), this);
    ChkAutoPost->setObjectName(QStringLiteral("ChkAutoPost"));

    auto* pay = new QGridLayout(payFrame);
    int r = 0;
    pay->addWidget(new QLabel(QStringLiteral("Posted Date"), payFrame), r, 0);
    pay->addWidget(DatePosted, r++, 1);
    pay->addWidget(new QLabel(QStringLiteral("Check Number"), payFrame), r, 0);
    pay->addWidget(txtCheckNumber, r++, 1);
    pay->addWidget(new QLabel(QStringLiteral("Check Amount"), payFrame), r, 0);
    pay->addWidget(txtNum[1], r++, 1);
    pay->addWidget(btnAddCheck, r, 0);
    pay->addWidget(btnClearAllChecks, r++, 1);
    pay->addWidget(grdChecks, r++, 0, 1, 2);
    // Captions by box number. Number 1 has none because the check amount sits higher up, beside
    // its number; the loop order 0, 2, 3, 4, 6, 5 puts Refund above Imbalance.
    const char* captions[] = {"Cash Amount", nullptr, "Check SubTotal", "Total Payment", "Tax SubTotal", "Imbalance", "Refund"};
    for (int i : {0, 2, 3, 4, 6, 5}) {
        pay->addWidget(new QLabel(QString::fromUtf8(captions[i]), payFrame), r, 0);
        pay->addWidget(txtNum[i], r++, 1);
    }
    pay->addWidget(btnIssueRefund, r, 0);
    pay->addWidget(btnDeleteRefund, r++, 1);
    pay->addWidget(ChkAutoPost, r++, 0, 1, 2);
    pay->addWidget(btnPostPayment, r, 0);
    pay->addWidget(btnCancel, r++, 1);
    // Tab (and Enter in Check Number) goes down the payment boxes as they
    // stand: a check's amount follows its number.
    // The payment stands on the parcel search's line, so it follows the
    // search; the parcel's grids and the lines below come after it.
    QWidget* payOrder[] = {btnClearAllParcels, DatePosted, txtCheckNumber, txtNum[1], btnAddCheck, btnClearAllChecks,
                           grdChecks, txtNum[0], btnIssueRefund, btnDeleteRefund, ChkAutoPost, btnPostPayment, btnCancel,
                           grdOwners, grdTaxTypes, TDBGrid1};
    // Chains each widget to the next, so Tab runs through the array from first to last.
    for (size_t i = 1; i < std::size(payOrder); ++i)
        setTabOrder(payOrder[i - 1], payOrder[i]);

    auto* left = new QVBoxLayout;
    left->addWidget(fraSearch);
    auto* middle = new QHBoxLayout;
    middle->addWidget(parcelFrame, 2);
    middle->addWidget(grdTaxTypes, 1);
    left->addLayout(middle);
    left->addWidget(TDBGrid1, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(Label1);
    count->addWidget(lblParcelCount);
    count->addStretch();
    left->addLayout(count);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addWidget(payFrame);
    // The payment stays whole and as wide as its widest box: an Imbalance
    // shown or hidden moves nothing.
    QSizePolicy keep = txtNum[5]->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    txtNum[5]->setSizePolicy(keep);
    payFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Wide enough for every column of the lines beside the payment where the
    // screen has the room; on a smaller one the lines scroll.
    int lines = 2 * TDBGrid1->frameWidth() + TDBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, TDBGrid1);
    for (int c = 0; c < TDBGrid1->columnCount(); ++c)
        lines += TDBGrid1->columnWidth(c);
    const QMargins m = outer->contentsMargins();
    resize(m.left() + lines + outer->spacing() + payFrame->sizeHint().width() + m.right(), 640);
    lh::OpenWithinScreen(this);

    // ---- wiring --------------------------------------------------------------------------
    connect(btnAddParcel, &QPushButton::clicked, this, [this] { btnAddParcel_Click(); });
    connect(btnSearchForParcel, &QPushButton::clicked, this, [this] { btnSearchForParcel_Click(); });
    connect(btnClearAllParcels, &QPushButton::clicked, this, [this] { btnClearAllParcels_Click(); });
    // Enter in the parcel entry adds the parcel, as the Add button does.
    connect(ParcelEntry1, &ParcelEntry::Accept, this, [this] { btnAddParcel_Click(); });
    connect(ParcelEntry1, &ParcelEntry::ParcelFound, this,
            [this](const QString& v) { RunHandler(this, QStringLiteral("ParcelEntry1_ParcelFound"), [&] { showParcelInfo(v); }); });
    // A parcel number that matches no parcel hides the last parcel's owners and address.
    connect(ParcelEntry1, &ParcelEntry::ParcelInvalid, this, [this] { picParcelInfo->hide(); });
    connect(mnuChangeReceiptNumber, &QAction::triggered, this, [this] { mnuChangeReceiptNumber_Click(); });
    connect(mnuRemoveParcel, &QAction::triggered, this, [this] { mnuRemoveParcel_Click(); });
    connect(TDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { linesContextMenu(p); });
    // The three grids' cellChanged signals are blocked while their refresh functions fill them, so
    // only the clerk's edits reach these handlers.
    connect(TDBGrid1, &QTableWidget::cellChanged, this, [this](int row, int col) { lineItemChanged(row, col); });
    connect(grdChecks, &QTableWidget::cellChanged, this, [this](int row, int col) { checkItemChanged(row, col); });
    connect(grdTaxTypes, &QTableWidget::cellChanged, this, [this](int row, int col) { taxTypeItemChanged(row, col); });
    connect(btnAddCheck, &QPushButton::clicked, this, [this] { btnAddCheck_Click(); });
    connect(btnClearAllChecks, &QPushButton::clicked, this, [this] { btnClearAllChecks_Click(); });
    connect(btnIssueRefund, &QPushButton::clicked, this, [this] { btnIssueRefund_Click(); });
    connect(btnDeleteRefund, &QPushButton::clicked, this, [this] { btnDeleteRefund_Click(); });
    connect(btnPostPayment, &QPushButton::clicked, this, [this] { btnPostPayment_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(DatePosted, &lh::DateBox::Changed, this, [this] { RunHandler(this, QStringLiteral("DatePosted_Change"), [&] { datePostedChanged(); }); });
    connect(txtNum[0], &MoneyBox::valueEdited, this, [this] { RunHandler(this, QStringLiteral("txtNum_Change"), [&] { cashEdited(); }); });
    connect(txtNum[0], &MoneyBox::gotFocus, this, [this] { RunHandler(this, QStringLiteral("txtNum_GotFocus"), [&] { cashGotFocus(); }); });
    // Focus on either money box may fill in what is still owed; see cashGotFocus and
    // checkAmountGotFocus.
    connect(txtNum[1], &MoneyBox::gotFocus, this, [this] { RunHandler(this, QStringLiteral("txtNum_GotFocus"), [&] { checkAmountGotFocus(); }); });
    // Every key of the screen passes here first ("{" readies the entry for a bar-code reader).
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // Made once, with this screen as parent, and filled again by each press of Issue or Review
    // Refund.
    RefundDialog = new frmIssueRefund(this);
}

// ---- life cycle ---------------------------------------------------------------------------

PaymentPosting& frmPostPayment::Posting()
{
    // Loads first if needed, so a caller from another screen always finds a posting bound to the
    // program database.
    ensureLoaded();
    return *posting_;
}

void frmPostPayment::ensureLoaded()
{
    if (!loaded_)
        Form_Load();
}

// loading_ stays true until the guard object goes out of scope, on return or on an exception, so
// datePostedChanged ignores the date set here.
void frmPostPayment::Form_Load()
{
    loading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    DatePosted->SetValue(lh::appClock().now().date());
    pricedDate_ = DatePosted->date();
    GetCheckBoxes(this);
    // A posting kept from an earlier showing is replaced only when the program database has
    // changed; otherwise its lines, checks and refund carry over.
    if (!posting_ || !(posting_->connection().data() == ProgramDatabase().data()))
        posting_ = std::make_unique<PaymentPosting>(ProgramDatabase());
    ParcelEntry1->setDefaultDistrict(defaultDistrict());
    const int kind = lh::GetSetting(LevyhallTitle(), lh::stored::PostingBillKind).toInt();
    // A stored bill kind outside 0 to 2, or no stored value at all, selects ALL Bills.
    cboInterims->setCurrentIndex(kind >= 0 && kind <= 2 ? kind : 0);
    loaded_ = true;
    // Lines kept from an earlier showing are priced at the date shown now.
    posting_->Reprice(PostingDate());
    refreshTaxTypes();
    refreshLines();
    refreshChecks();
}

// Runs at each showing and at each window activation, reading the cash back from the PostingCash
// setting and recomputing the totals.
void frmPostPayment::Form_Activate()
{
    // Cash typed that is no amount stays as typed, to be named at Post.
    const QString stored = lh::GetSetting(LevyhallTitle(), lh::stored::PostingCash);
    // A cash box holding unreadable text is left as typed; an empty setting empties the box, and
    // any other stored text is parsed.
    if (txtNum[0]->readable())
        txtNum[0]->setValue(stored.trimmed().isEmpty() ? std::nullopt : lh::Currency::tryParse(stored));
    RefreshTotals();
    // focusOnActivate_ is set only by showEvent, so focus moves to Check Number once per showing
    // and not at each later activation.
    if (focusOnActivate_) {
        focusOnActivate_ = false;
        if (PostingFromParcelScreen)
            txtCheckNumber->setFocus();
    }
}

// loaded_ turns false, so the next showing runs Form_Load again; the posting itself is kept while
// the database stays the same.
void frmPostPayment::Form_Unload()
{
    lh::SaveSetting(LevyhallTitle(), lh::stored::PostingBillKind, QString::number(cboInterims->currentIndex()));
    SaveCheckBoxes(this);
    loaded_ = false;
}

int frmPostPayment::defaultDistrict()
{
    return SavedDefaultDistrict();
}

// A first showing loads the screen. Later showings check the Default District, reset the date of
// an empty payment, and then activate.
void frmPostPayment::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    RunHandler(this, QStringLiteral("Form_Activate"), [&] {
        const bool wasLoaded = loaded_;
        ensureLoaded();
        // A screen kept loaded (hidden after a single-entry payment) takes a
        // Default District changed since; a parcel number in the entry stays.
        const int district = defaultDistrict();
        if (wasLoaded && district != ParcelEntry1->DefaultDistrict()) {
            const QString held = ParcelEntry1->Value();
            // The entry counts as blank when every part after the district reads as zero; a blank
            // entry just takes the new district, and a filled one gets its number back after the
            // district changes.
            bool blank = true;
            for (int k = 1; k < ParcelEntry::kParts; ++k)
                blank = blank && ParcelEntry1->part(k)->text().toDouble() == 0;
            ParcelEntry1->setDefaultDistrict(district);
            if (!blank)
                ParcelEntry1->setValue(held);
        }
        // A new payment is posted today unless the clerk says otherwise.
        if (!Posting().HasLines() && DatePosted->date() != lh::appClock().now().date())
            DatePosted->SetValue(lh::appClock().now().date());
        // Set just before Form_Activate, which clears it again after moving the focus.
        focusOnActivate_ = true;
        Form_Activate();
    });
}

// Activations after the first showing rerun Form_Activate, so cash saved meanwhile (for example by
// a parcel-screen posting) is shown again.
bool frmPostPayment::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && loaded_ && isVisible())
        RunHandler(this, QStringLiteral("Form_Activate"), [&] { Form_Activate(); });
    return QDialog::event(e);
}

void frmPostPayment::closeEvent(QCloseEvent* e)
{
    RunHandler(this, QStringLiteral("Form_Unload"), [&] { Form_Unload(); });
    QDialog::closeEvent(e);
}

// reject is reached from Escape and Cancel; Form_Unload runs only while the screen is loaded, so a
// second reject saves nothing.
void frmPostPayment::reject()
{
    // Escape and Cancel unload the screen, as the close box does.
    if (loaded_)
        RunHandler(this, QStringLiteral("Form_Unload"), [&] { Form_Unload(); });
    QDialog::reject();
}

void frmPostPayment::btnCancel_Click() { reject(); }

// Sees every key of the filtered children first. "{" readies the parcel entry from any box and is
// swallowed; Enter in Check Number moves to the next box in Tab order (Check Amount); Enter in
// Check Amount adds the check.
bool frmPostPayment::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->text() == QLatin1String("{")) {
            RunHandler(this, QStringLiteral("Form_KeyPress"), [&] { ParcelEntry1->ReadyBarCode(); });
            return true;
        }
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && o == txtCheckNumber) {
            focusNextChild();
            return true;
        }
        if (enter && o == txtNum[1]) {
            btnAddCheck_Click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---- the posting date -----------------------------------------------------------------------

QDateTime frmPostPayment::PostingDate() const
{
    // No valid date in the box gives a null date-time, which PaymentPosting::PostingDateOk
    // refuses.
    return DatePosted->date().isValid() ? lh::naive(DatePosted->date()) : QDateTime();
}

// Text that is no date is refused by EntryTaken. A valid date outside the engine's range and an
// empty or partial date get different messages, each shown at the box.
bool frmPostPayment::postingDateOk()
{
    // Typed text that is no date is named as such, and stays as typed.
    if (!lh::EntryTaken(DatePosted, QStringLiteral("Posted Date"), lh::vbCritical))
        return false;
    if (PaymentPosting::PostingDateOk(PostingDate()))
        return true;
    if (DatePosted->date().isValid())
        lh::RefuseAtBox(DatePosted, QStringLiteral("The Posted Date must lie between 01/01/0001 and 12/31/9999."),
                        QStringLiteral("Posted Date"), lh::vbCritical);
    else
        lh::RefuseAtBox(DatePosted, QStringLiteral("Please enter a valid Posted Date."), QStringLiteral("No Posted Date"),
                        lh::vbCritical);
    return false;
}

// Reprices the lines when the clerk changes the date, but never while Form_Load sets it.
void frmPostPayment::datePostedChanged()
{
    if (loading_ || !loaded_)
        return;
    // A date still being typed prices nothing.
    if (!DatePosted->date().isValid() || DatePosted->date() == pricedDate_)
        return;
    refreshTaxTypes();
    repriceLines();
}

// Reprices every line at the shown date, then records that date as pricedDate_ before redrawing.
void frmPostPayment::repriceLines()
{
    Posting().Reprice(PostingDate());
    pricedDate_ = DatePosted->date();
    refreshLines();
    RefreshTotals();
}

// ---- lines ----------------------------------------------------------------------------------

bool frmPostPayment::AddParcel(const QString& PARID)
{
    bool started = true;
    RunHandler(this, QStringLiteral("AddParcel"), [&] {
        ensureLoaded();
        // A parcel that does not exist changes nothing.
        if (Posting().ParcelExists(PARID)) {
            // The money and the parcel numbers of the payment being dropped are read before it
            // goes, so the clerk can be told what was cleared. Each parcel is listed once, in line
            // order.
            const QString held = moneyHeld();
            QStringList parcels;
            for (const WorkLine& l : Posting().Lines(lh::naive(pricedDate_)))
                if (!parcels.contains(l.parId))
                    parcels << l.parId;
            if (RunDataStep(kNewPaymentForParcel, [&] { Posting().StartNewPayment(); }) != lh::vbOK) {
                started = false;
                return;
            }
            // The new payment is dated today, as showEvent dates an empty payment.
            if (DatePosted->date() != lh::appClock().now().date()) {
                DatePosted->SetValue(lh::appClock().now().date());
                pricedDate_ = DatePosted->date();
            }
            moneyGone();
            refreshLines();
            // The money left with that payment is to be handed back or put
            // with its own parcels again: the clerk is told what it was.
            if (!held.isEmpty())
                lh::MsgBox(QStringLiteral("The Payment left unfinished on this workstation") +
                               (parcels.isEmpty() ? QString() : QStringLiteral(" (Parcel %1)").arg(parcels.join(QStringLiteral(", ")))) +
                               QStringLiteral(" was cleared, and its money with it:") + kCrLf + kCrLf + held,
                           lh::vbInformation, QStringLiteral("Unfinished Payment Cleared"));
        }
        // The number then goes the same way as a number typed and added with the button.
        ParcelEntry1->setValue(PARID);
        addParcelFromEntry();
    });
    return started;
}

void frmPostPayment::btnAddParcel_Click()
{
    RunHandler(this, QStringLiteral("btnAddParcel_Click"), [&] { addParcelFromEntry(); });
}

void frmPostPayment::btnSearchForParcel_Click()
{
    RunHandler(this, QStringLiteral("btnSearchForParcel_Click"), [&] { ParcelEntry1->Find(); });
}

// Adds the entry's parcel at the posting date with the chosen bill kind, then settles the receipt
// numbers its groups still need.
void frmPostPayment::addParcelFromEntry()
{
    if (!postingDateOk())
        return;
    const QString parId = ParcelEntry1->Value();
    ParcelLoad load;
    // Receipt numbers are taken as the lines are made: Cancel at a locked
    // file leaves the payment and the typed parcel number as they were.
    if (RunDataStep(kAddParcel, [&] { load = Posting().AddParcel(parId, BillsToLoad(cboInterims->currentIndex()), PostingDate()); }) !=
        lh::vbOK)
        return;
    // These refusals add nothing, so the lines and the typed number stay as they were.
    switch (load.status) {
    case ParcelLoad::NotValidParcel:
        lh::MsgBox(QStringLiteral("Not Valid Parcel ID!"), lh::vbCritical);
        return;
    case ParcelLoad::NoTaxTypes:
        lh::MsgBox(QStringLiteral("You must first choose one or more Tax Types before you can add a Parcel to a Payment."),
                   lh::vbInformation, QStringLiteral("No Tax Types Selected"));
        return;
    case ParcelLoad::AlreadyInPayment:
        lh::MsgBox(QStringLiteral("Sorry, But that Parcel Already exists in this Payment."), lh::vbCritical | lh::vbDefaultButton2,
                   QStringLiteral("Parcel Already Exists in Payment"));
        return;
    default:
        break;
    }
    bool stopped = false;
    // What the last box asked for when the typed text was not a number.
    ParcelLoad::Status asked = load.status;
    while (load.status == ParcelLoad::ReceiptNumberUsed || load.status == ParcelLoad::NoReceiptCounter ||
           load.status == ParcelLoad::CounterHasNoNumber || load.status == ParcelLoad::InvalidReceiptNumber) {
        if (load.status == ParcelLoad::InvalidReceiptNumber)
            sayNotAReceiptNumber();
        else
            asked = load.status;
        // An alternate number is asked for as long as the engine reports a receipt problem for a
        // pending group; each accepted number lets the engine go on to the next group.
        std::optional<QString> answer;
        if (asked == ParcelLoad::NoReceiptCounter)
            answer = lh::prompter().inputBox(QStringLiteral("There is no receipt counter for %1.").arg(receiptGroup(load)) + kCrLf + kCrLf +
                                                 QStringLiteral("Enter Receipt Number"),
                                             QStringLiteral("No Receipt Counter"));
        else if (asked == ParcelLoad::CounterHasNoNumber)
            answer = lh::prompter().inputBox(QStringLiteral("The receipt counter \"%1\" holds no next number.")
                                                     .arg(load.pending.first().counter.counterName) +
                                                 kCrLf + kCrLf + QStringLiteral("Enter Receipt Number"),
                                             QStringLiteral("No Next Receipt Number"));
        else
            answer = lh::prompter().inputBox(QStringLiteral("Enter Alternate Receipt Number"),
                                             QStringLiteral("Receipt # %1 Already Used").arg(load.usedNumber));
        // No answer, or an empty one, ends the loop; the lines of the groups that already have
        // numbers stay in the payment.
        if (!answer || answer->isEmpty()) {
            stopped = true;
            break;
        }
        // The loop condition reads load.status again after this step, so the load passed here
        // carries the engine's next answer.
        if (RunDataStep(kAddParcel, [&] { Posting().UseAlternateReceiptNumber(load, *answer); }) != lh::vbOK) {
            stopped = true; // as if no number were given: the earlier groups' lines stay
            break;
        }
    }
    // A counter with no number left ends the adding for that group, and the clerk is told how to
    // set the counter.
    if (load.status == ParcelLoad::CounterAtEnd) {
        // Nothing of the group was made; the lines of earlier groups stay.
        stopped = true;
        const ReceiptCounterKey& counter = load.pending.first().counter;
        lh::MsgBox(QStringLiteral("The receipt counter \"%1\" has no number left to give: receipt numbers go up to %2.")
                           .arg(counter.counterName, lastReceiptText()) +
                       kCrLf + kCrLf + QStringLiteral("No receipt number was taken for %1 of parcel %2.").arg(receiptGroup(load), load.parId) +
                       kCrLf + kCrLf + QStringLiteral("Please set the counter's Next Stamp Number (Receipt Counters) to a number not yet used."),
                   lh::vbCritical, QStringLiteral("Receipt Counter at Its End"));
    }
    // Redrawn even when stopped, so the lines already made and their totals show.
    refreshLines();
    RefreshTotals();
    if (stopped)
        return;
    // Without lines the clerk is warned. With lines and Auto Post ticked on a shown screen, focus
    // goes to Check Number to take the money; otherwise the entry is cleared for the next parcel.
    if (load.lines == 0) {
        lh::MsgBox(QStringLiteral("There are no open Tax Bills for the Selected Parcel. ") + kCrLf + kCrLf +
                       QStringLiteral("Check that you have not already collected on this Parcel.") + kCrLf + kCrLf +
                       QStringLiteral("Also, check that you have the right Tax Types selected."),
                   lh::vbInformation | lh::vbDefaultButton2, QStringLiteral("No Tax Bills Found For Parcel"));
    } else if (ChkAutoPost->isChecked() && isVisible()) {
        txtCheckNumber->setFocus();
    } else {
        ParcelEntry1->Clear();
    }
    // The last row, where the new lines are, becomes current.
    if (TDBGrid1->rowCount() > 0)
        TDBGrid1->setCurrentCell(TDBGrid1->rowCount() - 1, TDBGrid1->currentColumn() < 0 ? 0 : TDBGrid1->currentColumn());
}

// Rebuilds every row from the posting. filling_ and the signal blocker keep the new cells away
// from lineItemChanged, and the current row comes back if it is still in range.
void frmPostPayment::refreshLines()
{
    if (!posting_)
        return;
    const int row = TDBGrid1->currentRow();
    // While the box holds no valid date, the lines are shown at pricedDate_.
    const QList<WorkLine> lines = posting_->Lines(PostingDate().isValid() ? PostingDate() : lh::naive(pricedDate_));
    filling_ = true;
    const QSignalBlocker block(TDBGrid1);
    TDBGrid1->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const WorkLine& l = lines[i];
        auto* first = cell(l.parId);
        // The line's id rides in the Parcel cell's Qt::UserRole data; LineIdAt reads it back.
        first->setData(Qt::UserRole, l.id);
        TDBGrid1->setItem(i, colParcel, first);
        TDBGrid1->setItem(i, colOwner, cell(l.owner));
        TDBGrid1->setItem(i, colLocation, cell(l.location));
        TDBGrid1->setItem(i, colUse, tick(l.use));
        TDBGrid1->setItem(i, colTax, cell(l.taxType));
        TDBGrid1->setItem(i, colAmount, cell(money(l.amount)));
        TDBGrid1->setItem(i, colGroup, cell(l.taxGroup));
        TDBGrid1->setItem(i, colSubTotal, cell(lh::Format(l.parcelSubTotal, lh::formats::MoneyInText)));
        TDBGrid1->setItem(i, colReceipt, cell(QString::number(l.receiptNumber)));
        auto* period = cell(l.periodName);
        period->setBackground(l.rateSign < 0 ? kGreen : l.rateSign > 0 ? kRed : kYellow);
        TDBGrid1->setItem(i, colPeriod, period);
        TDBGrid1->item(i, colAmount)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TDBGrid1->item(i, colSubTotal)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (row >= 0 && row < TDBGrid1->rowCount())
        TDBGrid1->setCurrentCell(row, qMax(0, TDBGrid1->currentColumn()));
    filling_ = false;
}

// 0 when there is no row or no item, which the menu handlers take as no line chosen.
qint64 frmPostPayment::LineIdAt(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? TDBGrid1->item(row, colParcel) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Only a tick in the Use column is written; the engine sets the line's use, and the grid and
// totals are redrawn from it.
void frmPostPayment::lineItemChanged(int row, int col)
{
    if (filling_ || col != colUse)
        return;
    RunHandler(this, QStringLiteral("TDBGrid1_AfterColEdit"), [&] {
        Posting().SetLineUse(LineIdAt(row), TDBGrid1->item(row, col)->checkState() == Qt::Checked);
        refreshLines();
        RefreshTotals();
    });
}

// An empty grid shows no menu. A right-click on a row makes that row current so the menu acts on
// it; a click below the last row keeps the current row.
void frmPostPayment::linesContextMenu(const QPoint& pos)
{
    if (TDBGrid1->rowCount() == 0)
        return;
    const int row = TDBGrid1->rowAt(pos.y());
    if (row >= 0)
        TDBGrid1->setCurrentCell(row, qMax(0, TDBGrid1->columnAt(pos.x())));
    mnuPopup->popup(TDBGrid1->viewport()->mapToGlobal(pos));
}

// Keeps asking until a number is taken or the clerk gives none. After a refusal the box proposes
// what was typed last; at the start it proposes the line's present number.
void frmPostPayment::mnuChangeReceiptNumber_Click()
{
    RunHandler(this, QStringLiteral("mnuChangeReceiptNumber_Click"), [&] {
        const int row = TDBGrid1->currentRow();
        const qint64 id = LineIdAt(row);
        if (!id)
            return;
        const QString parId = TDBGrid1->item(row, colParcel)->text();
        QString proposed = TDBGrid1->item(row, colReceipt)->text();
        for (;;) {
            const auto answer = lh::prompter().inputBox(
                QStringLiteral("Please Enter New Receipt Number for Parcel.") + kCrLf + kCrLf + QStringLiteral("\tParcel:\t") + parId,
                QStringLiteral("Change Receipt Number"), proposed);
            if (!answer || answer->isEmpty())
                return;
            ReceiptChange change;
            // A cancelled write at a locked file ends the change with nothing redrawn.
            if (RunDataStep(kChangeReceipt, [&] { change = Posting().ChangeReceiptNumber(id, *answer); }) != lh::vbOK)
                return;
            if (change.status == ReceiptChange::InvalidNumber) {
                sayNotAReceiptNumber();
            } else if (change.status == ReceiptChange::NumberUsed) {
                lh::MsgBox(QStringLiteral("Receipt # %1 is already used. Please choose another number.").arg(change.number),
                           lh::vbExclamation, QStringLiteral("Receipt # %1 Already Used").arg(change.number));
            } else {
                break;
            }
            proposed = *answer;
        }
        refreshLines();
        RefreshTotals();
    });
}

// Removes every line of the current row's parcel, after a confirmation that names the money
// cleared with it when it is the payment's only parcel.
void frmPostPayment::mnuRemoveParcel_Click()
{
    RunHandler(this, QStringLiteral("mnuRemoveParcel_Click"), [&] {
        const int row = TDBGrid1->currentRow();
        if (!LineIdAt(row))
            return;
        const QString parId = TDBGrid1->item(row, colParcel)->text();
        // last is true only when every row shows the same parcel number.
        bool last = true;
        for (int r = 0; r < TDBGrid1->rowCount() && last; ++r)
            last = TDBGrid1->item(r, colParcel)->text() == parId;
        const QString held = moneyHeld();
        QString text = QStringLiteral("This Action will Remove this Parcel from this Payment.") + kCrLf + kCrLf +
                       QStringLiteral("\tParcel:\t") + parId + kCrLf + kCrLf;
        if (last && !held.isEmpty())
            text += QStringLiteral("It is the last Parcel of this Payment: its money is cleared with it.") + kCrLf + kCrLf + held + kCrLf +
                    kCrLf;
        text += QStringLiteral("Are you sure you want to take this action?");
        if (lh::MsgBox(text, lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Remove Parcel?")) != lh::vbYes)
            return;
        RemoveParcelOutcome out;
        if (RunDataStep(kRemoveParcel, [&] { out = Posting().RemoveParcel(parId); }) != lh::vbOK)
            return;
        // The engine says when the money went with the lines; the boxes are then emptied to match.
        if (out.moneyCleared)
            moneyGone();
        refreshLines();
        RefreshTotals();
        // The money stays after the removal when other lines remain; the clerk is then asked
        // whether it still belongs to them.
        if (out.removed > 0 && out.linesLeft > 0 && !held.isEmpty())
            askAboutMoneyLeft(parId, held);
    });
}

// Asks only when the removed parcel is the one a Post was refused over, or when the payment now
// takes in more than is due. No keeps the money and sets keptMoney_, so the money boxes are not
// prefilled on focus.
void frmPostPayment::askAboutMoneyLeft(const QString& parId, const QString& held)
{
    // Money typed with the parcel's lines: the Post refused over them was
    // balanced with it, or the payment is over now that they are gone.
    const bool typedWithIt = refusedParcel_.compare(parId, Qt::CaseInsensitive) == 0;
    if (!typedWithIt && !totals_.over())
        return;
    QString text = QStringLiteral("Parcel %1 has left this Payment; the money typed for it has not:").arg(parId) + kCrLf + kCrLf + held;
    if (totals_.over())
        text += kCrLf + kCrLf +
                QStringLiteral("The Payment is now %1.")
                    .arg(lh::Format(QVariant::fromValue(*totals_.imbalance), txtNum[5]->displayFormat()));
    text += kCrLf + kCrLf + QStringLiteral("Do you want to clear the money of this Payment and enter it again for the Parcels left?") + kCrLf +
            kCrLf + QStringLiteral("Yes clears the Cash Amount, the checks and the refund; No keeps them on this Payment.");
    if (lh::MsgBox(text, lh::vbYesNo | lh::vbQuestion, QStringLiteral("Clear the Money of This Payment?")) == lh::vbYes) {
        // Yes clears the money, and moneyGone also resets refusedParcel_ and keptMoney_.
        clearMoney();
        return;
    }
    refusedParcel_.clear();
    keptMoney_ = true;
}

void frmPostPayment::clearMoney()
{
    // A cancelled write at a locked file leaves the boxes untouched.
    if (RunDataStep(kClearMoney, [&] { Posting().ClearMoney(); }) != lh::vbOK)
        return;
    moneyGone();
}

void frmPostPayment::moneyGone()
{
    // A check typed and not added yet went with the payment: the next
    // taxpayer's amount and Return must not add it.
    txtCheckNumber->clear();
    txtNum[1]->setValue(lh::Currency());
    // setCash also saves an empty cash setting, so Form_Activate cannot bring the old cash back.
    setCash(lh::Currency());
    refusedParcel_.clear();
    keptMoney_ = false;
    refreshChecks();
    RefreshTotals();
}

// Describes the money of the payment for messages, one tab-separated line each for cash, checks
// and refund. Cash 20 with checks of 30 and 15 gives two lines: the cash, and "2 checks" with
// their total of 45. Zero cash, no checks and no refund give an empty string, which callers test.
QString frmPostPayment::moneyHeld()
{
    QStringList lines;
    const QString format = MoneyBox::StandardFormat();
    auto money = [&](lh::Currency c) { return lh::Format(QVariant::fromValue(c), format); };
    // The cash box as last typed (kept between showings).
    const QString stored = lh::GetSetting(LevyhallTitle(), lh::stored::PostingCash);
    // Read from the stored setting, not from the box, so text typed but not yet saved plays no
    // part.
    if (const auto cash = lh::Currency::tryParse(stored); cash && !cash->isZero())
        lines << QStringLiteral("\tCash Amount:\t") + money(*cash);
    const QList<WorkCheck> checks = Posting().Checks();
    if (!checks.isEmpty()) {
        lh::Currency total;
        for (const WorkCheck& c : checks)
            total += c.amount;
        lines << QStringLiteral("\tChecks:\t%1 (%2)").arg(checks.size() == 1 ? QStringLiteral("1 check") : QStringLiteral("%1 checks").arg(checks.size()),
                                                         money(total));
    }
    if (const auto refund = Posting().PendingRefund())
        lines << QStringLiteral("\tRefund:\t") + money(refund->amount);
    return lines.join(kCrLf);
}

// The payment is started over, which also drops its checks and refund. The boxes are then emptied
// and the entry cleared.
void frmPostPayment::btnClearAllParcels_Click()
{
    RunHandler(this, QStringLiteral("btnClearAllParcels_Click"), [&] {
        // The money goes with the lines: cash or a check taken for a payment
        // given up must not join the next taxpayer's.
        const int answer = lh::MsgBox(QStringLiteral("This action will Remove all Parcels from this Payment.") + kCrLf + kCrLf +
                                          QStringLiteral("The Cash Amount, the checks and the refund of this Payment are cleared as well.") +
                                          kCrLf + kCrLf + QStringLiteral("Are you sure this is the action you want to take."),
                                      lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2,
                                      QStringLiteral("Clear All Parcels from This Payment?"));
        if (answer != lh::vbYes)
            return;
        if (RunDataStep(kClearAllParcels, [&] { Posting().StartNewPayment(); }) != lh::vbOK)
            return;
        moneyGone();
        refreshLines();
        ParcelEntry1->Clear();
    });
}

// Ignored before the screen loads. Shows the address, location and owners of the parcel the entry
// found; the Owner 2 column shows only when some owner has one.
void frmPostPayment::showParcelInfo(const QString& parId)
{
    if (!loaded_)
        return;
    const ParcelInfo info = Posting().Parcel(parId);
    picParcelInfo->show();
    txtAddress->setPlainText(QString(info.address).replace(kCrLf, QStringLiteral("\n")));
    txtLocation->setText(info.location);
    grdOwners->setRowCount(int(info.owners.size()));
    bool second = false;
    for (int i = 0; i < info.owners.size(); ++i) {
        const OwnerRow& o = info.owners[i];
        grdOwners->setItem(i, 0, cell(o.owner1));
        grdOwners->setItem(i, 1, cell(o.owner2));
        grdOwners->setItem(i, 2, cell(o.effectiveDate.isValid() ? lh::Format(o.effectiveDate, lh::formats::ShortDate) : QString()));
        second = second || !o.owner2.isEmpty();
    }
    grdOwners->setColumnHidden(1, !second);
    grdOwners->resizeColumnsToContents();
}

// Rebuilt with the grid's signals blocked, so setting the ticks does not call taxTypeItemChanged.
void frmPostPayment::refreshTaxTypes()
{
    if (!posting_)
        return;
    const QList<TaxTypeInUse> types = posting_->TaxTypes();
    const QSignalBlocker block(grdTaxTypes);
    grdTaxTypes->setRowCount(int(types.size()));
    for (int i = 0; i < types.size(); ++i) {
        auto* type = cell(types[i].type);
        type->setData(Qt::UserRole, types[i].id);
        grdTaxTypes->setItem(i, 0, type);
        grdTaxTypes->setItem(i, 1, tick(types[i].use));
        grdTaxTypes->setItem(i, 2, cell(types[i].groupName));
    }
    grdTaxTypes->resizeColumnToContents(0);
    grdTaxTypes->resizeColumnToContents(1);
}

void frmPostPayment::taxTypeItemChanged(int row, int col)
{
    // Only the Use column (1) writes.
    if (col != 1)
        return;
    RunHandler(this, QStringLiteral("grdTaxTypes_AfterColEdit"), [&] {
        const qint64 type = grdTaxTypes->item(row, 0)->data(Qt::UserRole).toLongLong();
        const bool use = grdTaxTypes->item(row, 1)->checkState() == Qt::Checked;
        // Cancel at a locked file: the tick shows what is stored again.
        RunDataStep(kTaxTypeUse, [&] { Posting().SetTaxTypeUse(type, use); });
        refreshTaxTypes();
    });
}

// ---- checks, cash, totals ---------------------------------------------------------------------

void frmPostPayment::refreshChecks()
{
    if (!posting_)
        return;
    const QList<WorkCheck> checks = posting_->Checks();
    const QSignalBlocker block(grdChecks);
    grdChecks->setRowCount(int(checks.size()));
    for (int i = 0; i < checks.size(); ++i) {
        auto* number = cell(checks[i].number, true);
        number->setData(Qt::UserRole, checks[i].id);
        grdChecks->setItem(i, 0, number);
        auto* amount = cell(money(checks[i].amount), true);
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdChecks->setItem(i, 1, amount);
    }
}

// Writes the edited check row. A number the Checks.Number column refuses puts the stored number
// back with a message; otherwise the engine updates the check.
void frmPostPayment::checkItemChanged(int row, int col)
{
    RunHandler(this, QStringLiteral("grdChecks_AfterColEdit"), [&] {
        const QString number = grdChecks->item(row, 0)->text();
        if (col == 0)
            if (auto why = ColumnRefusal(nullptr, number, ColumnOf(Posting().connection(), QStringLiteral("Checks"),
                                                                     QStringLiteral("Number")),
                                         QStringLiteral("Check Number"))) {
                refreshChecks(); // the number as it was
                lh::RefuseAtBox(nullptr, *why, QStringLiteral("Check Number"));
                return;
            }
        const QString amountText = grdChecks->item(row, 1)->text();
        // An empty amount is passed as no amount, and so is text that does not parse.
        const auto amount = amountText.trimmed().isEmpty() ? std::nullopt : lh::Currency::tryParse(amountText);
        const CheckEntry e = Posting().UpdateCheck(grdChecks->item(row, 0)->data(Qt::UserRole).toLongLong(), number, amount);
        // Redrawn before any message, so the grid shows what was stored while the clerk reads the
        // refusal.
        refreshChecks();
        RefreshTotals();
        if (e.status == CheckEntry::NoNumber)
            lh::MsgBox(QStringLiteral("Must Enter a Check Number!"), lh::vbCritical, QStringLiteral("No Check number Entered!"));
        else if (e.status == CheckEntry::NoAmount)
            lh::MsgBox(QStringLiteral("Must Enter a Check Amount!"), lh::vbCritical, QStringLiteral("No Check Amount Entered!"));
        else if (e.status == CheckEntry::NegativeAmount)
            lh::MsgBox(QStringLiteral("A Check Amount cannot be negative!"), lh::vbCritical, QStringLiteral("Negative Check Amount"));
        else if (e.status == CheckEntry::AmountRefused)
            lh::MsgBox(e.problem, lh::vbCritical, QStringLiteral("Check Amount"));
    });
}

// Checks the number against its column. When a number is given, amount text that is no amount is
// refused instead of being read as an empty box; then the engine adds the check.
void frmPostPayment::btnAddCheck_Click()
{
    RunHandler(this, QStringLiteral("btnAddCheck_Click"), [&] {
        // The number goes into the check's column as typed; an amount typed
        // that is none is named, not taken for an empty box.
        if (!BoxFitsItsColumn(txtCheckNumber, Posting().connection(), QStringLiteral("Check Number")))
            return;
        if (!txtCheckNumber->text().trimmed().isEmpty() && !lh::EntryTaken(txtNum[1], QStringLiteral("Check Amount"), lh::vbCritical))
            return;
        const CheckEntry e = Posting().AddCheck(txtCheckNumber->text(), txtNum[1]->value());
        switch (e.status) {
        case CheckEntry::NoNumber:
            lh::RefuseAtBox(txtCheckNumber, QStringLiteral("Must Enter a Check Number before adding a check!"),
                            QStringLiteral("No Check number Entered!"), lh::vbCritical);
            return;
        case CheckEntry::NoAmount:
            lh::RefuseAtBox(txtNum[1], QStringLiteral("Must Enter a Check Amount before adding a check!"),
                            QStringLiteral("No Check Amount Entered!"), lh::vbCritical);
            return;
        case CheckEntry::NegativeAmount:
            lh::RefuseAtBox(txtNum[1], QStringLiteral("A Check Amount cannot be negative!"), QStringLiteral("Negative Check Amount"),
                            lh::vbCritical);
            return;
        case CheckEntry::AmountRefused:
            lh::RefuseAtBox(txtNum[1], e.problem, QStringLiteral("Check Amount"), lh::vbCritical);
            return;
        case CheckEntry::Added:
            break;
        }
        // Money changed by the clerk ends a kept-money choice, so the prefills on focus work
        // again.
        keptMoney_ = false;
        refreshChecks();
        txtCheckNumber->clear();
        txtNum[1]->setValue(lh::Currency());
        // Focus returns to Check Number for the next check, unless the payment now balances and
        // can be posted; Post then takes the focus.
        txtCheckNumber->setFocus();
        RefreshTotals();
        if (totals_.balanced() && btnPostPayment->isEnabled())
            btnPostPayment->setFocus();
    });
}

void frmPostPayment::btnClearAllChecks_Click()
{
    RunHandler(this, QStringLiteral("btnClearAllChecks_Click"), [&] {
        const int answer = lh::MsgBox(QStringLiteral("This action will Clear All Checks from this Payment.") + kCrLf + kCrLf +
                                          QStringLiteral("Are you sure this is what you want to do?"),
                                      lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton3, QStringLiteral("Clear All Checks"));
        if (answer != lh::vbYes)
            return;
        Posting().ClearChecks();
        keptMoney_ = false;
        refreshChecks();
        RefreshTotals();
    });
}

// Sets the box and the PostingCash setting together; no value saves an empty setting.
void frmPostPayment::setCash(std::optional<lh::Currency> cash)
{
    txtNum[0]->setValue(cash);
    lh::SaveSetting(LevyhallTitle(), lh::stored::PostingCash, cash ? cash->toString() : QString());
}

// Saves each edit at once, so the cash outlives a hidden screen and shows in moneyHeld.
void frmPostPayment::cashEdited()
{
    keptMoney_ = false;
    const auto cash = txtNum[0]->value();
    lh::SaveSetting(LevyhallTitle(), lh::stored::PostingCash, cash ? cash->toString() : QString());
    RefreshTotals();
}

void frmPostPayment::cashGotFocus()
{
    const auto cash = txtNum[0]->value();
    // Fills in only when the box holds a zero amount (not empty), no money was kept, and the
    // payment is short. With taxes of 500 and checks of 300 the box becomes 200.
    if (!loaded_ || keptMoney_ || !cash || !cash->isZero() || !totals_.imbalance || *totals_.imbalance >= lh::Currency())
        return;
    setCash(totals_.taxSubTotal - totals_.checkSubTotal);
    txtNum[0]->selectAll();
    RefreshTotals();
}

void frmPostPayment::checkAmountGotFocus()
{
    const auto amount = txtNum[1]->value();
    // Fills in only a readable box that is empty or zero, with the payment short. With taxes of
    // 500, checks of 300 and cash of 50 the amount becomes 150; it is not saved until Add Check.
    if (!loaded_ || keptMoney_ || !txtNum[1]->readable() || (amount && !amount->isZero()) || !totals_.imbalance ||
        *totals_.imbalance >= lh::Currency())
        return;
    txtNum[1]->setValue(totals_.taxSubTotal - (totals_.checkSubTotal + txtNum[0]->value().value_or(lh::Currency())));
    txtNum[1]->selectAll();
}

// Recomputes the totals from the posting and the cash as typed, and sets every output box and
// button from them; totals_ is what the prefills and refund handlers read.
void frmPostPayment::RefreshTotals()
{
    if (!posting_)
        return;
    totals_ = posting_->Totals(txtNum[0]->value());
    const PostingTotals& t = totals_;
    txtNum[2]->setValue(t.checkSubTotal);
    txtNum[3]->setValue(t.totalPayment);
    txtNum[4]->setValue(t.taxSubTotal);
    txtNum[6]->setValue(t.refund);
    txtNum[5]->setValue(t.imbalance);
    txtNum[5]->setVisible(!t.balanced());
    // Cash that is no amount makes no total and no imbalance: they show no
    // figure, never a $ 0.00 that reads as balanced.
    if (!txtNum[0]->readable()) {
        txtNum[3]->setNoFigure();
        txtNum[5]->setNoFigure();
    }
    // A saved refund can always be reviewed; a new one can be issued only while the payment is
    // over.
    if (t.hasRefund) {
        btnIssueRefund->setText(QStringLiteral("Review Refund"));
        btnIssueRefund->setEnabled(true);
    } else {
        btnIssueRefund->setText(QStringLiteral("Issue Refund"));
        btnIssueRefund->setEnabled(t.over());
    }
    btnDeleteRefund->setEnabled(t.hasRefund);
    // Never greyed for what was typed: cash that is no amount is named at its press.
    btnPostPayment->setEnabled(t.canPost() || !txtNum[0]->readable());
    lblParcelCount->setText(QStringLiteral("(%1)").arg(t.receiptCount));
}

// ---- refund --------------------------------------------------------------------------------------

void frmPostPayment::btnIssueRefund_Click()
{
    // Opens the refund dialog with the saved refund, or with a prefill for the current imbalance.
    // The dialog's answer is then saved through the engine.
    RunHandler(this, QStringLiteral("btnIssueRefund_Click"), [&] {
        // An over-payment made of cash the books cannot take is no refund.
        if (!totals_.cashProblem.isEmpty()) {
            lh::RefuseAtBox(txtNum[0], totals_.cashProblem, QStringLiteral("Issue Refund"), lh::vbCritical);
            return;
        }
        const auto pending = Posting().PendingRefund();
        const RefundDetails shown = pending ? *pending : Posting().RefundPrefill(totals_.imbalance.value_or(lh::Currency()));
        RefundDialog->txtFields[0]->setText(shown.owner);
        RefundDialog->setAddress(shown.address);
        RefundDialog->txtFields[1]->setText(shown.notes);
        RefundDialog->txtNum[0]->setValue(shown.amount);
        // Cancel in the dialog leaves the refund as it was.
        if (!RefundDialog->ShowModal())
            return;
        const RefundDetails entered{RefundDialog->txtFields[0]->text(), RefundDialog->Address(), RefundDialog->txtFields[1]->text(),
                                    RefundDialog->txtNum[0]->value().value_or(lh::Currency())};
        const RefundEntry e = Posting().SaveRefund(entered);
        keptMoney_ = false;
        // Any status other than Saved or AmountRefused is reported as a Refund Amount not above
        // zero.
        if (e.status == RefundEntry::AmountRefused)
            lh::MsgBox(QStringLiteral("The refund was not saved: ") + e.problem, lh::vbCritical, QStringLiteral("Issue Refund"));
        else if (e.status != RefundEntry::Saved)
            lh::MsgBox(QStringLiteral("The refund was not saved: the Refund Amount must be greater than 0."), lh::vbCritical,
                       QStringLiteral("Issue Refund"));
        RefreshTotals();
    });
}

void frmPostPayment::btnDeleteRefund_Click()
{
    RunHandler(this, QStringLiteral("btnDeleteRefund_Click"), [&] {
        const int answer = lh::MsgBox(QStringLiteral("This Action will DELETE the Refund for the Payment.") + kCrLf + kCrLf +
                                          QStringLiteral("Is this the Action you would like to take?"),
                                      lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Delete Refund?"));
        if (answer != lh::vbYes)
            return;
        Posting().DeleteRefund();
        keptMoney_ = false;
        RefreshTotals();
    });
}

// ---- posting ---------------------------------------------------------------------------------------

void frmPostPayment::btnPostPayment_Click()
{
    if (!postingDateOk() || !lh::EntryTaken(txtNum[0], QStringLiteral("Post Payment"), lh::vbCritical))
        return;
    PostOutcome done;
    // An empty cash box posts as zero cash.
    const lh::Currency cash = txtNum[0]->value().value_or(lh::Currency());
    // The payment lands whole or not at all; Retry runs it again.
    if (RunDataStep(kPost, [&] { done = Posting().Post(PostingDate(), cash); }) != lh::vbOK)
        return;
    RunHandler(this, QStringLiteral("btnPostPayment_Click"), [&] {
        switch (done.status) {
        case PostOutcome::Posted:
            break;
        // Nothing was posted; the lines are repriced so the clerk sees the new amounts before
        // posting again.
        case PostOutcome::AmountsChanged:
            repriceLines();
            lh::MsgBox(QStringLiteral("The amounts due have changed since the bills were added to this payment.") + kCrLf + kCrLf +
                           QStringLiteral("Nothing was posted. Please review the amounts, then post again."),
                       lh::vbExclamation, QStringLiteral("Amounts Changed"));
            return;
        case PostOutcome::BillNotOpen:
        case PostOutcome::BillRemoved: {
            const bool removed = done.status == PostOutcome::BillRemoved;
            // refusedParcel_ remembers the parcel, so removing it later asks about the money typed
            // with it.
            refusedParcel_ = done.parId;
            refreshLines();
            RefreshTotals();
            lh::MsgBox(QStringLiteral("The %1 bill of parcel %2 has been %3 meanwhile on another workstation.")
                               .arg(done.taxType, done.parId, removed ? QStringLiteral("removed") : QStringLiteral("paid")) +
                           kCrLf + kCrLf + QStringLiteral("Nothing was posted. Please remove the parcel from this payment."),
                       lh::vbCritical, removed ? QStringLiteral("Bill Removed") : QStringLiteral("Bill Already Paid"));
            return;
        }
        case PostOutcome::ReceiptNumberUsed:
            refusedParcel_ = done.parId;
            refreshLines();
            RefreshTotals();
            lh::MsgBox(QStringLiteral("Receipt # %1 of parcel %2 has been used meanwhile for another payment or parcel.")
                               .arg(done.receiptNumber)
                               .arg(done.parId) +
                           kCrLf + kCrLf +
                           QStringLiteral("Nothing was posted. Please give the parcel another receipt number (Change Receipt Number), "
                                          "then post again."),
                       lh::vbCritical, QStringLiteral("Receipt # %1 Already Used").arg(done.receiptNumber));
            return;
        case PostOutcome::NotBalanced:
        case PostOutcome::NoLines:
            RefreshTotals();
            lh::MsgBox(QStringLiteral("Nothing was posted: the payment must have a parcel in use and an Imbalance of $ 0.00."),
                       lh::vbExclamation, QStringLiteral("Post Payment"));
            return;
        case PostOutcome::NegativeCash:
            lh::MsgBox(QStringLiteral("The Cash Amount cannot be negative!"), lh::vbCritical, QStringLiteral("Post Payment"));
            return;
        case PostOutcome::CashRefused:
            lh::RefuseAtBox(txtNum[0], done.problem, QStringLiteral("Post Payment"), lh::vbCritical);
            return;
        // postingDateOk shows the message that fits the date in the box.
        case PostOutcome::InvalidDate:
            postingDateOk();
            return;
        }
        // Posted and committed: an empty screen for the next payment.
        moneyGone();
        refreshLines();
        RefreshTotals();
        ParcelEntry1->Clear();
        // Tells the other open screens that a payment was posted.
        emit ScreenNotices::instance().PaymentPosted();
        // A single-entry posting, started from the parcel screen, closes by accept and not by
        // reject, so Form_Unload does not run and the screen stays loaded.
        if (singleEntry_)
            accept();
    });
}
