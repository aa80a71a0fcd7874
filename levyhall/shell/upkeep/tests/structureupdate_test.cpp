// Structure update from a template database, and making a template.

#include "levyhall/shell/upkeep/structureupdate.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using lh::db::Connection;
using lh::db::FieldDef;
using lh::db::FieldType;
using lh::db::TableDef;

namespace {

// Builds a TableDef from a name, its fields and optional indexes; the lists are taken by value and
// moved in, so the braced lists at each call move straight into the definition.
TableDef table(const QString& name, QList<FieldDef> fields, QList<lh::db::IndexDef> indexes = {})
{
    TableDef t;
    t.name = name;
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    return t;
}

// Makes a one-column index with only its name and field set; every other member keeps IndexDef's
// defaults, which is why the failure test sets unique itself afterwards.
lh::db::IndexDef index(const QString& name, const QString& field)
{
    lh::db::IndexDef ix;
    ix.name = name;
    ix.fields = {field};
    return ix;
}

// Returns a copy of the field with its default SQL text and required flag set; required falls back
// to false, so Acres and Book in the template stay optional.
FieldDef withDefault(FieldDef f, const lh::db::SqlText& def, bool required = false)
{
    f.defaultValue = def;
    f.required = required;
    return f;
}

// The template: Parcels with a wider Location, Notes as memo, a new column
// and a new index; a new table; a changed and a new saved query.
void buildTemplate(const QString& path)
{
    Connection t = Connection::create(path);
    // The template's Parcels differs from the destination's in four ways: Book is new (Long,
    // default 5), Location widens from 20 to 50, Notes goes from Text(100) to Memo, and
    // IX_Location is new. The first test expects one log line for each, in that order.
    lh::db::createTable(t, table(QStringLiteral("Parcels"),
                                 {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("ParID"), 25),
                                  withDefault(FieldDef::of(QStringLiteral("Acres"), FieldType::Double), "0"),
                                  withDefault(FieldDef::of(QStringLiteral("Book"), FieldType::Long), "5"),
                                  FieldDef::text(QStringLiteral("Location"), 50),
                                  FieldDef::of(QStringLiteral("Notes"), FieldType::Memo)},
                                 {index(QStringLiteral("IX_Location"), QStringLiteral("Location"))}));
    // Streets is absent from the destination, so the expected log has it as a new table, followed
    // by one line per column and one for IX_Name.
    lh::db::createTable(t, table(QStringLiteral("Streets"),
                                 {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Name"), 30)},
                                 {index(QStringLiteral("IX_Name"), QStringLiteral("Name"))}));
    // qParcels exists in both files with different SQL, and the update is expected to leave the
    // destination holding the template's text.
    lh::db::createQuery(t, {QStringLiteral("qParcels"), "SELECT ParID, Location FROM Parcels", QString(), {}});
    lh::db::createQuery(t, {QStringLiteral("qStreets"), "SELECT Name FROM Streets", QString(), {}});
    // The first test expects this query not to reach the destination.
    lh::db::createQuery(t, {QStringLiteral("~sq_temp"), "SELECT 1 AS One", QString(), {}});
}

// The destination as an older release left it, with rows.
void buildDestination(const QString& path)
{
    Connection d = Connection::create(path);
    lh::db::createTable(d, table(QStringLiteral("Parcels"),
                                 {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("ParID"), 25),
                                  FieldDef::of(QStringLiteral("Acres"), FieldType::Double),
                                  FieldDef::text(QStringLiteral("Location"), 20), FieldDef::text(QStringLiteral("Notes"), 100)}));
    // The second row holds Null Location and Notes, so the first test can check that a Null text
    // becomes an empty memo rather than staying Null.
    d.execute("Insert Into Parcels (ParID, Acres, Location, Notes) Values (?,?,?,?)",
              {QStringLiteral("01-001"), 1.5, QStringLiteral("12 Main Street"), QStringLiteral("corner lot")});
    d.execute("Insert Into Parcels (ParID, Acres, Location, Notes) Values (?,?,?,?)",
              {QStringLiteral("01-002"), 2.0, lh::Null(), lh::Null()});
    // vLocations exists only in the destination and reads Location and Notes, the columns the
    // update rebuilds; the first test reads through it afterwards.
    lh::db::createQuery(d, {QStringLiteral("qParcels"), "SELECT ParID FROM Parcels", QString(), {}});
    lh::db::createQuery(d, {QStringLiteral("vLocations"), "SELECT ParID, Location, Notes FROM Parcels", QString(), {}});
}

