// Values through the data layer: money, dates, flags, text, date literals,
// parameters and transactions.

#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "platform/runtime/convert.h"
#include "testsupport/errors.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <QElapsedTimer>
#include <QFileInfo>

#include <unistd.h>

using namespace lh::db;

namespace {

QDateTime naive(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s), Qt::UTC);
}

// Writes as a file of an earlier release was written: the checks of the
// stored forms (storedforms.h) set aside, so a value in another form lies
// in the table as such a file holds it.
void asAnEarlierReleaseWrote(Connection& db, const std::function<void()>& write)
{
    db.execute("PRAGMA ignore_check_constraints=ON");
    write();
    db.execute("PRAGMA ignore_check_constraints=OFF");
}

class ValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Connection::create(dir.path(QStringLiteral("v.db")));
        TableDef t;
        t.name = QStringLiteral("Bills");
        t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("PARID"), 25),
                    FieldDef::of(QStringLiteral("Tax Amount"), FieldType::Currency, "0"),
                    FieldDef::of(QStringLiteral("EffectiveDate"), FieldType::Date),
                    FieldDef::of(QStringLiteral("Paid"), FieldType::Boolean, "0"),
                    FieldDef::of(QStringLiteral("Notes"), FieldType::Memo)};
        createTable(db, t);
    }
    lh::test::ScratchDir dir;
    Connection db;
};

TEST_F(ValuesTest, MoneyIsExactAfterTheRoundTrip)
{
    const auto tenth = lh::Currency::fromUnits(1000), fifth = lh::Currency::fromUnits(2000);
    db.execute("INSERT INTO Bills (PARID, [Tax Amount]) VALUES ('A', ?)", {QVariant::fromValue(tenth)});
    db.execute("INSERT INTO Bills (PARID, [Tax Amount]) VALUES ('A', ?)", {QVariant::fromValue(fifth)});
    // read back one by one: Currency, and their sum is exactly 0.30
    lh::Currency total;
    Recordset rs = db.openRecordset("Bills");
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.value(QStringLiteral("tax amount"));
        ASSERT_EQ(v.typeId(), qMetaTypeId<lh::Currency>());
        total += v.value<lh::Currency>();
    }
    EXPECT_EQ(total, lh::Currency::fromUnits(3000));
    // a sum the engine computes in REAL is rounded to four places when read as money
    const double sum = db.value("SELECT Sum([Tax Amount]) FROM Bills").toDouble();
    EXPECT_EQ(lh::Currency::fromStored(sum), lh::Currency::fromUnits(3000));
    // a money column holds a value with more places rounded to four on read
    db.execute("UPDATE Bills SET [Tax Amount]=12.345678 WHERE ID=1");
    rs.requery();
    EXPECT_EQ(rs.value(QStringLiteral("Tax Amount")).value<lh::Currency>(), lh::Currency::fromUnits(123457));
}

