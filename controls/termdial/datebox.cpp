/*
 * Holds the value in date_ and any unfinished typing in pending_. Code writes through SetValue and
 * the clerk's typing goes through onEdited; both recompute the two fields and emit Changed.
 * showText picks what the line edit displays: the mask's edit text while the box is taking a date,
 * otherwise date_ in displayFormat_ or the unfinished pending_ text. The focus handlers switch
 * between these two forms.
 */
#include "controls/termdial/datebox.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"

#include <QFocusEvent>

namespace lh {

DateBox::DateBox(QWidget* parent) : QLineEdit(parent), displayFormat_(QString::fromLatin1(formats::ShortMonthDayYear))
{
    connect(this, &QLineEdit::textEdited, this, [this] { onEdited(); });
    TakeDates(this);
    TakesEntry(this, Takes::Date, [this](const QString& caption) {
        // The accepting press gets text only while an unfinished entry is pending; a complete date
        // or an empty box gives nullopt.
        return pending_.isEmpty() ? std::nullopt : std::optional<QString>(TakesText(Takes::Date, caption));
    });
}

QVariant DateBox::Value() const
{
    return date_.isValid() ? QVariant(date_) : Null();
}

QDate DateBox::parseEditText(const QString& text) { return DateOfEntry(text); }

void DateBox::SetValue(const QVariant& value)
{
    QDate d;
    // Null or Empty leaves d invalid, which empties the box.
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
        // Text that is blank after trimming also empties the box; text that does not parse is
        // refused.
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
    // Reached only after every check has passed, so a refused value throws before date_ or
    // pending_ change.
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
        return Format(date_, QString::fromLatin1(formats::Date));
    return pending_;
}

void DateBox::showText()
{
    if (IsTakingDate(this)) {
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
    // pending_ keeps only an unfinished entry: a blank mask or a complete date clears it.
    pending_ = IsBlankEntry(shown) || date_.isValid() ? QString() : UnfinishedDate(shown);
    emit Changed();
}

void DateBox::focusInEvent(QFocusEvent* e)
{
    // The mask is on (TakeDates), and selects what is put in here.
    setText(editText());
    QLineEdit::focusInEvent(e);
    emit GotFocus();
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A focus move to a menu or another window is not the end of the edit.
    if (!IsTakingDate(this))
        showText();
    emit LostFocus();
}

} // namespace lh
