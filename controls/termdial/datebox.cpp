#include "controls/termdial/datebox.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lh {

namespace {
const QString kMask = QStringLiteral("99/99/9999;_");

QString digitsOf(const QString& part)
{
    QString s;
    for (QChar c : part)
        if (c.isDigit())
            s.append(c);
    return s;
}
} // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { onEdited(); });
}

QVariant DateBox::Value() const
{
    return date_.isValid() ? QVariant(date_) : Null();
}

QDate DateBox::parseEditText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    const QString m = digitsOf(parts[0]), d = digitsOf(parts[1]), y = digitsOf(parts[2]);
    // A year of fewer than four digits is a date still being typed.
    if (m.isEmpty() || d.isEmpty() || y.size() != 4)
        return {};
    const auto parsed = ParseDate(m + QLatin1Char('/') + d + QLatin1Char('/') + y);
    if (!parsed)
        return {};
    const QDate date = parsed->date();
    // The reader is lenient; the box takes only what the clerk wrote.
    if (date.month() != m.toInt() || date.day() != d.toInt() || date.year() != y.toInt())
        return {};
    return date;
}

void DateBox::SetValue(const QVariant& value)
{
    QDate d;
    if (lh::IsEmpty(value) || lh::IsNull(value)) {
        // empty box
    } else if (value.typeId() == QMetaType::QDate) {
        d = value.toDate();
        if (!d.isValid())
            throw Error::typeMismatch(QStringLiteral("Termdial"));
    } else if (value.typeId() == QMetaType::QDateTime) {
        d = value.toDateTime().date();
        if (!d.isValid())
            throw Error::typeMismatch(QStringLiteral("Termdial"));
    } else if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (!t.isEmpty()) {
            const auto parsed = ParseDate(t);
            if (!parsed)
                throw Error::typeMismatch(QStringLiteral("Termdial"));
            d = parsed->date();
        }
    } else {
        throw Error::typeMismatch(QStringLiteral("Termdial"));
    }
    date_ = d;
    pending_.clear();
    showText();
    emit Changed();
}

void DateBox::setDisplayFormat(const QString& format)
{
    displayFormat_ = format;
    showText();
}

void DateBox::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

QColor DateBox::BackColor() const
{
    return palette().color(QPalette::Base);
}

QString DateBox::editText() const
{
    if (date_.isValid())
        return Format(date_, QString::fromLatin1(EditFormat));
    return pending_;
}

void DateBox::showText()
{
    if (editing_) {
        setText(editText());
        return;
    }
    if (date_.isValid())
        setText(Format(date_, displayFormat_));
    else
        setText(pending_); // an unfinished entry stays visible
}

void DateBox::onEdited()
{
    const QString shown = displayText();
    date_ = parseEditText(shown);
    pending_ = digitsOf(shown).isEmpty() || date_.isValid() ? QString() : shown;
    emit Changed();
}

void DateBox::focusInEvent(QFocusEvent* e)
{
    const bool fresh = !editing_;
    editing_ = true;
    setInputMask(kMask);
    setText(editText());
    QLineEdit::focusInEvent(e);
    // Typing over a box that already holds a date replaces it. A click
    // places the cursor where it falls, in the middle of the mask: the box
    // is placed as for Tab when the button is released.
    const Qt::FocusReason r = e->reason();
    if (r == Qt::MouseFocusReason)
        clickedIn_ = true;
    else if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason
             || r == Qt::OtherFocusReason || fresh)
        placeCursor();
    emit GotFocus();
}

void DateBox::placeCursor()
{
    if (digitsOf(displayText()).isEmpty())
        setCursorPosition(0);
    else
        selectAll();
}

void DateBox::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // A selection the clerk dragged stays his own.
    if (clickedIn_ && !hasSelectedText())
        placeCursor();
    clickedIn_ = false;
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // The mask refuses such a key only after taking out the selection: the
    // date would be gone.
    const QString t = e->text();
    const bool typed = t.size() == 1 && t.at(0).isPrint()
                       && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QChar c = typed ? t.at(0) : QChar();
    if (typed && !(c >= u'0' && c <= u'9') && c != u'/') {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    clickedIn_ = false;
    QLineEdit::focusOutEvent(e);
    // A focus move to a menu or another window is not the end of the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) {
        emit LostFocus();
        return;
    }
    editing_ = false;
    setInputMask(QString());
    showText();
    emit LostFocus();
}

} // namespace lh
