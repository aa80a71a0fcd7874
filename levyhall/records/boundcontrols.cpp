/*
 * Line-edit, combo and memo controls that hold a record value apart from the text they show, plus
 * a yellow focus colour for boxes. FormattedBox keeps value_: SetValue and typing both turn text
 * into null, a number, a date or, when it cannot be taken, the text itself, and showValue renders
 * value_ with the edit format while being edited and the display format otherwise. showing_ is set
 * while showValue changes the text, and typed ignores calls made then. DataCombo fills its items
 * from a clone of a data source's recordset, refills when the source reports refreshed, and
 * selects the item whose data matches its stored value; filling_ makes its activated handler
 * ignore changes made during a fill or reselection. MemoBox converts line ends between the box and
 * the stored value.
 */
#include "levyhall/records/boundcontrols.h"

#include "platform/db/datasource.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/takestext.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"

#include <QEvent>
#include <QFocusEvent>

#include <cmath>

// ---- focus colours -----------------------------------------------------------------------

namespace {

// Made a child of the box, so it is deleted with it; it watches the box's focus events and
// switches the Base palette colour.
class FocusPainter : public QObject {
public:
    FocusPainter(QWidget* box, const QColor& blurred) : QObject(box), blurred_(blurred)
    {
        box->installEventFilter(this);
        // Painted at once so a box that already has the focus starts in the focused colour.
        paint(box, box->hasFocus());
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            paint(static_cast<QWidget*>(o), e->type() == QEvent::FocusIn);
        // Returning false lets the box still handle its own focus events.
        return false;
    }

private:
    void paint(QWidget* w, bool focused)
    {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, focused ? FocusedColor() : blurred_);
        w->setPalette(p);
    }
    QColor blurred_;
};

// A display format whose zero section is given and empty ("####0;;") shows
// a zero as an empty box, as a box of the sections positive, negative, zero
// and empty does.
bool showsZeroEmpty(const QString& display)
{
    // "####0;;" splits into "####0", "" and "": three sections with an empty third, so true;
    // "#,##0" or "0;-0" give fewer than three sections, so false.
    const QStringList sections = display.split(QLatin1Char(';'));
    return sections.size() > 2 && sections.at(2).isEmpty();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Invalid, null and empty text all count as empty and match one another; otherwise values are
    // compared as text, so the number 5 matches "5".
    const bool aEmpty = !a.isValid() || lh::IsNull(a) || a.toString().isEmpty();
    const bool bEmpty = !b.isValid() || lh::IsNull(b) || b.toString().isEmpty();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a.toString() == b.toString();
}

} // namespace

QColor FocusedColor() { return QColor(255, 255, 0); }

void SetFocusColors(QWidget* box, const QColor& blurred)
{
    // A null box is ignored; the painter belongs to the box.
    if (box)
        new FocusPainter(box, blurred);
}

// ---- FormattedBox --------------------------------------------------------------------------

FormattedBox::FormattedBox(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    // A Text box starts as an empty string, the other kinds as null.
    value_ = kind == Text ? QVariant(QString()) : lh::Null();
    if (kind == Date) {
        // A date box uses the same date format for showing and for editing.
        display_ = edit_ = QString::fromLatin1(lh::formats::Date);
        lh::TakeDates(this);
    }
    markEntry();
    connect(this, &QLineEdit::textEdited, this, &FormattedBox::typed);
}

void FormattedBox::SetFormats(const QString& display, const QString& edit)
{
    display_ = display;
    edit_ = edit;
    markEntry();
    showValue();
}

void FormattedBox::markEntry()
{
    if (kind_ == Text)
        return;
    // A '$' in the edit format marks an amount, otherwise a number; the callback gives the
    // not-taken text only while Valid is false.
    const lh::Takes what = kind_ == Date ? lh::Takes::Date : edit_.contains(QLatin1Char('$')) ? lh::Takes::Amount : lh::Takes::Number;
    lh::TakesEntry(this, what, [this](const QString& caption) {
        return Valid() ? std::nullopt : std::optional<QString>(NotTakenText(caption));
    });
}

