// Combo lists read from a table of a database file: read-only, by table or
// view name or one read-only statement, columns matched by name.

#include "sheet_support.h"

#include "controls/gridwell/editors/kocombofield.h"
#include "platform/db/connection.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QScopeGuard>
#include <QTest>

using sheettest::Sheet;

namespace {

// Tests for combo fields whose lists are read from a table, a view or a statement in a scratch
// database. The def helper builds one field definition block, and ReadDef on a sheet parses that
// block. comboLines then reads the resulting combo box back as text. Db gives each test a fresh
// database holding a LevyCodes table, a SchoolCodes view and one Parcels row. The tests check the
// filled lists, the message boxes, the error-report counts and how many fields were added.
// Together these show where a bad source stops ReadDef.
QString def(const QString& db, const QString& name, std::initializer_list<QString> extra)
{
    // The extra lines follow DB= in the order given, then ENDFIELD closes the block. For example,
    // def("x.db", "F", {"TABLE=T"}) gives "ADDFIELD
    // F\r\nTYPE=COMBO\r\nDB=x.db\r\nTABLE=T\r\nENDFIELD" with no trailing separator, so callers
    // put "\r\n" between blocks themselves.
    QStringList l{QStringLiteral("ADDFIELD ") + name, QStringLiteral("TYPE=COMBO"), QStringLiteral("DB=") + db};
    for (const QString& e : extra)
        l << e;
    l << QStringLiteral("ENDFIELD");
    return l.join(QStringLiteral("\r\n"));
}

QStringList comboLines(Field* f)
{
    QStringList out;
    // The cast assumes the field's editor is a koComboField, so this helper is only called on
    // combo fields.
    QComboBox* cb = qobject_cast<koComboField*>(f->EditorWidget())->ComboControl();
    // Each line is the item text, its Qt::UserRole data and its UserRole+1 data, joined by '|'.
    // For example, "School|7|7" is a numeric key and "County|0|A1" is a text key.
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i) + QLatin1Char('|') + cb->itemData(i, Qt::UserRole).toString() + QLatin1Char('|')
                   + cb->itemData(i, Qt::UserRole + 1).toString();
    return out;
}

struct Db {
    lh::test::ScratchDatabase sdb;
    Db()
    {
        auto& db = sdb.db();
        db.execute("CREATE TABLE LevyCodes (Code TEXT, Descr TEXT, Rank INTEGER)");
        // Two rows: A1/County/12 and B2/School/7. Rank order is the reverse of insertion order,
        // which the ByRank statement test relies on.
        for (const auto& [code, descr, rank] : {std::tuple{"A1", "County", 12}, {"B2", "School", 7}})
            db.execute("INSERT INTO LevyCodes VALUES (?, ?, ?)",
                       {QString::fromLatin1(code), QString::fromLatin1(descr), rank});
        // The view keeps only the B2 row, so a field on it expects a single line.
        db.execute("CREATE VIEW SchoolCodes AS SELECT * FROM LevyCodes WHERE Code = 'B2'");
        // The one parcel row is what the destructive sources in the second test would remove.
        // Counting it afterwards shows that none of them ran.
        db.execute("INSERT INTO Parcels (ParID) VALUES (?)", {QStringLiteral("01-001-001.0-001.00")});
    }
};

} // namespace

TEST(SheetComboTable, FillsFromTablesViewsAndStatements)
{
    Db d;
    Sheet s;
    const QString path = d.sdb.path();
    // The table and column names are given in a different case from how they were created
    // (levycodes, descr, CODE). The lists still fill, which shows the names are matched without
    // regard to case.
    s.sheet->ReadDef(def(path, QStringLiteral("ByCode"), {"TABLE=levycodes", "LISTFIELD=descr", "VALUEFIELD=CODE", "VALUE=B2"})
                     + QStringLiteral("\r\n")
                     + def(path, QStringLiteral("ByRank"), {"TABLE=SELECT Descr, Rank FROM LevyCodes ORDER BY Rank", "LISTFIELD=Descr", "VALUEFIELD=Rank"})
                     + QStringLiteral("\r\n")
                     + def(path, QStringLiteral("NoKeys"), {"TABLE=SchoolCodes", "LISTFIELD=Descr"}));
    Fields& fs = s.sheet->Fields();
    ASSERT_EQ(fs.Count(), 3);
    EXPECT_TRUE(s.boxes().isEmpty()) << s.boxes().join(QLatin1Char('\n')).toStdString();

    // A text key reads back as itself.
    Field* byCode = fs.Item(1);
    // A text key stores 0 as its UserRole data and keeps the key itself in UserRole+1.
    EXPECT_EQ(comboLines(byCode), (QStringList{"County|0|A1", "School|0|B2"}));
    EXPECT_EQ(byCode->Value().toString(), QStringLiteral("B2"));
    // The statement orders by Rank, so 7 (School) comes before 12 (County). The first key reads
    // back as the text "7".
    EXPECT_EQ(fs.Item(2)->DropDownValues().Item(1)->Key, QStringLiteral("7"));
    EXPECT_EQ(comboLines(fs.Item(2)), (QStringList{"School|7|7", "County|12|12"}));
    // Without VALUEFIELD, both data roles hold -1.
    EXPECT_EQ(comboLines(fs.Item(3)), (QStringList{"School|-1|-1"}));
}

