/*
 * Implements the money entry box and the focus colouring it shares with the other text boxes.
 * Typing is read on each edit into either an amount (value_) or, when it is no amount, the raw
 * text (unread_), and valueEdited then reports the change. showValue rebuilds the shown text from
 * that state and from editing_, which the focus events switch so the box shows its edit format
 * while focused and its display format otherwise. Programmatic setters go through showValue too,
 * so setText never raises textEdited and never re-reads the value.
 */
#include "levyhall/parcels/moneybox.h"

#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/ui/entryboxes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
const QColor kFocused(255, 255, 0), kUnfocused(255, 255, 255);

void paintBack(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

class FocusColour : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning false lets the box still handle its own focus events after the colour changes.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            paintBack(static_cast<QWidget*>(o), kFocused);
        else if (e->type() == QEvent::FocusOut)
            paintBack(static_cast<QWidget*>(o), kUnfocused);
        return false;
    }
};
} // namespace

void ColourOnFocus(QWidget* box)
{
    // Built once on the first call and owned by the application, so every box shares this one
    // filter.
    static FocusColour* filter = new FocusColour(qApp);
    paintBack(box, kUnfocused);
    box->installEventFilter(filter);
}

MoneyBox::MoneyBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    ColourOnFocus(this);
    // Each edit starts from an empty value and no unread text, so a box cleared by typing reads as
    // empty.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        value_ = std::nullopt;
        unread_.clear();
        if (!text.trimmed().isEmpty()) {
            try {
                // Beyond the range of money it reads as too large, so the
                // check of typed money names the box instead of finding it empty.
                value_ = lh::EnteredMoney(text);
            } catch (const lh::Error&) { // not an amount: kept as typed, to be named at the press
                unread_ = text;
            }
        }
        emit valueEdited();
    });
    // The callback gives the entry message only while the box holds unreadable text, and nothing
    // when its contents can be taken.
    lh::TakesEntry(this, lh::Takes::Amount, [this](const QString& caption) {
        return readable() ? std::nullopt : std::optional<QString>(lh::TakesText(lh::Takes::Amount, caption));
    });
}

void MoneyBox::setValue(std::optional<lh::Currency> value)
{
    value_ = value;
    unread_.clear();
    noFigure_ = false;
    showValue();
}

void MoneyBox::setNoFigure()
{
    value_ = std::nullopt;
    unread_.clear();
    noFigure_ = true;
    showValue();
}

void MoneyBox::setDisplayFormat(const QString& format)
{
    displayFormat_ = format;
    showValue();
    updateGeometry();
}

void MoneyBox::setEditFormat(const QString& format)
{
    editFormat_ = format;
    showValue();
    updateGeometry();
}

QSize MoneyBox::minimumSizeHint() const
{
    int text = 0;
    // Both formats are measured at both signs because either one may show the widest text.
    for (const QString& format : {displayFormat_, editFormat_})
        for (lh::Currency amount : {lh::MaxEnteredMoney, -lh::MaxEnteredMoney})
            text = qMax(text, fontMetrics().horizontalAdvance(lh::Format(amount, format)));
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QMargins m = textMargins();
    // The box keeps two pixels each side of its text.
    const QSize hint = QLineEdit::minimumSizeHint();
    const QSize need = style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text + 4 + m.left() + m.right(), hint.height()), this);
    return QSize(qMax(hint.width(), need.width()), hint.height());
}

QSize MoneyBox::sizeHint() const { return QLineEdit::sizeHint().expandedTo(minimumSizeHint()); }

void MoneyBox::showValue()
{
    // Unreadable text wins over the no-figure state, which wins over either format. An empty value
    // outside editing still goes through the display format, so its empty section shows.
    if (!unread_.isEmpty())
        setText(unread_);
    else if (noFigure_)
        setText(QString());
    else if (editing_)
        setText(value_ ? lh::Format(*value_, editFormat_) : QString());
    else
        setText(value_ ? lh::Format(*value_, displayFormat_) : lh::Format(QVariant(), displayFormat_));
}

void MoneyBox::focusInEvent(QFocusEvent* e)
{
    editing_ = true;
    showValue();
    QLineEdit::focusInEvent(e);
    if (selectOnFocus_)
        selectAll();
    emit gotFocus();
}

void MoneyBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A popup or a window switch keeps the edit format, so text being edited is not reformatted
    // before the focus returns.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    editing_ = false;
    showValue();
}

void MoneyBox::keyPressEvent(QKeyEvent* e)
{
    // The key is accepted and dropped, so a minus never reaches the text.
    if (refuseMinus_ && e->text() == QLatin1String("-")) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
