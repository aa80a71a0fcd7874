// The blank database against the schema as written down for the system,
// read back independently with Python's sqlite3 module; and the
// levyhall-createdb tool.

#include "levyhall/shell/rules/schema.h"
#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace lh::db;

namespace {

// Tables and their columns with their kinds, as the schema lists them.
// Kinds: id (AutoNumber), text, memo, long, number, money, date, flag;
// "=0" marks a column whose default must be 0.
const char* const kColumns = R"(
Parcels: ParID text, Dist text, School Dist text, Paddr 1 text, Paddr 2 text, Paddr 3 text, Location text, Legal 1 text, Legal 2 text, Tax Code text, LUC text, C&G Flag text, Acres number, Book long, Page long, Notes memo
Owners: ID id, PARID text, Owner 1 text, Owner 2 text, EffectiveDate date, Source text
AssessedValues: ID id, PARID text, TaxTypeID long, OwnerID long, FiscalYear long, EffectiveDate date, PaymentPeriodID long, Land long, Building long, Total long, Fair Land long, Fair Bldg long, Fair Total long, Rate number, Tax Amount money=0, Interim flag=0, InterimID long, Notes memo, Paid flag=0, PaymentPending flag=0, PaymentID long=0, ReceiptNumber long=0, AmountPaid money=0, DiscountTaken flag=0, PenaltyGiven flag=0, RemittalID long=0, Remitted flag=0, Selected flag=0, ReportPage long=0, Closed flag=0
PaymentPeriods: ID id, DiscountStart date, DiscountEnd date, FaceStart date, FaceEnd date, PenaltyStart date, PenaltyEnd date
TaxTypes: ID id, Type text, TaxGroupID long, DiscountPercent number, PenaltyPercent number, ReportTitle text, Disabled flag=0, Use flag=0
TaxGroups: ID id, GroupName text, ReportLine1 text, ReportLine2 text, ReceiptCounterID long, NextStampNumber long
ReceiptCounters: ID id, Name text, NextStampNumber long, InterimCounter flag=0, FiscalYear long, FiscalSubYear text
InterimBills: ID id, PARID text, LOCATION text, CLASS text, LUC text, District text, SCHOOLCODE text, OWNER text, ADDR1 text, ADDR2 text, ADDR3 text, Book long, Page long, County/Muni Date date, C/M Months long, School Date date, School Months long, B/T text, Reason text, Prev Land long, Prev BLDG long, Prev Total long, Curr Land long, Curr BLDG long, Curr Total long, ASMT Change Land long, ASMT Change BLDG long, ASMT Change Total long, CNTY TX Dollars money, MUNI TX Dollars money, School TX Dollars money, Source text, FiscalSubYear text
Payments: ID id, DatePosted date, CashAmount money, ParID text
Checks: ID id, PaymentID long=0, ServiceID long=0, BankDepositID long=0, Number text, Amount money, Owner text, DateReceived date, Deposited flag=0, ClearedBank flag=0, DateCleared date, Selected flag=0
BankDeposits: ID id, Date date, CashAmount money, CheckAmount money, DepositNumber long
Refunds: ID id, PaymentID long=0, Owner text, Address text, Notes text, Amount money, Sent flag=0, DateCheckMailed date, CheckNumber long
Remittals: ID id, Date date, TaxTypeID long
Services: ID id, DateReceived date, From text, Services text, CashAmount money
TempParcels: ID id, AssessedValuesID long, PARID text, TaxGroupID long, Use flag=0, TaxTypeID long, Tax Amount money=0, ReceiptNumber long=0
TempChecks: ID id, Number text, Amount money, Owner text
TempRemittals: ID id, ReceiptNumber long=0, ParID text, TaxTypeID long, AssessedValuesID long, Selected flag=0
Districts: ID long, Number text, Name text
TaxCodes: ID id, Type text, Name text
LandUseCodes: ID id, Code text, Name text
Preferences: LastBackup date, Backuphours long, BackupPath text, KeepBackupCopiesForDays long, SilentReportUpdate flag=0, SilentDBUpdate flag=0, ReportPath text, ImportedReportCatalogue text
ReportTypes: ID id, Type text, Description text, Treeexpanded flag=0
Reports: ID id, ReportTypeID long, Title text, Description text, FileLocation text, DBLocation text, SecurityLevel text, ParamFormName text, AllowPrinting flag=0
)";

