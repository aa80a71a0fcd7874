// The record finder's rules without its window: query splitting, column
// definitions, the filter condition (run against SQLite so its meaning is
// checked, not its spelling), the record source and the history text.
#include "levyhall/navigation/filterquery.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

TEST(FinderQuery, SplitsTheCallersQuery)
{
    struct Case { QString sql, oldFilter, base, filter; } cases[] = {
        // No WHERE: unchanged, the old filter stays.
        {"Select * from qFind", "KEPT", "Select * from qFind", "KEPT"},
        // WHERE in any case: both parts upper-cased, ";" stays in the filter.
        {"SELECT Checks.PaymentID FROM Checks where (((Checks.PaymentID)>0));", "",
         "SELECT CHECKS.PAYMENTID FROM CHECKS ", "(((CHECKS.PAYMENTID)>0));"},
        {"Select a From t Where b=1 Order By a", "", "SELECT A FROM T ", "B=1 "},
        // ORDER BY in capitals without WHERE is dropped, in lower case it stays.
        {"Select a, b From t ORDER BY a;", "", "SELECT A, B FROM T ", ""},
        {"Select a, b From t order by a", "", "Select a, b From t order by a", ""},
    };
    for (const Case& c : cases) {
        const FinderQuery q = SplitFinderQuery(c.sql, c.oldFilter);
        EXPECT_EQ(q.baseQuery, c.base) << c.sql.toStdString();
        EXPECT_EQ(q.baseFilter, c.filter) << c.sql.toStdString();
    }
}

TEST(FinderQuery, ReadsColumnDefinitions)
{
    const FinderColumnDef r = ParseFinderColumn("Receipt~15~l~x~AssessedValues.ReceiptNumber~ignored");
    EXPECT_EQ(r.caption, "Receipt");
    EXPECT_EQ(r.width, 15);
    EXPECT_EQ(r.alignment, QChar('L'));
    EXPECT_EQ(r.fourth, "x");
    EXPECT_EQ(r.filterField, "AssessedValues.ReceiptNumber");

    EXPECT_EQ(ParseFinderColumn("A~1~LCR").alignment, QChar('R'));
    EXPECT_EQ(ParseFinderColumn("A~1~LC").alignment, QChar('C'));
    const FinderColumnDef b = ParseFinderColumn("A~1~B");
    EXPECT_TRUE(b.bold);
    EXPECT_EQ(b.alignment, QChar('L'));
    const FinderColumnDef all = ParseFinderColumn("A~1~iuhx");
    EXPECT_TRUE(all.italic && all.underline && all.hold && all.checkBox && !all.bold);
    EXPECT_FALSE(ParseFinderColumn("A").hasWidth);
    EXPECT_FALSE(ParseFinderColumn("A~5").hasFlags);

    struct W { QString part; int width; } widths[] = {{"12.5", 12}, {"13.5", 14}, {" 20abc", 20}, {"wide", 0}, {"0", 0}};
    for (const W& w : widths)
        EXPECT_EQ(FinderWidth(w.part), w.width) << w.part.toStdString();
}

TEST(FinderQuery, NamesBecomeQuotedIdentifiers)
{
    EXPECT_EQ(SqlName("Checks.Number").text(), "\"Checks\".\"Number\"");
    EXPECT_EQ(SqlName("[Owner]").text(), "\"Owner\"");
    EXPECT_EQ(SqlName("Tax Amount").text(), "\"Tax Amount\"");
    EXPECT_EQ(SqlName("a\"b").text(), "\"a\"\"b\"");
    EXPECT_EQ(SqlName("Format(x, 'yyyy')").text(), "Format(x, 'yyyy')");   // the program's own expression
}

