/*
 * Turns a list's setup into the SQL and decisions behind the list editor: the record source, blank
 * and duplicate refusal with an optional change confirmation, reference counting before a delete,
 * wildcard search, and the marker update for new rows. Searches keep their text and a cloned
 * cursor between calls, so F3 starts a search and Shift+F3 continues it without moving the shown
 * list until a match is found. The confirmations are read from the program's stored settings on
 * each check. Every refusal is reported to the clerk by message box before its answer is returned.
 */
#include "levyhall/navigation/frmdatalistrules.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "toolvane/kostring.h"

#include <QRegularExpression>

using lh::db::quoteName;

namespace {

const QString kSource = QStringLiteral("frmDataList");
const QString kCR = QStringLiteral("\r");

QString setting(const lh::Setting& s)
{
    return lh::GetSetting(lh::stored::Program, s);
}

// An ID is treated as absent for a new line and for an invalid or Null value, so no "other row"
// exclusion is added to the duplicate check.
bool isNewOrEmpty(const QVariant& id, bool isNew)
{
    return isNew || !id.isValid() || lh::IsNull(id);
}

} // namespace

DataListSetup ProductLinesSetup()
{
    DataListSetup s;
    s.Title = QStringLiteral("Product Lines");
    s.TableName = QStringLiteral("ProductLines");
    s.Table = QStringLiteral("ProductLines");
    s.SearchField = QStringLiteral("ProductLine");
    s.SortField = QStringLiteral("ProductLine");
    s.ItemName = QStringLiteral("Product Line");
    s.ItemNameP = QStringLiteral("Product Lines");
    s.RefTable1.clear();
    s.RefTable1Field.clear();
    // With no reference tables, CanDelete finds nothing to count and always allows the delete.
    s.RefTableCount = 0;
    s.AllowBlanks = false;
    s.AllowDups = false;
    s.ForceUppercase = true;
    return s;
}

DataListRules::DataListRules(const lh::db::Connection& db) : db_(db) {}

lh::db::SqlText DataListRules::RecordSource() const
{
    if (setup.Table.isEmpty())
        return {};
    lh::db::SqlText order;
    if (!setup.SortField.isEmpty()) {
        // The numeric value first (the leading number, 0 for plain text),
        // then the text itself.
        const lh::db::SqlText f = quoteName(setup.SortField);
        // With values "A", "10" and "2", the casts give 0, 10 and 2, so the order is "A", "2",
        // "10".
        order = " Order By CAST(" + f + " AS REAL), " + f;
    }
    // A whole query is the list's caller's, handed in as its setup's text.
    if (setup.TableName.toUpper().contains(QLatin1String("SELECT")))
        return lh::db::SqlText::fromOutside(setup.TableName) + order;
    return "Select * from " + quoteName(setup.TableName) + order;
}

QString DataListRules::CountText(int rows) const
{
    // Examples: "1 Product Line in List", and "0 Product Lines in List" for none.
    if (rows == 1)
        return QStringLiteral("1 ") + setup.ItemName + QStringLiteral(" in List");
    return QString::number(rows) + QLatin1Char(' ') + setup.ItemNameP + QStringLiteral(" in List");
}

// ---- saving ---------------------------------------------------------------------

bool DataListRules::IsDuplicate(const QString& text, const QVariant& id, bool isNew) const
{
    // A fresh read of the list, so entries other workstations added count too.
    lh::db::Recordset copy = db_.openRecordset(RecordSource(), lh::db::RecordsetType::Snapshot);
    // The match ignores case, so "abc" duplicates "ABC". When an existing line is edited, its own
    // ID is excluded, so changing only the case of an entry is not refused.
    lh::db::SqlText condition = quoteName(setup.SearchField) + "=? COLLATE NOCASE";
    QVariantList params{text};
    if (!isNewOrEmpty(id, isNew)) {
        condition += " AND " + quoteName(QStringLiteral("ID")) + "<>?";
        params << id;
    }
    copy.findFirst(condition, params);
    return !copy.noMatch();
}