// Text sizes the upgrade fixes for its two tables (the other tables' sizes
// are free as long as they hold the values).
const char* const kTextSizes = R"(
InterimBills: PARID 25, LOCATION 50, CLASS 5, LUC 5, District 5, SCHOOLCODE 5, OWNER 50, ADDR1 50, ADDR2 50, ADDR3 50, B/T 50, Reason 50, Source 255, FiscalSubYear 2
ReceiptCounters: Name 25, FiscalSubYear 2
)";

// Saved queries and the columns code reads from them.
const char* const kQueries = R"(
qAssessedValues: ID, PARID, TaxTypeID, FiscalYear, Tax Amount, AmountPaid, Paid, PaymentPending, InterimID, RemittalID, Type, TaxGroupID, GroupName
qFind: PARID, Owner 1, Paddr 1, Paddr 2, Paddr 3, Location, Book, Page
qTaxGroups: GroupName, Use, Type
qTaxTypes: GroupName, Type, ID
TaxTypesTotal: Two
qServices: DateReceived, From, Services, CheckNumber, CheckAmount, CashAmount, total
)";

// Turns a field back into the kind word used in kColumns; AutoNumber is tested before the type so
// such a column reads as id, and a type with no kind word falls back to fieldTypeName, which then
// shows up as a mismatch in the comparison.
QString kindOf(const FieldDef& f)
{
    if (f.isAutoNumber())
        return QStringLiteral("id");
    switch (f.type) {
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::Long: return QStringLiteral("long");
    case FieldType::Double: return QStringLiteral("number");
    case FieldType::Currency: return QStringLiteral("money");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Boolean: return QStringLiteral("flag");
    default: return fieldTypeName(f.type);
    }
}

// "Table: col kind, ..." lines as a map of table -> "col kind" entries.
QMap<QString, QStringList> parse(const char* text)
{
    // Each non-empty line is split once at its first colon into table and column list, and the
    // list only at commas, so names with spaces survive: "Remittals: ID id, Date date" gives
    // Remittals -> ["ID id", "Date date"]. The raw strings' leading newline is dropped by
    // SkipEmptyParts, and a table named on two lines would collect both lines' entries.
    QMap<QString, QStringList> out;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString table = line.section(QLatin1Char(':'), 0, 0).trimmed();
        for (const QString& c : line.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
            out[table] << c.trimmed();
    }
    return out;
}