TEST(SheetComboTable, ASourceThatIsNoTableOrReadingStatementEndsTheReading)
{
    Db d;
    Sheet s;
    // The counter rises by one per source, so each bad source must add exactly one report.
    int reports = 0;
    // The four sources are: a writing statement, a reading statement followed by a writing one, a
    // table name followed by a statement, and a name that does not exist.
    for (const char* source : {"DELETE FROM Parcels", "SELECT * FROM LevyCodes; DELETE FROM Parcels",
                               "LevyCodes; DROP TABLE Parcels", "NoSuchTable"}) {
        s.sheet->Fields().Clear();
        s.sheet->ReadDef(def(d.sdb.path(), QStringLiteral("Bad"), {QStringLiteral("TABLE=") + QLatin1String(source), "LISTFIELD=ParID"})
                         + QStringLiteral("\r\nADDFIELD After\r\nTYPE=TEXT\r\nENDFIELD"));
        // The error report, not the message for a missing TABLE, and nothing after it is read.
        EXPECT_EQ(s.reports(QStringLiteral("Sub 'ReadDef' of User Control 'koPropertyControl'")), ++reports) << source;
        EXPECT_FALSE(s.boxes().join(QLatin1Char('\n')).contains(QLatin1String("Combo Table not defined"))) << source;
        // A count of one shows that the After block, which follows the bad field, was never added.
        EXPECT_EQ(s.sheet->Fields().Count(), 1) << source;
    }
    // Only the last source is checked here: the prompt for the missing table names it.
    EXPECT_TRUE(s.prompter.asked.last().text.contains(QLatin1String("NoSuchTable")));
    // A second connection sees the parcel still there.
    lh::db::Connection other = lh::db::Connection::open(d.sdb.path());
    EXPECT_EQ(other.value("SELECT Count(*) FROM Parcels").toInt(), 1);
}

TEST(SheetComboTable, ARefusedFieldEndsTheReadingOnceTheTableIsToBeRead)
{
    Db d;
    Sheet s;
    const QString path = d.sdb.path();
    s.sheet->ReadDef(QStringLiteral("ADDFIELD Code\r\nTYPE=TEXT\r\nENDFIELD\r\n")
                     // the messages come first, and the reading goes on after them
                     + def(path, QStringLiteral("code"), {"LISTFIELD=Descr"}) + QStringLiteral("\r\n")
                     + def(path, QStringLiteral("CODE"), {"TABLE=LevyCodes", "LISTFIELD=Descr"}) + QStringLiteral("\r\n")
                     + QStringLiteral("ADDFIELD After\r\nTYPE=TEXT\r\nENDFIELD"));
    // The field "code" has no TABLE, so it gets a message box and reading continues. "CODE" does
    // have a TABLE and ends the reading with a single report. Only the first text field "Code"
    // remains.
    EXPECT_TRUE(s.boxes().contains(QStringLiteral("Combo Table not defined for:code")));
    EXPECT_EQ(s.reports(QStringLiteral("Sub 'ReadDef' of User Control 'koPropertyControl'")), 1);
    EXPECT_EQ(s.sheet->Fields().Count(), 1);
}

