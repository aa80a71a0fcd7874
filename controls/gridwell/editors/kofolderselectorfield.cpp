/*
 * Implements the folder row's editor. value_ holds the folder, and tag_ holds the copy that
 * showText shortens into the path box. Unlike the file editor, it overrides Enabled, BackColor and
 * BorderStyle so they act on the widget and the path box directly, and it writes all of its
 * properties itself. browse starts the folder browser from the box's text when that names an
 * existing folder, otherwise from InitDir. A non-empty choice goes back through setValue.
 */
#include "controls/gridwell/editors/kofolderselectorfield.h"

#include "controls/gridwell/gridwelllib.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

koFolderSelectorField::koFolderSelectorField(QWidget* parent)
    : koBrowseFieldEditor("koFolderSelectorField", QStringLiteral("..."), parent)
{
    // Goes through the setter so the box's palette gets the colour that boxBackColor_ and
    // WriteProperties already take as the default.
    setBackColor(lh::kSysWindow);
}

void koFolderSelectorField::setValue(const QString& value)
{
    try {
        const bool differs = value != value_;
        value_ = value;
        // tag_ is what showText reads, so both fields must change together.
        tag_ = value;
        showNewValue(differs);
    } catch (...) {
        report("Property", "Value");
    }
}

void koFolderSelectorField::showText()
{
    // Shortening reports nothing: a failing step is skipped.
    try {
        // ScaleMode 1 fits the name with FitFilename; any other mode uses compactPath with width
        // 0.
        text1_->setText(ScaleMode() == 1 ? gw::bf().FitFilename(text1_, tag_) : tv::compactPath(tag_, text1_, 0));
    } catch (...) {
    }
}

void koFolderSelectorField::browse()
{
    // The start is the folder as shown: a shortened path names no folder, and
    // the browser then starts in InitDir.
    const QString shown = text1_->text();
    // An empty box also falls back to initDir_.
    const QString start = !shown.isEmpty() && QDir(shown).exists() ? shown : initDir_;
    // The browser's owner is the grandparent widget, or none when the editor has no parent.
    QWidget* owner = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    // The browser blocks; setValue runs only if this editor still exists and something was chosen.
    const QPointer<koFolderSelectorField> alive(this);
    const QString chosen = gw::bf().BrowseForFolder(owner, title_, start);
    if (alive && !chosen.isEmpty())
        setValue(chosen);
}

void koFolderSelectorField::setInitDir(const QString& d)
{
    initDir_ = d;
    markChanged("InitDir");
}

bool koFolderSelectorField::Enabled() const { return QWidget::isEnabled(); }

void koFolderSelectorField::setEnabled(bool on)
{
    try {
        // Both children are switched explicitly as well as the widget itself.
        QWidget::setEnabled(on);
        text1_->setEnabled(on);
        btnBrowse_->setEnabled(on);
        markChanged("Enabled");
    } catch (...) {
        report("Property", "Enabled");
    }
}

lh::OleColor koFolderSelectorField::BackColor() const { return boxBackColor_; }

void koFolderSelectorField::setBackColor(lh::OleColor c)
{
    boxBackColor_ = c;
    QPalette pal = text1_->palette();
    // Base is the background colour Qt uses for a line edit's text area.
    pal.setColor(QPalette::Base, lh::oleColorToQColor(c));
    text1_->setPalette(pal);
    markChanged("BackColor");
}

void koFolderSelectorField::setBackStyle(int s)
{
    backStyle_ = s;
    markChanged("BackStyle");
}

// Read back from the frame, so setBorderStyle(2) later reports 1.
int koFolderSelectorField::BorderStyle() const { return text1_->hasFrame() ? 1 : 0; }

void koFolderSelectorField::setBorderStyle(int s)
{
    text1_->setFrame(s != 0);
    markChanged("BorderStyle");
}

void koFolderSelectorField::WriteProperties(koPropertyBag& bag) const
{
    try {
        bag.WriteProperty(QStringLiteral("BackColor"), boxBackColor_, lh::kSysWindow);
        bag.WriteProperty(QStringLiteral("ForeColor"), textColor_, lh::kSysWindowText);
        // Written from the widget's real enabled state, with true as the default.
        bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
        bag.WriteProperty(QStringLiteral("Font"), text1_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("BackStyle"), backStyle_, 0);
        bag.WriteProperty(QStringLiteral("BorderStyle"), BorderStyle(), 1);
        bag.WriteProperty(QStringLiteral("Value"), value_, QString());
        bag.WriteProperty(QStringLiteral("ContainerHwnd"), ContainerHwnd(), 0);
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koFolderSelectorField::ReadProperties(const koPropertyBag& bag)
{
    try {
        // Colours and Enabled go through their setters so the palette and children follow; the
        // frame at the border step is set directly.
        setBackColor(bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysWindow).toUInt());
        setForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt());
        setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
        text1_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        backStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 0).toInt();
        text1_->setFrame(bag.ReadProperty(QStringLiteral("BorderStyle"), 1).toInt() != 0);
        // The stored value only: the box stays as it is until Value is set.
        value_ = bag.ReadProperty(QStringLiteral("Value"), QString()).toString();
        // setContainerHwnd is given the stored value, with 0 when none is stored.
        setContainerHwnd(bag.ReadProperty(QStringLiteral("ContainerHwnd"), 0).toInt());
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