// Money summed in SQL is summed as it is read: SumMoney gives what adding
// the amounts read one by one from the column gives, and MoneyUnits takes
// each amount alike, also where a floating-point Sum() (drift), amounts
// rounded half away from zero in SQL (halves, negative halves) or a sum
// that takes text as 0 would not. Past the money range the figure alone
// overflows; what is no amount fails the statement as reading it fails.
TEST_F(ValuesTest, SumMoneyAddsEachAmountAsReadingItGivesIt)
{
    const QString overflow = QStringLiteral("overflow"), mismatch = QStringLiteral("mismatch");
    const struct {
        const char* what;
        QVariantList stored;
        int times;
        QString sum; // the exact sum, or how reading fails
    } cases[] = {
        {"ten dimes", {0.1}, 10, QStringLiteral("1")},
        {"a hundred of the largest typed amount", {99999999999.99}, 100, QStringLiteral("9999999999999")},
        {"a county's bills", {1234.56, 0.07, 87654.32, 19.99}, 2500, QStringLiteral("222272350")},
        {"a half at the fifth place", {5.45485}, 1, QStringLiteral("5.4548")},
        {"a negative half", {-0.00005, 0.0001}, 1, QStringLiteral("0.0001")},
        {"an amount kept as text", {QStringLiteral("$1,234.50"), 0.5}, 1, QStringLiteral("1235")},
        {"whole dollars and Null", {5, lh::Null(), QStringLiteral("2.25")}, 1, QStringLiteral("7.25")},
        {"whole dollars below zero", {-7, 2.5}, 3, QStringLiteral("-13.5")},
        {"no amount at all", {}, 0, QStringLiteral("0")},
        {"past the money range", {99999999999.99}, 10000, overflow},
        {"text that is no amount", {QStringLiteral("twelve"), 1.0}, 1, mismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.execute("DELETE FROM Bills");
        // An amount kept as text, as an earlier release's file may hold it.
        asAnEarlierReleaseWrote(db, [&] {
            Transaction tx(db);
            for (int i = 0; i < c.times; ++i)
                for (const QVariant& v : c.stored)
                    db.execute("INSERT INTO Bills (PARID, [Tax Amount]) VALUES ('A', ?)", {v});
            tx.commit();
        });
        const lh::db::SqlText readAll = "SELECT [Tax Amount] FROM Bills";
        const lh::db::SqlText sums = "SELECT SumMoney([Tax Amount]), Count(*) FROM Bills";
        const lh::db::SqlText units = "SELECT Sum(MoneyUnits([Tax Amount])) FROM Bills";
        auto oneByOne = [&] {
            lh::Currency total;
            for (const Row& r : db.rows(readAll))
                total += r.currency(0);
            return total;
        };
        if (c.sum == overflow) {
            EXPECT_EQ(lh::test::errorNumber([&] { oneByOne(); }), 6);
            const std::optional<Row> r = db.row(sums);
            ASSERT_TRUE(r);
            EXPECT_EQ(lh::test::errorNumber([&] { r->currency(0); }), 6);
            EXPECT_EQ(r->value(1).toInt(), c.times); // the statement's other figures read
            EXPECT_EQ(lh::test::errorNumber([&] { db.value(units); }), 6);
        } else if (c.sum == mismatch) {
            EXPECT_EQ(lh::test::errorNumber([&] { oneByOne(); }), ErrTypeMismatch);
            EXPECT_EQ(lh::test::errorNumber([&] { db.row(sums); }), ErrTypeMismatch);
            EXPECT_EQ(lh::test::errorNumber([&] { db.value(units); }), ErrTypeMismatch);
        } else {
            const lh::Currency expected = lh::Currency::parse(c.sum);
            EXPECT_EQ(oneByOne(), expected);
            EXPECT_EQ(db.currencyValue(sums), expected);
            EXPECT_EQ(db.row(sums)->currency(0), expected);
            EXPECT_EQ(lh::Currency::fromUnits(db.value(units).toLongLong()), expected);
        }
    }
    // A sum SQL compares as a number, and MoneyUnits of Null stays Null.
    EXPECT_EQ(db.value("SELECT SumMoney(x) > 0.29 AND SumMoney(x) < 0.31 FROM (SELECT 0.1 AS x UNION ALL "
                       "SELECT 0.2)").toInt(), 1);
    EXPECT_TRUE(lh::IsNull(db.value("SELECT MoneyUnits(NULL)")));
}

TEST_F(ValuesTest, DatesAreStoredAsSortableTextAndReadAsNaiveDateTimes)
{
    db.execute("INSERT INTO Bills (PARID, EffectiveDate) VALUES ('A', ?)", {QDate(2006, 3, 5)});
    db.execute("INSERT INTO Bills (PARID, EffectiveDate) VALUES ('B', ?)", {naive(2006, 3, 5, 16, 5, 9)});
    EXPECT_EQ(db.value("SELECT EffectiveDate FROM Bills WHERE PARID='A'"), QVariant(naive(2006, 3, 5)));
    EXPECT_EQ(db.value("SELECT typeof(EffectiveDate) || ':' || EffectiveDate FROM Bills WHERE PARID='B'").toString(),
              QStringLiteral("text:2006-03-05 16:05:09"));
    Recordset rs = db.openRecordset("Select * From Bills Where PARID='B'");
    const QDateTime dt = rs.value(QStringLiteral("EffectiveDate")).toDateTime();
    EXPECT_EQ(dt, naive(2006, 3, 5, 16, 5, 9));
    EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    // text order is time order: the date alone sorts before the same day's afternoon
    EXPECT_EQ(db.value("SELECT PARID FROM Bills ORDER BY EffectiveDate DESC").toString(), QStringLiteral("B"));
}

TEST_F(ValuesTest, StoredDateTextIsFixedWidthOverTheWholeRangeOfYears)
{
    const struct {
        QDateTime value;
        const char* stored;
    } cases[] = {
        {naive(2006, 3, 5, 16, 5, 9), "2006-03-05 16:05:09"},
        {naive(1899, 12, 30), "1899-12-30 00:00:00"},
        {naive(99, 1, 2, 3, 4, 5), "0099-01-02 03:04:05"},
        {naive(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toStoredDate(c.value), QString::fromLatin1(c.stored));
        // bound as a parameter, the same text is stored
        EXPECT_EQ(db.value("SELECT '[' || ? || ']'", {c.value}).toString(),
                  QLatin1Char('[') + QString::fromLatin1(c.stored) + QLatin1Char(']'));
    }
}

TEST_F(ValuesTest, FlagsAreOneAndZeroAndTextComparesWithoutCase)
{
    db.execute("INSERT INTO Bills (PARID, Paid) VALUES ('o''brien', ?)", {true});
    db.execute("INSERT INTO Bills (PARID) VALUES ('Smith')");
    EXPECT_EQ(db.value("SELECT Paid FROM Bills WHERE PARID='O''BRIEN'"), QVariant(true));
    EXPECT_EQ(db.value("SELECT count(*) FROM Bills WHERE Paid=True").toInt(), 1);
    EXPECT_EQ(db.value("SELECT typeof(Paid) || Paid FROM Bills WHERE PARID='smith'").toString(), QStringLiteral("integer0"));
    // column names too: ParID, PARID and Parid are one column
    EXPECT_EQ(db.value("SELECT parid FROM Bills WHERE Parid=?", {QStringLiteral("SMITH")}).toString(), QStringLiteral("Smith"));
    EXPECT_TRUE(lh::IsNull(db.value("SELECT Notes FROM Bills WHERE PARID='Smith'")));
}

// One reader of a date as text (lh::ParseDate): the clerk's text, an SQL
// date literal, date text stored in a date column, asDate and an assignment
// to a date column answer alike, on the inputs two readers once answered
// apart and on a few they shared.
TEST_F(ValuesTest, EveryDateTextIsReadByTheOneParser)
{
    const lh::test::FixedClock clock(naive(2026, 6, 1, 9, 30));
    struct Case {
        const char* text;
        QDateTime date; // invalid: no date
    } cases[] = {
        {"3/5/2006", naive(2006, 3, 5)},
        {"3-5-06", naive(2006, 3, 5)},
        {"3/5/2006 4:05:09 PM", naive(2006, 3, 5, 16, 5, 9)},
        {"2006-03-05", naive(2006, 3, 5)},
        {"2006-03-05T16:05:09", naive(2006, 3, 5, 16, 5, 9)},
        {"Dec 11, 2026", naive(2026, 12, 11)},
        {"11 December 2026", naive(2026, 12, 11)},
        {"Monday 3/5/2006", naive(2006, 3, 5)},
        {"12/11", naive(2026, 12, 11)},        // this year
        {"12/2026", naive(2026, 12, 1)},
        {"4:25 PM", naive(1899, 12, 30, 16, 25)}, // a time alone, on day 0
        {"16:25", naive(1899, 12, 30, 16, 25)},
        {"3/5/0099", {}},                       // before the year 100
        {"2/30/2006", {}},
        {"3/5/2006 4", {}},
        {"3/5/2006 13:00 PM", {}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const bool isDate = c.date.isValid();
        EXPECT_EQ(lh::ParseDate(text), isDate ? std::optional(c.date) : std::nullopt) << c.text;
        EXPECT_EQ(lh::test::errorNumber([&] { asDate(text); }), isDate ? 0L : long(ErrTypeMismatch)) << c.text;
        if (isDate) {
            EXPECT_EQ(asDate(text), c.date) << c.text;
            EXPECT_EQ(coerceForField(text, FieldType::Date), QVariant(c.date)) << c.text;
        }
        const QString literal = QStringLiteral("Select #%1#").arg(text);
        EXPECT_EQ(lh::test::errorNumber([&] { convertDateLiterals(literal); }), isDate ? 0L : long(ErrSyntax)) << c.text;
        if (isDate) {
            EXPECT_EQ(asDate(db.value(lh::test::rawSql(literal))), c.date) << c.text;
        }
        // Stored as text where a date belongs (an older file's), read back.
        db.execute("DELETE FROM Bills");
        asAnEarlierReleaseWrote(db, [&] { db.execute("INSERT INTO Bills (EffectiveDate) VALUES (?)", {text}); });
        EXPECT_EQ(db.value("SELECT EffectiveDate FROM Bills"), isDate ? QVariant(c.date) : QVariant(text)) << c.text;
    }
}

TEST_F(ValuesTest, DateLiteralsOutsideQuotedTextBecomeStoredText)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Where D>=#03/05/2006#", "Where D>='2006-03-05 00:00:00'"},
        {"Where D=#3/5/2006 4:05:09 PM#", "Where D='2006-03-05 16:05:09'"},
        {"Where D=#12/31/1999 12:00:00 AM# Or D=#1/1/2000 12:30:00 PM#",
         "Where D='1999-12-31 00:00:00' Or D='2000-01-01 12:30:00'"},
        {"Where N='#03/05/2006#'", "Where N='#03/05/2006#'"},                   // inside a text
        {"Where [Odd #1/2/2003# Name]=1", "Where [Odd #1/2/2003# Name]=1"},     // inside a bracketed name
        {"Where N='it''s #1/2/2003#' And D<#1/2/2003#", "Where N='it''s #1/2/2003#' And D<'2003-01-02 00:00:00'"},
        {"Select 1 -- #1/2/2003#", "Select 1 -- #1/2/2003#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertDateLiterals(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    try {
        convertDateLiterals(QStringLiteral("Where D=#13/45/2006#"));
        ADD_FAILURE() << "no error for a date that does not exist";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrSyntax);
    }
    // and through the engine
    db.execute("INSERT INTO Bills (PARID, EffectiveDate) VALUES ('A', #03/05/2006#)");
    EXPECT_EQ(db.value("SELECT count(*) FROM Bills WHERE EffectiveDate Between #3/1/2006# And #3/5/2006#").toInt(), 1);
}

TEST_F(ValuesTest, ParametersAreStoredAsTextNeverRunAsSql)
{
    const QString evil = QStringLiteral("'; DROP TABLE Bills; --");
    const qint64 id = db.insert("INSERT INTO Bills (PARID, Notes) VALUES (?, ?)", {evil, evil});
    EXPECT_TRUE(tableExists(db, QStringLiteral("Bills")));
    EXPECT_EQ(db.value("SELECT Notes FROM Bills WHERE ID=?", {id}).toString(), evil);
    EXPECT_EQ(db.value("SELECT count(*) FROM Bills WHERE PARID=?", {evil}).toInt(), 1);
}

// Every C++ number type is bound as a stored number and read as money
// alike (lh::numberType). Reading money once refused short, long, char and
// the wider unsigned types as a type mismatch; binding stored an unsigned
// value above the largest stored integer wrapped to a negative number.
TEST(NumberTypes, EveryNumberTypeIsBoundAndReadAsMoneyAlike)
{
    Connection db = Connection::openMemory();
    const struct {
        const char* name;
        QVariant value;
        QString stored;
    } cases[] = {
        {"char", QVariant::fromValue(char(65)), "integer:65"},
        {"signed char", QVariant::fromValue((signed char)-5), "integer:-5"},
        {"unsigned char", QVariant::fromValue((unsigned char)200), "integer:200"},
        {"short", QVariant::fromValue(short(-7)), "integer:-7"},
        {"unsigned short", QVariant::fromValue((unsigned short)7), "integer:7"},
        {"int", QVariant(-3), "integer:-3"},
        {"unsigned", QVariant(3u), "integer:3"},
        {"long", QVariant::fromValue(-9L), "integer:-9"},
        {"unsigned long", QVariant::fromValue(9UL), "integer:9"},
        {"qlonglong", QVariant(qlonglong(-12345678901LL)), "integer:-12345678901"},
        {"qulonglong", QVariant(qulonglong(12345678901ULL)), "integer:12345678901"},
        {"float", QVariant(1.5f), "real:1.5"},
        {"double", QVariant(2.25), "real:2.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db.value("SELECT typeof(?1) || ':' || ?1", {c.value}).toString(), c.stored);
        EXPECT_EQ(asCurrency(c.value), lh::Currency::parse(c.stored.section(QLatin1Char(':'), 1)));
    }
    const QVariant big(qulonglong(18000000000000000000ULL));
    EXPECT_EQ(lh::test::errorNumber([&] { db.value("SELECT ?", {big}); }), 6);
    EXPECT_EQ(lh::test::errorNumber([&] { asCurrency(big); }), 6);
}

namespace {

// A stored value's number as text, or its bytes.
QByteArray storedAsText(const StoredValue& s)
{
    switch (s.storage) {
    case Storage::Integer: return QByteArray::number(s.integer);
    case Storage::Real: return QByteArray::number(s.real);
    default: return s.bytes.toByteArray();
    }
}

} // namespace

// A program value is bound as one stored value (values.h's table), which
// reads back as it was bound, and a column of its type reads it back as the
// program value: through a statement, and without an engine between
// (toStoredValue, toProgramValue). An empty text or blob is itself, never
// Null.
TEST(StoredValues, AProgramValueIsStoredAsOneValueAndReadBackAsItself)
{
    const QString longText(300, QLatin1Char('x')); // past the room on the stack
    const QByteArray blob("\x00\x01" "AB", 4);
    const struct Case {
        const char* what;
        QVariant value;
        FieldType type;
        Storage storage;
        QByteArray stored; // the number as text, or the bytes
        QVariant read = {}; // invalid: the value itself
    } cases[] = {
        {"Null", lh::Null(), FieldType::Text, Storage::Null, ""},
        {"Empty", QVariant(), FieldType::Long, Storage::Null, "", lh::Null()},
        {"a flag set", true, FieldType::Boolean, Storage::Integer, "1"},
        {"a flag clear", false, FieldType::Boolean, Storage::Integer, "0"},
        {"the largest int", std::numeric_limits<int>::max(), FieldType::Long, Storage::Integer, "2147483647"},
        {"the smallest int", std::numeric_limits<int>::min(), FieldType::Long, Storage::Integer, "-2147483648"},
        {"past an int, in a Long column", qlonglong(-12345678901LL), FieldType::Long, Storage::Integer, "-12345678901"},
        {"the largest whole number", std::numeric_limits<qlonglong>::max(), FieldType::BigInt, Storage::Integer,
         "9223372036854775807"},
        {"the smallest whole number", std::numeric_limits<qlonglong>::min(), FieldType::BigInt, Storage::Integer,
         "-9223372036854775808"},
        {"a real", 2.25, FieldType::Double, Storage::Real, "2.25"},
        {"a real in a whole-number column (as another program may write it)", 2.5, FieldType::Long, Storage::Real, "2.5"},
        {"a negative real", -0.1, FieldType::Double, Storage::Real, "-0.1"},
        {"money", QVariant::fromValue(lh::Currency::parse(QStringLiteral("12.34"))), FieldType::Currency, Storage::Real, "12.34"},
        {"a date and time", naive(2026, 4, 30, 9, 5, 7), FieldType::Date, Storage::Text, "2026-04-30 09:05:07"},
        {"a date alone", QDate(2026, 4, 30), FieldType::Date, Storage::Text, "2026-04-30 00:00:00", naive(2026, 4, 30)},
        {"a time alone", QTime(9, 5), FieldType::Date, Storage::Text, "1899-12-30 09:05:00", naive(1899, 12, 30, 9, 5)},
        {"plain text", QStringLiteral("01-001-001.0"), FieldType::Text, Storage::Text, "01-001-001.0"},
        {"text past plain ASCII", QStringLiteral("M\u00fcller \u2013 Erbe"), FieldType::Text, Storage::Text,
         "M\xc3\xbcller \xe2\x80\x93 Erbe"},
        {"text at the first character past plain ASCII (U+0080)", QStringLiteral("A\u0080\u007f"), FieldType::Text, Storage::Text,
         "A\xc2\x80\x7f"},
        {"a long text", longText, FieldType::Memo, Storage::Text, longText.toLatin1()},
        {"an empty text", QString(""), FieldType::Text, Storage::Text, ""},
        {"a null QString", QString(), FieldType::Text, Storage::Text, "", QString("")},
        {"a blob", blob, FieldType::LongBinary, Storage::Blob, blob},
        {"an empty blob", QByteArray(), FieldType::LongBinary, Storage::Blob, ""},
    };
    Connection db = Connection::openMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant expected = c.read.isValid() ? c.read : c.value;
        db.executeScript(lh::test::rawSql(QStringLiteral("DROP TABLE IF EXISTS V; CREATE TABLE V (X %1)").arg(fieldTypeDeclaration(c.type))));
        db.execute("INSERT INTO V VALUES (?)", {c.value});
        Statement st(db, "SELECT ?, X FROM V");
        st.bind(1, c.value);
        ASSERT_TRUE(st.step());
        const StoredValue bound = st.storedAt(0);
        EXPECT_EQ(bound.storage, c.storage);
        EXPECT_EQ(storedAsText(bound), c.stored);
        const QVariant read = st.value(1);
        EXPECT_EQ(read.typeId(), expected.typeId());
        EXPECT_EQ(read, expected);

        StoredRoom room;
        const StoredValue made = toStoredValue(c.value, room);
        EXPECT_EQ(made.storage, c.storage);
        EXPECT_EQ(storedAsText(made), c.stored);
        const QVariant program = toProgramValue(made, c.type);
        EXPECT_EQ(program.typeId(), expected.typeId());
        EXPECT_EQ(program, expected);
    }
}

TEST_F(ValuesTest, NewIdentifiersComeFromThisConnectionsInsert)
{
    const qint64 a = db.insert("INSERT INTO Bills (PARID) VALUES ('A')");
    Connection other = Connection::open(db.path());
    const qint64 b = other.insert("INSERT INTO Bills (PARID) VALUES ('B')");
    EXPECT_EQ(db.lastInsertId(), a);
    EXPECT_EQ(b, a + 1);
    // a deleted identifier is never handed out again
    db.execute("DELETE FROM Bills WHERE ID=?", {b});
    EXPECT_EQ(db.insert("INSERT INTO Bills (PARID) VALUES ('C')"), b + 1);
    // or RETURNING, read through value()
    EXPECT_EQ(db.value("INSERT INTO Bills (PARID) VALUES ('D') RETURNING ID").toLongLong(), b + 2);
    EXPECT_EQ(db.value("SELECT count(*) FROM Bills WHERE PARID='D'").toInt(), 1);
}

TEST_F(ValuesTest, TransactionFailingOnItsThirdStatementLeavesNothing)
{
    try {
        Transaction tx(db);
        db.execute("INSERT INTO Bills (PARID) VALUES ('one')");
        db.execute("UPDATE Bills SET Paid=1");
        db.execute("INSERT INTO NoSuchTable (X) VALUES (1)");
        tx.commit();
        ADD_FAILURE() << "the third statement did not fail";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrTableNotFound);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.value("SELECT count(*) FROM Bills").toInt(), 0);

    // a nested transaction is a savepoint: its rollback keeps the outer work
    {
        Transaction outer(db);
        db.execute("INSERT INTO Bills (PARID) VALUES ('kept')");
        {
            Transaction inner(db);
            db.execute("INSERT INTO Bills (PARID) VALUES ('dropped')");
        }
        outer.commit();
    }
    EXPECT_EQ(db.value("SELECT group_concat(PARID) FROM Bills").toString(), QStringLiteral("kept"));
}

