// The lookup-list editor's rules over a scratch database, without the window.

#include "levyhall/navigation/frmdatalistrules.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

using lh::test::ScriptedPrompter;

namespace {

// Each expected text is compared whole against what ScriptedPrompter records, so any change in the
// rules' wording must be made here too. The "\r" splits each message into two lines. kBlankNew and
// kDupNew go with a new record, and kDupChanged goes with an edited one.
const QString kBlankNew = QStringLiteral(
    "Sorry, but blank entries are not allowed in this list.\rYour New Record will not be added.");
const QString kDupChanged = QStringLiteral(
    "Sorry, but there is already an entry in the list for that item.\rYour Changes will be reversed.");
const QString kDupNew = QStringLiteral(
    "Sorry, but there is already an entry in the list for that item.\rYour New Record will not be added.");
// This is the refusal a delete gets while any counted reference table still points at the entry.
const QString kReferenced = QStringLiteral("Sorry, but there is another item(s) connected to this item.");

// The fields are built fresh for every test, so stored ConfirmChanges and ConfirmDeletes values
// and inserted rows never carry over from one test to the next. settings and sdb are declared
// before rules, so they are constructed before it and destroyed after it.
class DataListRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProductLine is COLLATE NOCASE, and the tests expect case-blind matching, as with
        // "anvils" against "ANVILS". Orders, Returns and Quotes hold only a LineID, for the delete
        // tests to point at entries.
        db().executeScript("CREATE TABLE ProductLines (ID INTEGER PRIMARY KEY AUTOINCREMENT, ProductLine VARCHAR(30) COLLATE NOCASE,"
            " Marked INTEGER DEFAULT 0);"
            "CREATE TABLE Orders (ID INTEGER PRIMARY KEY AUTOINCREMENT, LineID INTEGER);"
            "CREATE TABLE Returns (ID INTEGER PRIMARY KEY AUTOINCREMENT, LineID INTEGER);"
            "CREATE TABLE Quotes (ID INTEGER PRIMARY KEY AUTOINCREMENT, LineID INTEGER)");
        // AUTOINCREMENT gives these IDs 1 to 5 in this order, and the query test's "ID>2" depends
        // on that. Two entries start with digits so the ordering test can tell number order (2
        // before 10) from text order.
        for (const char* name : {"10 GAUGE", "2 GAUGE", "ANVILS", "BELLOWS", "TONGS"})
            db().execute("Insert Into ProductLines (ProductLine) Values (?)", {QString::fromLatin1(name)});
        // Individual tests overwrite fields of setup after this, such as TableName, SortField,
        // AllowBlanks, the RefTable fields and AutoField.
        rules.setConnection(db());
        rules.setup = ProductLinesSetup();
    }

    lh::db::Connection& db() { return sdb.db(); }
    // Tests use this lookup so they never hard-code the AUTOINCREMENT IDs.
    qint64 idOf(const QString& name)
    {
        return db().value("Select ID From ProductLines Where ProductLine=?", {name}).toLongLong();
    }
    // This reads the entry under the recordset's current position, and the search tests use it to
    // see where SearchList and FindNextInList left the cursor.
    QString current(const lh::db::Recordset& rs) { return rs.value(QStringLiteral("ProductLine")).toString(); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    DataListRules rules;
};

