/*
 * The parcel record screen, built on RecordScreen over Parcels. Each reposition of the main source
 * calls displayRecord, which fills the read-only boxes, requeries the owners and bills sources and
 * refits the grids. The bills and payment-periods grids share the bills source and compute their
 * unbound cells per row through engine lookups. Right-button menus start owner, address and bill
 * actions; each write runs through RunDataStep with an engine call whose outcome decides whether
 * the screen redisplays, asks again or reports a refusal. Dialogs are made on first use and
 * deleted in the destructor.
 */
#include "levyhall/parcels/frmparcels.h"

#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/owners.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/parcels/frmexoneration.h"
#include "levyhall/parcels/frminteriminfo.h"
#include "levyhall/parcels/ownerdialogs.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/parcelposting.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/automation/automation.h"
#include "platform/grid/grid.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "platform/ui/twips.h"
#include "toolvane/brennafunctions.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace lh::engine;

namespace {

// The screen's name, passed to RecordScreen.
const QString kForm = QStringLiteral("frmParcels");
const QString kMoney = lh::formats::Currency;
const QString kWindowAmount = lh::formats::MoneyInText;

// The writes of the shared file this screen's presses start (RunDataStep).
const WriteAction kAddOwner("frmParcels/AddNewOwner", "adding the new owner");
const WriteAction kEditOwner("frmParcels/EditOwner", "saving the owner's names");
const WriteAction kDeleteOwner("frmParcels/DeleteOwner", "deleting the owner");
const WriteAction kMakeCurrentOwner("frmParcels/MakeCurrentOwner", "making the owner the current one");
const WriteAction kChangeAddress("frmParcels/ChangeAddress", "saving the mailing address");
const WriteAction kRemoveBill("frmParcels/RemoveBill", "removing the bill");
const WriteAction kBackoutPayment("frmParcels/BackoutPayment", "backing out the payment");

// Every read and write of this screen goes to the program's open database.
lh::db::Connection& db() { return ProgramDatabase(); }

// An invalid or null value reads as an empty string.
QString text(const QVariant& v) { return (!v.isValid() || lh::IsNull(v)) ? QString() : v.toString(); }
// An invalid or null value reads as 0. Anything else goes through lh::Val and is truncated, so
// "42.9" gives 42.
qint64 number(const QVariant& v) { return (!v.isValid() || lh::IsNull(v)) ? 0 : qint64(lh::Val(v.toString())); }

// The captions of the payment-periods grid's four splits, drawn over their
// columns as a second header row that scrolls with the grid.
class SplitCaptions : public QWidget {
public:
    static constexpr int kSplits = 4;