// Everything that makes up a database: schema text, column metadata, rows.
QStringList describe(const QString& path)
{
    // Opened read-only so that taking a description never changes the file being compared.
    lh::db::OpenOptions ro;
    ro.readOnly = true;
    Connection db = Connection::open(path, ro);
    QStringList out;
    // Sorted by type and name, so two descriptions of the same structure compare equal whatever
    // order the objects were created in.
    for (const auto& r : db.rows("SELECT type, name, sql FROM sqlite_schema ORDER BY type, name"))
        out << r.values().at(0).toString() + QLatin1Char(' ') + r.values().at(1).toString() + QLatin1Char(' ') +
                   r.values().at(2).toString();
    // The metadata table's rows, sorted by their first two columns, are included, so a change in
    // column metadata alone still makes two descriptions differ.
    for (const auto& r : db.rows("SELECT * FROM " + lh::db::quoteName(lh::db::metadataTableName()) + " ORDER BY 1, 2")) {
        QStringList v;
        for (const QVariant& x : r.values())
            v << x.toString();
        out << v.join(QLatin1Char('|'));
    }
    // Null is rendered as "<null>" so that a Null and an empty string give different lines, which
    // matters once a Null text can become an empty memo.
    for (const auto& r : db.rows("SELECT * FROM Parcels ORDER BY ID")) {
        QStringList v;
        for (const QVariant& x : r.values())
            v << (lh::IsNull(x) ? QStringLiteral("<null>") : x.toString());
        out << v.join(QLatin1Char('|'));
    }
    return out;
}

// Members are initialised in declaration order, so dir exists before tmpl and dest call dir.path()
// on it.
class StructureUpdate : public ::testing::Test {
protected:
    lh::test::ScratchDir dir;
    QString tmpl = dir.path(QStringLiteral("UpdateDB.mdb"));
    QString dest = dir.path(QStringLiteral("Levy.mdb"));
};

} // namespace

