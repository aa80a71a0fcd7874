/*
 * Checks a write against what the clerk was shown, then carries it out, and builds the clerk's
 * messages when it is refused. A ShownRow gathers, for each column, the value shown and, for a
 * written column, the value to write. compareShown reads those columns by key inside the caller's
 * transaction and reports Same, Changed or Deleted. WriteShown then issues one UPDATE of the
 * written columns. SaveShown runs both in one transaction, declaring a shared write only when none
 * is current. AddedLines matches the shown and typed texts line by line to pick out what the clerk
 * added.
 */
#include "platform/db/shownrow.h"

#include "platform/db/connection_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow_p.h"
#include "platform/runtime/variant.h"

#include <algorithm>
#include <optional>

namespace lh::db {

namespace {

// An invalid QVariant and a Null count alike here, so SameShownValue treats Null and Empty as the
// same value.
bool blank(const QVariant& v) { return !v.isValid() || lh::IsNull(v); }

// A comparison made before the write's transaction began proves nothing
// about what the write finds: another workstation may write in between.
void requireTransaction(Connection& db)
{
    if (!db.inTransaction())
        throw lh::Error(ErrNotInTransaction, QStringLiteral("Data.ShownRow"),
                        QStringLiteral("What the clerk was shown is compared inside the write's own transaction."));
}

QString keyTerm(const ShownRow& row)
{
    // A key column named rowid, in any letter case, is written bare rather than quoted as a column
    // name; any other key column is quoted.
    return row.keyColumn().compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ? QStringLiteral("rowid")
                                                                                        : sqltext::quotedName(row.keyColumn());
}

} // namespace

ShownRow::ShownRow(QString table, QString keyColumn, QVariant key)
    : table_(std::move(table)), keyColumn_(std::move(keyColumn)), key_(std::move(key))
{
}

// Looks names up without regard to case, so change and depends on the same column update a single
// entry instead of adding two.
ShownRow::Column& ShownRow::column(const QString& name)
{
    for (Column& c : columns_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    // A new column starts with nothing shown and is not written; change or depends then fills it
    // in.
    columns_.append(Column{name, QVariant(), QVariant(), false});
    return columns_.last();
}

ShownRow& ShownRow::change(const QString& name, const QVariant& shown, const QVariant& value)
{
    Column& c = column(name);
    c.shown = shown;
    c.value = value;
    c.written = true;
    return *this;
}

// Leaves written and value as they were, so depends after change on the same column only replaces
// the shown value and the column is still written.
ShownRow& ShownRow::depends(const QString& name, const QVariant& shown)
{
    Column& c = column(name);
    c.shown = shown;
    return *this;
}

bool ShownRow::writes() const
{
    for (const Column& c : columns_)
        if (c.written)
            return true;
    return false;
}

QVariant ShownRow::shown(const QString& name) const
{
    for (const Column& c : columns_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c.shown;
    return QVariant();
}

bool SameShownValue(const QVariant& shown, const QVariant& stored, FieldType type)
{
    // When either side is blank, they match only when both are: Null against Empty matches, but
    // Null against 0 or "" does not.
    if (blank(shown) || blank(stored))
        return blank(shown) == blank(stored);
    try {
        switch (type) {
        case FieldType::Currency:
            return asCurrency(shown) == asCurrency(stored);
        case FieldType::Date:
            return asDate(shown) == asDate(stored);
        case FieldType::Boolean:
            return asFlag(shown) == asFlag(stored);
        case FieldType::Text:
        case FieldType::Memo:
            return shown.toString() == stored.toString();
        default:
            break;
        }
        // Numbers and the rest: as the column holds them.
        const QVariant a = coerceForField(shown, type);
        if (a.canConvert<double>() && stored.canConvert<double>() && a.typeId() != QMetaType::QString &&
            stored.typeId() != QMetaType::QString)
            return a.toDouble() == stored.toDouble();
        return a == stored;
    } catch (const lh::Error&) {
        return false; // what was shown cannot be what the column holds
    }
}

ShownCheck CompareShown(Connection& db, const ShownRow& row) { return compareShown(db, row, true); }

void ComparedAsShown(Connection& db)
{
    requireTransaction(db);
    // Records the comparison with an empty table name, as the reading that made it may cover
    // several rows.
    noteShownCompared(db.data().get(), QString());
}

ShownCheck compareShown(Connection& db, const ShownRow& row, bool asShown)
{
    requireTransaction(db);
    if (asShown)
        noteShownCompared(db.data().get(), row.table());
    // Columns are selected in the order they were added, so st.value(i) lines up with
    // row.columns().at(i).
    QStringList names;
    for (const ShownRow::Column& c : row.columns())
        names << sqltext::quotedName(c.name);
    // With no columns, SELECT 1 still tests whether the row exists, so a deleted row is reported
    // as Deleted.
    if (names.isEmpty())
        names << QStringLiteral("1");
    const RowsAsStored asStored;
    Statement st(db, sqltext::own(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                      .arg(names.join(QStringLiteral(", ")), sqltext::quotedName(row.table()), keyTerm(row))));
    st.bind(1, row.key());
    ShownCheck check;
    // No row holds the key, so the result is Deleted with stored and changed both left empty.
    if (!st.step()) {
        check.status = ShownCheck::Deleted;
        return check;
    }
    check.stored = st.row();
    // A column counts as changed only when the stored value differs from the shown one and, for a
    // written column, also from the value to be written. For example, shown "A", writing "B" and
    // now storing "B" is not a change.
    for (int i = 0; i < row.columns().size(); ++i) {
        const ShownRow::Column& c = row.columns().at(i);
        const QVariant now = st.value(i);
        // What another workstation stored is lost only when it differs from
        // what the write puts there.
        if (!SameShownValue(c.shown, now, st.columnType(i)) && !(c.written && SameShownValue(c.value, now, st.columnType(i))))
            check.changed << c.name;
    }
    // Status stays Same unless at least one column was listed.
    if (!check.changed.isEmpty())
        check.status = ShownCheck::Changed;
    return check;
}

std::optional<Row> ReadStoredRow(Connection& db, const QString& table, const QString& keyColumn, const QVariant& key,
                                 const QStringList& columns)
{
    QStringList names;
    for (const QString& c : columns)
        names << sqltext::quotedName(c);
    const RowsAsStored asStored;
    // Builds a temporary ShownRow only so the key term, bare rowid or a quoted column, is chosen
    // the same way as in the comparison.
    return db.row(sqltext::own(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                   .arg(names.join(QStringLiteral(", ")), sqltext::quotedName(table), keyTerm(ShownRow(table, keyColumn, key)))),
                  {key});
}

// Only written columns go into SET, in the order they were added. Their values are bound in that
// order, with the key last to fill the WHERE placeholder.
qint64 WriteShown(Connection& db, const ShownRow& row)
{
    QStringList sets;
    QVariantList params;
    for (const ShownRow::Column& c : row.columns())
        if (c.written) {
            sets << sqltext::quotedName(c.name) + QStringLiteral("=?");
            params << c.value;
        }
    // With nothing to write, no statement runs and 0 is returned.
    if (sets.isEmpty())
        return 0;
    params << row.key();
    return db.execute(sqltext::own(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                       .arg(sqltext::quotedName(row.table()), sets.join(QStringLiteral(", ")), keyTerm(row))),
                      params);
}

ShownCheck SaveShown(Connection& db, const ShownRow& row)
{
    // A scope declared as SaveShown is opened only when no shared write is current, so an outer
    // declaration is not replaced. It is destroyed after the transaction, on return.
    std::optional<SharedWrite::Scope> writing;
    if (!SharedWrite::current())
        writing.emplace(DeclaredWrites::SaveShown);
    Transaction tx(db);
    ShownCheck check = CompareShown(db, row);
    // Returns before WriteShown and commit, so a Changed or Deleted result writes nothing.
    if (!check.same())
        return check;
    WriteShown(db, row);
    tx.commit();
    return check;
}

QString ChangedElsewhereText(const QString& what)
{
    return QStringLiteral("This %1 was changed at another workstation since it was shown.\r\n\r\n"
                          "Nothing was saved. Each box it changed shows what is stored now; what you typed "
                          "elsewhere is kept. Please check it before saving again.")
        .arg(what);
}

namespace {

QStringList linesOf(const QString& text)
{
    // CR LF is replaced first so it does not become two breaks, then lone CRs are replaced, then
    // the text is split on LF. An empty text gives one empty line.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
}

} // namespace

QStringList AddedLines(const QString& shown, const QString& typed)
{
    const QStringList was = linesOf(shown);
    const QStringList now = linesOf(typed);
    // The longest run of lines both keep in order; what `now` holds besides
    // it was added.
    const qsizetype n = was.size(), m = now.size();
    // kept[i][j] is the length of the longest run of lines that was[i..] and now[j..] share in
    // order. The extra zero row and column end the recurrence.
    QList<QList<int>> kept(n + 1, QList<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            kept[i][j] = was.at(i) == now.at(j) ? kept[i + 1][j + 1] + 1 : std::max(kept[i + 1][j], kept[i][j + 1]);
    QStringList added;
    qsizetype i = 0, j = 0;
    // Equal lines are consumed together. Otherwise a shown line is skipped when that loses no
    // shared length, and failing that the typed line is added. For shown "a\nb" and typed
    // "a\nx\nb", this gives ["x"].
    while (j < m) {
        if (i < n && was.at(i) == now.at(j)) {
            ++i;
            ++j;
        } else if (i < n && kept[i + 1][j] >= kept[i][j + 1]) {
            ++i;
        } else {
            added << now.at(j++);
        }
    }
    // A last line left empty (the text ended with a line break) adds nothing.
    while (!added.isEmpty() && added.last().isEmpty() && now.last().isEmpty())
        added.removeLast();
    return added;
}

QString ChangedElsewhereText(const QString& what, const QList<TypedOver>& typed)
{
    QString text = ChangedElsewhereText(what);
    if (typed.isEmpty())
        return text;
    text += QStringLiteral("\r\n\r\nWhat you typed where the stored value shows now, to type in again if it is still wanted "
                           "(it is on the clipboard too, to paste with Ctrl+V):");
    for (const TypedOver& t : typed)
        text += QStringLiteral("\r\n%1: %2").arg(t.box, AddedLines(t.shown, t.typed).join(QStringLiteral("\r\n    ")));
    return text;
}

QString TypedOverClipboardText(const QList<TypedOver>& typed)
{
    QStringList parts;
    for (const TypedOver& t : typed) {
        const QString lines = AddedLines(t.shown, t.typed).join(QStringLiteral("\r\n"));
        // A box's name is put before its lines only when there is more than one box. Parts are
        // separated by a blank line, and an empty list gives an empty string.
        parts << (typed.size() > 1 ? t.box + QStringLiteral(":\r\n") + lines : lines);
    }
    return parts.join(QStringLiteral("\r\n\r\n"));
}

QString DeletedElsewhereText(const QString& what)
{
    return QStringLiteral("This %1 has been deleted at another workstation.").arg(what);
}

} // namespace lh::db
