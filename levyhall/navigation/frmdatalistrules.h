#pragma once
// The rules of the lookup-list editor (frmDataList), apart from its window:
// the list's record source, the count text, the checks before a line is
// saved (blank, duplicate, change question) and before it is deleted
// (references from up to three tables, delete question), the search with
// wildcards and find-next, and the marker update after a save.
//
//   DataListRules rules(ProgramDatabase());
//   rules.setup = ProductLinesSetup();
//   list = db.openRecordset(rules.RecordSource());
//   QString text = typed;
//   if (rules.CheckSave(text, id, isNew) == DataListRules::SaveCheck::Save) ...
//
// Every value the clerk types reaches SQL as a bound parameter. Table and
// field names come from the caller's set-up and are quoted as identifiers;
// a TableName holding a whole query (it contains SELECT) is the caller's
// own text and is used as it stands. Messages go through lh::prompter().

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVariant>

// The editor's set-up, as its caller writes it.
struct DataListSetup {
    QString Title;
    QString TableName;      // a table, or a whole query containing SELECT
    QString Table;          // the table edited (and marked); empty: nothing is read
    QString SearchField;    // compared by the search and the duplicate check
    QString SortField;      // empty: no order
    QString ItemName;       // "Product Line"
    QString ItemNameP;      // "Product Lines"
    QString RefTable1, RefTable2, RefTable3;
    QString RefTable1Field, RefTable2Field, RefTable3Field;
    quint8 RefTableCount = 0; // 0 none, 1..3 the first ones, more: all three
    bool AllowDups = false;
    bool AllowBlanks = false;
    bool ForceUppercase = false;
    QString AutoField;      // marker field; empty: no marker update
    QString AutoFieldValue; // the literal written into it (see ParseMarkerLiteral)
};

// The set-up of the product-line list the main program keeps (reached by
// no menu item or screen).
DataListSetup ProductLinesSetup();

class DataListRules {
public:
    explicit DataListRules(const lh::db::Connection& db = lh::db::Connection());

    DataListSetup setup;

    void setConnection(const lh::db::Connection& db) { db_ = db; }
    lh::db::Connection connection() const { return db_; }

    // The list's record source; empty while Table is empty. Ordered by the
    // sort field's numeric value first, then by its text.
    lh::db::SqlText RecordSource() const;

    // "3 Product Lines in List", "1 Product Line in List".
    QString CountText(int rows) const;

    // ---- saving a line ---------------------------------------------------

    enum class SaveCheck {
        Save,      // go ahead
        Blank,     // refused: blank entry (message shown)
        Duplicate, // refused: the text is another entry's (message shown)
        Declined,  // the clerk did not confirm the change (the line keeps its text)
    };
    // The checks before a line is saved. `text` is the entry's text and
    // comes back with double quotes turned into single quotes; `id` is the
    // line's ID (ignored for a new line). Refusals show their message.
    SaveCheck CheckSave(QString& text, const QVariant& id, bool isNew) const;
    // True when another entry than `id` (any entry, for a new line) holds
    // `text` in the search field, compared without regard to case.
    bool IsDuplicate(const QString& text, const QVariant& id, bool isNew) const;

    // ---- deleting a line ---------------------------------------------------

    // The reference check: false, with its message, when a row of one of the
    // reference tables points to `id`, or when the check itself failed.
    bool CanDelete(const QVariant& id) const;
    // The delete question (only while ConfirmDeletes is "1"); true on Yes.
    bool ConfirmDelete() const;
    // Both, as the grid's delete asks them.
    bool BeforeDelete(const QVariant& id) const { return CanDelete(id) && ConfirmDelete(); }

    // ---- searching -----------------------------------------------------------

    // The LIKE pattern of a search text: "*" and "?" are the wildcards;
    // without a "*" the text may stand anywhere in the entry.
    static QString SearchPattern(const QString& text);
    // The find condition over the search field, with one bound pattern.
    lh::db::SqlText SearchCondition() const;

    // Asks for the search text and moves `list` to the first match; true
    // when it moved. Without a match: "Sorry, that Item was not found in
    // this list."
    bool SearchList(lh::db::Recordset& list);
    enum class FindNext { Moved, NoMatch, Searched };
    // The next match after the last one found. With no search text it runs
    // SearchList (Searched). Without a further match the search text is
    // emptied, so the next call asks anew (NoMatch: the caller beeps).
    FindNext FindNextInList(lh::db::Recordset& list);
    QString searchText() const { return searchText_; }

    // ---- after a save ----------------------------------------------------------

    // Stamps rows whose marker field is 0 with the marker value; false when
    // there is nothing to do or the update failed (the failure is passed
    // over, but for a locked file, raised for the caller's runner).
    bool MarkNewRows() const;

    // The value of a marker literal: a number, a text in single quotes (inner
    // quotes doubled), True, False or Null. Anything else raises lh::Error 5.
    static QVariant ParseMarkerLiteral(const QString& literal);

    // ---- settings ---------------------------------------------------------------

    // The program's settings (lh::stored::Program): ConfirmChanges (section
    // "Settings", default "1") read as a number equals 1.
    static bool ConfirmChanges();
    // ConfirmDeletes is exactly "1" (default "1").
    static bool ConfirmDeletes();

private:
    struct RefCheck {
        QString table;
        QString field;
    };
    QList<RefCheck> referenceTables() const;

    mutable lh::db::Connection db_;
    QString searchText_;
    lh::db::Recordset searchCursor_;
};