    // One text line plus padding high. It sits in the same layout as the grid, so both share the
    // parent SplitRect maps through.
    SplitCaptions(lh::Grid* grid, QWidget* parent) : QWidget(parent), grid_(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
        QHeaderView* h = grid->view()->horizontalHeader();
        // Column resizes, header geometry changes and horizontal scrolling each repaint the
        // captions, so they stay over their columns.
        connect(h, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(h, &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(grid->view()->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }
    static QString Caption(int split)
    {
        const char* captions[kSplits] = {"Main fields", "FACE", "DISCOUNT", "PENALTY"};
        return QString::fromLatin1(captions[split]);
    }
    // The split's place in this widget's coordinates (may lie outside it).
    QRect SplitRect(int split) const
    {
        // Inclusive column ranges in the periods grid. The main fields are 0 to 5; then amount,
        // start and end for face 6 to 8, discount 9 to 11 and penalty 12 to 14.
        const int ranges[kSplits][2] = {{0, 5}, {6, 8}, {9, 11}, {12, 14}};
        QTableView* v = grid_->view();
        QHeaderView* h = v->horizontalHeader();
        // A grid with fewer columns than the split's last gives an empty rectangle, which
        // paintEvent skips.
        if (h->count() <= ranges[split][1])
            return QRect();
        // x0 is where the grid's viewport starts in this widget's coordinates: the view's place in
        // the shared parent, less this widget's x, plus the viewport's offset inside the view.
        // sectionViewportPosition already subtracts the scroll, so a split scrolled left gets a
        // negative left edge.
        const int x0 = v->mapTo(parentWidget(), QPoint(0, 0)).x() - x() + v->viewport()->x();
        const int left = h->sectionViewportPosition(ranges[split][0]);
        const int right = h->sectionViewportPosition(ranges[split][1]) + h->sectionSize(ranges[split][1]);
        return QRect(x0 + left, 0, right - left, height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QTableView* v = grid_->view();
        const int x0 = v->mapTo(parentWidget(), QPoint(0, 0)).x() - x() + v->viewport()->x();
        // Clipped to the viewport's width, so a partly scrolled split is not drawn beyond the
        // grid's visible columns.
        p.setClipRect(QRect(x0, 0, v->viewport()->width(), height()));
        for (int i = 0; i < kSplits; ++i) {
            const QRect r = SplitRect(i);
            if (r.isEmpty())
                continue;
            // Shrunk by one pixel so the border drawn next stays inside the split's rectangle.
            p.fillRect(r.adjusted(0, 0, -1, -1), palette().button());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r, Qt::AlignCenter, Caption(i));
        }
    }

private:
    lh::Grid* grid_;
};

} // namespace

// ---- set-up -------------------------------------------------------------------------------------

RecordScreenSetup frmParcels::ScreenSetup()
{
    // The settings RecordScreen is built with: the Parcels table and record source keyed by ParID,
    // plus the navigator options set below.
    RecordScreenSetup s;
    s.recordSource = "Parcels";
    s.idField = QStringLiteral("ParID");
    s.tableName = QStringLiteral("Parcels");
    s.caption = QStringLiteral("Parcels");
    s.findButton = true;
    s.requestable = true;
    s.textKey = true;
    s.exitClearsStackWithCtrl = true;
    s.recordName = QStringLiteral("parcel");
    return s;
}

frmParcels::frmParcels(QWidget* parent) : RecordScreen(kForm, ScreenSetup(), parent)
{
    // The owners and bills sources only display. Changes go through the engine, followed by a
    // requery.
    daoOwners_ = new lh::db::DataSource(this);
    daoOwners_->setObjectName(QStringLiteral("daoOwners"));
    daoOwners_->setReadOnly(true);
    daoBills_ = new lh::db::DataSource(this);
    daoBills_->setObjectName(QStringLiteral("daoAssessedValues"));
    daoBills_->setReadOnly(true);

    // Order matters. buildGrids places its grids in the tabs and moves the notes box and Time
    // Stamp button that buildFields made. buildMenus creates mnuAddress_, which buildFields'
    // context-menu lambdas read only when a menu is asked for.
    buildFields();
    buildGrids();
    buildMenus();

    connect(daoMain(), &lh::db::DataSource::currentChanged, this, &frmParcels::daoMain_Reposition);
    connect(parcelEntry_, &ParcelEntry::Changed, this, [this](const QString& value) {
        RunHandler(this, QStringLiteral("ParcelEntry1_Changed"), [&] { ParcelEntry1_Changed(value); });
    });
    connect(btnTimeStamp_, &QPushButton::clicked, this, [this] { guardedAction(QStringLiteral("btnTimeStamp_Click"), &frmParcels::btnTimeStamp_Click); });
    connect(btnPostPayment_, &QPushButton::clicked, this, [this] { guardedAction(QStringLiteral("btnPostPayment_Click"), &frmParcels::btnPostPayment_Click); });
    connect(toolbar_, &QToolBar::actionTriggered, this, &frmParcels::Toolbar1_ButtonClick);
    // This sees every event of the application; eventFilter narrows it to keys in this window and
    // right-button releases over the grids.
    qApp->installEventFilter(this);
    // Every column of the bills in sight, where the screen has the room.
    resize(qMax(980, WidthForBody()), 700);
}

frmParcels::~frmParcels()
{
    // The filter goes first, so no event reaches this screen while it is being taken apart.
    qApp->removeEventFilter(this);
    // A dialog never opened is null here, and deleting a null pointer does nothing.
    delete ownerDialog_.data();
    delete addressDialog_.data();
    delete exonerationDialog_.data();
    delete interimViewer_.data();
}

// Runs a member action under RunHandler with the handler name given; the buttons and menu items of
// this screen all come through here.
void frmParcels::guardedAction(const QString& handler, void (frmParcels::*action)())
{
    RunHandler(this, handler, [this, action] { (this->*action)(); });
}

// Indices 0 to 6 only; any other index gives null.
QWidget* frmParcels::txtFields(int index) const { return index >= 0 && index < 7 ? fields_[index] : nullptr; }
FormattedBox* frmParcels::txtNum(int index) const { return index >= 0 && index < 4 ? nums_[index] : nullptr; }

void frmParcels::buildFields()
{
    QWidget* b = Body();
    auto* v = new QVBoxLayout(b);
    v->setContentsMargins(0, 0, 0, 0);

    // The strip: parcel number, Post Payment, the plug-in toolbar.
    auto* strip = new QHBoxLayout;
    parcelEntry_ = new ParcelEntry(b);
    parcelEntry_->setObjectName(QStringLiteral("ParcelEntry1"));
    strip->addWidget(parcelEntry_);
    btnPostPayment_ = new QPushButton(QStringLiteral("Post Payment"), b);
    btnPostPayment_->setObjectName(QStringLiteral("btnPostPayment"));
    strip->addWidget(btnPostPayment_);
    picParcelFunctions_ = new QWidget(b);
    picParcelFunctions_->setObjectName(QStringLiteral("picParcelFunctions"));
    auto* tl = new QHBoxLayout(picParcelFunctions_);
    tl->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new QToolBar(picParcelFunctions_);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tl->addWidget(toolbar_);
    strip->addWidget(picParcelFunctions_, 1);
    v->addLayout(strip);

    // Read-only boxes get no focus colours, and each box is stored in fields_ at its index.
    auto lineBox = [&](int index, bool readOnly) {
        auto* t = new QLineEdit(b);
        t->setObjectName(QStringLiteral("txtFields%1").arg(index));
        if (readOnly)
            lh::SetReadOnlyBox(t);
        if (!readOnly)
            SetFocusColors(t);
        fields_[index] = t;
        return t;
    };
    auto numBox = [&](int index, const QString& display, const QString& edit) {
        auto* n = new FormattedBox(FormattedBox::Number, b);
        n->setObjectName(QStringLiteral("txtNum%1").arg(index));
        n->SetFormats(display, edit);
        n->setAlignment(Qt::AlignRight);
        SetFocusColors(n);
        nums_[index] = n;
        return n;
    };
    auto caption = [&](const QString& t, const QString& name) {
        auto* l = new QLabel(t, b);
        l->setObjectName(name);
        recordWidgets_ << l;
        return l;
    };

    // The mailing address box, fields_[3]: three lines high for Paddr 1 to 3, read-only, and
    // changed only through Change Address.
    address_ = new QPlainTextEdit(b);
    address_->setObjectName(QStringLiteral("txtFields3"));
    lh::SetReadOnlyBox(address_);
    address_->setLineWrapMode(QPlainTextEdit::NoWrap);
    address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 3 + 12);
    fields_[3] = address_;
    QLineEdit* location = lineBox(4, false);
    QLineEdit* legal = lineBox(5, false);
    QLineEdit* taxCode = lineBox(0, true);
    QLineEdit* landUse = lineBox(1, true);
    QLineEdit* cg = lineBox(6, true);
    // Just wide enough for a single letter.
    cg->setFixedWidth(cg->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    FormattedBox* book = numBox(0, QStringLiteral("####0;;"), QStringLiteral("###0"));
    FormattedBox* page = numBox(1, QStringLiteral("####0;;"), QStringLiteral("####0"));
    FormattedBox* acres = numBox(3, QStringLiteral("###0.0000;;?;0.0000"), QStringLiteral("###0.0000"));

    auto* f = new QGridLayout;
    f->addWidget(caption(QStringLiteral("Address"), QStringLiteral("lblAddress")), 0, 0, Qt::AlignTop);
    f->addWidget(address_, 0, 1, 1, 5);
    f->addWidget(caption(QStringLiteral("Location"), QStringLiteral("lblLocation")), 1, 0);
    f->addWidget(location, 1, 1, 1, 5);
    f->addWidget(caption(QStringLiteral("Legal"), QStringLiteral("lblLegal")), 2, 0);
    f->addWidget(legal, 2, 1, 1, 5);
    f->addWidget(caption(QStringLiteral("Book"), QStringLiteral("lblBook")), 3, 0);
    f->addWidget(book, 3, 1);
    f->addWidget(caption(QStringLiteral("Page"), QStringLiteral("lblPage")), 3, 2);
    f->addWidget(page, 3, 3);
    f->addWidget(caption(QStringLiteral("Acres"), QStringLiteral("lblAcres")), 3, 4);
    f->addWidget(acres, 3, 5);
    f->addWidget(caption(QStringLiteral("Tax Code"), QStringLiteral("lblTaxCode")), 4, 0);
    f->addWidget(taxCode, 4, 1, 1, 5);
    f->addWidget(caption(QStringLiteral("Land Use"), QStringLiteral("lblLandUse")), 5, 0);
    auto* lu = new QHBoxLayout;
    lu->addWidget(landUse, 1);
    lu->addWidget(caption(QStringLiteral("Clean & Green"), QStringLiteral("lblCleanAndGreen")));
    lu->addWidget(cg);
    f->addLayout(lu, 5, 1, 1, 5);
    f->setColumnStretch(1, 1);
    f->setColumnStretch(3, 1);
    f->setColumnStretch(5, 1);

    auto* owners = new QGroupBox(QStringLiteral("Owner(s)"), b);
    owners->setObjectName(QStringLiteral("fraOwners"));
    auto* ol = new QVBoxLayout(owners);
    ol->setContentsMargins(2, 2, 2, 2);
    grdOwners_ = new lh::Grid(owners);
    grdOwners_->setObjectName(QStringLiteral("grdOwners"));
    ol->addWidget(grdOwners_);

    auto* middle = new QHBoxLayout;
    middle->addLayout(f, 1);
    middle->addWidget(owners, 1); // room for two owners' names and the date
    v->addLayout(middle);

    tabs_ = new QTabWidget(b);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    v->addWidget(tabs_, 1);

    // The notes box and Time Stamp button start out on the tab widget; buildGrids moves them onto
    // the Notes page.
    notes_ = new MemoBox(tabs_);
    notes_->setObjectName(QStringLiteral("txtFields2"));
    fields_[2] = notes_;
    btnTimeStamp_ = new QPushButton(QStringLiteral("Time Stamp"), tabs_);
    btnTimeStamp_->setObjectName(QStringLiteral("btnTimeStamp"));
    lh::SetTabOrder({btnTimeStamp_, notes_}); // the button stands above the notes

    // recordWidgets_ already holds every caption made above. The strip (entry, Post Payment,
    // toolbar) is not in it, so showRecord never hides those.
    recordWidgets_ << address_ << location << legal << taxCode << landUse << cg << book << page << acres << owners
                   << tabs_;
    // Hidden for a number without a parcel, they keep their room: the
    // parcel entry, Post Payment and the plug-in buttons stay where the
    // clerk's next click expects them.
    for (QWidget* w : recordWidgets_) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }

    // Bound to the parcel; saved by the navigator's Save.
    KonBoundFields* bound = KonBoundFields::of(daoMain());
    // Location, Legal 1, Book, Page, Acres and Notes are the boxes saved from here; the others are
    // filled by displayRecord.
    bound->bind(location, QStringLiteral("Location"));
    bound->bind(legal, QStringLiteral("Legal 1"));
    // Tab in reading order: the owners at the top right come before the fields below them.
    lh::SetTabOrder({btnPostPayment_, grdOwners_->view(), location, legal, book, page, acres});
    bound->bind(book, QStringLiteral("Book"));
    bound->bind(page, QStringLiteral("Page"));
    bound->bind(acres, QStringLiteral("Acres"));
    bound->bind(notes_, QStringLiteral("Notes"));

    // The right mouse button on any text field offers Change Address.
    for (QWidget* w : fields_) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { mnuAddress_->popup(w->mapToGlobal(at)); });
    }
}

