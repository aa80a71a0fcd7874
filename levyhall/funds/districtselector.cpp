/*
 * A folding checklist of districts, made of a caption, a build button and a list whose first row,
 * All Districts, excludes every district row. FillList makes the rows from the site's districts
 * and stores each district's number as an int in the row's user data, with -1 for All.
 * List1_ItemCheck handles each tick, keeps the rows consistent and rewrites selection_ as a comma
 * list of district values or as ALL. SetSelectedItems sets the ticks from such a text. The button
 * unfolds the list and remembers the selection; pressed again, it folds the list, sets the caption
 * and emits Change only if the selection differs from the remembered one.
 */
#include "levyhall/funds/districtselector.h"

#include "levyhall/shell/formutils.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/runtime/convert.h"
#include "platform/ui/twips.h"
#include "toolvane/brennafunctions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <cmath>
#include <limits>

namespace {

// One instance, built on first use and shared by every selector.
BrennaFunctions& bf()
{
    static BrennaFunctions instance;
    return instance;
}

// The check state the control last saw on an item, so that a change of
// anything else about the item is not taken for a tick.
constexpr int kSeenCheckRole = Qt::UserRole + 1;

// The selection text meaning every district, also shown as the caption by SetSelectedItems.
const QString kAll = QStringLiteral("ALL");
const QString kOneOrMore = QStringLiteral("One or More");

// Converts a design rectangle given in twips to pixels, converting each coordinate separately.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(lh::twipsToPixels(left), lh::twipsToPixels(top), lh::twipsToPixels(width),
                 lh::twipsToPixels(height));
}

// Sets a flag for the life of the object and puts the old value back.
class Suspend {
public:
    // Ticks set by the code are wrapped in this, so that List1_ItemCheck ignores the itemChanged
    // signals they raise; when guards nest, the inner one puts back true.
    explicit Suspend(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Suspend() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

} // namespace

// The widgets take their design geometry, and InitProperties folds the control; the list stays
// empty until ReadProperties fills it in user mode.
ucDistrictSelector::ucDistrictSelector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ucDistrictSelector"));

    lblCaption_ = new QLabel(this);
    lblCaption_->setObjectName(QStringLiteral("lblCaption"));
    lblCaption_->setGeometry(twipsRect(60, 60, 1815, 255));

    btnBuild_ = new QPushButton(QStringLiteral("..."), this);
    btnBuild_->setObjectName(QStringLiteral("btnBuild"));
    btnBuild_->setGeometry(twipsRect(1860, 60, 255, 255));

    List1_ = new QListWidget(this);
    List1_->setObjectName(QStringLiteral("List1"));
    List1_->setGeometry(twipsRect(60, 360, 2055, 2985));

    connect(btnBuild_, &QPushButton::clicked, this, [this] { btnBuild_Click(); });
    // itemChanged fires for any change of an item's data, which is why List1_ItemCheck compares
    // the state against kSeenCheckRole.
    connect(List1_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { List1_ItemCheck(item); });

    InitProperties();
}

QString ucDistrictSelector::Caption() const
{
    return lblCaption_->text();
}

void ucDistrictSelector::SetCaption(const QString& value)
{
    lblCaption_->setText(value);
    emit PropertyChanged(QStringLiteral("Caption"));
}

void ucDistrictSelector::SetViewState(int value)
{
    viewState_ = value;
    emit PropertyChanged(QStringLiteral("ViewState"));
    // A value other than 0 or 1 is stored and announced but changes no layout.
    if (value == 0) {
        // Folded, the list is out of sight and out of the Tab order.
        List1_->hide();
        setFixedSize(lh::twipsToPixels(kWidthTwips), lh::twipsToPixels(kFoldedHeightTwips));
        btnBuild_->setText(QStringLiteral("..."));
    } else if (value == 1) {
        // Unfolded, the list is as wide as its longest district, never narrower than designed.
        const QRect design = twipsRect(60, 360, 2055, 2985);
        // The width needed is the widest row, plus both frames, the scroll bar width and 4 spare
        // pixels.
        const int need = List1_->sizeHintForColumn(0) + 2 * List1_->frameWidth() +
                         List1_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List1_) + 4;
        List1_->setGeometry(design.x(), design.y(), qMax(design.width(), need), design.height());
        // The control widens so that the list keeps the same margin on its right as on its left.
        setFixedSize(qMax(lh::twipsToPixels(kWidthTwips), List1_->geometry().right() + 1 + design.x()),
                     lh::twipsToPixels(kUnfoldedHeightTwips));
        btnBuild_->setText(QStringLiteral("X"));
        List1_->show();
        List1_->setFocus();
    }
}

void ucDistrictSelector::SetEnabled(bool value)
{
    setEnabled(value);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void ucDistrictSelector::InitProperties()
{
    lblCaption_->setText(QStringLiteral("Mixed"));
    SetViewState(0);
}

void ucDistrictSelector::ReadProperties(const lh::PropertyBag& bag)
{
    lblCaption_->setText(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Mixed")).toString());
    // viewState_ is read without SetViewState; in user mode it is then reset to folded whatever
    // the bag held.
    viewState_ = bag.ReadProperty(QStringLiteral("ViewState"), 0).toInt();
    // Outside user mode the list is not filled and Enabled is not read.
    if (!userMode_)
        return;
    FillList(SiteConfig().Districts().get());
    SetViewState(0);
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
}

void ucDistrictSelector::WriteProperties(lh::PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), Caption(), QStringLiteral("Mixed"));
    bag.WriteProperty(QStringLiteral("ViewState"), viewState_, 0);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
}