TEST(SchemaTest, BlankDatabaseHasEveryTableColumnKindAndDefault)
{
    lh::test::ScratchDatabase sdb;
    Connection& db = sdb.db();
    const auto expected = parse(kColumns);
    QStringList actualTables = tableNames(db);
    // Both lists are sorted the same way, so neither QMap's case-sensitive key order nor the order
    // tableNames returns affects the comparison.
    actualTables.sort(Qt::CaseInsensitive);
    QStringList expectedTables = expected.keys();
    expectedTables.sort(Qt::CaseInsensitive);
    EXPECT_EQ(actualTables.join(QLatin1Char(',')).toStdString(), expectedTables.join(QLatin1Char(',')).toStdString());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList actual;
        // Entries are built in the order fieldDefs returns them and compared joined, so a missing,
        // extra or reordered column fails, and the whole list shows in the failure message.
        for (const FieldDef& f : fieldDefs(db, it.key())) {
            QString entry = f.name + QLatin1Char(' ') + kindOf(f);
            // Only a default whose text is exactly 0 is recorded; any other default leaves the
            // entry bare, so a column listed without =0 passes with no default or with some other
            // one.
            if (f.defaultValue.text() == QLatin1String("0"))
                entry += QStringLiteral("=0");
            actual << entry;
        }
        EXPECT_EQ(actual.join(QStringLiteral(", ")).toStdString(), it.value().join(QStringLiteral(", ")).toStdString());
    }
    // the fixed text sizes, and every text column of those tables allows ""
    const auto sizes = parse(kTextSizes);
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList actual;
        // Memo columns have their own type and are left out here, so the expected list names only
        // the Text columns, in table order.
        for (const FieldDef& f : fieldDefs(db, it.key()))
            if (f.type == FieldType::Text) {
                actual << f.name + QLatin1Char(' ') + QString::number(f.size);
                EXPECT_TRUE(f.allowZeroLength) << f.name.toStdString();
            }
        EXPECT_EQ(actual.join(QStringLiteral(", ")).toStdString(), it.value().join(QStringLiteral(", ")).toStdString());
    }
    // text columns compare without regard to case
    for (const QString& t : actualTables) {
        const QString sql = db.value("SELECT sql FROM sqlite_schema WHERE name=?", {t}).toString();
        // Tokens in the stored CREATE statement are counted: each VARCHAR( or LONGTEXT must be
        // matched by one COLLATE NOCASE, so a single missing collation makes the two counts
        // differ.
        EXPECT_EQ(sql.count(QStringLiteral("VARCHAR(")) + sql.count(QStringLiteral("LONGTEXT")), sql.count(QStringLiteral("COLLATE NOCASE")))
            << sql.toStdString();
    }
    // the interim table's index, under its table-prefixed name
    const auto ix = indexDefs(db, QStringLiteral("InterimBills"));
    // The index must carry this exact name and cover PARID alone; an index over PARID plus another
    // column does not count.
    EXPECT_TRUE(std::any_of(ix.begin(), ix.end(), [](const IndexDef& i) {
        return i.name == QLatin1String("IX_PARID") && i.fields == QStringList{QStringLiteral("PARID")};
    }));
}

TEST(SchemaTest, SavedQueriesGiveTheColumnsCodeReads)
{
    lh::test::ScratchDatabase sdb;
    Connection& db = sdb.db();
    const auto expected = parse(kQueries);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Each saved query is opened as a SELECT * over its quoted name, since names such as
        // TaxTypesTotal are used as table sources; a fieldIndex of -1 means the column is absent.
        Recordset rs = db.openRecordset("SELECT * FROM " + lh::db::quoteName(it.key()));
        for (const QString& c : it.value())
            EXPECT_GE(rs.fieldIndex(c), 0) << c.toStdString();
    }
    // On a blank database this query must still give exactly one row.
    EXPECT_EQ(db.value("SELECT count(*) FROM TaxTypesTotal").toInt(), 1);
    // qAssessedValues carries every column of the bills
    Recordset bills = db.openRecordset("qAssessedValues");
    // section(' ', 0, -2) drops the last space-separated word, so "Tax Amount money=0" is looked
    // up as "Tax Amount".
    for (const QString& c : parse(kColumns).value(QStringLiteral("AssessedValues")))
        EXPECT_GE(bills.fieldIndex(c.section(QLatin1Char(' '), 0, -2)), 0) << c.toStdString();
}