void frmParcels::buildGrids()
{
    // The owners grid shows the owners source: the names and effective date, one row selected at a
    // time.
    grdOwners_->setDataSource(daoOwners_);
    grdOwners_->setRecordSelectors(false);
    grdOwners_->setMultiSelect(false);
    grdOwners_->addColumn(QStringLiteral("Owner 1"), QStringLiteral("Owner 1"));
    grdOwners_->addColumn(QStringLiteral("Owner 2"), QStringLiteral("Owner 2"));
    grdOwners_->addColumn(QStringLiteral("EffectiveDate"), QStringLiteral("Effective"))
        ->setNumberFormat(lh::formats::ShortDate);

    // Bills.
    auto* billsPage = new QWidget(tabs_);
    billsPage->setObjectName(QStringLiteral("tabBills"));
    auto* bl = new QVBoxLayout(billsPage);
    bl->setContentsMargins(2, 2, 2, 2);
    auto* billsCaption = new QLabel(QStringLiteral("Assessed Value & Taxes"), billsPage);
    billsCaption->setObjectName(QStringLiteral("lblAssessedValues"));
    bl->addWidget(billsCaption);
    grdBills_ = new lh::Grid(billsPage);
    grdBills_->setObjectName(QStringLiteral("grdAssessedValues"));
    bl->addWidget(grdBills_, 1);
    grdBills_->setDataSource(daoBills_);
    grdBills_->setMultiSelect(false);
    struct Col {
        const char* field;
        const char* caption;
        const char* format;
    };
    // Columns with an empty field name are unbound and filled by BillsCell. The order must match
    // the col... constants used there and in setBillCaptions, which later sets the first ten
    // captions.
    const Col bills[BillColumnCount] = {
        {"EffectiveDate", "", lh::formats::DateShortYear}, {"Fair Land", "", "##,###,##0"}, {"Fair Bldg", "", "##,###,##0"},
        {"Fair Total", "", "##,###,##0"},  {"Land", "", "##,###,##0"},      {"Building", "", "##,###,##0"},
        {"Total", "", "##,###,##0"},       {"Type", "", ""},                {"Rate", "", ""},
        {"Tax Amount", "", lh::formats::Currency},    {"GroupName", "Tax Group", ""},  {"", "", lh::formats::Currency},
        {"", "Payment", ""},               {"AmountPaid", "Amount Paid", lh::formats::Currency},
        {"", "", lh::formats::Currency},              {"", "Payment Date", ""},        {"ReceiptNumber", "Receipt #", ""},
        {"", "Remitted", ""},
    };
    for (const Col& c : bills) {
        lh::GridColumn* col = grdBills_->addColumn(QString::fromLatin1(c.field), QString::fromLatin1(c.caption));
        col->setNumberFormat(QString::fromLatin1(c.format));
    }
    // The numeric and money columns are right-aligned.
    for (int c : {colFairLand, colFairBldg, colFairValue, colLand, colBuilding, colTotal, colMills, colTaxAmount,
                  colGroupTotal, colAmountPaid, colGroupPaid, colReceipt})
        grdBills_->column(c)->setAlignment(Qt::AlignRight);
    // Unbound cells and their colours come from these callbacks, row by row, whenever the grid
    // asks for them.
    grdBills_->setUnboundValues([this](int row, int col) { return BillsCell(row, col); });
    grdBills_->setCellBackColor([this](int row, int col) { return BillsCellColor(row, col); });
    tabs_->addTab(billsPage, QStringLiteral("Bills"));

    // Payment periods.
    auto* periodsPage = new QWidget(tabs_);
    periodsPage->setObjectName(QStringLiteral("tabPaymentPeriods"));
    auto* pl = new QVBoxLayout(periodsPage);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->setSpacing(0);
    grdPeriods_ = new lh::Grid(periodsPage);
    grdPeriods_->setObjectName(QStringLiteral("grdPaymentPeriods"));
    // The periods grid shares the bills source, so its rows are the bills' rows and PeriodsCell
    // reads each row's fields through billField.
    grdPeriods_->setDataSource(daoBills_);
    grdPeriods_->setMultiSelect(false);
    grdPeriods_->setRecordSelectors(false);
    const Col periods[PeriodColumnCount] = {
        {"EffectiveDate", "Effective Date", lh::formats::DateShortYear}, {"Type", "Type", ""}, {"Rate", "Rate", ""},
        {"GroupName", "Tax Group", ""}, {"Tax Amount", "Tax Amount", lh::formats::Currency}, {"", "Tax Group Total", lh::formats::Currency},
        {"", "Face Amount", lh::formats::MoneyInText}, {"", "Face Start", ""}, {"", "Face End", ""},
        {"", "Discount Amount", lh::formats::MoneyInText}, {"", "Discount Start", ""}, {"", "Discount End", ""},
        {"", "Penalty Amount", lh::formats::MoneyInText}, {"", "Penalty Start", ""}, {"", "Penalty End", ""},
    };
    for (const Col& c : periods) {
        lh::GridColumn* col = grdPeriods_->addColumn(QString::fromLatin1(c.field), QString::fromLatin1(c.caption));
        col->setNumberFormat(QString::fromLatin1(c.format));
    }
    for (int c : {ppRate, ppTaxAmount, ppGroupTotal, ppFaceAmount, ppDiscountAmount, ppPenaltyAmount})
        grdPeriods_->column(c)->setAlignment(Qt::AlignRight);
    grdPeriods_->setUnboundValues([this](int row, int col) { return PeriodsCell(row, col); });
    // Added above the grid in the same page layout, so SplitCaptions and the grid share a parent.
    periodSplits_ = new SplitCaptions(grdPeriods_, periodsPage);
    periodSplits_->setObjectName(QStringLiteral("picSplits"));
    pl->addWidget(periodSplits_);
    pl->addWidget(grdPeriods_, 1);
    grdPeriods_->autoFitColumns();
    tabs_->addTab(periodsPage, QStringLiteral("Payment Periods"));

    // Notes.
    auto* notesPage = new QWidget(tabs_);
    notesPage->setObjectName(QStringLiteral("tabNotes"));
    auto* nl = new QVBoxLayout(notesPage);
    nl->setContentsMargins(2, 2, 2, 2);
    // Reparented from the tab widget onto this page.
    notes_->setParent(notesPage);
    btnTimeStamp_->setParent(notesPage);
    auto* nb = new QHBoxLayout;
    nb->addWidget(btnTimeStamp_);
    nb->addStretch(1);
    nl->addLayout(nb);
    nl->addWidget(notes_, 1);
    // The tab title starts as "Notes "; displayRecord switches it to "Notes *" when the notes box
    // holds text.
    tabs_->addTab(notesPage, QStringLiteral("Notes "));

    // The right button released over a grid offers its menu.
    for (lh::Grid* g : {grdBills_, grdOwners_})
        g->view()->viewport()->installEventFilter(this);
}

