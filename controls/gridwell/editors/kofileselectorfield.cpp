#include "controls/gridwell/editors/kofileselectorfield.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "controls/gridwell/gridwelllib.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr double kButton = 255; // the browse button's side, twips
const char* const kDefaultTitle = "Select A File From Below";
const char* const kDefaultFilter = "All Files (*.*)|*.*";
// The start folder when the value gives none: the root of the file system.
QString defaultInitDir() { return QDir::rootPath(); }
} // namespace

koFileSelectorField::koFileSelectorField(QWidget* parent)
    : koFieldEditor("koFileSelectorField", parent),
      title_(QString::fromLatin1(kDefaultTitle)),
      initDir_(defaultInitDir()),
      filter_(QString::fromLatin1(kDefaultFilter))
{
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    btnBrowse_ = new QPushButton(QStringLiteral("..."), this);
    btnBrowse_->setObjectName(QStringLiteral("btnBrowse"));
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
        btnBrowse_,
        [this] {
            try {
                browse();
            } catch (...) {
                report("Sub", "btnBrowse_Click");
            }
        },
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

QString koFileSelectorField::Value() const { return fullPath_; }

void koFileSelectorField::setValue(const QString& value)
{
    try {
        const bool differs = value != fullPath_;
        const QString shownBefore = text1_->text();
        fullPath_ = value;
        showPath();
        markChanged("Value");
        // Two paths may shorten alike; the host must still hear of the new one.
        if (differs && text1_->text() == shownBefore)
            emit Change();
    } catch (...) {
        report("Property", "Value");
    }
}

void koFileSelectorField::showPath()
{
    try {
        const int width = ScaleMode() == 1 ? text1_->width() - 5 : 0;
        text1_->setText(tv::compactPath(fullPath_, text1_, width));
    } catch (...) {
        report("Function", "FitFilename");
        text1_->clear();
    }
}

void koFileSelectorField::browse()
{
    QString start = initDir_;
    QString name;
    if (!fullPath_.isEmpty()) {
        const int slash = fullPath_.lastIndexOf(u'/');
        name = slash >= 0 ? fullPath_.mid(slash + 1) : fullPath_;
        const QFileInfo fi(fullPath_);
        if (fi.isFile() && fi.dir().exists())
            start = fi.absolutePath();
    }
    const QPointer<koFileSelectorField> alive(this);
    const QString chosen = gw::bf().ChooseFile(name, start, title_, filter_, false);
    if (alive && !chosen.isEmpty())
        setValue(chosen);
}

void koFileSelectorField::setTitle(const QString& t)
{
    title_ = t;
    markChanged("Title");
}

void koFileSelectorField::setInitDir(const QString& d)
{
    initDir_ = d;
    markChanged("InitDir");
}

void koFileSelectorField::setFilter(const QString& f)
{
    filter_ = f;
    markChanged("Filter");
}

void koFileSelectorField::setEnabled(bool on)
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

lh::OleColor koFileSelectorField::ForeColor() const { return textColor_; }

void koFileSelectorField::setForeColor(lh::OleColor c)
{
    textColor_ = c;
    QPalette pal = text1_->palette();
    pal.setColor(QPalette::Text, lh::oleColorToQColor(c));
    text1_->setPalette(pal);
    markChanged("ForeColor");
}

QFont koFileSelectorField::Font() const { return text1_->font(); }

void koFileSelectorField::setFont(const QFont& f)
{
    text1_->setFont(f);
    showPath();
    markChanged("Font");
}

void koFileSelectorField::SetFocus()
{
    try {
        if (!focusInside())
            text1_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        report("Sub", "SetFocus");
    }
}

bool koFileSelectorField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_) {
        if (event->type() == QEvent::FocusIn) {
            try {
                if (entersByUser(static_cast<QFocusEvent*>(event)->reason()))
                    emit HasFocus();
            } catch (...) {
                report("Sub", "Text1_GotFocus");
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            int keyCode = ke->key();
            int shift = (ke->modifiers() & Qt::ShiftModifier ? 1 : 0) | (ke->modifiers() & Qt::ControlModifier ? 2 : 0)
                        | (ke->modifiers() & Qt::AltModifier ? 4 : 0);
            try {
                emit KeyDown(keyCode, shift);
            } catch (...) {
                report("Sub", "Text1_KeyDown");
            }
            if (keyCode == 0)
                return true;
            if (!ke->text().isEmpty()) {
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
    }
    return koFieldEditor::eventFilter(watched, event);
}

void koFileSelectorField::layoutInner()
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
    showPath();
}

void koFileSelectorField::WriteProperties(koPropertyBag& bag) const
{
    try {
        bag.WriteProperty(QStringLiteral("BackColor"), surfaceBackColor_, lh::kSysButtonFace);
        bag.WriteProperty(QStringLiteral("ForeColor"), textColor_, lh::kSysWindowText);
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
        bag.WriteProperty(QStringLiteral("Font"), text1_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("BackStyle"), surfaceBackStyle_, 1);
        bag.WriteProperty(QStringLiteral("BorderStyle"), surfaceBorderStyle_, 0);
        bag.WriteProperty(QStringLiteral("Value"), text1_->text(), QString());
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
        bag.WriteProperty(QStringLiteral("Title"), title_, QString::fromLatin1(kDefaultTitle));
        bag.WriteProperty(QStringLiteral("InitDir"), initDir_, defaultInitDir());
        bag.WriteProperty(QStringLiteral("Filter"), filter_, QString::fromLatin1(kDefaultFilter));
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koFileSelectorField::ReadProperties(const koPropertyBag& bag)
{
    try {
        surfaceBackColor_ = bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysButtonFace).toUInt();
        surfaceBackStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        applySurfaceColor();
        setForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt());
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        text1_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        surfaceBorderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        // The shown text only: the full path stays as it is until Value is set.
        text1_->setText(bag.ReadProperty(QStringLiteral("Value"), QString()).toString());
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        title_ = bag.ReadProperty(QStringLiteral("Title"), QString::fromLatin1(kDefaultTitle)).toString();
        initDir_ = bag.ReadProperty(QStringLiteral("InitDir"), defaultInitDir()).toString();
        filter_ = bag.ReadProperty(QStringLiteral("Filter"), QString::fromLatin1(kDefaultFilter)).toString();
        update();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
