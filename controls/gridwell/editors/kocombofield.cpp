#include "controls/gridwell/editors/kocombofield.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "platform/runtime/convert.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFocusEvent>
#include <QListView>
#include <QMap>

#include <utility>
#include <vector>

namespace {

// The list's lines in one array, each its text, item number and key text:
// a list of 100,000 lines is taken whole in one insertion, with no item
// object and no notice per line. It holds what the combo box asks of its
// model: lines inserted, set and removed one by one as well (addItem,
// setItemData, removeItem, clear).
class ComboLines : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(lines_.size()))
            return {};
        const koComboLine& l = lines_.at(index.row());
        const Extra* e = extraOf(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return l.text;
        case koComboField::ItemNumberRole:
            return e && !e->hasNumber ? QVariant() : QVariant(l.itemNumber);
        case koComboField::KeyTextRole:
            return e && !e->hasKey ? QVariant() : QVariant(l.keyText);
        default:
            return e ? e->other.value(role) : QVariant();
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.row() >= int(lines_.size()))
            return false;
        const int row = index.row();
        koComboLine& l = lines_[row];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            l.text = value.toString();
            break;
        case koComboField::ItemNumberRole:
            l.itemNumber = value.toInt();
            if (!value.isValid() || extraOf(row))
                extra(row).hasNumber = value.isValid();
            break;
        case koComboField::KeyTextRole:
            l.keyText = value.toString();
            if (!value.isValid() || extraOf(row))
                extra(row).hasKey = value.isValid();
            break;
        default:
            if (value.isValid())
                extra(row).other.insert(role, value);
            else if (extraOf(row))
                extra(row).other.remove(role);
        }
        emit dataChanged(index, index, {role});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
    }

    // Empty lines: no text, no item number and no key text yet.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override
    {
        if (parent.isValid() || row < 0 || row > int(lines_.size()) || count <= 0)
            return false;
        firstLines_ = lines_.isEmpty();
        beginInsertRows({}, row, row + count - 1);
        if (extra_.empty())
            extra_.resize(size_t(lines_.size()));
        lines_.insert(row, count, koComboLine{});
        extra_.insert(extra_.begin() + row, size_t(count), Extra{false, false, {}});
        endInsertRows();
        return true;
    }

    bool removeRows(int row, int count, const QModelIndex& parent = {}) override
    {
        if (parent.isValid() || row < 0 || count <= 0 || row + count > int(lines_.size()))
            return false;
        beginRemoveRows({}, row, row + count - 1);
        lines_.remove(row, count);
        if (!extra_.empty())
            extra_.erase(extra_.begin() + row, extra_.begin() + row + count);
        endRemoveRows();
        return true;
    }

    // The lines at the end, in one insertion made with their data (the combo
    // box's own addItem on a model of its own inserts an empty line first and
    // chooses it as the first line by itself). Into an empty list they are
    // taken as they are, not copied.
    void append(QList<koComboLine> lines)
    {
        if (lines.isEmpty())
            return;
        const int first = int(lines_.size());
        beginInsertRows({}, first, first + int(lines.size()) - 1);
        if (lines_.isEmpty())
            lines_ = std::move(lines);
        else
            lines_.append(lines);
        if (!extra_.empty())
            extra_.resize(size_t(lines_.size()));
        endInsertRows();
    }

    // True once after empty lines were inserted into an empty list (the
    // combo box's own addItem): the combo box then chooses the first line
    // by itself, after the notice of the insertion.
    bool takeFirstLines() { return std::exchange(firstLines_, false); }

private:
    // What few lines hold beyond their text, number and key: an item number
    // or key text not given yet (a line the combo box's own addItem
    // inserted), and other roles set on them. Kept, one per line, only once
    // some line needs it.
    struct Extra {
        bool hasNumber = true;
        bool hasKey = true;
        QMap<int, QVariant> other;
    };
    const Extra* extraOf(int row) const { return extra_.empty() ? nullptr : &extra_[size_t(row)]; }
    Extra& extra(int row)
    {
        if (extra_.empty())
            extra_.resize(size_t(lines_.size()));
        return extra_[size_t(row)];
    }

    bool firstLines_ = false;
    QList<koComboLine> lines_;
    std::vector<Extra> extra_; // empty, or one per line
};

} // namespace