TEST_F(DataListRulesTest, RecordSourceOrdersByNumberThenTextAndQuotesNames)
{
    // The lines the list shows, in its order.
    auto lines = [&] {
        // The recordset is reopened on every call, so changes to rules.setup made between calls
        // take effect.
        lh::db::Recordset rs = db().openRecordset(rules.RecordSource());
        QStringList order;
        for (; !rs.eof(); rs.moveNext())
            order << current(rs);
        return order;
    };
    // Plain texts read as 0 and come first in text order; then 2 before 10.
    EXPECT_EQ(lines(), (QStringList{"ANVILS", "BELLOWS", "TONGS", "2 GAUGE", "10 GAUGE"}));
    // The ordered source must still open as an updatable recordset.
    EXPECT_TRUE(db().openRecordset(rules.RecordSource()).updatable());

    // A table name with a blank is one table, not split.
    db().executeScript("CREATE TABLE \"Product Lines\" (ID INTEGER PRIMARY KEY, ProductLine TEXT);"
                       "INSERT INTO \"Product Lines\" (ProductLine) VALUES ('12 GAUGE'), ('HOES')");
    // TableName is switched to the new table. The quoting lets the space stay inside one name.
    // "HOES" reads as 0 and so sorts before "12 GAUGE".
    rules.setup.TableName = QStringLiteral("Product Lines");
    EXPECT_EQ(lines(), (QStringList{"HOES", "12 GAUGE"}));
    // A whole query is the caller's: its rows in its order.
    rules.setup.TableName = QStringLiteral("select ID, ProductLine from ProductLines where ID>2");
    // With SortField cleared, the rows come back as the query gives them: IDs 3, 4 and 5.
    rules.setup.SortField.clear();
    EXPECT_EQ(lines(), (QStringList{"ANVILS", "BELLOWS", "TONGS"}));
    // With Table empty, RecordSource is expected to be empty even though TableName is still set.
    rules.setup.Table.clear();
    EXPECT_TRUE(rules.RecordSource().isEmpty());
}

TEST_F(DataListRulesTest, CountTextSingularAndPlural)
{
    // Only a count of 1 takes the singular "Line". Both 0 and 12 are plural.
    EXPECT_EQ(rules.CountText(0), QStringLiteral("0 Product Lines in List"));
    EXPECT_EQ(rules.CountText(1), QStringLiteral("1 Product Line in List"));
    EXPECT_EQ(rules.CountText(12), QStringLiteral("12 Product Lines in List"));
}

TEST_F(DataListRulesTest, SaveRefusesBlankAndDuplicateEntries)
{
    ScriptedPrompter p;
    // CheckSave takes the text by reference and may rewrite it. Three spaces count as blank, so
    // blankness is judged after trimming.
    QString text = QStringLiteral("   ");
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Blank);
    EXPECT_EQ(p.messages(), QStringList{kBlankNew});
    // A refusal is an OK-only critical box.
    EXPECT_EQ(p.lastMessage()->style, lh::vbOKOnly | lh::vbCritical);

    // A new line with an existing text, in any case, is a duplicate.
    text = QStringLiteral("anvils");
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Duplicate);
    EXPECT_EQ(p.messages().last(), kDupNew);
    // A changed line taking another entry's text likewise.
    text = QStringLiteral("TONGS");
    // The ANVILS row edited to read "TONGS" collides with a different ID, so the edit message
    // (kDupChanged) is shown rather than the new-record one.
    EXPECT_EQ(rules.CheckSave(text, idOf("ANVILS"), false), DataListRules::SaveCheck::Duplicate);
    EXPECT_EQ(p.messages().last(), kDupChanged);

    // Re-saving a line with its own text is accepted (the change question follows).
    p.answer(lh::vbYes);
    text = QStringLiteral("TONGS");
    EXPECT_EQ(rules.CheckSave(text, idOf("TONGS"), false), DataListRules::SaveCheck::Save);

    // With both allowed, nothing is refused.
    rules.setup.AllowBlanks = rules.setup.AllowDups = true;
    text = QStringLiteral("ANVILS");
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Save);
    text = QString();
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Save);
    // Three refusals plus one change question make four. The new records asked nothing.
    EXPECT_EQ(p.messages().size(), 4); // three refusals and the change question
}

TEST_F(DataListRulesTest, DoubleQuotesBecomeSingleAndReachSqlAsValues)
{
    ScriptedPrompter p;
    // The existing entry is stored with a single quote.
    db().execute("Insert Into ProductLines (ProductLine) Values (?)", {QStringLiteral("6' RAKE")});
    QString text = QStringLiteral("6\" RAKE");
    // Turned into an existing entry's text, with a quote that would end an SQL literal.
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Duplicate);
    // CheckSave rewrote the text in place, turning the double quote into a single one. That made
    // it equal to the inserted entry and caused the Duplicate.
    EXPECT_EQ(text, QStringLiteral("6' RAKE"));
    // This text is compared as a value, so the OR clause matches no row and the entry is new.
    text = QStringLiteral("x' OR '1'='1");
    EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Save);
}

