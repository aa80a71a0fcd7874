// Combo lists read from a table of a database file.

#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kopropertycontrol.h"
#include "controls/gridwell/propertydef_p.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace {

void critical(const QString& text)
{
    lh::MsgBox(text, lh::vbOKOnly | lh::vbCritical, QLatin1String(gw::kControlTitle));
}

// Whether the text holds more than one statement: a ";" outside quotes and
// comments with anything but blanks after it.
bool severalStatements(const QString& sql)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < n && sql[i] != close; ++i) {
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(';')) {
            if (!sql.mid(i + 1).trimmed().isEmpty() && sql.mid(i + 1).trimmed() != QLatin1String(";"))
                return true;
        }
    }
    return false;
}

// The SELECT that reads the source: a table or view of that name (quoted
// as an identifier), or a single statement that the engine reports as
// read-only. Empty when the source is neither.
QString sourceQuery(lh::db::Connection& db, const QString& source)
{
    const QVariant name = db.value(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                                  "AND name = ? COLLATE NOCASE"),
                                   {source.trimmed()});
    if (name.isValid()) {
        QString quoted = name.toString();
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QStringLiteral("SELECT * FROM \"%1\"").arg(quoted);
    }
    if (severalStatements(source))
        return {};
    try {
        lh::db::Statement st(db, source);
        if (st.handle() && sqlite3_stmt_readonly(st.handle()) && st.columnCount() > 0)
            return source;
    } catch (const lh::Error&) {
        // Not a statement at all.
    }
    return {};
}

int columnOf(const lh::db::Statement& st, const QString& name)
{
    for (int i = 0; i < st.columnCount(); ++i)
        if (st.columnName(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    throw lh::Error(3265, QStringLiteral("koPropertyControl"),
                    QStringLiteral("Item not found in this collection: ") + name);
}

} // namespace

void koPropertyControl::fillComboFromTable(Field* f, gw::DefState& st)
{
    if (!QFileInfo(st.db).isFile()) {
        critical(QStringLiteral("Field:") + st.name + QStringLiteral("\r\nCan't find Combo Database File:\r\nFile=") + st.db);
        return;
    }
    if (st.table.isEmpty()) {
        critical(QStringLiteral("Combo Table not defined for:") + st.name);
        return;
    }
    if (st.listField.isEmpty()) {
        critical(QStringLiteral("ListField not defined for:") + st.name);
        return;
    }
    if (!f) // refused by Fields.Add: nothing can be filled
        throw lh::Error::objectNotSet(QLatin1String(gw::kControlTitle));
    // Only read: the database is opened read-only, and the source may only
    // name a table or view or be one read-only statement.
    lh::db::OpenOptions options;
    options.readOnly = true;
    lh::db::Connection db = lh::db::Connection::open(st.db, options);
    const QString sql = sourceQuery(db, st.table);
    if (sql.isEmpty()) {
        // No table, view or read-only statement of that name: the reading
        // ends with the error report (the message above is for a missing TABLE).
        db.close();
        throw lh::Error(lh::db::ErrTableNotFound, QLatin1String(gw::kControlTitle),
                        QStringLiteral("Cannot find the input table or query '%1'.").arg(st.table));
    }
    {
        lh::db::Statement rs(db, sql);
        const int list = columnOf(rs, st.listField);
        const int key = st.valueField.isEmpty() ? -1 : columnOf(rs, st.valueField);
        while (rs.step()) {
            const QString display = gw::textOf(rs.value(list));
            QString k;
            if (key < 0) {
                --st.autoKey;
                k = QString::number(st.autoKey);
            } else {
                k = gw::textOf(rs.value(key));
            }
            f->DropDownValues().Add(k, display);
        }
    }
    db.close();
    f->setValue(st.value);
}
