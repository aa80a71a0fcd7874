/*
 * Checks a value meant for a database column and, when the column would refuse it, builds a
 * message naming the box the way the clerk sees it. BoxFitsColumn looks the column up with
 * ColumnOf, reads the box's own value when none is given, and asks ColumnRefusal. ColumnRefusal
 * converts the value as the recordset would and, on refusal, joins whatColumnTakes with the name
 * from boxCaption. That name comes from the accessible name, a buddy label, or the label placed
 * before the box in its layout, in that order, before any fallback.
 */
#include "levyhall/navigation/columncheck.h"

#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/values.h"
#include "platform/runtime/format.h"
#include "platform/runtime/takestext.h"
#include "platform/ui/entryboxes.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QWidget>

namespace {

// The label's text as the clerk reads it: no accelerator mark, no colon.
QString captionOf(const QLabel* label)
{
    // Example: "&Amount due:" gives "Amount due".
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
    // indexOf finds only direct items; when the box is not one, the loop at the end searches the
    // nested layouts.
    const int at = layout->indexOf(const_cast<QWidget*>(box));
    if (at >= 0) {
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            // Only the cell directly to the left in the same row counts; a box in the first column
            // gets no label here.
            const QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            return left ? qobject_cast<const QLabel*>(left->widget()) : nullptr;
        }
        if (const auto* form = qobject_cast<const QFormLayout*>(layout))
            return qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(box)));
        // In a row or column layout the item just before the box counts, whether it lies to the
        // left or above; a spacer there has no widget and gives null.
        if (qobject_cast<const QBoxLayout*>(layout) && at > 0)
            return qobject_cast<const QLabel*>(layout->itemAt(at - 1)->widget());
        return nullptr;
    }
    // Only layouts nested in this one are searched, not the layouts of child widgets; the first
    // label found wins.
    for (int i = 0; i < layout->count(); ++i)
        if (const QLabel* found = labelBefore(layout->itemAt(i)->layout(), box))
            return found;
    return nullptr;
}

// The name the clerk knows a box by.
QString boxCaption(const QWidget* box, const QString& fallback)
{
    if (!box)
        return fallback;
    if (!box->accessibleName().isEmpty())
        return box->accessibleName();
    // A buddy anywhere in the window counts; the first one in findChildren order with a non-empty
    // caption is used.
    for (const QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box && !captionOf(label).isEmpty())
            return captionOf(label);
    if (const QWidget* parent = box->parentWidget())
        if (const QLabel* label = labelBefore(parent->layout(), box); label && !captionOf(label).isEmpty())
            return captionOf(label);
    return fallback;
}

// What a column of this type takes, said of the box named `box`.
QString whatColumnTakes(const QString& box, const lh::db::FieldInfo& field)
{
    using lh::db::FieldType;
    const auto whole = [&](qint64 lo, qint64 hi) {
        // Both bounds go through lh::Format with the #,##0 pattern, so a Byte column reads as a
        // whole number from 0 to 255.
        const QString f = QStringLiteral("#,##0");
        return QStringLiteral("%1 takes a whole number from %2 to %3.").arg(box, lh::Format(lo, f), lh::Format(hi, f));
    };
    switch (field.type) {
    case FieldType::Date:
        return lh::TakesText(lh::Takes::Date, box);
    case FieldType::Currency:
        return lh::TakesText(lh::Takes::Amount, box);
    case FieldType::Byte:
        return whole(0, 255);
    case FieldType::Integer:
        return whole(-32768, 32767);
    case FieldType::Long:
        return whole(-2147483648LL, 2147483647LL);
    case FieldType::BigInt:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Decimal:
        return lh::TakesText(lh::Takes::Number, box);
    case FieldType::Boolean:
        return QStringLiteral("%1 takes Yes or No.").arg(box);
    case FieldType::Text:
        return QStringLiteral("%1 holds at most %2 characters.").arg(box).arg(field.size);
    default:
        break;
    }
    // Any type not listed above gets this general sentence.
    return QStringLiteral("%1 cannot hold what was typed.").arg(box);
}

} // namespace

QVariant ColumnValue(const QVariant& shown, const lh::db::FieldInfo& column)
{
    // A cleared box shows an empty string: for a text column it stays an empty QString, for any
    // other column it becomes a null value. Every other value passes unchanged.
    if (shown.typeId() == QMetaType::QString && shown.toString().isEmpty())
        return lh::db::isTextType(column.type) ? QVariant(QString()) : QVariant::fromValue(nullptr);
    return shown;
}

std::optional<QString> ColumnRefusal(const QWidget* box, const QVariant& value, const lh::db::FieldInfo& column,
                                     const QString& fallback)
{
    // As the recordset converts a value written into the column.
    bool takes = true;
    try {
        // coerceForField reports a value the column type cannot take by throwing lh::Error; other
        // exceptions are not caught and reach the caller.
        const QVariant v = lh::db::coerceForField(ColumnValue(value, column), column.type);
        // A converted text longer than the column's size is refused as well: with size 10, eleven
        // characters are refused; a size of 0 sets no limit.
        takes = !(column.type == lh::db::FieldType::Text && column.size > 0 && v.typeId() == QMetaType::QString &&
                  v.toString().size() > column.size);
    } catch (const lh::Error&) {
        takes = false;
    }
    if (takes)
        return std::nullopt;
    // The fallback, or the column's name when it is empty, is used only when the box gives no
    // caption of its own.
    return whatColumnTakes(boxCaption(box, fallback.isEmpty() ? column.name : fallback), column);
}

lh::db::FieldInfo ColumnOf(lh::db::Connection& db, const QString& table, const QString& column)
{
    // The table's field definitions are read on every call; the first name that matches regardless
    // of case wins, and its own spelling goes into name and origin.
    for (const lh::db::FieldDef& f : lh::db::fieldDefs(db, table))
        if (f.name.compare(column, Qt::CaseInsensitive) == 0) {
            lh::db::FieldInfo info;
            info.name = f.name;
            info.type = f.type;
            info.size = f.size;
            info.table = table;
            info.origin = f.name;
            info.required = f.required;
            info.allowZeroLength = f.allowZeroLength;
            info.autoNumber = f.isAutoNumber();
            return info;
        }
    // With no match, ErrItemNotFound is raised naming table.column, and BoxFitsColumn lets it
    // through to its caller.
    lh::db::raise(lh::db::ErrItemNotFound, QStringLiteral("ColumnOf"), table + QLatin1Char('.') + column);
}

bool BoxFitsColumn(QWidget* box, lh::db::Connection& db, const QString& table, const QString& column,
                   const QString& title, const QVariant& value)
{
    QVariant shown = value;
    // With no value given, the box's USER property, such as a line edit's text, is what gets
    // checked.
    if (!shown.isValid() && box)
        if (const QMetaProperty up = box->metaObject()->userProperty(); up.isValid())
            shown = up.read(box);
    // The column name is passed as the fallback, so a box with no label or accessible name is
    // named after its column.
    const auto why = ColumnRefusal(box, shown, ColumnOf(db, table, column), column);
    if (!why)
        return true;
    // The message is shown at the box under the caller's title before false is returned.
    lh::RefuseAtBox(box, *why, title);
    return false;
}