TEST_F(DataListRulesTest, ChangeQuestionFollowsConfirmChanges)
{
    const QString question = QStringLiteral(
        "Making changes to this data will effect other parts of the database.\rDo you wish to continue with these changes?");
    // Each case gives the ConfirmChanges text to store, the reply to queue, the result and whether
    // the question is shown. A missing value or "1" asks. "0" and "abc" skip the question. With
    // "1", both No and Cancel give Declined.
    struct Case {
        const char* setting; // nullptr: never saved
        int answer;
        DataListRules::SaveCheck expected;
        bool asked;
    } cases[] = {
        {nullptr, lh::vbYes, DataListRules::SaveCheck::Save, true},
        {"1", lh::vbNo, DataListRules::SaveCheck::Declined, true},
        {"1", lh::vbCancel, DataListRules::SaveCheck::Declined, true},
        {"0", lh::vbNo, DataListRules::SaveCheck::Save, false},
        {"abc", lh::vbNo, DataListRules::SaveCheck::Save, false},
    };
    // Nothing clears the stored setting between cases, so the nullptr case has to come first.
    // Every later case overwrites the value the one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        if (c.setting)
            lh::test::storeSetting(lh::stored::Program, QStringLiteral("Settings"), QStringLiteral("ConfirmChanges"),
                            QString::fromLatin1(c.setting));
        // A fresh prompter per case holds only this case's messages and replies.
        ScriptedPrompter p;
        p.answer(c.answer);
        QString text = QStringLiteral("HAMMERS");
        // Editing TONGS to HAMMERS duplicates nothing, so only the change question decides the
        // result.
        EXPECT_EQ(rules.CheckSave(text, idOf("TONGS"), false), c.expected);
        EXPECT_EQ(p.messages(), c.asked ? QStringList{question} : QStringList{});
        if (c.asked) {
            EXPECT_EQ(p.lastMessage()->style, lh::vbYesNoCancel | lh::vbCritical);
        }
        // A new line is never asked about.
        ScriptedPrompter q;
        text = QStringLiteral("HAMMERS");
        EXPECT_EQ(rules.CheckSave(text, QVariant(), true), DataListRules::SaveCheck::Save);
        EXPECT_TRUE(q.asked.isEmpty());
    }
}

TEST_F(DataListRulesTest, DeleteChecksOnlyTheCountedReferenceTables)
{
    // All three reference tables use the field LineID. RefTableCount then decides how many of them
    // are looked at.
    rules.setup.RefTable1 = QStringLiteral("Orders");
    rules.setup.RefTable2 = QStringLiteral("Returns");
    rules.setup.RefTable3 = QStringLiteral("Quotes");
    rules.setup.RefTable1Field = rules.setup.RefTable2Field = rules.setup.RefTable3Field = QStringLiteral("LineID");
    // ANVILS is referenced only from table 2 and TONGS only from table 3. BELLOWS is referenced
    // nowhere.
    db().execute("Insert Into Returns (LineID) Values (?)", {idOf("ANVILS")});
    db().execute("Insert Into Quotes (LineID) Values (?)", {idOf("TONGS")});
    // ConfirmDeletes is "0" so BeforeDelete asks no question, which leaves kReferenced as the only
    // possible message.
    lh::test::storeSetting(lh::stored::Program, QStringLiteral("Settings"), QStringLiteral("ConfirmDeletes"),
                    QStringLiteral("0"));

    // Counts 0 and 1 never reach Returns, so ANVILS may go. TONGS is caught only from count 3 on,
    // and a count of 200 still catches it.
    struct Case {
        quint8 count;
        const char* entry;
        bool can;
    } cases[] = {
        // ANVILS is referenced from Returns (table 2), TONGS from Quotes (table 3).
        {0, "ANVILS", true}, {1, "ANVILS", true}, {2, "ANVILS", false}, {2, "TONGS", true},
        {3, "TONGS", false}, {200, "TONGS", false}, {3, "BELLOWS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " " << c.entry);
        ScriptedPrompter p;
        rules.setup.RefTableCount = c.count;
        EXPECT_EQ(rules.BeforeDelete(idOf(c.entry)), c.can);
        EXPECT_EQ(p.messages(), c.can ? QStringList{} : QStringList{kReferenced});
    }
}

// The reference query fails on a table that does not exist. The expected result is a refusal with
// one explaining message, rather than the failure being treated as "no references".
TEST_F(DataListRulesTest, ReferenceCheckThatCannotRunRefusesTheDelete)
{
    ScriptedPrompter p;
    rules.setup.RefTableCount = 1;
    rules.setup.RefTable1 = QStringLiteral("NoSuchTable");
    rules.setup.RefTable1Field = QStringLiteral("LineID");
    EXPECT_FALSE(rules.CanDelete(idOf("ANVILS")));
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages().first().startsWith(
        QStringLiteral("The references to this item could not be checked, so it will not be deleted.")));
}