koComboField::koComboField(QWidget* parent)
    : koFieldEditor("koComboField", parent)
{
    cbo_ = new QComboBox(this);
    cbo_->setObjectName(QStringLiteral("cbo"));
    auto* lines = new ComboLines(cbo_);
    cbo_->setModel(lines);
    // Every line is one line of text in the list's font: the drop-down
    // lays them out without measuring each of a long list's lines.
    if (auto* view = qobject_cast<QListView*>(cbo_->view()))
        view->setUniformItemSizes(true);
    // The list drops down beneath the box, a screenful of lines at a time,
    // in the application's own style. Shown as a popup over the box, as
    // some styles show it, it measures every line's text and place before
    // it opens (half a second at 100,000 lines).
    cbo_->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    cbo_->setEditable(false);
    cbo_->setFocusPolicy(Qt::StrongFocus);
    cbo_->installEventFilter(this);

    // The list starts with nothing chosen, as lines are added: the combo box
    // would choose its first line by itself, which is no choice of the clerk.
    QAbstractItemModel* model = cbo_->model();
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        inserting_ = true;
        noneBeforeInsert_ = cbo_->currentIndex() < 0;
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (noneBeforeInsert_ && cbo_->currentIndex() >= 0) {
            const QSignalBlocker block(cbo_);
            cbo_->setCurrentIndex(-1);
        }
        inserting_ = false;
    });
    connect(cbo_, &QComboBox::currentIndexChanged, this, [this, lines](int index) {
        if (lines->takeFirstLines() && index == 0) {
            const QSignalBlocker block(cbo_);
            cbo_->setCurrentIndex(-1);
            return;
        }
        if (!inserting_ && index >= 0)
            cbo_Click(index);
    });
    resize(px(3255), px(330));
    layoutInner();
}

void koComboField::AddItem(const QString& text, int itemNumber, const QString& keyText)
{
    AddItems({koComboLine{text, itemNumber, keyText}});
}

void koComboField::AddItems(QList<koComboLine> lines)
{
    static_cast<ComboLines*>(cbo_->model())->append(std::move(lines));
}

namespace {
// A key that does not read as a number ("A1") is told by its own text.
bool isTextKey(const QString& key)
{
    return !key.isEmpty() && !lh::IsNumeric(key);
}
} // namespace

QString koComboField::keyOf(int index) const
{
    const QString key = cbo_->itemData(index, KeyTextRole).toString();
    if (isTextKey(key))
        return key;
    return QString::number(cbo_->itemData(index, ItemNumberRole).toInt());
}

QString koComboField::Value() const
{
    try {
        if (!useItemData_)
            return cbo_->currentText();
        const int i = cbo_->currentIndex();
        return i >= 0 ? keyOf(i) : QString();
    } catch (...) {
        report("Property", "Value");
        return QString();
    }
}