void frmParcels::buildMenus()
{
    // Each item's handler name is its object name plus "_Click", run through guardedAction.
    auto item = [this](QMenu* m, const QString& name, const QString& text, void (frmParcels::*action)()) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name, action] { guardedAction(name + QStringLiteral("_Click"), action); });
        return a;
    };
    mnuBills_ = new QMenu(this);
    mnuBills_->setObjectName(QStringLiteral("mnuBills"));
    item(mnuBills_, QStringLiteral("mnuEnterExoneration"), QStringLiteral("Enter Exoneration"), &frmParcels::mnuEnterExoneration_Click);
    item(mnuBills_, QStringLiteral("mnuBackoutPayment"), QStringLiteral("Backout Payment"), &frmParcels::mnuBackoutPayment_Click);
    item(mnuBills_, QStringLiteral("mnuRemoveBill"), QStringLiteral("Remove Bill"), &frmParcels::mnuRemoveBill_Click);
    item(mnuBills_, QStringLiteral("mnuViewPayment"), QStringLiteral("View Payment"), &frmParcels::mnuViewPayment_Click);
    item(mnuBills_, QStringLiteral("mnuViewRemittal"), QStringLiteral("View Remittal"), &frmParcels::mnuViewRemittal_Click);
    item(mnuBills_, QStringLiteral("mnuViewInterimBillInfo"), QStringLiteral("View Interim Bill Info"),
         &frmParcels::mnuViewInterimBillInfo_Click);

    mnuOwners_ = new QMenu(this);
    mnuOwners_->setObjectName(QStringLiteral("mnuOwners"));
    item(mnuOwners_, QStringLiteral("mnuEditOwner"), QStringLiteral("Edit Owner Record"), &frmParcels::mnuEditOwner_Click);
    item(mnuOwners_, QStringLiteral("mnuAddNewOwner"), QStringLiteral("Add New Owner"), &frmParcels::mnuAddNewOwner_Click);
    item(mnuOwners_, QStringLiteral("mnuDeleteOwner"), QStringLiteral("Delete Owner"), &frmParcels::mnuDeleteOwner_Click);
    item(mnuOwners_, QStringLiteral("mnuMakeCurrentOwner"), QStringLiteral("Make Current Owner"),
         &frmParcels::mnuMakeCurrentOwner_Click);

    mnuAddress_ = new QMenu(this);
    mnuAddress_->setObjectName(QStringLiteral("mnuAddress"));
    item(mnuAddress_, QStringLiteral("mnuChangeAddress"), QStringLiteral("Change Address"), &frmParcels::mnuChangeAddress_Click);
}

void frmParcels::setBillCaptions()
{
    // Captions of the first ten bills columns, split over two lines where a newline stands.
    const char* captions[] = {"Eff.\nDate",       "Fair Market\nLand", "Fair Market\nBuilding", "Fair Market\nValue",
                              "Taxable\nLand",    "Taxable\nBuilding", "Total\nTaxable",        "Tax\nType",
                              "Mills",            "Tax\nAmount"};
    for (int c = 0; c < 10; ++c)
        grdBills_->column(c)->setCaption(QString::fromLatin1(captions[c]));
    // Group total and group paid get two-line captions too, and the columns are refitted to the
    // new captions.
    grdBills_->column(colGroupTotal)->setCaption(QStringLiteral("Tax Group\nTotal"));
    grdBills_->column(colGroupPaid)->setCaption(QStringLiteral("Tax Group\nTotal PAID"));
    grdBills_->autoFitColumns();
}

// ---- load, activation, leaving --------------------------------------------------------------------

void frmParcels::LoadBeforeNavigator()
{
    // Before the navigator loads: the parcel entry's default district, then the saved tab choice.
    parcelEntry_->setDefaultDistrict(SavedDefaultDistrict());
    GetTabs(this);
}

void frmParcels::LoadAfterNavigator()
{
    // Captions come before the first display, so the refit in displayRecord measures the final
    // captions; the toolbar is built last.
    setBillCaptions();
    daoMain_Reposition();
    BuildToolbar();
}

void frmParcels::ActivateRefresh()
{
    // Hidden for a number that is no parcel, the record is not shown again
    // over the number the clerk typed.
    if (recordShown_)
        daoMain_Reposition();
}

// A record read again is displayed again in full.
void frmParcels::RecordReadAgain() { daoMain_Reposition(); }

void frmParcels::FindRequested() { FindThroughFinder(ParcelFinderRS(), ParcelFinderTitle(), ParcelFinderFieldDefs()); }

// Exit and unload both save the tab selection.
void frmParcels::ExitRequested() { SaveTabs(this); }

void frmParcels::UnloadRequested() { SaveTabs(this); }

bool frmParcels::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Only keys while this screen is visible are looked at, and a key is never consumed here.
    if (t == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        // The screen sees every key first: "{" starts a bar code.
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // A key its widget ignores is sent on to the parents, and the filter sees each delivery.
        // Counting only the focus widget, or the window when the focus lies elsewhere, runs
        // ReadyBarCode once per "{".
        const bool first = (focus && focus->window() == this) ? w == focus : w == this;
        if (first && w->window() == this && static_cast<QKeyEvent*>(event)->text() == QLatin1String("{"))
            RunHandler(this, QStringLiteral("Form_KeyPress"), [this] { parcelEntry_->ReadyBarCode(); });
        return false;
    }
    // A right-button release over either grid opens that grid's menu at the pointer. The Prepare
    // call sets the items and decides whether a menu opens.
    if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (watched == grdBills_->view()->viewport()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            RunHandler(this, QStringLiteral("grdAssessedValues_MouseUp"), [&] {
                if (PrepareBillsMenu())
                    mnuBills_->popup(at);
            });
        } else if (watched == grdOwners_->view()->viewport()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            RunHandler(this, QStringLiteral("grdOwners_MouseUp"), [&] {
                if (PrepareOwnersMenu())
                    mnuOwners_->popup(at);
            });
        }
    }
    return RecordScreen::eventFilter(watched, event);
}

// ---- the record display ------------------------------------------------------------------------

QString frmParcels::currentParID() const
{
    // Empty when there is no recordset or no current record.
    if (!daoMain()->hasRecordset())
        return QString();
    lh::db::Recordset& rs = daoMain()->recordset();
    if (rs.isEmpty() || rs.bof() || rs.eof())
        return QString();
    return text(rs.value(QStringLiteral("ParID")));
}

void frmParcels::daoMain_Reposition()
{
    // Nothing is displayed before the screen has loaded, nor while addressWriting_ is set.
    if (addressWriting_ || !Loaded())
        return;
    RunHandler(this, QStringLiteral("daoMain_Reposition"), [this] { displayRecord(); });
}