DataListRules::SaveCheck DataListRules::CheckSave(QString& text, const QVariant& id, bool isNew) const
{
    // Double quotes are turned into single quotes before any check, and the caller writes the
    // changed text back to the cell.
    text = tv::ko::RepStr(text, QStringLiteral("\""), QStringLiteral("'"), false, true);
    const QString secondLine = isNew ? QStringLiteral("Your New Record will not be added.")
                                     : QStringLiteral("Your Changes will be reversed.");
    // Checked in order: blank (whitespace-only counts as blank), then duplicate, then the
    // confirmation; the first refusal returns.
    if (!setup.AllowBlanks && text.trimmed().isEmpty()) {
        lh::MsgBox(QStringLiteral("Sorry, but blank entries are not allowed in this list.") + kCR + secondLine,
                   lh::vbOKOnly | lh::vbCritical);
        return SaveCheck::Blank;
    }
    if (!setup.AllowDups && IsDuplicate(text, id, isNew)) {
        lh::MsgBox(QStringLiteral("Sorry, but there is already an entry in the list for that item.") + kCR + secondLine,
                   lh::vbOKOnly | lh::vbCritical);
        return SaveCheck::Duplicate;
    }
    // The confirmation is asked only for changes to existing lines; No and Cancel both give
    // Declined.
    if (!isNew && ConfirmChanges()) {
        const int answer = lh::MsgBox(QStringLiteral("Making changes to this data will effect other parts of the database.") +
                                          kCR + QStringLiteral("Do you wish to continue with these changes?"),
                                      lh::vbYesNoCancel | lh::vbCritical);
        if (answer != lh::vbYes)
            return SaveCheck::Declined;
    }
    return SaveCheck::Save;
}

// ---- deleting ---------------------------------------------------------------------

QList<DataListRules::RefCheck> DataListRules::referenceTables() const
{
    const QList<RefCheck> all{{setup.RefTable1, setup.RefTable1Field},
                              {setup.RefTable2, setup.RefTable2Field},
                              {setup.RefTable3, setup.RefTable3Field}};
    // Takes the first RefTableCount of the three pairs, capped at 3; a count of 0 gives none.
    return all.mid(0, qMin<int>(setup.RefTableCount, 3));
}

bool DataListRules::CanDelete(const QVariant& id) const
{
    long total = 0;
    try {
        for (const RefCheck& ref : referenceTables()) {
            // Inside the counted range, a pair with a missing table or field is treated as an
            // error, so the delete is refused rather than going unchecked.
            if (ref.table.isEmpty() || ref.field.isEmpty())
                throw lh::Error(5, kSource, QStringLiteral("A reference table or its field is not named."));
            total += db_.value("Select Count(*) from " + quoteName(ref.table) + " Where " + quoteName(ref.field) + "=?", {id})
                         .toLongLong();
        }
    } catch (const lh::Error& e) {
        // An unchecked entry is not deleted: it may still be in use.
        lh::MsgBox(QStringLiteral("The references to this item could not be checked, so it will not be deleted.") + kCR +
                       e.description(),
                   lh::vbOKOnly | lh::vbCritical);
        return false;
    }
    // Counts are summed over all tables; a single referring row in any of them blocks the delete.
    if (total >= 1) {
        lh::MsgBox(QStringLiteral("Sorry, but there is another item(s) connected to this item."),
                   lh::vbOKOnly | lh::vbCritical);
        return false;
    }
    return true;
}

bool DataListRules::ConfirmDelete() const
{
    // With confirmations off, this answers yes without asking; otherwise only Yes allows the
    // delete.
    if (!ConfirmDeletes())
        return true;
    return lh::MsgBox(QStringLiteral("Deleting this data will effect other parts of the database.") + kCR +
                          QStringLiteral("Do you wish to continue with these changes?"),
                      lh::vbYesNoCancel | lh::vbCritical) == lh::vbYes;
}

// ---- searching ------------------------------------------------------------------------

QString DataListRules::SearchPattern(const QString& text)
{
    QString pattern;
    for (const QChar c : text) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\') + c;
        else
            pattern += c;
    }
    if (!text.contains(QLatin1Char('*')))
        pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    return pattern;
}