QVariant FormattedBox::parse(const QString& text) const
{
    // The trimmed text is parsed, but a Text box keeps the text untrimmed.
    const QString t = text.trimmed();
    switch (kind_) {
    case Text:
        return text;
    case Number: {
        if (t.isEmpty())
            return lh::Null();
        const std::optional<double> n = lh::ParseNumber(t);
        // Text that is not a number, or whose thousands separators are misplaced, is kept as the
        // string, which Valid then reports as not taken.
        if (!n || !lh::ThousandsInPlace(t))
            return text;
        // Whole values below 9.0e15, under the 2^53 a double holds exactly, become qlonglong:
        // "1,200" gives 1200, while "12.5" stays the double 12.5.
        if (std::floor(*n) == *n && std::fabs(*n) < 9.0e15)
            return qlonglong(*n);
        return *n;
    }
    case Date: {
        if (t.isEmpty())
            return lh::Null();
        const std::optional<QDateTime> d = lh::ParseDate(t);
        // A date that cannot be read is kept as the typed string.
        if (!d)
            return text;
        return *d;
    }
    }
    return text;
}

void FormattedBox::SetValue(const QVariant& value)
{
    if (kind_ == Text) {
        // For Text, null or invalid becomes an empty string, anything else its text.
        value_ = (!value.isValid() || lh::IsNull(value)) ? QString() : value.toString();
    } else if (!value.isValid() || lh::IsNull(value) ||
               (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        // A blank string counts as null for numbers and dates.
        value_ = lh::Null();
    } else if (kind_ == Date && (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)) {
        // A plain date becomes a date-time at midnight, as typed dates do.
        value_ = value.typeId() == QMetaType::QDate ? QVariant(lh::naive(value.toDate(), QTime(0, 0)))
                                                    : QVariant(value.toDateTime());
    } else if (value.typeId() == QMetaType::QString) {
        // A string is parsed as if it had been typed.
        value_ = parse(value.toString());
    } else {
        // Other values, such as numbers, are kept as given.
        value_ = value;
    }
    showValue();
    // Changed is emitted on every call, even when the value did not change.
    emit Changed();
}

bool FormattedBox::Valid() const
{
    if (kind_ == Text)
        return true;
    // A string in a Number or Date box means parse could not take it.
    return lh::IsNull(value_) || value_.typeId() != QMetaType::QString;
}

QString FormattedBox::NotTakenText(const QString& caption) const
{
    if (kind_ == Date)
        return lh::TakesText(lh::Takes::Date, caption);
    // The same '$' rule as markEntry picks the amount or number text.
    return lh::TakesText(edit_.contains(QLatin1Char('$')) ? lh::Takes::Amount : lh::Takes::Number, caption);
}

bool FormattedBox::IsEmpty() const
{
    // Text of only spaces counts as empty.
    return !value_.isValid() || lh::IsNull(value_) || value_.toString().trimmed().isEmpty();
}

void FormattedBox::showValue()
{
    QString text;
    // Text boxes and untaken strings show exactly what is held; a null value leaves text empty.
    if (kind_ == Text || value_.typeId() == QMetaType::QString) {
        text = value_.toString();
    } else if (!lh::IsNull(value_)) {
        // A date being typed shows as it is edited, also while a menu has the focus.
        const bool editing = kind_ == Date ? lh::IsTakingDate(this) : hasFocus();
        const QString fmt = editing ? edit_ : display_;
        // Zero shows as an empty box only while not editing: 0 with "####0;;" is blank when the
        // box is left and shows in the edit format while focused.
        if (!editing && kind_ == Number && showsZeroEmpty(display_) && lh::IsNumeric(value_) && lh::CDbl(value_) == 0)
            text = QString();
        else
            text = fmt.isEmpty() ? lh::GeneralText(value_) : lh::Format(value_, fmt);
    }
    // Only changed text is set, so a box already showing the right text keeps its cursor and
    // selection.
    if (text != QLineEdit::text()) {
        // The old flag is restored rather than cleared, so a nested call leaves it as it found it.
        const bool wasShowing = showing_;
        showing_ = true;
        setText(text);
        showing_ = wasShowing;
    }
}

void FormattedBox::typed(const QString& text)
{
    // Ignores text changes made by showValue itself.
    if (showing_)
        return;
    if (kind_ == Date) {
        // What the mask shows: blanks are no digits, a whole date is one.
        const QString shown = displayText();
        const QDate d = lh::DateOfEntry(shown);
        // Nothing typed gives null and a complete date gives midnight of that date.
        value_ = lh::IsBlankEntry(shown)  ? lh::Null()
                 : d.isValid()            ? QVariant(lh::naive(d, QTime(0, 0)))
                                          : QVariant(lh::UnfinishedDate(shown)); // kept as typed, without the mask's blanks
    } else {
        value_ = parse(text);
    }
    // Changed is emitted on each keystroke that reaches here.
    emit Changed();
}

void FormattedBox::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Gaining the focus redraws the value, in the edit format.
    showValue();
    // A date is selected as every date box selects it (lh::TakeDates); a
    // click selects once released, as every box of a figure (lh::TakesEntry).
    const Qt::FocusReason r = e->reason();
    // Tab, backtab and shortcuts select the whole text; clicks are left to the entry handling.
    if (kind_ != Date && (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason))
        selectAll();
}

void FormattedBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A date being typed stays as it is while a menu or another window has
    // the focus for a moment.
    if (kind_ == Date && lh::IsTakingDate(this))
        return;
    // Leaving the box redraws the value in the display format.
    showValue();
}

// ---- DataCombo ---------------------------------------------------------------------------

DataCombo::DataCombo(QWidget* parent) : QComboBox(parent)
{
    value_ = lh::Null();
    connect(this, &QComboBox::activated, this, [this](int i) {
        // Ignored while filling; otherwise the chosen item's data becomes the value.
        if (!filling_ && i >= 0)
            value_ = itemData(i);
    });
}

void DataCombo::SetRowSource(lh::db::DataSource* source, const QString& listField, const QString& boundColumn)
{
    // Stops the old source's refreshed signal from refilling this combo.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    listField_ = listField;
    boundColumn_ = boundColumn;
    if (source)
        connect(source, &lh::db::DataSource::refreshed, this, &DataCombo::Refill);
    // The list is filled at once for the new source.
    Refill();
}

void DataCombo::Refill()
{
    filling_ = true;
    clear();
    try {
        if (source_ && source_->hasRecordset()) {
            // The walk runs over a clone of the recordset, from the first row to eof.
            lh::db::Recordset rs = source_->recordset().clone();
            if (!rs.isEmpty()) {
                rs.moveFirst();
                while (!rs.eof()) {
                    const QVariant shown = rs.value(listField_);
                    // A null list value shows as an empty item; the bound column's value is the
                    // item's data.
                    addItem(lh::IsNull(shown) ? QString() : shown.toString(), rs.value(boundColumn_));
                    rs.moveNext();
                }
            }
        }
    } catch (const lh::Error&) {
        // A list that cannot be read shows no rows; the stored value stays.
    }
    // After the fill the stored value is selected again among the new items.
    filling_ = false;
    showValue();
}

void DataCombo::SetBoundValue(const QVariant& value)
{
    // Invalid, null and empty text are all stored as null.
    value_ = (!value.isValid() || lh::IsNull(value) || value.toString().isEmpty()) ? lh::Null() : value;
    showValue();
}

void DataCombo::showValue()
{
    filling_ = true;
    int at = -1;
    // A null value matches no item; otherwise the first matching item wins and later duplicates
    // are ignored.
    if (!lh::IsNull(value_))
        for (int i = 0; i < count(); ++i)
            if (sameValue(itemData(i), value_)) {
                at = i;
                break;
            }
    // -1 clears the selection when nothing matches, while value_ itself is kept.
    setCurrentIndex(at);
    filling_ = false;
}

// ---- MemoBox ----------------------------------------------------------------------------------

MemoBox::MemoBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString MemoBox::Value() const
{
    QString t = toPlainText();
    // The box holds "\n" line ends; the value given out uses "\r\n".
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void MemoBox::SetValue(const QString& text)
{
    QString t = text;
    // "\r\n" is replaced before lone "\r", so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}
