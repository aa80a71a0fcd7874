#include "levyhall/funds/frmdashboard.h"

#include "levyhall/funds/districtselector.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/db/datasource.h"
#include "platform/grid/grid.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QPointer>
#include <QThread>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include <mutex>
#include <optional>

using lh::engine::BillsToSum;
using lh::engine::TaxSummation;

namespace {

const QString kForm = QStringLiteral("frmDashBoard");

template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

int configuredDistricts()
{
    const auto d = SiteConfig().Districts();
    return d ? d->Count() : 0;
}

// A sum of money for a box or a cell: the amount, or the mark of a sum too
// large to show.
QVariant money(const lh::engine::MoneySum& m)
{
    return m.tooLarge ? QVariant(frmDashBoard::TooLargeText()) : QVariant::fromValue(m.value);
}
QString counted(qint64 n) { return QStringLiteral("(%1)").arg(n); }

// Columns 2 to 9 of both grids.
QVariant figure(const TaxSummation& s, int col)
{
    switch (col) {
    case 2: return money(s.taxes);
    case 3: return s.count;
    case 4: return money(s.pending);
    case 5: return s.pendingCount;
    case 6: return money(s.cleared);
    case 7: return s.clearedCount;
    case 8: return money(s.remitted);
    case 9: return s.remittedCount;
    default: return {};
    }
}

// The computed columns of a grid, after its two text columns.
void addFigureColumns(lh::Grid* g, const char* taxes)
{
    const char* const captions[] = {taxes, "Count", "Payments Pending", "Pending Count", "Payments Cleared",
                                    "Cleared Count", "Payments Remitted", "Remitted Count"};
    for (int i = 0; i < 8; ++i) {
        lh::GridColumn* c = g->addColumn(QString(), QString::fromLatin1(captions[i]));
        c->setAlignment(Qt::AlignRight);
        c->setWidth(i % 2 == 0 ? 110 : 70);
        if (i % 2 == 0)
            c->setNumberFormat(lh::formats::Currency);
    }
}

} // namespace

// Reads the figures on a read-only connection of its own, on its own
// thread; keeps the figures of the selections read while the file stays as
// it was. Only the newest request is answered: one made stale by a later
// Update is skipped.
class DashboardReader : public QObject {
    Q_OBJECT
public:
    explicit DashboardReader(QString path) : path_(std::move(path))
    {
        connect(this, &DashboardReader::woken, this, &DashboardReader::serve, Qt::QueuedConnection);
    }
    std::atomic<int> latest{0};

    // From the screen's thread: what the reader is to do next. It is handed
    // over under a lock of the standard library's, and the queued call that
    // wakes the reader carries nothing: Qt hands a queued call's values
    // over under its own locks, which a build with ThreadSanitizer cannot
    // see (Qt is not built with it), so it would report them all as races.
    void ask(int request, const lh::engine::DashboardCriteria& criteria)
    {
        {
            const std::lock_guard lock(mutex_);
            asked_ = Asked{request, criteria};
        }
        latest = request;
        emit woken();
    }
    void askToClose(int request)
    {
        {
            const std::lock_guard lock(mutex_);
            closeAsked_ = true;
        }
        latest = request;
        emit woken();
    }

signals:
    // `reused`: figures kept from this showing, the file unchanged since.
    void ready(int request, const lh::engine::DashboardFigures& figures, bool reused);
    void failed(int request, const lh::Error& error);
    void woken();

private:
    struct Asked {
        int request = 0;
        lh::engine::DashboardCriteria criteria;
    };

    // On the reader's thread: what was asked since, the connection's close
    // first (a read asked before it is out of date by then).
    void serve()
    {
        std::optional<Asked> asked;
        bool close = false;
        {
            const std::lock_guard lock(mutex_);
            asked = std::exchange(asked_, std::nullopt);
            close = std::exchange(closeAsked_, false);
        }
        if (close)
            this->close();
        if (asked)
            read(asked->request, asked->criteria);
    }
    void read(int request, const lh::engine::DashboardCriteria& criteria)
    {
        if (request != latest.load())
            return;
        try {
            if (!db_.isOpen()) {
                lh::db::OpenOptions o;
                o.readOnly = true;
                db_ = OpenOfficeFile(path_, o);
            }
            bool reused = false;
            const lh::engine::DashboardFigures f = cache_.Figures(db_, criteria, &reused);
            emit ready(request, f, reused);
        } catch (const lh::Error& e) {
            emit failed(request, e);
        } catch (const std::exception& e) {
            emit failed(request, lh::Error(-1, QStringLiteral("frmDashBoard"), QString::fromLocal8Bit(e.what())));
        }
    }
    void close()
    {
        cache_.Clear();
        if (db_.isOpen())
            db_.close();
        db_ = lh::db::Connection();
    }