int koComboField::findMatch(const QString& value) const
{
    const int n = cbo_->count();
    if (!useItemData_) {
        for (int i = 0; i < n; ++i)
            if (cbo_->itemText(i).compare(value, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // A line with a text key is found by that key; the others by the
    // value's leading number against their item number. A text key matched
    // anywhere wins over a number matched before it; one pass finds both.
    const double number = lh::Val(value);
    int byNumber = -1;
    for (int i = 0; i < n; ++i) {
        const QString key = cbo_->itemData(i, KeyTextRole).toString();
        if (isTextKey(key)) {
            if (key.compare(value, Qt::CaseInsensitive) == 0)
                return i;
        } else if (byNumber < 0 && double(cbo_->itemData(i, ItemNumberRole).toInt()) == number) {
            byNumber = i;
        }
    }
    return byNumber;
}

void koComboField::setValue(const QString& value)
{
    try {
        stored_ = value;
        const int i = findMatch(value);
        if (i < 0) {
            markChanged("Value");
            return;
        }
        if (cbo_->currentIndex() == i)
            cbo_Click(i); // chosen again: handled as a choice all the same
        else
            cbo_->setCurrentIndex(i);
    } catch (...) {
        report("Property", "Value");
    }
}

void koComboField::cbo_Click(int index)
{
    try {
        stored_ = useItemData_ ? keyOf(index) : cbo_->currentText();
        emit Change();
    } catch (...) {
        report("Sub", "cbo_Click");
    }
}

void koComboField::setEnabled(bool on)
{
    try {
        enabled_ = on;
        cbo_->setEnabled(on);
        markChanged("Enabled");
    } catch (...) {
        report("Property", "Enabled");
    }
}

QFont koComboField::Font() const { return cbo_->font(); }

void koComboField::setFont(const QFont& f)
{
    try {
        cbo_->setFont(f);
        layoutInner();
        markChanged("Font");
    } catch (...) {
        report("Property", "Font");
    }
}

void koComboField::SetFocus()
{
    try {
        if (!focusInside())
            cbo_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        report("Sub", "SetFocus");
    }
}

bool koComboField::eventFilter(QObject* watched, QEvent* event)
{
    // The list drops down in the box's font. The box's style sheet (above)
    // gave the list the font the box had then, as its own, so the list no
    // longer follows the box by itself: each new font of the box is handed on.
    if (watched == cbo_ && event->type() == QEvent::FontChange)
        cbo_->view()->setFont(cbo_->font());
    if (watched == cbo_ && event->type() == QEvent::FocusIn) {
        try {
            if (entersByUser(static_cast<QFocusEvent*>(event)->reason())) {
                emit Change();
                emit HasFocus();
            }
        } catch (...) {
            report("Sub", "cbo_GotFocus");
        }
    }
    return koFieldEditor::eventFilter(watched, event);
}

void koComboField::layoutInner()
{
    try {
        cbo_->setGeometry(0, px(15), px(tw(width()) - 20), cbo_->sizeHint().height());
    } catch (...) {
    }
}

void koComboField::WriteProperties(koPropertyBag& bag) const
{
    try {
        bag.WriteProperty(QStringLiteral("BackColor"), surfaceBackColor_, lh::kSysButtonFace);
        bag.WriteProperty(QStringLiteral("ForeColor"), listForeColor_, lh::kSysWindowText);
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
        bag.WriteProperty(QStringLiteral("Font"), cbo_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("BackStyle"), surfaceBackStyle_, 1);
        bag.WriteProperty(QStringLiteral("BorderStyle"), surfaceBorderStyle_, 0);
        bag.WriteProperty(QStringLiteral("Value"), cbo_->currentText(), QString());
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
        bag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, 0u);
        bag.WriteProperty(QStringLiteral("Font"), cbo_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("Value"), stored_, QString());
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koComboField::ReadProperties(const koPropertyBag& bag)
{
    try {
        surfaceBackColor_ = bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysButtonFace).toUInt();
        listForeColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt();
        QPalette pal = cbo_->palette();
        pal.setColor(QPalette::Text, lh::oleColorToQColor(listForeColor_));
        pal.setColor(QPalette::ButtonText, lh::oleColorToQColor(listForeColor_));
        cbo_->setPalette(pal);
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        cbo_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        surfaceBackStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        applySurfaceColor();
        surfaceBorderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        {
            const QSignalBlocker block(cbo_);
            cbo_->setCurrentText(bag.ReadProperty(QStringLiteral("Value"), QString()).toString());
        }
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        foreColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), 0u).toUInt();
        cbo_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        stored_ = bag.ReadProperty(QStringLiteral("Value"), QString()).toString();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