TEST_F(ValuesTest, ABusyDatabaseIsReportedAfterTheTimeoutNotWaitedOnForever)
{
    OpenOptions patient;
    patient.busyTimeoutMs = 200;
    Connection other = Connection::open(db.path(), patient);
    Transaction holding(db); // another workstation in the middle of a money action
    db.execute("INSERT INTO Bills (PARID) VALUES ('held')");
    QElapsedTimer t;
    t.start();
    for (const char* what : {"transaction", "statement"}) {
        try {
            if (QByteArray(what) == "transaction") {
                Transaction tx(other);
                ADD_FAILURE() << "began while another held the database";
            } else {
                other.execute("INSERT INTO Bills (PARID) VALUES ('waiting')");
                ADD_FAILURE() << "wrote while another held the database";
            }
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrLocked) << what;
        }
        EXPECT_FALSE(other.inTransaction()) << what;
    }
    EXPECT_LT(t.elapsed(), 5000);
    // once the holder commits, the waiting workstation gets through
    holding.commit();
    Transaction tx(other);
    other.execute("INSERT INTO Bills (PARID) VALUES ('after')");
    tx.commit();
    EXPECT_EQ(db.value("SELECT group_concat(PARID) FROM Bills").toString(), QStringLiteral("held,after"));
}