TEST_F(DataListRulesTest, DeleteQuestionOnlyWhileConfirmDeletesIsOne)
{
    for (const char* value : {"1", "01", "yes"}) {
        lh::test::storeSetting(lh::stored::Program, QStringLiteral("Settings"), QStringLiteral("ConfirmDeletes"),
                        QString::fromLatin1(value));
        ScriptedPrompter p;
        p.answer(lh::vbNo);
        // Only the exact text "1" asks. "01" and "yes" return true silently, and with vbNo queued
        // a question would give false.
        const bool asks = QString::fromLatin1(value) == QLatin1String("1");
        EXPECT_EQ(rules.ConfirmDelete(), !asks) << value;
        EXPECT_EQ(p.asked.size(), asks ? 1 : 0) << value;
    }
    // With ConfirmDeletes removed, the question is asked again, as with a missing ConfirmChanges.
    // The vbYes reply gives true.
    lh::test::deleteStoredSetting(lh::stored::Program, QStringLiteral("Settings"), QStringLiteral("ConfirmDeletes"));
    ScriptedPrompter p;
    p.answer(lh::vbYes);
    EXPECT_TRUE(rules.ConfirmDelete());
    EXPECT_EQ(p.messages(), QStringList{QStringLiteral(
                                "Deleting this data will effect other parts of the database.\rDo you wish to continue "
                                "with these changes?")});
}

// Without a star, the text is wrapped in "%" at both ends. A trailing "*" becomes a prefix match
// and a leading "*" a suffix match. "?" becomes "_", while a literal "%" or "_" is escaped with a
// backslash. Empty text gives "%%", which matches everything.
TEST_F(DataListRulesTest, SearchPatterns)
{
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"GAUGE", "%GAUGE%"}, {"AN*", "AN%"}, {"*S", "%S"}, {"", "%%"}, {"B?LLOWS", "%B_LLOWS%"},
        {"50%_OFF", "%50\\%\\_OFF%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataListRules::SearchPattern(QString::fromLatin1(c.text)), QString::fromLatin1(c.pattern)) << c.text;
}