TEST_F(StructureUpdate, BringsTablesColumnsIndexesAndQueriesInLine)
{
    buildTemplate(tmpl);
    buildDestination(dest);
    // The prompter records every question, and the test expects it to stay empty because silent is
    // true.
    lh::test::ScriptedPrompter prompter;
    bool silent = true;
    const QStringList log = UpdateDatabaseStructure(tmpl, dest, silent);

    EXPECT_TRUE(prompter.asked.isEmpty()) << "silent: no question";
    // Changes to the existing table come first (new field, size, memo, index), then the new table
    // with its fields and index. The template's Acres default and the query changes produce no log
    // line.
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("New Field:Book     In Table:Parcels"),
                       QStringLiteral("Change field size    Field:Location  Old Size:20  New Size:50"),
                       QStringLiteral("Change text field to memo Field:Notes"),
                       QStringLiteral("New Index:IX_Location"),
                       QStringLiteral("New Table:Streets"),
                       QStringLiteral("New Field:ID"),
                       QStringLiteral("New Field:Name"),
                       QStringLiteral("New Index:IX_Name"),
                   }));

    Connection db = Connection::open(dest);
    const auto parcels = lh::db::tableDef(db, QStringLiteral("Parcels"));
    ASSERT_TRUE(parcels);
    EXPECT_EQ(parcels->field(QStringLiteral("Location"))->size, 50);
    EXPECT_EQ(parcels->field(QStringLiteral("Notes"))->type, FieldType::Memo);
    EXPECT_EQ(parcels->field(QStringLiteral("Book"))->type, FieldType::Long);
    EXPECT_EQ(parcels->field(QStringLiteral("Book"))->defaultValue.text(), QStringLiteral("5"));
    // Acres already existed in the destination without a default, and the template's default of 0
    // is still carried over onto it.
    EXPECT_EQ(parcels->field(QStringLiteral("Acres"))->defaultValue.text(), QStringLiteral("0")) << "default copied";

    // Rows keep their values; a Null text becomes an empty memo.
    const auto rows = db.rows("SELECT ID, ParID, Acres, Location, Notes, Book FROM Parcels ORDER BY ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("Location")).toString(), QStringLiteral("12 Main Street"));
    EXPECT_EQ(rows[0].value(QStringLiteral("Notes")).toString(), QStringLiteral("corner lot"));
    EXPECT_DOUBLE_EQ(rows[0].value(QStringLiteral("Acres")).toDouble(), 1.5);
    EXPECT_EQ(rows[0].value(QStringLiteral("ID")).toInt(), 1);
    // The Null Notes of the second row reads back as an empty string, not Null, after the change
    // to memo.
    EXPECT_FALSE(lh::IsNull(rows[1].value(QStringLiteral("Notes"))));
    EXPECT_EQ(rows[1].value(QStringLiteral("Notes")).toString(), QString());

    bool hasIndex = false;
    for (const auto& ix : lh::db::indexDefs(db, QStringLiteral("Parcels")))
        hasIndex = hasIndex || ix.name == QStringLiteral("IX_Location");
    EXPECT_TRUE(hasIndex);
    ASSERT_TRUE(lh::db::tableExists(db, QStringLiteral("Streets")));
    // Streets is expected to have two indexes: the primary key from its autoNumber ID, and
    // IX_Name.
    EXPECT_EQ(lh::db::indexDefs(db, QStringLiteral("Streets")).size(), 2) << "primary key and IX_Name";

    EXPECT_EQ(lh::db::queryDef(db, QStringLiteral("qParcels"))->sql.text(), QStringLiteral("SELECT ParID, Location FROM Parcels"));
    EXPECT_TRUE(lh::db::queryExists(db, QStringLiteral("qStreets")));
    EXPECT_FALSE(lh::db::queryExists(db, QStringLiteral("~sq_temp")));
    // A view of the destination over the changed columns still reads them.
    EXPECT_EQ(db.value("SELECT Notes FROM vLocations WHERE ParID='01-001'").toString(),
              QStringLiteral("corner lot"));
}

// A second run is expected to log nothing and leave the schema, the metadata and the rows exactly
// as the first run left them.
TEST_F(StructureUpdate, SecondRunChangesNothing)
{
    buildTemplate(tmpl);
    buildDestination(dest);
    bool silent = true;
    UpdateDatabaseStructure(tmpl, dest, silent);
    const QStringList before = describe(dest);
    EXPECT_TRUE(UpdateDatabaseStructure(tmpl, dest, silent).isEmpty());
    EXPECT_EQ(describe(dest), before);
}

// The destination's table is named "owners" while the template's is "Owners". The test expects
// them to match, with no Owners_1 created. Owner 1 shrinks from 50 to 5 characters, cutting
// "Abernathy" to "Abern", while the Memo and Long columns are left as they are and logged.
TEST_F(StructureUpdate, ShrinksTextAndNeverCutsMemoOrNumberIntoText)
{
    {
        Connection t = Connection::create(tmpl);
        lh::db::createTable(t, table(QStringLiteral("Owners"),
                                     {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Owner 1"), 5),
                                      FieldDef::text(QStringLiteral("Remarks"), 10), FieldDef::text(QStringLiteral("Book"), 10)}));
        Connection d = Connection::create(dest);
        lh::db::createTable(d, table(QStringLiteral("owners"),
                                     {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Owner 1"), 50),
                                      FieldDef::of(QStringLiteral("Remarks"), FieldType::Memo),
                                      FieldDef::of(QStringLiteral("Book"), FieldType::Long)}));
        d.execute("Insert Into Owners ([Owner 1], Remarks, Book) Values (?,?,?)",
                  {QStringLiteral("Abernathy"), QStringLiteral("a remark longer than ten"), 1234});
    }
    bool silent = true;
    const QStringList log = UpdateDatabaseStructure(tmpl, dest, silent);
    EXPECT_EQ(log, (QStringList{QStringLiteral("Change field size    Field:Owner 1  Old Size:50  New Size:5"),
                                QStringLiteral("Field left unchanged Field:Remarks  Type:Memo  Template Type:Text(10)"),
                                QStringLiteral("Field left unchanged Field:Book  Type:Long  Template Type:Text(10)")}));
    Connection db = Connection::open(dest);
    const auto row = db.row("SELECT * FROM Owners");
    EXPECT_EQ(row->value(QStringLiteral("Owner 1")).toString(), QStringLiteral("Abern"));
    EXPECT_EQ(row->value(QStringLiteral("Remarks")).toString(), QStringLiteral("a remark longer than ten"));
    EXPECT_EQ(row->value(QStringLiteral("Book")).toInt(), 1234);
    EXPECT_FALSE(lh::db::tableExists(db, QStringLiteral("Owners_1")));
}