TEST_F(ValuesTest, EngineErrorsCarryTheNumbersCallersBranchOn)
{
    struct Case {
        const char* sql;
        long number;
    } cases[] = {
        {"SELECT * FROM Nowhere", ErrTableNotFound},
        {"SELECT Nowt FROM Bills", ErrTooFewParameters},
        {"SELECT FROM WHERE", ErrSyntax},
        {"SELECT ID FROM Bills a, Bills b", ErrAmbiguousField},
        {"INSERT INTO Bills (ID) VALUES (1), (1)", ErrDuplicateKey},
    };
    for (const Case& c : cases) {
        try {
            db.execute(lh::test::rawSql(QString::fromUtf8(c.sql)));
            ADD_FAILURE() << c.sql;
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.sql << ": " << e.description().toStdString();
            EXPECT_FALSE(e.source().isEmpty());
        }
    }
}

TEST_F(ValuesTest, CompactedCopyHoldsTheSameRows)
{
    db.execute("INSERT INTO Bills (PARID, [Tax Amount]) VALUES ('A', 12.5)");
    const QString copy = dir.path(QStringLiteral("copy.db"));
    db.vacuumInto(copy);
    Connection c = Connection::open(copy);
    EXPECT_EQ(c.value("SELECT [Tax Amount] FROM Bills").value<lh::Currency>(), lh::Currency::fromUnits(125000));
    EXPECT_EQ(fieldDefs(c, QStringLiteral("Bills")).at(2).type, FieldType::Currency);
    try {
        db.vacuumInto(copy); // never over an existing file
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrDatabaseExists);
    }
}