void frmParcels::displayRecord()
{
    if (!daoMain()->hasRecordset())
        return;
    lh::db::Recordset& rs = daoMain()->recordset();
    // A record being added is not written over by the display.
    if (rs.isEmpty() || rs.bof() || rs.eof() || rs.editMode() == lh::db::EditMode::AddNew)
        return;
    const QString parId = text(rs.value(QStringLiteral("ParID")));
    parcelEntry_->setValue(parId);

    QStringList lines;
    const QString l1 = text(rs.value(QStringLiteral("Paddr 1")));
    const QString l2 = text(rs.value(QStringLiteral("Paddr 2")));
    const QString l3 = text(rs.value(QStringLiteral("Paddr 3")));
    QString address;
    if (!l1.isEmpty())
        address += l1 + QLatin1Char('\n');
    if (!l2.isEmpty())
        address += l2 + QLatin1Char('\n');
    address += l3;
    address_->setPlainText(address);

    // Newest owner first.
    daoOwners_->setRecordSource("Select * from Owners Where PARID=? Order by EffectiveDate Desc", {parId});
    daoOwners_->refresh();
    // The Owner 2 column stays hidden unless at least one owner row has a second name.
    lh::GridColumn* second = grdOwners_->column(1);
    second->setVisible(false);
    for (int r = 0; r < grdOwners_->rowCount(); ++r)
        if (!text(ownerField(r, QStringLiteral("Owner 2"))).isEmpty()) {
            second->setVisible(true);
            break;
        }
    grdOwners_->autoFitColumns();

    // Bills are ordered by fiscal year, then tax group name, then type, and the periods grid shows
    // the same rows.
    daoBills_->setRecordSource(
        "Select * From qAssessedValues Where PARID=? Order By FiscalYear,GroupName, Type", {parId});
    daoBills_->refresh();
    grdBills_->autoFitColumns();
    grdPeriods_->autoFitColumns();
    // Columns 10 to 13 get their set widths (twips), never narrower than their
    // captions or what they show (a tax group's whole name).
    const int widths[] = {600, 1100, 800, 1100};
    const QFontMetrics fm(grdBills_->view()->horizontalHeader()->font());
    for (int i = 0; i < 4; ++i) {
        lh::GridColumn* c = grdBills_->column(colTaxGroup + i);
        // A caption's width is its widest line plus 16 pixels.
        int captionWidth = 0;
        for (const QString& part : c->caption().split(QLatin1Char('\n')))
            captionWidth = std::max(captionWidth, fm.horizontalAdvance(part) + 16);
        c->setWidth(std::max({lh::twipsToPixels(widths[i]), captionWidth, c->width()}));
    }

    auto* taxCode = static_cast<QLineEdit*>(fields_[0]);
    // The tax code's name is looked up by the parcel's Tax Code. The land use name uses the first
    // character of LUC: "210" looks up "2".
    taxCode->setText(text(GSV("Select [Name] From TaxCodes Where Type=?", db(),
                              {rs.value(QStringLiteral("Tax Code"))})));
    const QString luc = text(rs.value(QStringLiteral("LUC")));
    static_cast<QLineEdit*>(fields_[1])
        ->setText(text(GSV("Select [Name] From LandUseCodes Where Code=?", db(), {luc.left(1)})));
    BrennaFunctions bf;
    // Y or N from the parcel's C&G Flag, compared through IsSame.
    static_cast<QLineEdit*>(fields_[6])
        ->setText(bf.IsSame(text(rs.value(QStringLiteral("C&G Flag"))), QStringLiteral("319")) ? QStringLiteral("Y")
                                                                                             : QStringLiteral("N"));
    // The tab title marks notes present with "*".
    tabs_->setTabText(2, notes_->toPlainText().isEmpty() ? QStringLiteral("Notes ") : QStringLiteral("Notes *"));
    if (periodSplits_)
        periodSplits_->update();
}

void frmParcels::showRecord(bool on)
{
    // recordShown_ keeps this state; ActivateRefresh displays the record again only while it is
    // set.
    recordShown_ = on;
    for (QWidget* w : recordWidgets_)
        w->setVisible(on);
}

void frmParcels::ParcelEntry1_Changed(const QString& value)
{
    if (addressWriting_)
        return;
    // The number of parcels with the number typed; 0 means there is no such parcel.
    const qint64 count =
        number(GSV("Select Count(*) From Parcels Where PARID=?", db(), {value}));
    // The parcel shown keeps what was typed on it: its own number (the entry
    // reports the number the screen itself put there too) leaves it as it
    // is; another parcel is shown once the clerk has saved or dropped the
    // edits. Kept (Cancel, a Save refused), its number goes back into the
    // entry, which Post Payment takes. A number that is no parcel hides the
    // record only once its edits are saved or dropped: the record stays in
    // sight, with what was typed, while the clerk is asked.
    const bool kept = count > 0 ? !ShowRequested(value) : !KON1()->KeepOrAsk();
    if (kept) {
        parcelEntry_->setValue(currentParID());
        showRecord(true);
        return;
    }
    // A Save on the way showed the parcel saved, its number in the entry:
    // the number typed goes back.
    if (count == 0 && parcelEntry_->Value() != value)
        parcelEntry_->setValue(value);
    // The record's widgets show only for an existing parcel. For an unknown number they are hidden
    // but keep their space.
    showRecord(count > 0);
}

// ---- the grids' computed cells -------------------------------------------------------------------

QVariant frmParcels::billField(int row, const QString& field) const
{
    if (!daoBills_->hasRecordset())
        return QVariant();
    const lh::db::Recordset& rs = daoBills_->recordset();
    // An unknown field, a negative row or a row past the end gives an invalid value, which text
    // and number read as empty and 0.
    const int i = rs.fieldIndex(field);
    if (row < 0 || i < 0 || row >= rs.recordCount())
        return QVariant();
    return rs.valueAt(row, i);
}

QVariant frmParcels::ownerField(int row, const QString& field) const
{
    if (!daoOwners_->hasRecordset())
        return QVariant();
    const lh::db::Recordset& rs = daoOwners_->recordset();
    const int i = rs.fieldIndex(field);
    if (row < 0 || i < 0 || row >= rs.recordCount())
        return QVariant();
    return rs.valueAt(row, i);
}

// Computed on every request, and each case reads the database through the engine.
QVariant frmParcels::BillsCell(int row, int col) const
{
    const QString parId = text(billField(row, QStringLiteral("PARID")));
    switch (col) {
    case colGroupTotal:
        // The group total for the bill's parcel, tax group and fiscal year.
        return QVariant::fromValue(GroupYearTotal(parId, number(billField(row, QStringLiteral("TaxGroupID"))),
                                                  number(billField(row, QStringLiteral("FiscalYear"))), db()));
    case colPayment:
        return BillStateText(BillStateOf(billField(row, QStringLiteral("Paid")),
                                         billField(row, QStringLiteral("PaymentPending"))));
    case colGroupPaid:
        // The group's paid total is given no fiscal year.
        return QVariant::fromValue(GroupPaidTotal(parId, number(billField(row, QStringLiteral("TaxGroupID"))), db()));
    case colPaymentDate: {
        const QVariant id = billField(row, QStringLiteral("PaymentID"));
        // A bill without a payment shows an empty cell, and so does a payment without a date.
        if (!id.isValid() || lh::IsNull(id))
            return QVariant();
        const auto d = PaymentDate(number(id), db());
        return d ? lh::Format(*d, lh::formats::DateShortYear) : QString();
    }
    case colRemitted: {
        const qint64 id = number(billField(row, QStringLiteral("RemittalID")));
        // A RemittalID of 0 or empty means no lookup and an empty cell.
        const auto d = id > 0 ? RemittalDate(id, db()) : std::nullopt;
        return d ? lh::Format(*d, lh::formats::DateShortYear) : QString();
    }
    default:
        return QVariant();
    }
}

QColor frmParcels::BillsCellColor(int row, int col) const
{
    // Only the payment column is coloured; the invalid QColor leaves other cells to the grid.
    if (col != colPayment)
        return QColor();
    const quint32 rgb = BillStateColor(
        BillStateOf(billField(row, QStringLiteral("Paid")), billField(row, QStringLiteral("PaymentPending"))));
    return QColor(QRgb(rgb));
}

QVariant frmParcels::PeriodsCell(int row, int col) const
{
    const qint64 billId = number(billField(row, QStringLiteral("ID")));
    // Relies on the column order face, discount, penalty. Columns up to ppFaceEnd are face, up to
    // ppDiscountEnd discount, the rest penalty, so ppDiscountStart maps to Discount.
    auto windowOf = [](int c) {
        if (c <= ppFaceEnd)
            return PayPeriod::Face;
        if (c <= ppDiscountEnd)
            return PayPeriod::Discount;
        return PayPeriod::Penalty;
    };
    switch (col) {
    case ppGroupTotal:
        return QVariant::fromValue(GroupYearTotal(text(billField(row, QStringLiteral("PARID"))),
                                                  number(billField(row, QStringLiteral("TaxGroupID"))),
                                                  number(billField(row, QStringLiteral("FiscalYear"))), db()));
    case ppFaceAmount:
    case ppDiscountAmount:
    case ppPenaltyAmount: {
        // An absent amount leaves the cell empty.
        const auto amount = GroupWindowAmount(billId, windowOf(col), db());
        return amount ? QVariant::fromValue(*amount) : QVariant();
    }
    case ppFaceStart:
    case ppFaceEnd:
    case ppDiscountStart:
    case ppDiscountEnd:
    case ppPenaltyStart:
    case ppPenaltyEnd: {
        const WindowDates w = BillWindow(billId, windowOf(col), db());
        const bool start = col == ppFaceStart || col == ppDiscountStart || col == ppPenaltyStart;
        // Start columns take the window's start and the others its end; a missing date shows as
        // empty.
        const auto& d = start ? w.start : w.end;
        return d ? lh::Format(*d, lh::formats::ShortMonthDashDay) : QString();
    }
    default:
        return QVariant();
    }
}