namespace {

// Runs a condition over a small table and returns the matching IDs.
struct ConditionRunner {
    lh::db::Connection db = lh::db::Connection::openMemory();
    ConditionRunner()
    {
        db.executeScript(
            "Create Table Parcels (ID INTEGER PRIMARY KEY, Owner VARCHAR(50) COLLATE NOCASE, Book INTEGER, "
            "Posted VARCHAR(19));"
            "Insert Into Parcels Values (1, 'Abbot', 12, '2005-01-02 00:00:00');"
            "Insert Into Parcels Values (2, 'abcott', 125, '2005-01-02 14:30:00');"
            "Insert Into Parcels Values (3, 'O''Brien', 7, '2005-01-03 00:00:00');"
            "Insert Into Parcels Values (4, '*', 312, NULL);"
            "Insert Into Parcels Values (5, 'A#1 Ltd', 1, NULL);"
            "Insert Into Parcels Values (6, 'A51 Ltd', 1, NULL);"
            "Insert Into Parcels Values (7, '50% Off', 2, NULL);"
            "Insert Into Parcels Values (8, '500 Club', 2, NULL);");
    }
    QList<int> ids(const lh::db::Sql& condition)
    {
        QList<int> out;
        for (const auto& row : db.rows("Select ID From Parcels Where " + condition + " Order By ID"))
            out << row.value(0).toInt();
        return out;
    }
};

FilterCell cell(const QString& entry, const QString& field, FilterRule rule, const QString& filterField = {})
{
    return FilterCell{entry, SqlName(field), filterField, rule};
}

} // namespace

TEST(FinderQuery, EntriesMatchRowsThatBeginWithThem)
{
    ConditionRunner t;
    struct Case { FilterCell cell; QList<int> ids; } cases[] = {
        {cell("ab", "Owner", FilterRule::Text), {1, 2}},
        {cell("*", "Owner", FilterRule::Text), {4}},                      // a lone * is the text "*"
        {cell("A#1", "Owner", FilterRule::Text), {5}},                    // # is itself
        {cell("50%", "Owner", FilterRule::Text), {7}},                    // so are % and _
        {cell("*Ltd", "Owner", FilterRule::Text), {5, 6}},               // * still stands for any text
        {cell("O'B", "Owner", FilterRule::Text), {3}},                    // quotes are quoted
        {cell("x' OR '1'='1", "Owner", FilterRule::Text), {}},
        {cell("12", "Book", FilterRule::Number, "Parcels.Book"), {1, 2}},
        {cell("1-2-2005", "Posted", FilterRule::Date), {1, 2}},           // the whole day
    };
    for (Case& c : cases) {
        QList<FilterCell> cells{c.cell};
        const lh::db::Sql cond = BuildFilterCondition(cells, false);
        ASSERT_FALSE(cond.isEmpty()) << c.cell.entry.toStdString();
        EXPECT_EQ(t.ids(cond), c.ids) << cond.text.text().toStdString();
    }
}

TEST(FinderQuery, JoinsColumnsAndSkipsEntriesWithoutACondition)
{
    ConditionRunner t;
    QList<FilterCell> cells{cell("ab", "Owner", FilterRule::Text), cell("7", "Book", FilterRule::Number)};
    EXPECT_EQ(t.ids(BuildFilterCondition(cells, false)), QList<int>{});
    EXPECT_EQ(t.ids(BuildFilterCondition(cells, true)), (QList<int>{1, 2, 3}));

    // Blank entries and incomplete or impossible dates give no condition and no joiner.
    for (const char* entry : {"   ", "1/2", "1/2/5", "13/45/2005"}) {
        QList<FilterCell> two{cell(entry, "Posted", FilterRule::Date), cell("ab", "Owner", FilterRule::Text)};
        EXPECT_EQ(t.ids(BuildFilterCondition(two, false)), (QList<int>{1, 2})) << entry;
    }
    QList<FilterCell> date{cell("1-2-2005", "Posted", FilterRule::Date)};
    BuildFilterCondition(date, false);
    EXPECT_EQ(date[0].entry, "1/2/2005");   // the clerk sees the slashes
    QList<FilterCell> none{cell("", "Owner", FilterRule::Text)};
    EXPECT_TRUE(BuildFilterCondition(none, false).isEmpty());
}