TEST_F(ValuesTest, SnapshotCopiesWhileReadingButNeverInsideATransaction)
{
    db.execute("INSERT INTO Bills (PARID) VALUES ('A'), ('B')");
    // a statement of the same connection still stepping does not stop the copy
    Statement reading(db, "SELECT PARID FROM Bills ORDER BY PARID");
    ASSERT_TRUE(reading.step());
    const QString copy = dir.path(QStringLiteral("snap.db"));
    db.snapshotInto(copy);
    EXPECT_TRUE(reading.step());
    EXPECT_EQ(Connection::open(copy).value("SELECT group_concat(PARID) FROM Bills").toString(), QStringLiteral("A,B"));
    try {
        db.snapshotInto(copy); // never over an existing file
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrDatabaseExists);
    }
    // inside a transaction the copy would carry uncommitted work: refused, no file left
    const QString second = dir.path(QStringLiteral("snap2.db"));
    Transaction tx(db);
    db.execute("INSERT INTO Bills (PARID) VALUES ('uncommitted')");
    try {
        db.snapshotInto(second);
        ADD_FAILURE() << "copied inside a transaction";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrInvalidArgument);
    }
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(OpenTest, RefusesWhatCannotBeOpened)
{
    lh::test::ScratchDir dir;
    auto expectError = [](long number, auto fn) {
        try {
            fn();
            ADD_FAILURE() << "no error " << number;
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), number) << e.description().toStdString();
        }
    };
    expectError(ErrFileNotFound, [&] { Connection::open(dir.path(QStringLiteral("missing.db"))); });
    const QString junk = dir.write(QStringLiteral("junk.db"), QByteArray(4096, 'x'));
    expectError(ErrUnrecognizedFormat, [&] { Connection::open(junk); });
    const QString ro = dir.path(QStringLiteral("ro.db"));
    Connection::create(ro).close();
    QFile::setPermissions(ro, QFile::ReadOwner);
    if (::geteuid() != 0) // root may write anyway
        expectError(ErrCannotOpen, [&] { Connection::open(ro); });
    OpenOptions readOnly;
    readOnly.readOnly = true;
    EXPECT_TRUE(Connection::open(ro, readOnly).isOpen());
    expectError(ErrDatabaseExists, [&] { Connection::create(ro); });
    expectError(ErrInvalidPath, [&] { Connection::create(dir.path(QStringLiteral("no/such/folder/x.db"))); });
}

TEST(OpenTest, ErrorsAboutTheFileNameIt)
{
    lh::test::ScratchDir dir;
    const QString junk = dir.write(QStringLiteral("junk.db"), QByteArray(4096, 'x'));
    // a database whose pages after the first were written over
    const QString broken = dir.path(QStringLiteral("broken.db"));
    {
        Connection db = Connection::create(broken);
        db.execute("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT)");
        Transaction tx(db);
        for (int i = 0; i < 500; ++i)
            db.execute("INSERT INTO T (Name) VALUES (?)", {QString(100, QLatin1Char('n'))});
        tx.commit();
    }
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(4096);
        f.write(QByteArray(size - 4096, 'Z'));
    }
    struct Case {
        QString file;
        long number;
        std::function<void()> run;
    };
    const Case cases[] = {
        {junk, ErrUnrecognizedFormat, [&] { Connection::open(junk).value("SELECT count(*) FROM sqlite_schema"); }},
        {broken, ErrCorrupt, [&] { Connection::open(broken).value("SELECT count(*) FROM T WHERE Name <> ''"); }},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1Char('\'') + c.file + QLatin1Char('\''))) << e.description().toStdString();
        }
    }
}

} // namespace