TEST_F(DataListRulesTest, SearchAndFindNextMoveTheList)
{
    // The list opens in display order: ANVILS, BELLOWS, TONGS, 2 GAUGE, 10 GAUGE.
    lh::db::Recordset list = db().openRecordset(rules.RecordSource());
    ScriptedPrompter p;

    // Anywhere in the entry; then on to the next match, then a beep and a fresh question.
    p.answerInput(QStringLiteral("gauge"));
    EXPECT_TRUE(rules.SearchList(list));
    EXPECT_EQ(current(list), QStringLiteral("2 GAUGE"));
    EXPECT_EQ(rules.FindNextInList(list), DataListRules::FindNext::Moved);
    EXPECT_EQ(current(list), QStringLiteral("10 GAUGE"));
    // Past the last match, the cursor stays put and the search text is cleared. The next
    // FindNextInList therefore asks again and reports Searched.
    EXPECT_EQ(rules.FindNextInList(list), DataListRules::FindNext::NoMatch);
    EXPECT_EQ(current(list), QStringLiteral("10 GAUGE"));
    EXPECT_TRUE(rules.searchText().isEmpty());
    p.answerInput(QStringLiteral("T*"));
    EXPECT_EQ(rules.FindNextInList(list), DataListRules::FindNext::Searched);
    EXPECT_EQ(current(list), QStringLiteral("TONGS"));

    // A trailing "*" finds only entries that begin with the text.
    p.answerInput(QStringLiteral("G*"));
    EXPECT_FALSE(rules.SearchList(list));
    EXPECT_EQ(p.messages(), QStringList{QStringLiteral("Sorry, that Item was not found in this list.")});
    EXPECT_EQ(p.lastMessage()->style, lh::vbOKOnly);
    EXPECT_EQ(current(list), QStringLiteral("TONGS"));

    // A cancelled box searches with the empty text: the first entry.
    p.answerInput(std::nullopt);
    EXPECT_TRUE(rules.SearchList(list));
    EXPECT_EQ(current(list), QStringLiteral("ANVILS"));

    // The first recorded prompt is the first input box of this test.
    const lh::test::Asked& box = p.asked.first();
    EXPECT_EQ(box.kind, QStringLiteral("input"));
    EXPECT_EQ(box.text, QStringLiteral("Please enter item to search for:"));
    EXPECT_EQ(box.title, QStringLiteral("Search List for Item"));

    // A quote in the search text is only a character.
    p.answerInput(QStringLiteral("'"));
    EXPECT_FALSE(rules.SearchList(list));
}

TEST_F(DataListRulesTest, MarkerLiterals)
{
    // Only literals are accepted. Integers become qlonglong and decimals double. Single-quoted
    // text has "''" turned into one quote. true, false and Null are matched in any case.
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("5"), QVariant(qlonglong(5)));
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("-1"), QVariant(qlonglong(-1)));
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("2.5"), QVariant(2.5));
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("'It''s'"), QVariant(QStringLiteral("It's")));
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("true"), QVariant(true));
    EXPECT_EQ(DataListRules::ParseMarkerLiteral("False"), QVariant(false));
    EXPECT_TRUE(lh::IsNull(DataListRules::ParseMarkerLiteral("Null")));
    // Empty text, statements, bare names, subqueries, expressions and unclosed quotes must each
    // throw lh::Error number 5.
    for (const char* bad : {"", "1; DROP TABLE ProductLines", "'open", "ID", "(Select 1)", "'a' || 'b'", "1 OR 1=1"}) {
        try {
            DataListRules::ParseMarkerLiteral(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

TEST_F(DataListRulesTest, MarkNewRowsStampsOnlyUnmarkedRows)
{
    // TONGS is premarked 3, and every other row keeps the column default 0.
    db().execute("Update ProductLines Set Marked=3 Where ProductLine='TONGS'");
    EXPECT_FALSE(rules.MarkNewRows()); // no marker field
    rules.setup.AutoField = QStringLiteral("Marked");
    rules.setup.AutoFieldValue = QStringLiteral("7");
    // Only rows still at 0 take the value: four rows become 7 and TONGS keeps 3.
    EXPECT_TRUE(rules.MarkNewRows());
    EXPECT_EQ(db().value("Select Count(*) From ProductLines Where Marked=7").toInt(), 4);
    EXPECT_EQ(db().value("Select Marked From ProductLines Where ProductLine='TONGS'").toInt(), 3);

    // An unsafe literal never reaches the database; the failure is passed over.
    db().execute("Update ProductLines Set Marked=0");
    rules.setup.AutoFieldValue = QStringLiteral("1; DELETE FROM ProductLines");
    EXPECT_FALSE(rules.MarkNewRows());
    // All five rows are still present and still 0.
    EXPECT_EQ(db().value("Select Count(*) From ProductLines Where Marked=0").toInt(), 5);
}

} // namespace
