#include "controls/gridwell/editors/komemofield.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "controls/gridwell/frmmemo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr double kButton = 255; // the browse button's side, twips
const QString kPlaceholder = QStringLiteral("(Text)");

void sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (QWidget* w = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

koMemoField::koMemoField(QWidget* parent)
    : koFieldEditor("koMemoField", parent)
{
    enabled_ = true;
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    btnBrowse_ = new QPushButton(this);
    btnBrowse_->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnBrowse_->setIconSize(QSize(16, 16));
    btnBrowse_->setFocusPolicy(Qt::StrongFocus);
    btnBrowse_->setAutoDefault(false);
    setTabOrder(text1_, btnBrowse_);

    text1_->installEventFilter(this);
    connect(text1_, &QLineEdit::textChanged, this, [this] {
        try {
            emit Change();
        } catch (...) {
            report("Sub", "Text1_Change");
        }
    });
    new gw::editors::BrowseButtonWatcher(
        btnBrowse_, [this] { openMemo(); },
        [this] {
            try {
                emit HasFocus();
            } catch (...) {
                report("Sub", "btnBrowse_GotFocus");
            }
        });
    resize(px(3255), px(300));
    layoutInner();
}

void koMemoField::setValue(const QString& value)
{
    try {
        memo_ = value;
        text1_->setText(kPlaceholder);
        markChanged("Value");
    } catch (...) {
        report("Property", "Value");
    }
}

void koMemoField::openMemo()
{
    try {
        if (!enabled_)
            return;
        frmMemo window;
        window.setTitle(QStringLiteral("Field: ") + fieldName_);
        window.setValue(memo_);
        const QPointer<koMemoField> alive(this);
        window.exec();
        if (!alive)
            return; // the row went while the window was open
        // No cancel: whatever the window holds is the new text.
        const QString text = window.value();
        memo_ = text;
        text1_->setText(kPlaceholder);
        emit Change();
    } catch (...) {
        report("Sub", "btnBrowse_Click");
    }
}

void koMemoField::setTitle(const QString& t)
{
    title_ = t;
    markChanged("Title");
}

void koMemoField::setEnabled(bool on)
{
    try {
        enabled_ = on;
        text1_->setEnabled(on);
        btnBrowse_->setEnabled(on);
        markChanged("Enabled");
    } catch (...) {
        report("Property", "Enabled");
    }
}

lh::OleColor koMemoField::ForeColor() const { return textColor_; }

void koMemoField::setForeColor(lh::OleColor c)
{
    textColor_ = c;
    QPalette pal = text1_->palette();
    pal.setColor(QPalette::Text, lh::oleColorToQColor(c));
    text1_->setPalette(pal);
    markChanged("ForeColor");
}

QFont koMemoField::Font() const { return text1_->font(); }

void koMemoField::setFont(const QFont& f)
{
    text1_->setFont(f);
    markChanged("Font");
}

void koMemoField::SetFocus()
{
    try {
        if (!focusInside())
            text1_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        report("Sub", "SetFocus");
    }
}

bool koMemoField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != text1_)
        return koFieldEditor::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        try {
            if (entersByUser(static_cast<QFocusEvent*>(event)->reason()))
                emit HasFocus();
        } catch (...) {
            report("Sub", "Text1_GotFocus");
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        try {
            switch (ke->key()) {
            case Qt::Key_Up:
                sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
                return true;
            case Qt::Key_Down:
                // Onto the row's own button, which opens the window.
                sendKey(Qt::Key_Tab);
                return true;
            case Qt::Key_F4:
                if ((ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
                    openMemo();
                return true;
            default:
                break;
            }
        } catch (...) {
            report("Sub", "Text1_KeyDown");
            return true;
        }
        if (!ke->text().isEmpty() && ke->text().at(0).unicode() >= 32) {
            int keyAscii = ke->text().at(0).unicode();
            try {
                emit KeyPress(keyAscii);
            } catch (...) {
                report("Sub", "Text1_KeyPress");
            }
            if (keyAscii == 0)
                return true;
        }
    }
    return koFieldEditor::eventFilter(watched, event);
}

void koMemoField::layoutInner()
{
    const double W = tw(width());
    const double H = tw(height());
    try {
        text1_->setGeometry(0, px(15), px(W - (kButton + 20)), px(H - 15));
    } catch (...) {
    }
    try {
        btnBrowse_->setGeometry(px(W - kButton), 0, px(kButton), px(kButton));
    } catch (...) {
    }
}

void koMemoField::WriteProperties(koPropertyBag& bag) const
{
    try {
        bag.WriteProperty(QStringLiteral("BackColor"), surfaceBackColor_, lh::kSysButtonFace);
        bag.WriteProperty(QStringLiteral("ForeColor"), textColor_, lh::kSysWindowText);
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, true);
        bag.WriteProperty(QStringLiteral("Font"), text1_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("BackStyle"), surfaceBackStyle_, 1);
        bag.WriteProperty(QStringLiteral("BorderStyle"), surfaceBorderStyle_, 0);
        bag.WriteProperty(QStringLiteral("Value"), text1_->text(), QString());
        bag.WriteProperty(QStringLiteral("Title"), title_, QString());
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koMemoField::ReadProperties(const koPropertyBag& bag)
{
    try {
        surfaceBackColor_ = bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysButtonFace).toUInt();
        setForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt());
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
        text1_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        surfaceBackStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        applySurfaceColor();
        surfaceBorderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        text1_->clear(); // the memo text is never kept
        title_ = bag.ReadProperty(QStringLiteral("Title"), QString()).toString();
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        update();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