// ---- notes and posting -------------------------------------------------------------------------------

void frmParcels::btnTimeStamp_Click()
{
    BrennaFunctions bf;
    // The date and time of day now.
    const QString stamp = bf.FancyDate(QVariant(lh::Now()), true, true, false, true, true, lh::formats::TimeOfDay);
    // The stamp goes on a new line (CR LF) after the notes and ends in " : ". The caret then moves
    // to the end and the Notes tab comes forward, so the clerk types straight after it.
    notes_->SetValue(notes_->Value() + QStringLiteral("\r\n") + stamp + QStringLiteral(" : "));
    QTextCursor c = notes_->textCursor();
    c.movePosition(QTextCursor::End);
    notes_->setTextCursor(c);
    tabs_->setCurrentIndex(2);
    notes_->setFocus();
}

void frmParcels::btnPostPayment_Click()
{
    // The posting screen comes from the registry. A missing screen, or one that is not a
    // ParcelPosting, gets the not-available message.
    QWidget* post = Screens::Instance(QStringLiteral("frmPostPayment"));
    auto* posting = qobject_cast<ParcelPosting*>(post);
    if (!posting) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    post->setProperty("SingleEntry", true);
    post->setProperty("PostingFromParcelScreen", true);
    // The destructor clears PostingFromParcelScreen on every way out of this function, early
    // returns and exceptions included; SingleEntry stays set.
    struct Reset {
        QWidget* w;
        ~Reset() { w->setProperty("PostingFromParcelScreen", false); }
    } reset{post};
    // The number in the parcel entry is posted, and the posting screen is shown only when
    // AddParcel accepted it.
    if (posting->AddParcel(parcelEntry_->Value()))
        Screens::ShowModal(post);
}

// ---- owners and the address -----------------------------------------------------------------------------

int frmParcels::ownerRow() const
{
    // -1 when no owner row is selected.
    const int r = grdOwners_->row();
    return r >= 0 && r < grdOwners_->rowCount() ? r : -1;
}

bool frmParcels::PrepareOwnersMenu()
{
    const int r = ownerRow();
    BrennaFunctions bf;
    // Edit, Delete and Make Current are enabled only for a selected row whose Source is "U"; Add
    // needs a parcel shown. The menu always opens.
    const bool user = r >= 0 && bf.IsSame(text(ownerField(r, QStringLiteral("Source"))), QStringLiteral("U"));
    for (const char* n : {"mnuEditOwner", "mnuDeleteOwner", "mnuMakeCurrentOwner"})
        mnuOwners_->findChild<QAction*>(QString::fromLatin1(n))->setEnabled(user);
    mnuOwners_->findChild<QAction*>(QStringLiteral("mnuAddNewOwner"))->setEnabled(!currentParID().isEmpty());
    return true;
}

frmAddNewOwner* frmParcels::OwnerDialog()
{
    // Each dialog is made on first use with this screen as its parent and kept for later uses.
    if (!ownerDialog_)
        ownerDialog_ = new frmAddNewOwner(this);
    return ownerDialog_;
}

frmEditAddress* frmParcels::AddressDialog()
{
    if (!addressDialog_)
        addressDialog_ = new frmEditAddress(this);
    return addressDialog_;
}

frmExoneration* frmParcels::ExonerationDialog()
{
    if (!exonerationDialog_)
        exonerationDialog_ = new frmExoneration(this);
    return exonerationDialog_;
}

frmInterimInfo* frmParcels::InterimViewer()
{
    if (!interimViewer_)
        interimViewer_ = new frmInterimInfo(this);
    return interimViewer_;
}

void frmParcels::mnuAddNewOwner_Click()
{
    // Nothing happens without a current parcel.
    const QString parId = currentParID();
    if (parId.isEmpty())
        return;
    frmAddNewOwner* dlg = OwnerDialog();
    dlg->setWindowTitle(QStringLiteral("Add New Owner"));
    dlg->SetDateVisible(true);
    // A new owner takes effect today unless the clerk says otherwise: never
    // on a date typed for an earlier entry, which may have been refused or
    // given up on another parcel.
    dlg->DateEffective()->SetValue(lh::Today());
    // The boxes start with the current owner's names, read from the database.
    const OwnerNames now = CurrentOwnerNames(parId, db());
    dlg->txtFields(0)->setText(now.owner1);
    dlg->txtFields(1)->setText(now.owner2);
    // Cancel at a locked file opens the dialog again on what was typed.
    for (;;) {
        Screens::ShowModal(dlg);
        // Cancel leaves without writing, and a step not ending in vbOK shows the dialog again.
        if (dlg->Cancel)
            return;
        OwnerOutcome out;
        if (RunDataStep(kAddOwner, [&] {
                out = AddOwner(parId, dlg->txtFields(0)->text(), dlg->txtFields(1)->text(), dlg->EffectiveDate(), db());
            }) != lh::vbOK)
            continue;
        // If the parcel was deleted elsewhere, the navigator reports it and moves on. Any other
        // outcome ends the loop, and the record is displayed again.
        if (out.status == OwnerOutcome::Gone) {
            KON1()->RecordDeletedElsewhere(); // the parcel: plainly, and another one shown
            return;
        }
        break;
    }
    daoMain_Reposition();
}

ShownOwner frmParcels::shownOwner(int row) const
{
    // The row as displayed; the engine compares it with what is stored to see whether it changed
    // elsewhere.
    return ShownOwner{number(ownerField(row, QStringLiteral("ID"))), ownerField(row, QStringLiteral("Owner 1")),
                      ownerField(row, QStringLiteral("Owner 2")), ownerField(row, QStringLiteral("EffectiveDate"))};
}

bool frmParcels::ownerWritten(const OwnerOutcome& out, const QString& title)
{
    if (out.status == OwnerOutcome::Written)
        return true;
    // Any other outcome is reported with the engine's text, then the record is displayed again.
    lh::MsgBox(OwnerRefusalText(out), lh::vbExclamation, title);
    // The owners as stored now: a row changed or deleted elsewhere shows so.
    daoMain_Reposition();
    return false;
}

int frmParcels::userOwnerRow(const QString& refusal, const QString& title)
{
    const int r = ownerRow();
    // With no row selected, nothing happens. A row not entered by a user ("U") is refused with the
    // message given.
    if (r < 0)
        return -1;
    BrennaFunctions bf;
    if (!bf.IsSame(text(ownerField(r, QStringLiteral("Source"))), QStringLiteral("U"))) {
        lh::MsgBox(refusal, lh::vbCritical, title);
        return -1;
    }
    return r;
}