TEST(SchemaTest, TheParcelSearchListIsReadAsAKeysetNotWhole)
{
    // The record finder opens it as the parcel-number entry asks, with its
    // own filter and sort: rows are read when shown, so a change made after
    // opening shows, as it does over a table.
    lh::test::ScratchDatabase sdb;
    Connection& db = sdb.db();
    // The finder's keyset is keyed on PARID.
    EXPECT_EQ(keyField(db, QStringLiteral("qFind")), QStringLiteral("PARID"));
    // Both parcels share the location Hill, so the Like 'H%' filter below matches each of them.
    for (const char* id : {"01-001-001.0-001.00", "01-001-002.0-001.00"}) {
        db.execute("Insert Into Parcels (ParID, Location) Values (?, 'Hill')", {QString::fromLatin1(id)});
        db.execute("Insert Into Owners (PARID, [Owner 1]) Values (?, 'SMITH')", {QString::fromLatin1(id)});
    }
    // The SQL is the finder's own text, including the doubled space; the Snapshot type is what the
    // parcel-number entry asks for.
    Recordset rs = db.openRecordset("SELECT *  FROM qFind Where (\"Location\" Like 'H%') ORDER BY [PARID] DESC",
                                    RecordsetType::Snapshot);
    ASSERT_EQ(rs.recordCount(), 2);
    // The new owner row is added after the recordset is open and before the cursor reaches that
    // parcel.
    db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001-001.0-001.00', 'JONES', ?)",
               {QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)});
    // With PARID descending, the last row is parcel 001.
    rs.moveLast();
    EXPECT_EQ(rs.value(QStringLiteral("PARID")).toString(), QStringLiteral("01-001-001.0-001.00"));
    // JONES rather than SMITH is expected, so the row's values must be fetched when the cursor
    // reaches it, after the insert, not when the recordset was opened.
    EXPECT_EQ(rs.value(QStringLiteral("Owner 1")).toString(), QStringLiteral("JONES"));
}

TEST(SchemaTest, RulesOnColumnValuesHoldWithoutTheWriterSettingThem)
{
    lh::test::ScratchDatabase sdb;
    Connection& db = sdb.db();
    // a new check is undeposited; a refund belongs to the payment being posted
    const qint64 check = db.insert("INSERT INTO Checks (Number, Amount) VALUES ('101', 5)");
    // BankDepositID has a default of 0, so a check inserted without it counts as not yet
    // deposited.
    EXPECT_EQ(db.value("SELECT BankDepositID FROM Checks WHERE ID=?", {check}).toInt(), 0);
    db.execute("INSERT INTO Refunds (Owner, Amount) VALUES ('Smith', 1.5)");
    EXPECT_EQ(db.value("SELECT count(*) FROM Refunds WHERE PaymentID=0").toInt(), 1);
    // a bill inserted bare is open, free and ordinary
    db.execute("INSERT INTO AssessedValues (PARID, TaxTypeID, [Tax Amount]) VALUES ('01-001', 1, 100)");
    // Paid, PaymentPending and Closed default to false and RemittalID to 0, while InterimID has no
    // default and stays Null; the RemittalID test also accepts Null.
    EXPECT_EQ(db.value("SELECT count(*) FROM AssessedValues WHERE Paid=False AND PaymentPending=False "
                       "AND (RemittalID=0 OR RemittalID Is Null) AND InterimID Is Null AND Closed=False").toInt(), 1);
    // ParID, PARID and Parid name one column
    EXPECT_EQ(db.value("SELECT Parid FROM AssessedValues WHERE PARID='01-001'").toString(), QStringLiteral("01-001"));
    // the tax type's Use flag is editable through qTaxGroups
    db.execute("INSERT INTO TaxGroups (GroupName) VALUES ('CNTY')");
    // TaxGroupID 1 relies on the group just inserted being the first row of a blank table.
    db.execute("INSERT INTO TaxTypes (Type, TaxGroupID) VALUES ('County', 1)");
    Recordset rs = db.openRecordset("qTaxGroups");
    // The edit lands on the first row of qTaxGroups, the only one, and its Use value is written
    // through to TaxTypes.
    rs.edit();
    rs.setValue(QStringLiteral("Use"), true);
    rs.update();
    // Type='county' matches the stored 'County' only through the NOCASE collation on text columns.
    EXPECT_EQ(db.value("SELECT [Use] FROM TaxTypes WHERE Type='county'"), QVariant(true));
    // The bill's TaxTypeID 1 leads to the County type and from there to group CNTY, so the query
    // joins bills through types to groups.
    EXPECT_EQ(db.value("SELECT GroupName FROM qAssessedValues").toString(), QStringLiteral("CNTY"));
    // a deleted identifier never comes back
    db.execute("DELETE FROM Checks");
    // After the only check is deleted, the next one gets the old ID plus one, not the freed ID
    // again.
    EXPECT_EQ(db.insert("INSERT INTO Checks (Number) VALUES ('102')"), check + 1);
    // the lookup tables come empty
    for (const char* t : {"Districts", "TaxCodes", "LandUseCodes"})
        EXPECT_EQ(db.value("SELECT count(*) FROM " + lh::db::quoteName(QString::fromUtf8(t))).toInt(), 0) << t;
    // a district's identifier is its number, set by whoever fills the table
    Recordset districts = db.openRecordset("Districts");
    districts.addNew();
    // Districts.ID is a plain long, not an AutoNumber, so the value is set by hand and kept as
    // given.
    districts.setValue(QStringLiteral("ID"), 5);
    districts.setValue(QStringLiteral("Number"), QStringLiteral("05"));
    districts.update();
    EXPECT_EQ(db.value("SELECT Number FROM Districts WHERE ID=5").toString(), QStringLiteral("05"));
}