    std::mutex mutex_;
    std::optional<Asked> asked_;
    bool closeAsked_ = false;
    QString path_;
    lh::db::Connection db_;
    lh::engine::DashboardCache cache_;
};

frmDashBoard::frmDashBoard(QWidget* parent) : QDialog(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Tax Dashboard"));
    lh::OpenWithFirstFocus(this);
    buildControls();
}

frmDashBoard::~frmDashBoard()
{
    if (readerThread_) {
        // A read asked and not begun is out of date with the close: the
        // number moves on, so the reader skips it and leaves the connection closed.
        reader_->askToClose(++request_);
        readerThread_->quit();
        readerThread_->wait();
    }
}

QString frmDashBoard::MoneyFormat() { return lh::formats::MoneyBareZero; }

void frmDashBoard::buildControls()
{
    // ---- choices ----
    auto* choices = new QWidget(this);
    cboInterims = named(new QComboBox(choices), QStringLiteral("cboInterims"));
    cboInterims->addItems({QStringLiteral("ALL Bills"), QStringLiteral("Normal Bills Only"), QStringLiteral("Interim Bills Only")});
    // The selector unfolds over what lies below it, so it is placed by hand
    // over a slot of its folded height.
    selectorSlot_ = new QWidget(choices);
    selectorSlot_->setFixedSize(lh::twipsToPixels(ucDistrictSelector::kWidthTwips),
                                lh::twipsToPixels(ucDistrictSelector::kFoldedHeightTwips));
    ucDistrictSelector1 = named(new ucDistrictSelector(this), QStringLiteral("ucDistrictSelector1"));
    ucDistrictSelector1->InitProperties();
    ucDistrictSelector1->ReadProperties(lh::MapPropertyBag(QVariantMap{{QStringLiteral("Caption"), QStringLiteral("ALL")}}));
    selectorSlot_->installEventFilter(this);
    choices->installEventFilter(this);
    auto* c = new QGridLayout(choices);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(named(new QLabel(QStringLiteral("Bills to SUM"), choices), QStringLiteral("lblInterims")), 0, 0);
    c->addWidget(cboInterims, 1, 0);
    c->addWidget(named(new QLabel(QStringLiteral("Districts"), choices), QStringLiteral("lblDistricts")), 0, 1);
    c->addWidget(selectorSlot_, 1, 1);
    c->setColumnStretch(2, 1);

    // ---- banking summation ----
    auto* banking = named(new QGroupBox(QStringLiteral("Banking Summation"), this), QStringLiteral("fraBanking"));
    auto* b = new QGridLayout(banking);
    const char* const captions[] = {"Cash On Hand", "Checks On Hand Total", "Checks Deposited but not Cleared", "Refunds Not Paid",
                                    "Received for Services"};
    for (int i = 0; i < 4; ++i) {
        auto* l = named(new QLabel(banking), QStringLiteral("lblCheckCount%1").arg(i));
        lblCheckCount << l;
    }
    for (int i = 0; i < 5; ++i) {
        auto* box = named(new FormattedBox(FormattedBox::Number, banking), QStringLiteral("txtNum%1").arg(i));
        box->SetFormats(MoneyFormat(), MoneyFormat());
        lh::SetReadOnlyBox(box);
        box->setAlignment(Qt::AlignRight);
        txtNum << box;
        b->addWidget(named(new QLabel(QString::fromLatin1(captions[i]), banking), QStringLiteral("lblNum%1").arg(i)), i, 0);
        b->addWidget(box, i, 1);
        if (i > 0)
            b->addWidget(lblCheckCount[i == 4 ? 0 : i], i, 2);
    }
    b->addWidget(named(new QLabel(QStringLiteral("* Banking Summation is not affected by selecting Different Districts or "
                                                 "Limiting to Interim Bills"),
                                  banking),
                       QStringLiteral("lblBankingNote")),
                 5, 0, 1, 3);
    b->setColumnStretch(3, 1);

    // ---- tax summation ----
    auto* taxes = named(new QGroupBox(QStringLiteral("Tax Summation"), this), QStringLiteral("fraTaxes"));
    daoTaxTypes = named(new lh::db::DataSource(this), QStringLiteral("daoTaxTypes"));
    daoTaxTypes->setRecordSource("Select ID, GroupName, Type From qTaxTypes Order By ID");
    daoTaxTypes->setReadOnly(true);
    daoTaxTypesTotal = named(new lh::db::DataSource(this), QStringLiteral("daoTaxTypesTotal"));
    daoTaxTypesTotal->setRecordSource("Select Two From TaxTypesTotal");
    daoTaxTypesTotal->setReadOnly(true);

    grdTaxTypes1 = named(new lh::Grid(taxes), QStringLiteral("grdTaxTypes1"));
    grdTaxTypes1->setDataSource(daoTaxTypes);
    grdTaxTypes1->addColumn(QStringLiteral("GroupName"), QStringLiteral("Tax Group"))->setWidth(110);
    grdTaxTypes1->addColumn(QStringLiteral("Type"), QStringLiteral("Type"))->setWidth(110);
    addFigureColumns(grdTaxTypes1, "Taxes");
    grdTaxTypes1->setUnboundValues([this](int row, int col) { return taxTypeCell(row, col); });

    grdTaxTypesTotal = named(new lh::Grid(taxes), QStringLiteral("grdTaxTypesTotal"));
    grdTaxTypesTotal->setDataSource(daoTaxTypesTotal);
    grdTaxTypesTotal->addColumn(QString(), QStringLiteral("Tax Group"))->setWidth(110);
    grdTaxTypesTotal->addColumn(QStringLiteral("Two"), QStringLiteral("Type"))->setWidth(110);
    addFigureColumns(grdTaxTypesTotal, "Taxes Due");
    grdTaxTypesTotal->setUnboundValues([this](int, int col) { return totalCell(col); });
    grdTaxTypesTotal->setMaximumHeight(90);

    for (lh::Grid* g : {grdTaxTypes1, grdTaxTypesTotal}) {
        g->setMultiSelect(false);
        g->setRecordSelectors(false);
    }
    auto* t = new QVBoxLayout(taxes);
    t->addWidget(grdTaxTypes1, 1);
    t->addWidget(grdTaxTypesTotal);
    t->addWidget(named(new QLabel(QStringLiteral("* Total Counts are grouped by Parcel"), taxes), QStringLiteral("lblTotalNote")));

    lblStatus = named(new QLabel(this), QStringLiteral("lblStatus"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(choices);
    v->addWidget(banking);
    v->addWidget(taxes, 1);
    v->addWidget(lblStatus);
    resize(qMax(1000, sizeHint().width()), 640); // every column of the grids in sight
    lh::OpenWithinScreen(this); // where the screen has the room
    ucDistrictSelector1->raise();

    connect(cboInterims, &QComboBox::activated, this, [this] {
        if (!loading_)
            RunHandler(this, QStringLiteral("cboInterims_Click"), [this] { Update(); });
    });
    connect(ucDistrictSelector1, &ucDistrictSelector::Change, this, [this] { RunHandler(this, QStringLiteral("ucDistrictSelector1_Change"), [this] { Update(); }); });
}

// ---- load, update, unload -------------------------------------------------------------

void frmDashBoard::Form_Load()
{
    loading_ = true;
    SetDataControls(this);
    cboInterims->setCurrentIndex(0);
    ucDistrictSelector1->SetViewState(0);
    ucDistrictSelector1->FillList(SiteConfig().Districts().get());
    if (configuredDistricts() == 1) {
        ucDistrictSelector1->SetSelectedItems(QStringLiteral("ALL"));
        ucDistrictSelector1->SetEnabled(false);
    } else {
        QString saved = lh::GetSetting(LevyhallTitle(), lh::stored::DashboardDistricts).trimmed();
        ucDistrictSelector1->SetSelectedItems(saved.isEmpty() ? QStringLiteral("ALL") : saved);
        ucDistrictSelector1->SetEnabled(true);
    }
    loading_ = false;
    Update();
}

void frmDashBoard::Form_Unload()
{
    ucDistrictSelector1->SetViewState(0);
    lh::SaveSetting(LevyhallTitle(), lh::stored::DashboardDistricts, ucDistrictSelector1->SelectedItems());
}

void frmDashBoard::clearFigures()
{
    figures_ = {};
    valid_ = false;
    for (FormattedBox* box : txtNum)
        box->SetValue(QVariant());
    for (QLabel* l : lblCheckCount)
        l->clear();
    for (lh::Grid* g : {grdTaxTypes1, grdTaxTypesTotal})
        g->update();
}

void frmDashBoard::Update()
{
    clearFigures();
    const int request = ++request_;
    const auto kind = BillsToSum(qBound(0, cboInterims->currentIndex(), 2));
    const lh::engine::DashboardCriteria criteria{ucDistrictSelector1->SelectedItems(), kind};
    const QString path = ProgramDatabase().path();
    if (path.isEmpty()) {
        // A database without a file (no second connection can reach it).
        computing_ = true;
        try {
            bool reused = false;
            const lh::engine::DashboardFigures f = localCache_.Figures(ProgramDatabase(), criteria, &reused);
            showFigures(f, reused);
        } catch (const lh::Error& e) {
            figuresFailed(e);
            throw;
        }
        return;
    }
    if (!readerThread_) {
        readerThread_ = new QThread(this);
        readerThread_->setObjectName(ReaderThreadName()); // the system's name of the thread too
        reader_ = new DashboardReader(path);
        reader_->moveToThread(readerThread_);
        connect(readerThread_, &QThread::finished, reader_, &QObject::deleteLater);
        connect(reader_, &DashboardReader::ready, this, [this](int n, const lh::engine::DashboardFigures& f, bool reused) {
            if (n == request_)
                showFigures(f, reused);
        });
        connect(reader_, &DashboardReader::failed, this, [this](int n, const lh::Error& e) {
            if (n != request_)
                return;
            figuresFailed(e);
            RunHandler(this, QStringLiteral("Update"), [&] { throw e; });
        });
        readerThread_->start();
    }
    computing_ = true;
    setCursor(Qt::BusyCursor);
    lblStatus->setText(ComputingNote());
    reader_->ask(request, criteria);
}

void frmDashBoard::figuresFailed(const lh::Error&)
{
    // Nothing half-read is shown: the boxes and cells stay empty.
    computing_ = false;
    unsetCursor();
    clearFigures();
    lblStatus->setText(QStringLiteral("The figures could not be read."));
    emit FiguresShown();
}

void frmDashBoard::showFigures(const lh::engine::DashboardFigures& f, bool reused)
{
    computing_ = false;
    unsetCursor();
    figures_ = f;
    valid_ = true;
    const lh::engine::BankingSummation& b = figures_.banking;
    txtNum[0]->SetValue(money(b.cashOnHand));
    txtNum[1]->SetValue(money(b.checksOnHand));
    txtNum[2]->SetValue(money(b.checksNotCleared));
    txtNum[3]->SetValue(money(b.refundsNotPaid));
    txtNum[4]->SetValue(money(b.receivedForServices));
    lblCheckCount[1]->setText(counted(b.checksOnHandCount));
    lblCheckCount[2]->setText(counted(b.checksNotClearedCount));
    lblCheckCount[3]->setText(counted(b.refundsNotPaidCount));
    lblCheckCount[0]->setText(counted(b.receivedForServicesCount));
    lblStatus->setText(lh::engine::DistrictNote(figures_.districts));
    // The grids fetch their computed cells again from the new figures; their
    // rows (the tax types) are read again unless the file is unchanged
    // since they were.
    for (lh::db::DataSource* d : {daoTaxTypes, daoTaxTypesTotal})
        if (!reused && d->connection().isOpen())
            d->refresh();
    for (lh::Grid* g : {grdTaxTypes1, grdTaxTypesTotal})
        g->update();
    emit FiguresShown();
}

void frmDashBoard::stopReader()
{
    // The connection goes when the screen is left; the thread stays for
    // the next showing.
    ++request_;
    computing_ = false;
    unsetCursor();
    localCache_.Clear();
    if (reader_)
        reader_->askToClose(request_);
}

void frmDashBoard::done(int result)
{
    stopReader();
    if (loaded_) {
        loaded_ = false;
        RunHandler(this, QStringLiteral("Form_Unload"), [this] { Form_Unload(); });
    }
    QDialog::done(result);
}

// ---- the grids ---------------------------------------------------------------------

QVariant frmDashBoard::taxTypeCell(int row, int col) const
{
    if (!valid_ || !daoTaxTypes->hasRecordset())
        return {};
    const lh::db::Recordset& rs = daoTaxTypes->recordset();
    const int field = rs.fieldIndex(QStringLiteral("ID"));
    if (field < 0 || row < 0 || row >= rs.recordCount())
        return {};
    const lh::engine::TaxTypeSummation* t = figures_.taxType(rs.valueAt(row, field).toLongLong());
    return t ? figure(t->bills, col) : QVariant();
}

QVariant frmDashBoard::totalCell(int col) const { return valid_ ? figure(figures_.total, col) : QVariant(); }

// ---- window ------------------------------------------------------------------------

void frmDashBoard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeSelector();
    if (!loaded_ && !e->spontaneous()) {
        loaded_ = true;
        RunHandler(this, QStringLiteral("Form_Load"), [this] { Form_Load(); });
    }
}

void frmDashBoard::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    placeSelector();
}

void frmDashBoard::placeSelector()
{
    if (!selectorSlot_ || !ucDistrictSelector1)
        return;
    ucDistrictSelector1->move(selectorSlot_->mapTo(this, QPoint(0, 0)));
    // Its width is its own: the slot's folded, wider unfolded for long district names.
    ucDistrictSelector1->raise();
}

bool frmDashBoard::eventFilter(QObject* o, QEvent* e)
{
    // The selector follows its slot wherever the layout puts it.
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && (o == selectorSlot_ || o == selectorSlot_->parentWidget()))
        placeSelector();
    return QDialog::eventFilter(o, e);
}

#include "frmdashboard.moc"
