/*
 * A composite field editor made of a read-only line edit (Text1) and a browse button. The
 * constructor wires the box's text changes to Change, and the button's click and keyboard focus,
 * through BrowseButtonWatcher, to browse() and HasFocus. Every handler reports its own failure
 * under a named location. Sizes are in twips, converted with px and tw; layoutInner places both
 * controls and then calls showText, which subclasses use to fit their text to the new width.
 */
#include "controls/gridwell/editors/kobrowsefieldeditor.h"

#include "controls/gridwell/editors/editorsupport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr double kButton = 255; // the browse button's side, twips
} // namespace

koBrowseFieldEditor::koBrowseFieldEditor(const char* className, const QString& buttonCaption, QWidget* parent)
    : koFieldEditor(className, parent)
{
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    btnBrowse_ = new QPushButton(buttonCaption, this);
    btnBrowse_->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse_->setFocusPolicy(Qt::StrongFocus);
    btnBrowse_->setAutoDefault(false);
    // Tab moves from the box to the button.
    setTabOrder(text1_, btnBrowse_);

    text1_->installEventFilter(this);
    connect(text1_, &QLineEdit::textChanged, this, [this] {
        try {
            emit Change();
        } catch (...) {
            report("Sub", "Text1_Change");
        }
    });
    // The watcher's parent is the button, so it lives as long as the button.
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
    // The default size is 3255 by 300 twips, laid out at once.
    resize(px(3255), px(300));
    layoutInner();
}

// When the shown text changes, textChanged has already raised Change. Only a different value
// showing the same text, such as two paths shortening alike, needs the explicit emit here.
void koBrowseFieldEditor::showNewValue(bool differs)
{
    const QString shownBefore = text1_->text();
    showText();
    markChanged("Value");
    if (differs && text1_->text() == shownBefore)
        emit Change();
}

// Each key is written with its default, under the key names the file and memo editors share.
void koBrowseFieldEditor::writeSurfaceAndBox(koPropertyBag& bag, bool enabledDefault) const
{
    bag.WriteProperty(QStringLiteral("BackColor"), surfaceBackColor_, lh::kSysButtonFace);
    bag.WriteProperty(QStringLiteral("ForeColor"), textColor_, lh::kSysWindowText);
    bag.WriteProperty(QStringLiteral("Enabled"), enabled_, enabledDefault);
    bag.WriteProperty(QStringLiteral("Font"), text1_->font(), ambientFont());
    bag.WriteProperty(QStringLiteral("BackStyle"), surfaceBackStyle_, 1);
    bag.WriteProperty(QStringLiteral("BorderStyle"), surfaceBorderStyle_, 0);
    bag.WriteProperty(QStringLiteral("Value"), text1_->text(), QString());
}

// Keys without text, such as arrows or modifiers, raise nothing. With printableOnly, control
// characters such as Backspace (8) or Enter (13) are skipped too. Only the first character is
// passed, by reference, and a handler that sets it to 0 makes this return true.
bool koBrowseFieldEditor::passKeyPress(const QKeyEvent* ke, bool printableOnly)
{
    if (ke->text().isEmpty() || (printableOnly && ke->text().at(0).unicode() < 32))
        return false;
    int keyAscii = ke->text().at(0).unicode();
    try {
        emit KeyPress(keyAscii);
    } catch (...) {
        report("Sub", "Text1_KeyPress");
    }
    return keyAscii == 0;
}

void koBrowseFieldEditor::setTitle(const QString& t)
{
    title_ = t;
    markChanged("Title");
}

void koBrowseFieldEditor::setEnabled(bool on)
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

// The colour is stored as given, possibly a system colour code, and is translated only for the box
// palette's Text role.
void koBrowseFieldEditor::setForeColor(lh::OleColor c)
{
    textColor_ = c;
    QPalette pal = text1_->palette();
    pal.setColor(QPalette::Text, lh::oleColorToQColor(c));
    text1_->setPalette(pal);
    markChanged("ForeColor");
}

QFont koBrowseFieldEditor::Font() const { return text1_->font(); }

// showText runs again because how far a path must be shortened depends on the font's width.
void koBrowseFieldEditor::setFont(const QFont& f)
{
    text1_->setFont(f);
    showText();
    markChanged("Font");
}

void koBrowseFieldEditor::SetFocus()
{
    try {
        if (!focusInside())
            text1_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        report("Sub", "SetFocus");
    }
}

// Only focus arrivals that entersByUser accepts raise HasFocus. The event always continues to the
// base filter.
bool koBrowseFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_ && event->type() == QEvent::FocusIn) {
        try {
            if (entersByUser(static_cast<QFocusEvent*>(event)->reason()))
                emit HasFocus();
        } catch (...) {
            report("Sub", "Text1_GotFocus");
        }
    }
    return koFieldEditor::eventFilter(watched, event);
}

// For example, W = 3255 and H = 300 put the box at (0, 15), 2980 wide and 285 high, and the button
// at x = 3000, 255 square. Each setGeometry is guarded separately so one failure neither stops the
// other nor skips showText.
void koBrowseFieldEditor::layoutInner()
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
    showText();
}