TEST_F(StructureUpdate, FailureInsideAColumnReplacementLeavesTheTableAsItWas)
{
    {
        // The template cuts Location to 5 characters; the destination keeps
        // a unique index on it, so two locations that share their first
        // five characters make the rebuilt table fail half-way.
        Connection t = Connection::create(tmpl);
        lh::db::createTable(t, table(QStringLiteral("Parcels"),
                                     {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("ParID"), 25),
                                      FieldDef::of(QStringLiteral("Book"), FieldType::Long),
                                      FieldDef::text(QStringLiteral("Location"), 5)}));
        buildDestination(dest);
        // Both connections sit in the inner block, so they are closed before the update runs; a
        // destination held open is refused, as MissingFilesAndAHeldDestination shows.
        Connection d = Connection::open(dest);
        // Both locations now begin "12 Ma" ("12 Main Street" and "12 Main Road"), so cutting them
        // to 5 characters collides on the unique index.
        d.execute("Update Parcels Set Location='12 Main Road' Where ParID='01-002'");
        lh::db::IndexDef ix = index(QStringLiteral("IX_Location"), QStringLiteral("Location"));
        ix.unique = true;
        lh::db::createIndex(d, QStringLiteral("Parcels"), ix);
    }
    // Captured once setup has finished and its connections have closed, so the comparison after
    // the failure covers everything the setup built.
    const QStringList before = describe(dest);
    bool silent = true;
    try {
        UpdateDatabaseStructure(tmpl, dest, silent);
        FAIL() << "the update should fail";
    } catch (const lh::Error& e) {
        // The failure is expected to surface as a duplicate-key error, not some generic one.
        EXPECT_EQ(e.number(), lh::db::ErrDuplicateKey) << e.description().toStdString();
    }
    // The column added before the failure went with it; rows are whole.
    EXPECT_EQ(describe(dest), before);
    // And the destination is free again for the program to open.
    EXPECT_NO_THROW(Connection::open(dest));
}

// The prompter answers Yes to the print question, and the callback captures the lines that would
// be printed instead of sending them to a printer.
TEST_F(StructureUpdate, AsksToPrintAndPrintsHeadingAndLog)
{
    buildTemplate(tmpl);
    buildDestination(dest);
    lh::test::ScriptedPrompter prompter;
    prompter.answer(lh::vbYes);
    QStringList printed;
    bool silent = false;
    const QStringList log = UpdateDatabaseStructure(tmpl, dest, silent, [&](const QStringList& l) { printed = l; });
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Print Changes to printer?"));
    // Yes/No with the second button as default, so just pressing Enter means No.
    EXPECT_EQ(prompter.asked[0].style, lh::vbYesNo | lh::vbDefaultButton2);
    ASSERT_EQ(printed.size(), 4 + log.size());
    EXPECT_EQ(printed[0], QStringLiteral("Database Structure Update"));
    EXPECT_EQ(printed[2], QStringLiteral("Source:     ") + tmpl);
    EXPECT_EQ(printed[3], QStringLiteral("Destination:") + dest);
    EXPECT_EQ(printed.mid(4), log);
}