// Runs python3 with the script as -c and the args as sys.argv[1:], waits up to 30 seconds, and
// returns trimmed stdout; a run that never starts or times out gives an empty or partial string,
// which then fails the comparison.
QString python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(CreateDbToolTest, CreatesWithSampleRowsAndNeverOverwrites)
{
    lh::test::ScratchDir dir;
    const QString tool = lh::test::binDir() + QStringLiteral("/levyhall-createdb");
    const QString path = dir.path(QStringLiteral("Sample.db"));
    QProcess p;
    // --sample names the directory whose sample rows are loaded into the new file.
    p.start(tool, {QStringLiteral("--sample"), lh::test::sourceDir() + QStringLiteral("/samples"), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // read back by an independent reader
    const QString rows = python(QStringLiteral("import sqlite3,sys\n"
                                               "c=sqlite3.connect(sys.argv[1])\n"
                                               "print(';'.join('%s=%s'%(i,n) for i,n in c.execute('select ID, Number from Districts order by ID')))\n"
                                               "print(c.execute(\"select Name from TaxCodes where Type='F'\").fetchone()[0])\n"
                                               "print(len([r for r in c.execute(\"select name from sqlite_master where type='view'\")]))"),
                                {path});
    // Three printed lines: the district IDs and numbers in ID order, the TaxCodes name for type F,
    // and the count of views, seven.
    EXPECT_EQ(rows, QStringLiteral("1=01;5=05\nFarm, Clean and Green\n7"));

    // an existing file is left exactly as it was
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's bytes are kept so the second run can be checked byte for byte, not just by size
    // or time.
    const QByteArray before = f.readAll();
    f.close();
    QProcess again;
    again.start(tool, {path});
    ASSERT_TRUE(again.waitForFinished(30000));
    // A second run onto an existing path must fail instead of replacing the file.
    EXPECT_NE(again.exitCode(), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // sample rows that cannot be read: the file made is removed
    const QString failed = dir.path(QStringLiteral("Failed.db"));
    QProcess unread;
    // A sample directory that does not exist makes loading fail after the file is made; the tool
    // must then exit nonzero and delete it.
    unread.start(tool, {QStringLiteral("--sample"), dir.path(QStringLiteral("no-samples")), failed});
    ASSERT_TRUE(unread.waitForFinished(30000));
    EXPECT_NE(unread.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(failed));
    // without arguments: usage, nothing created
    QProcess bare;
    bare.start(tool, {});
    bare.waitForFinished(30000);
    // No arguments gives exit code 2, kept apart from the other failures, which are only checked
    // as nonzero.
    EXPECT_EQ(bare.exitCode(), 2);
}

} // namespace