void frmParcels::mnuEditOwner_Click()
{
    const int r = userOwnerRow(QStringLiteral("Sorry, but only user entered Owner information can be edited."),
                               QStringLiteral("Can't Edit Imported Owner Information"));
    if (r < 0)
        return;
    ShownOwner shown = shownOwner(r);
    frmAddNewOwner* dlg = OwnerDialog();
    dlg->setWindowTitle(QStringLiteral("Edit Owner"));
    dlg->SetDateVisible(false);
    dlg->txtFields(0)->setText(text(shown.owner1));
    dlg->txtFields(1)->setText(text(shown.owner2));
    for (;;) {
        Screens::ShowModal(dlg);
        if (dlg->Cancel)
            return;
        OwnerOutcome out;
        // Cancel at a locked file opens the dialog again on what was typed.
        if (RunDataStep(kEditOwner, [&] { out = EditOwner(shown, dlg->txtFields(0)->text(), dlg->txtFields(1)->text(), db()); }) !=
            lh::vbOK)
            continue;
        // Written or refused, the loop ends. A write is displayed again here, since ownerWritten
        // only redisplays after a refusal.
        if (out.status != OwnerOutcome::ChangedElsewhere) {
            ownerWritten(out, dlg->windowTitle());
            if (out.status == OwnerOutcome::Written)
                daoMain_Reposition();
            return;
        }
        ownerWritten(out, dlg->windowTitle());
        // The dialog again: a name changed elsewhere shows what is stored,
        // a name the clerk typed over keeps what was typed.
        const ShownOwner stored{shown.id, out.stored.value(QStringLiteral("Owner 1")), out.stored.value(QStringLiteral("Owner 2")),
                                out.stored.value(QStringLiteral("EffectiveDate"))};
        const QVariant ShownOwner::*names[] = {&ShownOwner::owner1, &ShownOwner::owner2};
        // A box takes the stored name when that name changed elsewhere or the clerk left it as
        // shown. Example: shown "Ann", stored "Ann", typed "Ann Lee": neither holds, so "Ann Lee"
        // stays. Had "Anne" been stored, it would replace the typed name.
        for (int i = 0; i < 2; ++i)
            if (text(stored.*names[i]) != text(shown.*names[i]) || dlg->txtFields(i)->text() == text(shown.*names[i]))
                dlg->txtFields(i)->setText(text(stored.*names[i]));
        // The next attempt compares against what is stored now.
        shown = stored;
    }
}

void frmParcels::mnuDeleteOwner_Click()
{
    const int r = userOwnerRow(QStringLiteral("Sorry, but only user entered Owners can be deleted."),
                               QStringLiteral("Can't Delete Imported Owner Information"));
    if (r < 0)
        return;
    const ShownOwner shown = shownOwner(r);
    // No is the default button; only Yes goes on.
    if (lh::MsgBox(QStringLiteral("Are you sure you want to delete this owner from this Parcel?\r\n\r\nThis action can not "
                                  "be reversed."),
                   lh::vbYesNoCancel | lh::vbInformation | lh::vbDefaultButton2, QStringLiteral("Delete Owner?")) != lh::vbYes)
        return;
    OwnerOutcome out;
    if (RunDataStep(kDeleteOwner, [&] { out = DeleteOwner(shown, db()); }) != lh::vbOK)
        return;
    if (ownerWritten(out, QStringLiteral("Delete Owner?")))
        daoMain_Reposition();
}

void frmParcels::mnuMakeCurrentOwner_Click()
{
    // Any selected row goes to the engine; the menu enables this item only for user-entered rows.
    const int r = ownerRow();
    if (r < 0)
        return;
    const ShownOwner shown = shownOwner(r);
    OwnerOutcome out;
    if (RunDataStep(kMakeCurrentOwner, [&] { out = MakeCurrentOwner(shown, db()); }) != lh::vbOK)
        return;
    if (ownerWritten(out, QStringLiteral("Make Current Owner")))
        daoMain_Reposition();
}

void frmParcels::mnuChangeAddress_Click()
{
    lh::db::Recordset& rs = daoMain()->recordset();
    if (rs.isEmpty() || rs.bof() || rs.eof())
        return;
    // The destructor clears both flags on every way out, exceptions included.
    struct Flags {
        bool& dialog;
        bool& writing;
        ~Flags() { dialog = writing = false; }
    } flags{addressDialogOpen_, addressWriting_};
    addressDialogOpen_ = true;
    frmEditAddress* dlg = AddressDialog();
    const QString parId = currentParID();
    // The three address lines as displayed. They go to the engine with what was typed, so it can
    // tell a change made elsewhere.
    std::array<QVariant, 3> shown;
    for (int i = 0; i < 3; ++i) {
        shown[size_t(i)] = rs.value(QStringLiteral("Paddr %1").arg(i + 1));
        dlg->txtFields(i)->setText(text(shown[size_t(i)]));
    }
    for (;;) {
        Screens::ShowModal(dlg);
        if (dlg->UserCanceled)
            return;
        std::array<QString, 3> typed;
        for (int i = 0; i < 3; ++i)
            typed[size_t(i)] = dlg->txtFields(i)->text();
        OwnerOutcome out;
        // Cancel at a locked file opens the dialog again on what was typed.
        if (RunDataStep(kChangeAddress, [&] { out = ChangeParcelAddress(parId, shown, typed, db()); }) != lh::vbOK)
            continue;
        if (out.status == OwnerOutcome::Written)
            break;
        if (out.status == OwnerOutcome::Gone) {
            // The navigator is told the parcel is gone.
            addressDialogOpen_ = false;
            KON1()->RecordDeletedElsewhere();
            return;
        }
        // Any other outcome is reported, and the stored lines are then read again.
        lh::MsgBox(OwnerRefusalText(out, QStringLiteral("parcel")), lh::vbExclamation, dlg->windowTitle());
        // The dialog again: a line changed elsewhere, or not typed over,
        // shows what is stored; a line the clerk typed over keeps it.
        const std::optional<lh::db::Row> now =
            db().row("Select [Paddr 1], [Paddr 2], [Paddr 3] From Parcels Where ParID=?", {parId});
        // If the parcel is not found, the dialog opens again as it was.
        if (!now)
            continue;
        for (int i = 0; i < 3; ++i) {
            const QVariant stored = now->value(i);
            // The same merge as Edit Owner. A line changed elsewhere, or left as shown, takes the
            // stored text; a typed-over line that nobody else changed keeps what was typed.
            if (text(stored) != text(shown[size_t(i)]) || typed[size_t(i)] == text(shown[size_t(i)]))
                dlg->txtFields(i)->setText(text(stored));
            shown[size_t(i)] = stored;
        }
    }
    // The address box shows the lines as written here; the boxes typed into keep what was typed.
    addressWriting_ = false;
    // Only the three address columns are taken from the write; other edits on the screen stay.
    ShowOwnWrite({QStringLiteral("Paddr 1"), QStringLiteral("Paddr 2"), QStringLiteral("Paddr 3")});
}

// ---- bills -----------------------------------------------------------------------------------------------

int frmParcels::billRow() const
{
    const int r = grdBills_->row();
    return r >= 0 && r < grdBills_->rowCount() ? r : -1;
}

bool frmParcels::PrepareBillsMenu()
{
    // With no bills there is no menu. With no row selected, row 0 is selected and used.
    if (!daoBills_->hasRecordset() || daoBills_->recordset().isEmpty())
        return false;
    int r = billRow();
    if (r < 0) {
        grdBills_->setRow(0);
        r = 0;
    }
    const qint64 id = number(billField(r, QStringLiteral("ID")));
    auto action = [this](const char* n) { return mnuBills_->findChild<QAction*>(QString::fromLatin1(n)); };
    // Each item is shown or hidden for this bill. Interim info needs an InterimID, Backout needs
    // the engine's offer, and View Payment and View Remittal need their ids set. Exoneration and
    // Remove always show.
    action("mnuViewInterimBillInfo")
        ->setVisible(number(GSV("Select InterimID From AssessedValues Where ID=?", db(), {id})) > 0);
    action("mnuBackoutPayment")->setVisible(BackoutOffered(id, db()));
    action("mnuViewPayment")->setVisible(number(billField(r, QStringLiteral("PaymentID"))) > 0);
    action("mnuViewRemittal")->setVisible(number(billField(r, QStringLiteral("RemittalID"))) > 0);
    action("mnuEnterExoneration")->setVisible(true);
    action("mnuRemoveBill")->setVisible(true);
    return true;
}