// The first call has neither file and gets only the source message; the second has a template but
// no destination. One message per call shows the source is checked first and ends the call.
TEST_F(StructureUpdate, MissingFilesAndAHeldDestination)
{
    lh::test::ScriptedPrompter prompter;
    bool silent = true;
    UpdateDatabaseStructure(tmpl, dest, silent);
    buildTemplate(tmpl);
    UpdateDatabaseStructure(tmpl, dest, silent);
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("Source DataBase not found."),
                                                QStringLiteral("Destination DataBase not found.")}));

    buildDestination(dest);
    // This connection is held open on purpose so that the update meets a destination in use and
    // throws ErrInUseElsewhere.
    Connection other = Connection::open(dest);
    try {
        UpdateDatabaseStructure(tmpl, dest, silent);
        FAIL() << "a destination held elsewhere cannot be updated";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), lh::db::ErrInUseElsewhere);
    }
}

TEST_F(StructureUpdate, MakeUpdateDatabaseGivesTheStructureWithoutRows)
{
    buildTemplate(tmpl);
    buildDestination(dest);
    bool silent = true;
    UpdateDatabaseStructure(tmpl, dest, silent);
    // Unlike UpdateDatabaseStructure, making a template is expected to succeed while a connection
    // on the source stays open.
    Connection open = Connection::open(dest); // the program's own connection stays open
    const QString made = dir.path(QStringLiteral("UpdateDB.MDB"));
    lh::test::ScriptedPrompter prompter;
    ASSERT_TRUE(MakeUpdateDatabase(dest, made));

    Connection m = Connection::open(made);
    EXPECT_EQ(m.value("SELECT Count(*) FROM Parcels").toInt(), 0);
    // Tables are compared position by position, so both files must list them in the same order:
    // names, then field names, types and sizes, then index counts.
    const auto a = lh::db::tableDefs(open), b = lh::db::tableDefs(m);
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        ASSERT_EQ(a[i].fields.size(), b[i].fields.size());
        for (int f = 0; f < a[i].fields.size(); ++f) {
            EXPECT_EQ(a[i].fields[f].name, b[i].fields[f].name);
            EXPECT_EQ(a[i].fields[f].type, b[i].fields[f].type);
            EXPECT_EQ(a[i].fields[f].size, b[i].fields[f].size);
        }
        EXPECT_EQ(a[i].indexes.size(), b[i].indexes.size());
    }
    EXPECT_EQ(lh::db::queryNames(m), lh::db::queryNames(open));
    // Closed before the overwrite cases below replace this file.
    m.close();

    // An existing file is replaced only on Yes.
    prompter.answer(lh::vbNo);
    // Answering No leaves the existing file in place and returns false.
    EXPECT_FALSE(MakeUpdateDatabase(dest, made));
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("Destination file exists!\rWould you like to overwrite it?"));
    EXPECT_TRUE(QFileInfo::exists(made));

    // On Yes a link at the name is replaced, never written through; the
    // copy's working folder and the new file's other name are gone.
    const QString elsewhere = dir.path(QStringLiteral("elsewhere.txt"));
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    // The existing file is swapped for a symbolic link to elsewhere.txt, so the test can tell
    // replacing the link from writing through it.
    ASSERT_TRUE(QFile::remove(made));
    ASSERT_TRUE(QFile::link(elsewhere, made));
    const lh::test::ScratchDir temp;
    // TMPDIR is pointed at a scratch folder so any leftover working folder would show up there.
    // The optional tells an unset variable apart from one that was set, so it can be restored
    // exactly.
    const std::optional<QByteArray> tmpdir = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    prompter.answer(lh::vbYes);
    const bool replaced = MakeUpdateDatabase(dest, made);
    // Restored before any ASSERT, because a failing ASSERT returns from the test and would
    // otherwise leave TMPDIR changed for the tests that follow.
    if (tmpdir)
        qputenv("TMPDIR", *tmpdir);
    else
        qunsetenv("TMPDIR");
    ASSERT_TRUE(replaced);
    // The name now holds a regular file, and the target's contents, checked below, are still
    // "kept".
    EXPECT_FALSE(QFileInfo(made).isSymLink());
    EXPECT_EQ(Connection::open(made).value("SELECT Count(*) FROM Parcels").toInt(), 0);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    // The scratch TMPDIR must be empty, so no working folder of the copy is left behind.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // No hidden ".UpdateDB*" entry may be left next to the new file.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".UpdateDB*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}
