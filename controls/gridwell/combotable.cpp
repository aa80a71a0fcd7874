// Combo lists read from a table of a database file.

#include "controls/gridwell/editors/kocombofield.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kopropertycontrol.h"
#include "controls/gridwell/propertydef_p.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QFileInfo>

namespace {

void critical(const QString& text)
{
    lh::MsgBox(text, lh::vbOKOnly | lh::vbCritical, QLatin1String(gw::kControlTitle));
}

// The SELECT that reads the source: a table or view of that name (quoted
// as an identifier), or a single statement that the data layer reports
// as only reading. Empty when the source is neither.
lh::db::SqlText sourceQuery(lh::db::Connection& db, const QString& source)
{
    const QVariant name = db.value("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND name = ? COLLATE NOCASE",
                                   {source.trimmed()});
    if (name.isValid()) {
        return "SELECT * FROM " + lh::db::quoteName(name.toString());
    }
    try {
        // The data layer refuses a text of several statements (3142).
        // The definition's own statement, run only when it only reads.
        const lh::db::SqlText statement = lh::db::SqlText::fromOutside(source);
        lh::db::Statement st(db, statement);
        if (st.readsOnly() && st.columnCount() > 0)
            return statement;
    } catch (const lh::Error&) {
        // Not a statement at all, or more than one.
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
    const lh::db::SqlText sql = sourceQuery(db, st.table);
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
        // Read whole first, then put into the list at once.
        QList<koComboLine> lines;
        while (rs.step()) {
            koComboLine l;
            l.text = gw::textOf(rs.value(list));
            if (key < 0) {
                --st.autoKey;
                l.keyText = QString::number(st.autoKey);
            } else {
                l.keyText = gw::textOf(rs.value(key));
            }
            lines.append(std::move(l));
        }
        f->DropDownValues().AddAll(std::move(lines));
    }
    db.close();
    f->setValue(st.value);
}
