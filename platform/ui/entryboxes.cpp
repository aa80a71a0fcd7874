#include "platform/ui/entryboxes.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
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

// The label's text as the clerk reads it: no accelerator mark, no colon.
QString captionOf(const QLabel* label)
{
    QString t = label->text();
    t.remove(QLatin1Char('&'));
    t = t.trimmed();
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

// The label placed before `box` in the layout that holds it: the cell to
// its left in a grid, its row's label in a form, the item before it in a row.
const QLabel* labelBefore(const QLayout* layout, const QWidget* box)
{
    if (!layout)
        return nullptr;
    const int at = layout->indexOf(const_cast<QWidget*>(box));
    if (at >= 0) {
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            const QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            return left ? qobject_cast<const QLabel*>(left->widget()) : nullptr;
        }
        if (const auto* form = qobject_cast<const QFormLayout*>(layout))
            return qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(box)));
        if (qobject_cast<const QBoxLayout*>(layout) && at > 0)
            return qobject_cast<const QLabel*>(layout->itemAt(at - 1)->widget());
        return nullptr;
    }
    for (int i = 0; i < layout->count(); ++i)
        if (const QLabel* found = labelBefore(layout->itemAt(i)->layout(), box))
            return found;
    return nullptr;
}

// The name the clerk knows a box by (BoxCaption).
QString boxCaption(const QWidget* box, const QString& fallback)
{
    if (!box)
        return fallback;
    if (!box->accessibleName().isEmpty())
        return box->accessibleName();
    for (const QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box && !captionOf(label).isEmpty())
            return captionOf(label);
    // The label before it, or before the row that holds it (a box with its
    // browse button).
    for (const QWidget* w = box; w && !w->isWindow(); w = w->parentWidget())
        if (const QWidget* parent = w->parentWidget())
            if (const QLabel* label = labelBefore(parent->layout(), w); label && !captionOf(label).isEmpty())
                return captionOf(label);
    return fallback;
}

// What a box of money, a date or a number takes, as a child of its own
// (gone with the box).
class EntryMark : public QObject {
public:
    EntryMark(QWidget* box, Takes what, EntryRefusal refusal) : QObject(box), what(what), refusal(std::move(refusal))
    {
        setObjectName(QStringLiteral("lhEntry"));
    }
    Takes what;
    EntryRefusal refusal;
    EntryRefusal words;
};

EntryMark* entryMark(const QWidget* box)
{
    return box ? box->findChild<EntryMark*>(QStringLiteral("lhEntry"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool typedInto(const QWidget* box)
{
    if (!box->isEnabled())
        return false;
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return !e->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(box))
        return !s->isReadOnly();
    return true;
}

// Selects the box once the click that gave it the focus is released.
class ClickSelects : public QObject {
public:
    explicit ClickSelects(QLineEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QStringLiteral("lhClickSelects"));
        box->installEventFilter(this);
    }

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
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste)) {
                paste();
                return true;
            }
            // The mask would refuse such a key only after taking out the
            // selection: the date would be gone.
            return !TakesDateKey(key);
        }
        case QEvent::ContextMenu: {
            // The box's own menu, its Paste taking a date only.
            QMenu* menu = box_->createStandardContextMenu();
            if (QAction* p = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
                p->disconnect();
                connect(p, &QAction::triggered, this, [this] { paste(); });
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease:
            // The middle button pastes the desktop's selection: a date only.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
                paste(QClipboard::Selection);
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Text dragged over the box is taken as a paste is: a date only.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!box_->isReadOnly() && drag->mimeData()->hasText() && PastedDate(drag->mimeData()->text()).isValid())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            // Dropped, a date takes the box's place whole, never through
            // the mask at the place it fell (07/04/2026 on a box holding a
            // date would make another date of both).
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasText())
                take(drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A date pasted takes the box's place whole; any other text changes
    // nothing.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard) { take(QApplication::clipboard()->text(mode)); }
    void take(const QString& text)
    {
        const QDate d = PastedDate(text);
        if (!d.isValid() || box_->isReadOnly())
            return;
        if (!IsTakingDate(box_))
            box_->setInputMask(DateEntryMask());
        box_->setText(lh::Format(d, lh::formats::Date));
        box_->selectAll();
        emit box_->textEdited(box_->text());
    }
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

QString UnfinishedDate(const QString& masked)
{
    QString s = masked;
    s.remove(QLatin1Char('_'));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s.contains(QRegularExpression(QStringLiteral("\\d"))) ? s : QString();
}

QDate PastedDate(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{8}$"));
    if (digits.match(t).hasMatch())
        return DateOfEntry(t.left(2) + QLatin1Char('/') + t.mid(2, 2) + QLatin1Char('/') + t.mid(4));
    static const QRegularExpression slashes(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    return slashes.match(t).hasMatch() ? DateOfEntry(t) : QDate();
}

QString BoxCaption(const QWidget* box, const QString& fallback) { return boxCaption(box, fallback); }

void TakesEntry(QWidget* box, Takes what, EntryRefusal refusal)
{
    EntryRefusal words;
    if (EntryMark* old = entryMark(box)) {
        words = std::move(old->words); // said again afresh, in the words given it
        delete old;
    }
    auto* mark = new EntryMark(box, what, std::move(refusal));
    mark->words = std::move(words);
    // The figure such a box shows (one it fills in as it takes the focus
    // too) is selected by the click that enters it, as by Tab, so what the
    // clerk types replaces it; a date box selects its own way (TakeDates).
    if (auto* line = qobject_cast<QLineEdit*>(box); line && what != Takes::Date &&
                                                    !line->findChild<ClickSelects*>(QStringLiteral("lhClickSelects"), Qt::FindDirectChildrenOnly))
        new ClickSelects(line);
}

void WordEntry(QWidget* box, EntryRefusal words)
{
    if (EntryMark* m = entryMark(box))
        m->words = std::move(words);
}

std::optional<Takes> EntryOf(const QWidget* box)
{
    if (const EntryMark* m = entryMark(box))
        return m->what;
    return std::nullopt;
}

std::optional<QString> EntryProblem(const QWidget* box)
{
    const EntryMark* m = entryMark(box);
    if (!m || !m->refusal)
        return std::nullopt;
    const QString caption = boxCaption(box, box->objectName());
    std::optional<QString> why = m->refusal(caption);
    if (why && m->words)
        if (std::optional<QString> other = m->words(caption))
            return other;
    return why;
}

QList<QWidget*> Entries(const QWidget* window)
{
    QList<QWidget*> out;
    if (!window)
        return out;
    for (EntryMark* m : window->findChildren<EntryMark*>(QStringLiteral("lhEntry")))
        if (auto* box = static_cast<QWidget*>(m->parent()); box->window() == window && typedInto(box))
            out << box;
    return out;
}

bool EntryTaken(QWidget* box, const QString& title, int style)
{
    if (const std::optional<QString> why = EntryProblem(box)) {
        RefuseAtBox(box, *why, title, style);
        return false;
    }
    return true;
}

bool EntriesTaken(QWidget* window, const QString& title, int style)
{
    for (QWidget* box : Entries(window))
        if (!EntryTaken(box, title, style))
            return false;
    return true;
}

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