// Truncates toward zero, so "12.7" gives 12 and "-3.9" gives -3; an infinite value or one outside
// the int range gives 0.
int ucDistrictSelector::DistrictValue(const QString& number)
{
    const double v = std::trunc(lh::Val(number));
    if (!std::isfinite(v) || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    return int(v);
}

// "7" becomes "07 - name" and "123" stays three digits; a negative number, or text that is not a
// whole number, is shown as written, untrimmed.
QString ucDistrictSelector::DistrictLine(const QString& number, const QString& name)
{
    bool numeric = false;
    const int n = number.trimmed().toInt(&numeric);
    const QString shown = numeric && n >= 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : number;
    return shown + QStringLiteral(" - ") + name;
}

void ucDistrictSelector::FillList(const cDistricts* districts)
{
    // Clearing the list and adding rows must not reach List1_ItemCheck as ticks.
    Suspend guard(suspended_);
    List1_->clear();
    auto add = [this](const QString& text, int data) {
        auto* item = new QListWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, data);
        // The seen state starts at unchecked, matching the check state set just above.
        item->setData(kSeenCheckRole, false);
        List1_->addItem(item);
    };
    // Row 0 is always All Districts, which is why every loop over districts starts at row 1.
    add(QStringLiteral("All Districts"), -1);
    if (districts) {
        for (const auto& d : *districts)
            add(DistrictLine(d->Number, d->Name), DistrictValue(d->Number));
    }
}

bool ucDistrictSelector::isChecked(int row) const
{
    const QListWidgetItem* item = List1_->item(row);
    return item && item->checkState() == Qt::Checked;
}

void ucDistrictSelector::setChecked(int row, bool checked)
{
    QListWidgetItem* item = List1_->item(row);
    if (!item)
        return;
    Suspend guard(suspended_);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // Recording the new state keeps the itemChanged signal from this change from being taken for a
    // tick later.
    item->setData(kSeenCheckRole, checked);
}

QString ucDistrictSelector::rebuildSelection() const
{
    QStringList values;
    // Values are joined in list order: if the rows holding 3 and 12 are ticked, the result is
    // "3,12".
    for (int i = 1; i < List1_->count(); ++i)
        if (isChecked(i))
            values << QString::number(List1_->item(i)->data(Qt::UserRole).toInt());
    return values.join(QLatin1Char(','));
}

void ucDistrictSelector::List1_ItemCheck(QListWidgetItem* item)
{
    if (suspended_ || !item)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked == item->data(kSeenCheckRole).toBool())
        return; // not a tick: some other data of the item changed
    const int row = List1_->row(item);
    // Stores the state just seen, so a repeated signal for the same state returns early.
    setChecked(row, ticked);

    if (row == 0) {
        // "All Districts" stands alone, and the clerk cannot untick it: the
        // way out is to tick a district.
        if (ticked) {
            for (int i = 1; i < List1_->count(); ++i)
                setChecked(i, false);
        } else {
            setChecked(0, true);
        }
        selection_ = kAll;
        return;
    }

    if (ticked) {
        setChecked(0, false);
        selection_ = rebuildSelection();
        return;
    }
    // When the last district is unticked, the list falls back to All Districts, so the selection
    // is never empty.
    int count = 0;
    for (int i = 1; i < List1_->count(); ++i)
        if (isChecked(i))
            ++count;
    if (count == 0) {
        setChecked(0, true);
        selection_ = kAll;
    } else {
        selection_ = rebuildSelection();
    }
}

void ucDistrictSelector::SetSelectedItems(const QString& value)
{
    // The text is kept trimmed and as given until it is compared with ALL.
    selection_ = value.trimmed();
    if (bf().IsSame(selection_, kAll)) {
        lblCaption_->setText(kAll);
        for (int i = 1; i < List1_->count(); ++i)
            setChecked(i, false);
        setChecked(0, true);
        selection_ = kAll;
        return;
    }

    // The caption says One or More even when no row matches the text.
    lblCaption_->setText(kOneOrMore);
    // The ticks follow the assigned text alone: a district ticked before
    // and not named now is unticked.
    setChecked(0, false);
    // Each district row is compared with every item of the text: "3,12" ticks the rows holding 3
    // and 12 and unticks all the others.
    const int n = bf().ItemCount(selection_, QStringLiteral(","));
    for (int i = 1; i < List1_->count(); ++i) {
        const QString data = QString::number(List1_->item(i)->data(Qt::UserRole).toInt());
        bool match = false;
        for (int k = 1; k <= n && !match; ++k)
            match = bf().IsSame(data, bf().Item(selection_, QStringLiteral(","), k));
        setChecked(i, match);
    }
}

void ucDistrictSelector::btnBuild_Click()
{
    const QString location = QStringLiteral("Sub 'btnBuild_Click' of UserControl 'ucDistrictSelector'");
    RunGuarded(location, objectName(), [&] {
        // Unfolding snapshots the selection, so that folding can tell whether the clerk changed
        // it.
        if (viewState_ == 0) {
            SetViewState(1);
            selectionOnUnfold_ = selection_;
            return;
        }
        if (viewState_ != 1)
            return;
        SetViewState(0);
        // The caption follows row 0's tick, so ALL set through SetSelectedItems reads All
        // Districts after a fold.
        lblCaption_->setText(isChecked(0) ? QStringLiteral("All Districts") : kOneOrMore);
        // Pending events, such as the fold's repaint, are processed before Change reaches its
        // handlers.
        QCoreApplication::processEvents();
        if (!bf().IsSame(selection_, selectionOnUnfold_))
            emit Change();
    });
}