TEST(SheetComboTable, MessagesAndFailures)
{
    Db d;
    Sheet s;
    // A path in the scratch folder where no file exists.
    const QString missing = d.sdb.folder() + QStringLiteral("/Missing.db");
    s.sheet->ReadDef(def(missing, QStringLiteral("A"), {"TABLE=LevyCodes", "LISTFIELD=Descr"}) + QStringLiteral("\r\n")
                     + def(d.sdb.path(), QStringLiteral("B"), {"LISTFIELD=Descr"}) + QStringLiteral("\r\n")
                     + def(d.sdb.path(), QStringLiteral("C"), {"TABLE=LevyCodes"}) + QStringLiteral("\r\n")
                     // An item block wins over the database.
                     + def(QStringLiteral("/nowhere.db"), QStringLiteral("D"), {"ADDCOMBOITEMS", "x=Listed", "ENDCOMBOITEMS"}));
    // The boxes appear in order, one for each of A, B and C. D gets none because its item block is
    // used and its database is never opened.
    EXPECT_EQ(s.boxes(), (QStringList{QStringLiteral("Field:A\r\nCan't find Combo Database File:\r\nFile=") + missing,
                                      "Combo Table not defined for:B", "ListField not defined for:C"}));
    // All four fields are added even though A, B and C produced messages.
    EXPECT_EQ(s.sheet->Fields().Count(), 4);
    EXPECT_EQ(comboLines(s.sheet->Fields().Item(4)), (QStringList{"Listed|0|x"}));

    // A column that is not there ends the reading with an error report.
    Sheet t;
    // A new sheet starts the report count at zero.
    t.sheet->ReadDef(def(d.sdb.path(), QStringLiteral("E"), {"TABLE=LevyCodes", "LISTFIELD=Nope"}) + QStringLiteral("\r\n")
                     + QStringLiteral("ADDFIELD After\r\nTYPE=TEXT\r\nENDFIELD"));
    EXPECT_EQ(t.reports(QStringLiteral("Sub 'ReadDef' of User Control 'koPropertyControl'")), 1);
    EXPECT_EQ(t.sheet->Fields().Count(), 1);
}

// A list of 100,000 lines read from a table fills whole and in order, each
// key the list already holds reported once, and the clerk chooses in it by
// typing the start of a line into the dropped-down list, Enter, and arrows.
TEST(SheetComboTable, AHundredThousandLinesAreChosenByTypingAndArrows)
{
    Db d;
    lh::db::Connection& db = d.sdb.db();
    {
        // The 100,000 inserts run in one transaction through a single prepared statement, which is
        // reset after each row.
        lh::db::Transaction tx(db);
        db.execute("CREATE TABLE Big (Code TEXT, Descr TEXT)");
        lh::db::Statement add(db, "INSERT INTO Big VALUES (?, ?)");
        for (int i = 0; i < 100000; ++i) {
            add.bind(1, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')))
                .bind(2, QStringLiteral("Parcel %1").arg(i, 6, 10, QLatin1Char('0')))
                .exec();
            add.reset();
        }
        // 'K00007' repeats a key exactly, and 'k00008' differs from one only in case. Both are
        // refused, which gives the two Add reports and leaves the count at 100,000.
        db.execute("INSERT INTO Big VALUES ('K00007', 'Again 7'), ('k00008', 'Again 8')");
        tx.commit();
    }
    Sheet s;
    s.sheet->ReadDef(def(d.sdb.path(), QStringLiteral("Big"), {"TABLE=Big", "LISTFIELD=Descr", "VALUEFIELD=Code"}));
    ASSERT_EQ(s.sheet->Fields().Count(), 1);
    Field* field = s.sheet->Fields().Item(1);
    EXPECT_EQ(field->DropDownValues().Count(), 100000);
    EXPECT_EQ(s.reports(QStringLiteral("Function 'Add' of Class Module 'DropDownValues'")), 2);
    QComboBox* list = qobject_cast<koComboField*>(field->EditorWidget())->ComboControl();
    ASSERT_EQ(list->count(), 100000);
    EXPECT_EQ(list->currentIndex(), -1); // nothing chosen by itself
    EXPECT_EQ(comboLines(field).mid(99998), (QStringList{"Parcel 099998|0|K99998", "Parcel 099999|0|K99999"}));

    // The test is of the choice, not of the machine's pace: the typed keys
    // count as one search however long each takes.
    const auto restore = qScopeGuard([interval = QApplication::keyboardInputInterval()] {
        QApplication::setKeyboardInputInterval(interval);
    });
    // The interval is set large so that every keystroke of the typed text extends one search. The
    // scope guard restores the old value when the test ends.
    QApplication::setKeyboardInputInterval(600000);
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    // Descriptions are zero-padded to six digits, so the first line starting with "Parcel 09999"
    // is "Parcel 099990", whose key is K99990.
    QTest::keyClicks(list->view(), QStringLiteral("Parcel 09999"));
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(field->Value().toString(), QStringLiteral("K99990"));

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(field->Value().toString(), QStringLiteral("K99991"));
    QTest::keyClick(list, Qt::Key_Up);
    // Two Up presses from K99991 land on K99989.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(field->Value().toString(), QStringLiteral("K99989"));
    QTest::keyClick(list, Qt::Key_End);
    // End selects K99999, and Down on the last line leaves it there.
    QTest::keyClick(list, Qt::Key_Down); // the last line stays
    EXPECT_EQ(list->currentText(), QStringLiteral("Parcel 099999"));
    EXPECT_EQ(field->Value().toString(), QStringLiteral("K99999"));
}
