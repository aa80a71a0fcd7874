/*
 * Runs a one-row query on a connection the caller opened and joins the first row into one
 * "|"-separated text, with each column's item chosen by its field type. GetSQLValueChecked does
 * the work without any box and reports Found, NoRow or Failed. GetSQLValue wraps it in a retry
 * loop with the error box, and GSV returns that text as a variant. SetDataControls is separate: it
 * points a form's data sources at a database and then refreshes them.
 */
#include "toolvane/bf_lookups.h"

#include "platform/db/datasource.h"
#include "platform/db/values.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"
#include "toolvane/formsutil.h"

#include <cmath>

namespace tv {

namespace {

// Invariant number text as the library writes it: the runtime's number
// text without a leading zero before the point (0.5 -> ".5").
QString numberItem(double d)
{
    QString s = lh::NumberText(d);
    // Only a leading "0." or "-0." is trimmed, so -0.25 becomes "-.25" and 10.5 keeps its digits.
    if (s.startsWith(QLatin1String("0.")))
        s = s.mid(1);
    else if (s.startsWith(QLatin1String("-0.")))
        s = QLatin1Char('-') + s.mid(2);
    return s;
}

// One field's item; nullopt for a type that gives no item.
std::optional<QString> item(const QVariant& v, lh::db::FieldType type)
{
    using lh::db::FieldType;
    // An invalid variant counts as Null, so an unread column gives the empty item for every type
    // that has items.
    const bool null = !v.isValid() || lh::IsNull(v);
    switch (type) {
    case FieldType::Boolean:
        return null ? QString() : (v.toBool() ? QStringLiteral("-1") : QStringLiteral("0"));
    case FieldType::Date:
        if (null)
            return QString();
        // A date that arrives as text instead of a QDateTime is passed on trimmed, not
        // reformatted.
        return v.typeId() == QMetaType::QDateTime ? lh::GeneralDate(v.toDateTime()) : v.toString().trimmed();
    case FieldType::Text:
    case FieldType::Memo:
        return null ? QString() : v.toString().trimmed();
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Decimal:
    case FieldType::BigInt:
        if (null)
            return QString();
        // A numeric column may hold money or text; text is passed on trimmed as it stands, not
        // rewritten as a number.
        if (v.typeId() == qMetaTypeId<lh::Currency>())
            return numberItem(v.value<lh::Currency>().toDouble());
        if (v.typeId() == QMetaType::QString)
            return v.toString().trimmed();
        return numberItem(v.toDouble());
    case FieldType::Binary:
    case FieldType::LongBinary:
    case FieldType::Guid:
        return std::nullopt;
    case FieldType::Unknown:
        // Unknown types leave the switch and are judged below by the value the column holds.
        break;
    }
    // an expression: by what it holds
    if (null)
        return QString();
    // A numeric expression such as Count(*) giving 3 becomes "3", and 0.5 becomes ".5".
    if (lh::isNumberType(v))
        return numberItem(v.toDouble());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return std::nullopt;
    default:
        if (v.typeId() == qMetaTypeId<lh::Currency>())
            return numberItem(v.value<lh::Currency>().toDouble());
        if (v.typeId() == QMetaType::QDateTime)
            return lh::GeneralDate(v.toDateTime());
        return v.toString().trimmed();
    }
}

} // namespace

SqlLookup BfLookups::GetSQLValueChecked(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params)
{
    SqlLookup r;
    if (!DB.isOpen()) {
        r.status = SqlLookup::Failed;
        r.error = lh::Error::objectNotSet(QStringLiteral("GetSQLValue"));
        return r;
    }
    try {
        lh::db::Statement st(DB, SQL);
        st.bindAll(Params);
        // No row leaves status NoRow with empty text, which GetSQLValue returns as "".
        if (!st.step())
            return r;
        QString out;
        int items = 0;
        for (int i = 0; i < st.columnCount(); ++i) {
            if (auto it = item(st.value(i), st.columnType(i))) {
                // Each item takes a trailing "|": the items "5" and "" make "5||", and the chop
                // leaves "5|".
                out += *it + QLatin1Char('|');
                ++items;
            }
        }
        // A row in which no column gave an item, such as an all-binary row, is a failure rather
        // than empty text; a query with no columns yields "".
        if (items == 0 && st.columnCount() > 0)
            throw lh::Error::invalidProcedureCall(QStringLiteral("GetSQLValue"));
        out.chop(1);
        r.text = out.trimmed();
        r.status = SqlLookup::Found;
    } catch (const lh::Error& e) {
        r.status = SqlLookup::Failed;
        r.error = e;
    }
    return r;
}

QString BfLookups::GetSQLValue(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params)
{
    if (!DB.isOpen()) {
        lh::MsgBox(QStringLiteral("GetSQLValue Error: No DB set!"), lh::vbCritical, QStringLiteral("GetSQLValue Error!"));
        return QString();
    }
    // Each pass reruns the whole query, so a Retry never mixes pieces of two runs.
    while (true) {
        const SqlLookup r = GetSQLValueChecked(SQL, DB, Params);
        if (!r.failed())
            return r.text;
        // Never a box while a transaction is open: the caller's transaction
        // rolls back before anyone is asked.
        if (DB.inTransaction())
            throw r.error;
        const QString text = QStringLiteral("Error in Toolvane Function GetSQLValue \r\nSQL String=") + SQL.text()
            + QStringLiteral("\r\n\r\n") + r.error.description() + QStringLiteral("\r\rSource: ") + r.error.source();
        const int answer = lh::MsgBox(text, lh::vbAbortRetryIgnore | lh::vbCritical,
                                      QStringLiteral("Error:") + QString::number(r.error.number()));
        if (answer == lh::vbRetry)
            continue;
        // Abort also calls MouseNormal; Abort, Ignore and any other answer all end with "".
        if (answer == lh::vbAbort)
            MouseNormal();
        // a failure ends the whole lookup
        return QString();
    }
}

QString BfLookups::GetSQLValue(const lh::db::SqlText& SQL, lh::db::Connection& DB)
{
    // Binds no parameters; the three-argument form does the work.
    return GetSQLValue(SQL, DB, QVariantList());
}

QVariant BfLookups::GSV(const lh::db::SqlText& SQL, lh::db::Connection& DB)
{
    return GetSQLValue(SQL, DB, QVariantList());
}

QVariant BfLookups::GSV(const lh::db::SqlText& SQL, lh::db::Connection& DB, const QVariantList& Params)
{
    return GetSQLValue(SQL, DB, Params);
}

void BfLookups::SetDataControls(QObject* Frm, const QString& DB)
{
    if (!Frm)
        return;
    QList<lh::db::DataSource*> chosen;
    for (lh::db::DataSource* src : Frm->findChildren<lh::db::DataSource*>()) {
        // The tag is upper-cased before the comparison, so "Don't Set" also skips the source.
        if (src->tag().toUpper() == QLatin1String("DON'T SET"))
            continue;
        src->setDatabaseName(DB.isEmpty() ? DefaultDatabasePath : DB);
        chosen << src;
    }
    // Runs only after every chosen source has its new path; a refresh that raises stops the loop.
    for (lh::db::DataSource* src : std::as_const(chosen))
        src->refresh();
}

} // namespace tv