void frmParcels::mnuEnterExoneration_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    // The exoneration is of the group's bills that carry a rate, not of the
    // line clicked (a street-light line has no rate and is left alone): the
    // engine says whether they may be exonerated, before the dialog opens.
    const QString parId = text(billField(r, QStringLiteral("PARID")));
    const qint64 group = number(billField(r, QStringLiteral("TaxGroupID")));
    const qint64 year = number(billField(r, QStringLiteral("FiscalYear")));
    const ExonerationCheck check = CheckExoneration(parId, group, year, db());
    if (check != ExonerationCheck::Allowed) {
        lh::MsgBox(ExonerationRefusalText(check), lh::vbOKOnly | lh::vbCritical, QStringLiteral("Can't Enter Exoneration"));
        return;
    }
    // The dialog is reused. Parcel, group and year are set before showing, so its Form_Activate
    // reads them.
    frmExoneration* dlg = ExonerationDialog();
    dlg->setPARID(parId);
    dlg->setTaxGroupID(group);
    dlg->setFiscalYear(year);
    Screens::ShowModal(dlg);
    // Cancelled, the screen behind is as it was. Entered, the parcel's notes
    // carry the exoneration's note now, written here: the notes box shows
    // it, with what the clerk typed into it kept below the note, and every
    // other edit stays; Save writes the notes over nothing of another
    // workstation's.
    if (dlg->Entered())
        ShowOwnWrite({QStringLiteral("Notes")});
}

void frmParcels::mnuRemoveBill_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    const qint64 id = number(billField(r, QStringLiteral("ID")));
    // The engine's check comes first. Only Allowed leads to the question and the write, whose
    // outcome replaces check.
    RemoveBillCheck check = CheckRemoveBill(id, db());
    if (check == RemoveBillCheck::Allowed) {
        if (lh::MsgBox(QStringLiteral("This action will remove this bill from the selected Parcel.\r\n\r\nThis is a "
                                      "perment action and CAN NOT be reversed.\r\n\r\nAre you sure this is the action "
                                      "you wish to take?"),
                       lh::vbYesNoCancel | lh::vbCritical | lh::vbDefaultButton2,
                       QStringLiteral("Remove Bill?")) != lh::vbYes)
            return;
        if (RunDataStep(kRemoveBill, [&] { check = RemoveBill(id, db()); }) != lh::vbOK)
            return;
    }
    // Any result but Removed is reported with its text, and nothing is displayed again.
    if (check != RemoveBillCheck::Removed) {
        lh::MsgBox(RemoveBillRefusalText(check), lh::vbCritical, QStringLiteral("CAN NOT remove this Tax Bill"));
        return;
    }
    daoMain_Reposition();
}

void frmParcels::mnuBackoutPayment_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    const qint64 paymentId = number(billField(r, QStringLiteral("PaymentID")));
    // The backout check counts the bills and parcels the payment covers.
    BackoutCheck check = CheckBackout(paymentId, db());
    if (check.allowed()) {
        // Example: 3 bills of 1 parcel give "It resets 3 bills of 1 parcel."
        const QString what = QStringLiteral("It resets %1 bill%2 of %3 parcel%4.")
                                 .arg(check.bills)
                                 .arg(check.bills == 1 ? QString() : QStringLiteral("s"))
                                 .arg(check.parcels)
                                 .arg(check.parcels == 1 ? QString() : QStringLiteral("s"));
        if (lh::MsgBox(QStringLiteral("This action will backout an existing Payment. \r\n\r\n") + what +
                           QStringLiteral("\r\n\r\nAre you sure this is the action you wish to take?"),
                       lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2,
                       QStringLiteral("Backout Payment?")) != lh::vbYes)
            return;
        if (RunDataStep(kBackoutPayment, [&] { check = BackoutPayment(paymentId, db()); }) != lh::vbOK)
            return;
    }
    // A refusal from the check or the write shows its text; either way the record is displayed
    // again. This is skipped when the clerk says no or the step does not end in vbOK.
    if (!check.done)
        lh::MsgBox(BackoutRefusalText(check.refusal), lh::vbCritical, QStringLiteral("Can't Backout Payment"));
    daoMain_Reposition();
}

void frmParcels::mnuViewPayment_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    // Jumps to the Payments record of the bill's PaymentID, from this parcel.
    JumpTo(QStringLiteral("Parcels"), currentParID(), QStringLiteral("Payments"),
           number(billField(r, QStringLiteral("PaymentID"))));
}

void frmParcels::mnuViewRemittal_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    JumpTo(QStringLiteral("Parcels"), currentParID(), QStringLiteral("Remittals"),
           number(billField(r, QStringLiteral("RemittalID"))));
}

void frmParcels::mnuViewInterimBillInfo_Click()
{
    const int r = billRow();
    if (r < 0)
        return;
    frmInterimInfo* viewer = InterimViewer();
    // The viewer takes the bill's ID and finds its interim row itself.
    viewer->SetInterimID(number(billField(r, QStringLiteral("ID"))));
    Screens::ShowModal(viewer);
}

// ---- the plug-in toolbar ------------------------------------------------------------------------------

void frmParcels::BuildToolbar()
{
    // Rebuilt from the site's ParcelFunctions each time the screen loads.
    toolbar_->clear();
    const QIcon print = style()->standardIcon(QStyle::SP_DialogSaveButton);
    const QIcon wizard = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    BrennaFunctions bf;
    QStringList keys;
    int index = 0;
    for (const auto& entry : *SiteConfig().ParcelFunctions()) {
        // index counts every entry, skipped duplicates included, so each action holds its entry's
        // 1-based position for Item. Entries A, A again and B give B the index 3.
        ++index;
        // The key is class name and method number; keys are compared without regard to case.
        const QString key = entry->ClassName + QLatin1Char('-') + entry->MethodNumber;
        // A second entry with the same class and member would be a second
        // button with the same key: it is left out.
        if (keys.contains(key, Qt::CaseInsensitive))
            continue;
        keys << key;
        QAction* a = toolbar_->addAction(bf.IsSame(entry->ICON, QStringLiteral("Print")) ? print : wizard,
                                         entry->ButtonText);
        a->setObjectName(key);
        a->setToolTip(entry->ToolTipText);
        a->setData(index);
        // imageKey records which of the two icons was chosen.
        a->setProperty("imageKey", bf.IsSame(entry->ICON, QStringLiteral("Print")) ? QStringLiteral("Print")
                                                                                     : QStringLiteral("WIZARD"));
    }
}

void frmParcels::Toolbar1_ButtonClick(QAction* button)
{
    if (!button)
        return;
    // The entry is looked up again by its stored position, and a lookup that raises lh::Error
    // ignores the click.
    const int index = button->data().toInt();
    std::shared_ptr<cParcelFunction> entry;
    try {
        entry = SiteConfig().ParcelFunctions()->Item(index);
    } catch (const lh::Error&) {
        return;
    }
    struct Pointer {
        // Restores the normal pointer on every way out, undoing the busy pointer set below.
        ~Pointer() { MouseNormal(); }
    } pointer;
    RunHandler(this, QStringLiteral("Toolbar1_ButtonClick"), [&] {
        try {
            const lh::automation::PluginObject plugin(entry->ClassName);
            const int method = int(lh::Val(entry->MethodNumber));
            // Only method numbers 1 and 2 are called; any other number returns with nothing done.
            if (method != 1 && method != 2)
                return;
            MouseBusy();
            // The plug-in gets the current parcel's parameters and the site configuration as XML;
            // a true result displays the record again.
            const QString parameters = BuildParametersXML(currentParID());
            const QString site = SiteConfig().XML();
            const bool redisplay = plugin.call(QStringLiteral("Method%1").arg(method), {parameters, site});
            MouseNormal();
            if (redisplay)
                daoMain_Reposition();
        } catch (const lh::Error& e) {
            // Only a component that cannot be created gets the message; any other error goes on to
            // RunHandler.
            if (e.number() != lh::automation::ErrCannotCreate)
                throw;
            MouseNormal();
            lh::MsgBox(QStringLiteral("Could not Load Component.\r\rComponent Class Name:") + entry->ClassName +
                           QStringLiteral("\r\rContact Corrix for more informtaion."),
                       lh::vbCritical, QStringLiteral("Could not Load Component"));
        }
    });
}
