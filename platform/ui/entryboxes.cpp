#include "platform/ui/entryboxes.h"

#include "platform/runtime/convert.h"
#include "platform/ui/prompter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>

namespace lh {

namespace {

QString digitsOf(const QString& part)
{
    QString s;
    for (QChar c : part)
        if (c.isDigit())
            s.append(c);
    return s;
}

// Selects the box once the click that gave it the focus is released.
class ClickSelects : public QObject {
public:
    explicit ClickSelects(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            armed_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::MouseButtonRelease:
            // The press placed the cursor where it fell; a drag selected.
            if (armed_ && !box_->hasSelectedText())
                SelectEntry(box_);
            armed_ = false;
            break;
        case QEvent::FocusOut:
            armed_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* box_;
    bool armed_ = false;
};

// The one way a box takes a date (TakeDates).
class TakesDates : public QObject {
public:
    explicit TakesDates(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A box being destroyed is a QLineEdit no more: its focus leaving
        // then is no date's business.
        if (watched != box_ || !qobject_cast<QLineEdit*>(watched))
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const bool begins = !IsTakingDate(box_);
            if (begins)
                box_->setInputMask(DateEntryMask());
            // The box's own handling first: it puts in its edit text, and a
            // Tab into a masked box puts the cursor on the first blank.
            // Then the date is selected, so what is typed replaces it.
            static_cast<QObject*>(box_)->event(event);
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            const bool byKeyOrProgram = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
                                        r == Qt::ShortcutFocusReason || r == Qt::OtherFocusReason;
            if (byKeyOrProgram || (begins && r != Qt::MouseFocusReason))
                SelectEntry(box_);
            return true;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                box_->setInputMask(QString()); // the box shows its display text next
            return false;
        }
        case QEvent::KeyPress:
            // The mask would refuse such a key only after taking out the
            // selection: the date would be gone.
            return !TakesDateKey(static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    QLineEdit* box_;
};

} // namespace

void TakeDates(QLineEdit* box)
{
    new TakesDates(box);
    SelectOnClick(box); // installed after: it sees the focus come before the date is selected
}

bool IsTakingDate(const QLineEdit* box) { return !box->inputMask().isEmpty(); }

QString DateEntryMask() { return QStringLiteral("99/99/9999;_"); }

QDate DateOfEntry(const QString& text)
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

bool IsBlankEntry(const QString& text) { return digitsOf(text).isEmpty(); }

bool TakesDateKey(const QKeyEvent* e)
{
    const QString t = e->text();
    const bool types = t.size() == 1 && t.at(0).isPrint() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!types)
        return true;
    const QChar c = t.at(0);
    return (c >= u'0' && c <= u'9') || c == u'/';
}

void SelectEntry(QLineEdit* box)
{
    if (IsBlankEntry(box->displayText()) && !box->inputMask().isEmpty())
        box->setCursorPosition(0);
    else
        box->selectAll();
}

void SelectOnClick(QLineEdit* box) { new ClickSelects(box); }

void RefuseAtBox(QWidget* box, const QString& text, const QString& title, int style)
{
    MsgBox(text, style, title);
    if (!box)
        return;
    // A box on a page of tabs not shown: its page is shown first.
    for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(box))
                    tabs->setCurrentIndex(i);
    box->setFocus();
}

} // namespace lh