lh::db::SqlText DataListRules::SearchCondition() const
{
    return quoteName(setup.SearchField) + " LIKE ? ESCAPE '\\'";
}

bool DataListRules::SearchList(lh::db::Recordset& list)
{
    // A cancelled prompt gives empty text, whose pattern %% matches any non-null value, so the
    // first entry is found.
    searchText_ = lh::prompter()
                      .inputBox(QStringLiteral("Please enter item to search for:"), QStringLiteral("Search List for Item"))
                      .value_or(QString());
    // A clone searches, so the shown list moves only by the bookmark set after a match.
    searchCursor_ = list.clone();
    searchCursor_.findFirst(SearchCondition(), {SearchPattern(searchText_)});
    if (searchCursor_.noMatch()) {
        lh::MsgBox(QStringLiteral("Sorry, that Item was not found in this list."), lh::vbOKOnly);
        return false;
    }
    list.setBookmark(searchCursor_.bookmark());
    return true;
}

DataListRules::FindNext DataListRules::FindNextInList(lh::db::Recordset& list)
{
    if (searchText_.isEmpty()) {
        // With no remembered text, a full search with a prompt is run; Searched is returned
        // whatever it found.
        SearchList(list);
        return FindNext::Searched;
    }
    if (!searchCursor_.isOpen())
        searchCursor_ = list.clone();
    searchCursor_.findNext(SearchCondition(), {SearchPattern(searchText_)});
    if (searchCursor_.noMatch()) {
        // Clearing the text makes the next Shift+F3 prompt for a new search.
        searchText_.clear();
        return FindNext::NoMatch;
    }
    list.setBookmark(searchCursor_.bookmark());
    return FindNext::Moved;
}

// ---- marker update ----------------------------------------------------------------------

QVariant DataListRules::ParseMarkerLiteral(const QString& literal)
{
    const QString s = literal.trimmed();
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression text(QStringLiteral("^'((?:[^']|'')*)'$"));
    // Examples: "42" gives the integer 42, "1.5" or "2e3" give doubles, and a whole number too
    // large for qlonglong falls back to a double.
    if (number.match(s).hasMatch()) {
        bool ok = false;
        const qlonglong whole = s.toLongLong(&ok);
        if (ok)
            return whole;
        return s.toDouble();
    }
    if (const auto m = text.match(s); m.hasMatch())
        return m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    // True, False and Null are matched without regard to case.
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (s.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        return lh::Null();
    throw lh::Error(5, kSource,
                    QStringLiteral("The marker value %1 is not a number, a text in single quotes, True, False or Null.")
                        .arg(literal));
}

bool DataListRules::MarkNewRows() const
{
    // The declared-write scope covers the whole call, including the early return.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::MarkNewRows);
    if (setup.AutoField.isEmpty())
        return false;
    try {
        const lh::db::SqlText f = quoteName(setup.AutoField);
        // Rows whose marker field is 0 are set to the parsed marker value; a table of rows 0, 0, 5
        // gets its two zeros replaced.
        db_.execute("UPDATE " + quoteName(setup.Table) + " Set " + f + "=? WHERE " + f + "=0",
                    {ParseMarkerLiteral(setup.AutoFieldValue)});
        return true;
    } catch (const lh::Error& e) {
        // A locked file is the writer's to offer Retry at (frmDataList);
        // otherwise the rows stay unmarked and the list is read again.
        if (e.number() == lh::db::ErrLocked)
            throw;
        return false;
    }
}

// ---- settings ---------------------------------------------------------------------------------

bool DataListRules::ConfirmChanges()
{
    // Read as a number, so "1" and "1.0" both turn confirmations on.
    return lh::Val(setting(lh::stored::ConfirmChanges)) == 1.0;
}

bool DataListRules::ConfirmDeletes()
{
    // Unlike ConfirmChanges, only the exact text "1" turns delete confirmations on.
    return setting(lh::stored::ConfirmDeletes) == QLatin1String("1");
}
