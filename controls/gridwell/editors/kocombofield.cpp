#include "controls/gridwell/editors/kocombofield.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "platform/runtime/convert.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFocusEvent>

koComboField::koComboField(QWidget* parent)
    : koFieldEditor("koComboField", parent)
{
    cbo_ = new QComboBox(this);
    cbo_->setObjectName(QStringLiteral("cbo"));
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
    connect(cbo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!inserting_ && index >= 0)
            cbo_Click(index);
    });
    resize(px(3255), px(330));
    layoutInner();
}

void koComboField::AddItem(const QString& text, int itemNumber, const QString& keyText)
{
    cbo_->addItem(text);
    const int i = cbo_->count() - 1;
    cbo_->setItemData(i, itemNumber, ItemNumberRole);
    cbo_->setItemData(i, keyText, KeyTextRole);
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
    // value's leading number against their item number.
    for (int i = 0; i < n; ++i) {
        const QString key = cbo_->itemData(i, KeyTextRole).toString();
        if (isTextKey(key) && key.compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    const double number = lh::Val(value);
    for (int i = 0; i < n; ++i) {
        if (isTextKey(cbo_->itemData(i, KeyTextRole).toString()))
            continue;
        if (double(cbo_->itemData(i, ItemNumberRole).toInt()) == number)
            return i;
    }
    return -1;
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