TEST(FinderQuery, TypedTextReachesSqlOnlyAsBoundValues)
{
    ConditionRunner t;
    QList<FilterCell> cells{cell("O'B;--", "Owner", FilterRule::Text), cell("7';", "Book", FilterRule::Number),
                            cell("1-3-2005", "Posted", FilterRule::Date)};
    const lh::db::Sql cond = BuildFilterCondition(cells, true);
    EXPECT_EQ(cond.params, (QVariantList{"O'B;--%", "7';%", lh::naive(QDate(2005, 1, 3))}));
    EXPECT_EQ(cond.text.text().count('?'), 3) << cond.text.text().toStdString();
    for (const char* typed : {"O'B", "7'", "2005"})
        EXPECT_FALSE(cond.text.text().contains(QLatin1String(typed))) << cond.text.text().toStdString();
    // The record source keeps the values beside their places, the caller's
    // filter's values none: the ";" the clerk typed is searched for, not cut.
    const lh::db::Sql src = ComposeRecordSource("Select ID From Parcels ", "ID < 8;", cond, "Order By ID");
    EXPECT_EQ(src.params, cond.params);
    QList<int> ids;
    for (const auto& row : t.db.rows(src))
        ids << row.value(0).toInt();
    EXPECT_EQ(ids, QList<int>{3});   // the date's parcel; no owner begins with "O'B;--"
}

TEST(FinderQuery, RecordSourceKeepsTheCallersFilterAroundAnOrCondition)
{
    ConditionRunner t;
    const QString base = "Select ID From Parcels ";
    EXPECT_EQ(ComposeRecordSource("Select * From qFind;", "", lh::db::Sql(), ""), lh::db::Sql("Select * From qFind"));
    QList<FilterCell> cells{cell("ab", "Owner", FilterRule::Text), cell("7", "Book", FilterRule::Number)};
    const lh::db::Sql cond = BuildFilterCondition(cells, true);
    const lh::db::Sql src = ComposeRecordSource(base, "BOOK > 10;", cond, FinderSortClause("Parcels.ID", true));
    QList<int> ids;
    for (const auto& row : t.db.rows(src))
        ids << row.value(0).toInt();
    // Parcel 3 (book 7) matches the OR condition but not the caller's filter.
    EXPECT_EQ(ids, (QList<int>{2, 1}));
    // An OR in the caller's filter keeps to its own rows too: parcel 1 is the
    // caller's but does not begin with "abc".
    QList<FilterCell> abc{cell("abc", "Owner", FilterRule::Text)};
    const lh::db::Sql either = ComposeRecordSource(base, "ID=1 OR ID=2", BuildFilterCondition(abc, false), "Order By ID");
    QList<int> found;
    for (const auto& row : t.db.rows(either))
        found << row.value(0).toInt();
    EXPECT_EQ(found, (QList<int>{2}));
    // A ";" inside quoted text is the clerk's and stays.
    EXPECT_EQ(StripStatementEnds("Select 'a;b' From t;"), "Select 'a;b' From t");
}

TEST(FinderQuery, FilterHistoryText)
{
    EXPECT_EQ(FilterHistoryEntry({"", "SMITH", ""}), "<FIELD>SMITH<FIELD>");
    EXPECT_EQ(FilterHistoryEntry({"", "", ""}), "");
    EXPECT_EQ(FilterHistoryAdd("", "<FIELD>SMITH<FIELD>"), "<FIELD>SMITH<FIELD>");
    EXPECT_EQ(FilterHistoryAdd("01<FIELD><FIELD>", "<FIELD>SMITH<FIELD>"), "<FIELD>SMITH<FIELD><FILTER>01<FIELD><FIELD>");
    EXPECT_EQ(FilterHistoryAdd("<FIELD>SMITH<FIELD>", "<FIELD>Smith<FIELD>"), "<FIELD>SMITH<FIELD>");
    EXPECT_EQ(FilterHistoryAdd("BA<FIELD>", "A<FIELD>"), "BA<FIELD>");   // found as part of it

    // Three entries: F9 walks newest to oldest and wraps; F10 first brings the oldest.
    int pos = 0;
    QList<int> seen;
    for (int i = 0; i < 4; ++i)
        seen << (pos = FilterHistoryStep(pos, +1, 3));
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 1}));
    EXPECT_EQ(FilterHistoryStep(0, -1, 3), 3);

    EXPECT_EQ(FilterHistoryTexts("a<FIELD>b<FIELD>c<FIELD>d", 3), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(FilterHistoryTexts("a<FIELD>b<FIELD>c<FIELD>d", 5), (QStringList{"a", "b", "c", "d", ""}));
}
