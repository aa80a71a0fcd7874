/*
 * Checks whether a box's value would be accepted by a database column, and ties boxes to columns.
 * ColumnOf reads a column's definition. ColumnRefusal maps empty text with ColumnValue, coerces it
 * as the recordset would, checks text length and builds the refusal message. BoxFitsColumn reads
 * the box's value when none is given and shows that message at the box. A tie is a child object
 * named lhColumnTie on the box; BoxesFitTheirColumns walks a window's ties and stops at the first
 * refusal.
 */
#include "levyhall/shell/rules/columncheck.h"

#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/values.h"
#include "platform/runtime/takestext.h"
#include "platform/ui/entryboxes.h"

#include <QMetaProperty>
#include <QWidget>

namespace {

// What a column of this type takes, said of the box named `box`.
QString whatColumnTakes(const QString& box, const lh::db::FieldInfo& field)
{
    using lh::db::FieldType;
    const auto whole = [&](qint64 lo, qint64 hi) { return lh::WholeNumberText(box, lo, hi); };
    // Byte, Integer and Long get a whole-number message with their type's limits; the other
    // numeric types get the general number message.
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
    // Types not listed above get this general message.
    return QStringLiteral("%1 cannot hold what was typed.").arg(box);
}

} // namespace

QVariant ColumnValue(const QVariant& shown, const lh::db::FieldInfo& column)
{
    // Empty text becomes an empty string for text columns and null for others, so an empty date
    // box is null rather than a failed conversion.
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
        // A coercion error counts as refusal; a text column with size 0 gets no length check.
        const QVariant v = lh::db::coerceForField(ColumnValue(value, column), column.type);
        // Example: size 10 and 11 characters typed gives "Name holds at most 10 characters." when
        // the caption is Name.
        takes = !(column.type == lh::db::FieldType::Text && column.size > 0 && v.typeId() == QMetaType::QString &&
                  v.toString().size() > column.size);
    } catch (const lh::Error&) {
        takes = false;
    }
    if (takes)
        return std::nullopt;
    // With no fallback given, the column's name stands as the caption.
    return whatColumnTakes(lh::BoxCaption(box, fallback.isEmpty() ? column.name : fallback), column);
}

lh::db::FieldInfo ColumnOf(lh::db::Connection& db, const QString& table, const QString& column)
{
    // Names match case-insensitively, and the first match wins.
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
    // Reached only when the table has no such column; the error names "table.column".
    lh::db::raise(lh::db::ErrItemNotFound, QStringLiteral("ColumnOf"), table + QLatin1Char('.') + column);
}

bool BoxFitsColumn(QWidget* box, lh::db::Connection& db, const QString& table, const QString& column,
                   const QString& title, const QVariant& value)
{
    QVariant shown = value;
    // With no value given, the box's user property is read (a line edit's text); without a box the
    // invalid value is checked as it is.
    if (!shown.isValid() && box)
        if (const QMetaProperty up = box->metaObject()->userProperty(); up.isValid())
            shown = up.read(box);
    // The column name serves as the caption when the box has none.
    const auto why = ColumnRefusal(box, shown, ColumnOf(db, table, column), column);
    if (!why)
        return true;
    lh::RefuseAtBox(box, *why, title);
    return false;
}

// ---- boxes tied to their columns ---------------------------------------------------------

namespace {

// The tie a box carries as a child of its own (gone with the box).
class ColumnTieOf : public QObject {
public:
    ColumnTieOf(QWidget* box, ColumnTie tie, std::function<QVariant()> value)
        : QObject(box), tie(std::move(tie)), value(std::move(value))
    {
        setObjectName(QStringLiteral("lhColumnTie"));
    }
    ColumnTie tie;
    std::function<QVariant()> value;
};

ColumnTieOf* tieObject(const QWidget* box)
{
    return box ? box->findChild<ColumnTieOf*>(QStringLiteral("lhColumnTie"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void TieToColumn(QWidget* box, const QString& table, const QString& column, std::function<QVariant()> value)
{
    // Removes any earlier tie first, so a box carries at most one.
    delete tieObject(box);
    // Parented to the box, so the tie is deleted with it.
    new ColumnTieOf(box, {table, column}, std::move(value));
}

std::optional<ColumnTie> TieOf(const QWidget* box)
{
    if (const ColumnTieOf* t = tieObject(box))
        return t->tie;
    return std::nullopt;
}

QList<QWidget*> TiedBoxes(const QWidget* window)
{
    QList<QWidget*> out;
    if (!window)
        return out;
    // Not the boxes of a dialog the window owns: that is a window of its own.
    for (ColumnTieOf* t : window->findChildren<ColumnTieOf*>(QStringLiteral("lhColumnTie")))
        if (auto* box = static_cast<QWidget*>(t->parent()); box->window() == window)
            out << box;
    return out;
}

bool BoxFitsItsColumn(QWidget* box, lh::db::Connection& db, const QString& title)
{
    const ColumnTieOf* t = tieObject(box);
    // An untied box passes; a tie's value function, when set, supplies the value, and otherwise
    // the box's user property is read.
    return !t || BoxFitsColumn(box, db, t->tie.table, t->tie.column, title, t->value ? t->value() : QVariant());
}

bool BoxesFitTheirColumns(QWidget* window, lh::db::Connection& db, const QString& title, QWidget** refused)
{
    for (QWidget* box : TiedBoxes(window)) {
        // Boxes are checked in TiedBoxes order; the first refused box is reported through refused
        // when that pointer is given.
        if (!BoxFitsItsColumn(box, db, title)) {
            if (refused)
                *refused = box;
            return false;
        }
    }
    return true;
}
