// The stored forms of flags, dates and amounts: a file of an earlier
// release comes to them read as the program reads each value, whole or not
// at all; afterwards the file refuses every other form, naming the table,
// the column and the value.

#include "platform/db/connection_p.h"
#include "platform/db/db.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/errors.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lh::db;

namespace {

const QString kTable = QStringLiteral("Bills");

// The bills' table as an earlier release made it: the program's column
// types, no check of a stored form.
Connection earlierFile(const QString& path)
{
    Connection db = Connection::create(path);
    db.execute("CREATE TABLE Bills (ID INTEGER PRIMARY KEY AUTOINCREMENT, Paid BOOLEAN DEFAULT 0, "
               "EffectiveDate DATETIME, [Tax Amount] CURRENCY DEFAULT 0, Notes LONGTEXT COLLATE NOCASE)");
    db.execute("CREATE INDEX Bills_Paid ON Bills (Paid)");
    return db;
}

QString columnOf(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("Paid");
    case FieldType::Date: return QStringLiteral("EffectiveDate");
    default: return QStringLiteral("Tax Amount");
    }
}

// Every row of the table as SQL quotes it, with its storage class.
QStringList rowsAsStored(Connection& db)
{
    QStringList out;
    for (const Row& r : db.rows("SELECT ID, quote(Paid), quote(EffectiveDate), quote([Tax Amount]), "
                                "typeof([Tax Amount]), quote(Notes) FROM Bills ORDER BY ID"))
        out << QStringLiteral("%1|%2|%3|%4 %5|%6")
                   .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                        r.value(4).toString(), r.value(5).toString());
    return out;
}

// A form an earlier release's file may hold, and its stored form as SQL
// quotes it ("" when it has no reading). Text is bound as text; the
// column's affinity turns one that is a number into that number, as an
// earlier release's column did.
struct Form {
    FieldType type;
    QVariant stored;
    const char* form;
};

QVariant blob() { return QByteArray("\x01\x02", 2); }

const QList<Form>& forms()
{
    static const QList<Form> all = {
        // flags: the words in any case and with blanks, any number other than 0
        {FieldType::Boolean, QStringLiteral("True"), "1"},
        {FieldType::Boolean, QStringLiteral(" yes "), "1"},
        {FieldType::Boolean, QStringLiteral("ON"), "1"},
        {FieldType::Boolean, QStringLiteral("\tTrue\n"), "1"},
        {FieldType::Boolean, QStringLiteral("\u00a0True\u00a0"), "1"}, // a no-break space around it
        {FieldType::Boolean, QStringLiteral("False"), "0"},
        {FieldType::Boolean, QStringLiteral("No"), "0"},
        {FieldType::Boolean, QStringLiteral("off"), "0"},
        {FieldType::Boolean, QStringLiteral("Truely"), "0"},
        {FieldType::Boolean, QStringLiteral("abc"), "0"},
        {FieldType::Boolean, QStringLiteral("inf"), "0"},
        {FieldType::Boolean, QStringLiteral("-1"), "1"},
        {FieldType::Boolean, QStringLiteral("\u00a0-1"), "1"}, // text a flag column keeps as text
        {FieldType::Boolean, QStringLiteral(" 0.0 "), "0"},
        {FieldType::Boolean, QStringLiteral("2"), "1"},
        {FieldType::Boolean, QStringLiteral(""), "NULL"},
        {FieldType::Boolean, QStringLiteral("  "), "NULL"},
        {FieldType::Boolean, -1, "1"},
        {FieldType::Boolean, 2, "1"},
        {FieldType::Boolean, 0.5, "1"},
        {FieldType::Boolean, 0, "0"},
        {FieldType::Boolean, 1, "1"},
        {FieldType::Boolean, lh::Null(), "NULL"},
        {FieldType::Boolean, blob(), ""},
        // dates: the stored form's other shapes and every text the clerk's boxes take
        {FieldType::Date, QStringLiteral("2026-04-12 00:00:00"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("2026-04-12"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("2026-04-12T16:25:38"), "'2026-04-12 16:25:38'"},
        {FieldType::Date, QStringLiteral("2026-04-12 16:25"), "'2026-04-12 16:25:00'"},
        {FieldType::Date, QStringLiteral("2026-4-2 7:05:00.250"), "'2026-04-02 07:05:00'"},
        {FieldType::Date, QStringLiteral("2026/04/12 00:00:00"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("4/12/2026"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("4-12-26"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("4/12/2026 4:25:38 PM"), "'2026-04-12 16:25:38'"},
        {FieldType::Date, QStringLiteral("Apr 12, 2026"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("Sunday 12 April 2026"), "'2026-04-12 00:00:00'"},
        {FieldType::Date, QStringLiteral("3/15"), "'2026-03-15 00:00:00'"}, // this year
        {FieldType::Date, QStringLiteral("12/2026"), "'2026-12-01 00:00:00'"},
        {FieldType::Date, QStringLiteral("4:25 PM"), "'1899-12-30 16:25:00'"}, // a time alone, on day 0
        {FieldType::Date, QStringLiteral(""), "NULL"},
        {FieldType::Date, QStringLiteral(" "), "NULL"},
        {FieldType::Date, lh::Null(), "NULL"},
        {FieldType::Date, QStringLiteral("junk"), ""},
        {FieldType::Date, QStringLiteral("30.04.2026"), ""},
        {FieldType::Date, QStringLiteral("2026-02-30"), ""},
        {FieldType::Date, QStringLiteral("2/30/2026"), ""},
        {FieldType::Date, QStringLiteral("3/5/0099"), ""},
        // the years every reader takes, and the year 0000 the engine's date takes and no reader does
        {FieldType::Date, QStringLiteral("0001-01-01 00:00:00"), "'0001-01-01 00:00:00'"},
        {FieldType::Date, QStringLiteral("9999-12-31 23:59:59"), "'9999-12-31 23:59:59'"},
        {FieldType::Date, QStringLiteral("0000-01-01 00:00:00"), ""},
        {FieldType::Date, QStringLiteral("0000-12-31"), ""},
        {FieldType::Date, 46142, ""},
        {FieldType::Date, 46142.5, ""},
        {FieldType::Date, blob(), ""},
        // amounts: numbers within the money range, the texts an amount is typed as
        {FieldType::Currency, 12.5, "12.5"},
        {FieldType::Currency, 12, "12"},
        {FieldType::Currency, QStringLiteral("12.50"), "12.5"},
        {FieldType::Currency, QStringLiteral("$1,234.50"), "1234.5"},
        {FieldType::Currency, QStringLiteral("(12.00)"), "-12"},
        {FieldType::Currency, QStringLiteral("12.50-"), "-12.5"},
        {FieldType::Currency, 99999999999.99, "99999999999.99"},
        {FieldType::Currency, -99999999999.99, "-99999999999.99"},
        {FieldType::Currency, QStringLiteral(""), "NULL"},
        {FieldType::Currency, lh::Null(), "NULL"},
        {FieldType::Currency, QStringLiteral("abc"), ""},
        {FieldType::Currency, QStringLiteral("12.5.0"), ""},
        {FieldType::Currency, 1e300, ""},
        {FieldType::Currency, -1e300, ""},
        {FieldType::Currency, QStringLiteral("1e300"), ""},
        {FieldType::Currency, qlonglong(922337203685478), ""},
        {FieldType::Currency, QStringLiteral("$922,337,203,685,477.58"), ""},
        {FieldType::Currency, blob(), ""},
    };
    return all;
}

std::string what(const Form& f)
{
    return (columnOf(f.type) + QLatin1Char(' ') + f.stored.toString() + QStringLiteral(" (") +
            QString::fromLatin1(f.stored.typeName()) + QLatin1Char(')'))
        .toStdString();
}

// A value as a column of the type keeps it (its affinity: a REAL that is a
// whole number becomes an integer), quoted by SQL. A connection's
// temporary table carries no check.
QString keptAs(Connection& db, FieldType type, const QVariant& value)
{
    db.execute("CREATE TEMP TABLE IF NOT EXISTS Kept (Paid BOOLEAN, EffectiveDate DATETIME, [Tax Amount] CURRENCY)");
    db.execute("DELETE FROM temp.Kept");
    const lh::db::SqlText column = quoteName(columnOf(type));
    db.execute(lh::db::SqlText("INSERT INTO temp.Kept (%1) VALUES (?)").arg(column), {value});
    return db.value(lh::db::SqlText("SELECT quote(%1) FROM temp.Kept").arg(column)).toString();
}

// The program's reading of a value of the column.
QVariant programReading(FieldType type, const QVariant& v)
{
    switch (type) {
    case FieldType::Boolean: return asFlag(v);
    case FieldType::Date: return asDate(v).value_or(QDateTime());
    default: return QVariant::fromValue(asCurrency(v));
    }
}

class StoredForms : public ::testing::Test {
protected:
    const lh::test::FixedClock clock{QDateTime(QDate(2026, 6, 1), QTime(9, 30), Qt::UTC)};
    lh::test::ScratchDir dir;
};

} // namespace

// Each form a value of an earlier release's file may take, in every kind
// of column, comes to its stored form as the program reads it (the same
// reading before and after), all in one pass over the table.
TEST_F(StoredForms, EachFormOfAnEarlierFileIsReadAsTheProgramReadsIt)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    struct Planted {
        const Form* form;
        qint64 id;
        QVariant before;
    };
    QList<Planted> planted;
    for (const Form& f : forms()) {
        if (!*f.form)
            continue;
        // The reading alone, of the value as text where it is text (a flag
        // column keeps "-1" as the number; the reading of the text is the same).
        if (f.stored.typeId() == QMetaType::QString) {
            StoredRoom room;
            const std::optional<QVariant> read = storedFormOf(f.type, toStoredValue(f.stored, room));
            ASSERT_TRUE(read) << what(f);
            EXPECT_EQ(keptAs(db, f.type, *read), QString::fromLatin1(f.form)) << what(f);
        }
        const lh::db::SqlText column = quoteName(columnOf(f.type));
        const qint64 id = db.insert(lh::db::SqlText("INSERT INTO Bills (%1) VALUES (?)").arg(column), {f.stored});
        planted << Planted{&f, id, db.value(lh::db::SqlText("SELECT %1 FROM Bills WHERE ID=?").arg(column), {id})};
    }
    // The money range's edges: its whole dollars are in it, the next REAL
    // beyond is not, in the reading and in the file's check alike.
    for (const double edge : {922337203685477.0, -922337203685477.0}) {
        StoredValue in, past;
        in.storage = past.storage = Storage::Real;
        in.real = edge;
        past.real = std::nextafter(edge, edge * 2);
        EXPECT_EQ(storedFormOf(FieldType::Currency, in), std::optional<QVariant>(edge));
        EXPECT_EQ(storedFormOf(FieldType::Currency, past), std::nullopt);
        for (const auto& [v, kept] : {std::pair{in.real, true}, std::pair{past.real, false}})
            EXPECT_EQ(db.value(lh::test::rawSql(QStringLiteral("SELECT %1").arg(storedFormSql(FieldType::Currency, u"?"))), {v}).toBool(), kept) << v;
    }
    qint64 done = 0, total = 0;
    bringToStoredForms(db, kTable, [&](qint64 d, qint64 t) {
        EXPECT_GE(d, done);
        done = d;
        total = t;
    });
    EXPECT_EQ(done, total);
    EXPECT_TRUE(keepsStoredForms(db, kTable));
    for (const Planted& p : planted) {
        const Form& f = *p.form;
        const lh::db::SqlText column = quoteName(columnOf(f.type));
        EXPECT_EQ(db.value(lh::db::SqlText("SELECT quote(%1) FROM Bills WHERE ID=?").arg(column), {p.id}).toString(),
                  QString::fromLatin1(f.form))
            << what(f);
        // Empty text, which no reader took as a date or an amount, is Null.
        if (QLatin1String(f.form) != QLatin1String("NULL")) {
            EXPECT_EQ(programReading(f.type, db.value(lh::db::SqlText("SELECT %1 FROM Bills WHERE ID=?").arg(column), {p.id})),
                      programReading(f.type, p.before))
                << what(f);
        }
    }
}

// A value with no reading stops the table's update, naming the table, the
// row, the column and the value, and the table stays as it was: its rows,
// and no check.
TEST_F(StoredForms, AValueWithNoReadingStopsNamingItAndLeavesTheTableAsItWas)
{
    int n = 0;
    for (const Form& f : forms()) {
        if (*f.form)
            continue;
        SCOPED_TRACE(what(f));
        Connection db = earlierFile(dir.path(QStringLiteral("Levy%1.db").arg(++n)));
        db.execute("INSERT INTO Bills (Paid, EffectiveDate, [Tax Amount]) VALUES ('Yes', '4/1/2026', '$5')");
        const lh::db::SqlText column = quoteName(columnOf(f.type));
        const qint64 id = db.insert(lh::db::SqlText("INSERT INTO Bills (%1) VALUES (?)").arg(column), {f.stored});
        const QString quoted = db.value(lh::db::SqlText("SELECT quote(%1) FROM Bills WHERE ID=?").arg(column), {id}).toString();
        const QStringList before = rowsAsStored(db);
        try {
            bringToStoredForms(db, kTable);
            ADD_FAILURE() << "no refusal";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrNoReading);
            const QString text = e.description();
            for (const QString& part : {kTable, QStringLiteral("the row whose ID is %1").arg(id), columnOf(f.type), quoted})
                EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
        }
        EXPECT_EQ(rowsAsStored(db), before);
        EXPECT_FALSE(keepsStoredForms(db, kTable));
        db.execute("INSERT INTO Bills (Paid) VALUES ('Yes')"); // no check yet
    }
}

// After the update the file itself refuses every other form: the sqlite3
// shell or any other program meets the refusal naming the table and the
// column (the engine's message can carry no value), the data layer's
// refusal names the value too; Null and the stored form are taken, and a
// table made by the data layer has its checks from the start.
TEST_F(StoredForms, TheFileRefusesEveryOtherFormNamingTheTableColumnAndValue)
{
    Connection earlier = earlierFile(dir.path(QStringLiteral("Earlier.db")));
    bringToStoredForms(earlier, kTable);
    Connection made = Connection::create(dir.path(QStringLiteral("Made.db")));
    TableDef t;
    t.name = kTable;
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::of(QStringLiteral("Paid"), FieldType::Boolean, "0"),
                FieldDef::of(QStringLiteral("EffectiveDate"), FieldType::Date),
                FieldDef::of(QStringLiteral("Tax Amount"), FieldType::Currency, "0"),
                FieldDef::of(QStringLiteral("Notes"), FieldType::Memo)};
    createTable(made, t);
    EXPECT_TRUE(keepsStoredForms(made, kTable));
    for (Connection* db : {&earlier, &made}) {
        const qint64 id = db->insert("INSERT INTO Bills (Notes) VALUES ('kept')");
        sqlite3* raw = handleOf(*db);
        for (const Form& f : forms()) {
            const lh::db::SqlText column = quoteName(columnOf(f.type));
            const lh::db::SqlText update = lh::db::SqlText("UPDATE Bills SET %1=? WHERE ID=?").arg(column);
            const QString quoted = keptAs(*db, f.type, f.stored);
            const bool stored = QLatin1String(f.form) == quoted;
            // Another program: the engine's own message.
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = update.text().toUtf8();
            ASSERT_EQ(engine::prepare(raw, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK);
            bindVariant(st, 1, f.stored);
            sqlite3_bind_int64(st, 2, id);
            const int rc = engine::step(st);
            const QString message = QString::fromUtf8(sqlite3_errmsg(raw));
            sqlite3_finalize(st);
            if (stored) {
                EXPECT_EQ(rc, SQLITE_DONE) << what(f) << ": " << message.toStdString();
                continue;
            }
            EXPECT_EQ(rc, SQLITE_CONSTRAINT_CHECK) << what(f);
            EXPECT_TRUE(message.startsWith(QStringLiteral("CHECK constraint failed: Bills.") + columnOf(f.type) + QLatin1Char(':')))
                << what(f) << ": " << message.toStdString();
            // The program: the data layer names the value.
            try {
                db->execute(update, {f.stored, id});
                ADD_FAILURE() << what(f) << " taken";
            } catch (const lh::Error& e) {
                EXPECT_EQ(e.number(), ErrValidation) << what(f);
                EXPECT_EQ(e.description(),
                          QStringLiteral("The value %1 cannot be stored in Bills.%2: %3.").arg(quoted, columnOf(f.type), storedFormRule(f.type)))
                    << what(f);
            }
        }
        // Nothing refused was left behind, in the transaction of a money action either.
        Transaction tx(*db);
        EXPECT_EQ(lh::test::errorNumber([&] { db->execute("INSERT INTO Bills (Paid, Notes) VALUES ('Yes', 'no')"); }),
                  long(ErrValidation));
        db->execute("INSERT INTO Bills (Paid, Notes) VALUES (1, 'yes')");
        tx.commit();
        EXPECT_EQ(db->value("SELECT group_concat(Notes) FROM Bills").toString(), QStringLiteral("kept,yes"));
    }
}

// A table an earlier release made, rebuilt by a change of its structure
// (a column's default; the structure update's text sizes), comes to its
// stored forms and checks first: the copy takes no other form.
TEST_F(StoredForms, ARebuildOfAnEarlierTableBringsItToItsStoredForms)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    db.execute("INSERT INTO Bills (Paid, EffectiveDate, [Tax Amount]) VALUES ('Yes', '4/1/2026', '$5')");
    FieldDef notes = *tableDef(db, kTable)->field(QStringLiteral("Notes"));
    notes.defaultValue = "''";
    setFieldProperties(db, kTable, notes);
    EXPECT_TRUE(keepsStoredForms(db, kTable));
    EXPECT_EQ(rowsAsStored(db), QStringList{QStringLiteral("1|1|'2026-04-01 00:00:00'|5 integer|NULL")});
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_schema WHERE name='Bills_Paid'").toInt(), 1);
}

namespace {

// The bills' table as the release before the years' bound wrote it: the
// date's check without the year 0000 refused.
constexpr char kEarlierDateCheck[] =
    "CREATE TABLE Bills (ID INTEGER PRIMARY KEY AUTOINCREMENT, Paid BOOLEAN DEFAULT 0 CONSTRAINT \"Bills.Paid: a flag is 0, 1 "
    "or Null\" CHECK (\"Paid\" IN (0,1)), EffectiveDate DATETIME CONSTRAINT \"Bills.EffectiveDate: a date is the text "
    "YYYY-MM-DD HH:MM:SS of a day and time or Null\" CHECK (datetime(\"EffectiveDate\",'+0 days') IS \"EffectiveDate\"))";

QString definition(Connection& db)
{
    return db.value("SELECT sql FROM sqlite_schema WHERE name='Bills'").toString();
}

} // namespace

// The checks reach every connection to the file, one opened before them
// too: another workstation's next write meets them.
TEST_F(StoredForms, TheChecksReachAConnectionOpenedBeforeThem)
{
    const QString path = dir.path(QStringLiteral("Levy.db"));
    Connection db = earlierFile(path);
    Connection other = Connection::open(path);
    other.execute("INSERT INTO Bills (Paid) VALUES ('Yes')"); // its definitions read, without checks
    bringToStoredForms(db, kTable);
    EXPECT_EQ(lh::test::errorNumber([&] { other.execute("INSERT INTO Bills (Paid) VALUES ('Yes')"); }),
              long(ErrValidation));
    EXPECT_EQ(other.value("SELECT group_concat(quote(Paid)) FROM Bills").toString(), QStringLiteral("1"));
}

// A file whose date check is the earlier one (it took the year 0000) is
// not in this release's forms: bringing it finds a year 0000, naming it,
// and else replaces the check where it stands, once.
TEST_F(StoredForms, TheEarlierDateCheckIsReplacedAndItsYearZeroFound)
{
    Connection db = Connection::create(dir.path(QStringLiteral("Levy.db")));
    db.execute(kEarlierDateCheck);
    db.execute("INSERT INTO Bills (EffectiveDate) VALUES ('2026-04-12 00:00:00')");
    const qint64 zero = db.insert("INSERT INTO Bills (EffectiveDate) VALUES ('0000-04-30 00:00:00')");
    EXPECT_FALSE(keepsStoredForms(db, kTable));
    EXPECT_EQ(tablesWithoutStoredForms(db, {QStringLiteral("bills")}), QStringList{kTable});
    const QString before = definition(db);
    try {
        bringToStoredForms(db, kTable);
        ADD_FAILURE() << "no refusal";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrNoReading);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral(
            "The table Bills holds the value '0000-04-30 00:00:00' in its column EffectiveDate, in the row whose ID is %1: it "
            "cannot be read as a date").arg(zero)))
            << e.description().toStdString();
    }
    EXPECT_EQ(definition(db), before);
    db.execute("DELETE FROM Bills WHERE ID=?", {zero});
    bringToStoredForms(db, kTable);
    EXPECT_TRUE(keepsStoredForms(db, kTable));
    FieldDef date = FieldDef::of(QStringLiteral("EffectiveDate"), FieldType::Date);
    const QString now = definition(db);
    EXPECT_EQ(now.count(QStringLiteral("CONSTRAINT")), 2) << now.toStdString();
    EXPECT_TRUE(now.contains(QStringLiteral("DATETIME ") + storedFormConstraint(kTable, date))) << now.toStdString();
    EXPECT_EQ(lh::test::errorNumber([&] { db.execute("INSERT INTO Bills (EffectiveDate) VALUES ('0000-01-01 00:00:00')"); }),
              long(ErrValidation));
}

// A value written while the file's checks were switched off is found by
// reading the table, on a connection that only reads too (where the engine
// reads no check), naming its table, row, column and value; a column
// without its check is not asked about, nor a table of another release.
TEST_F(StoredForms, AValueWrittenWithTheChecksOffIsFoundNamingItsPlace)
{
    const QString path = dir.path(QStringLiteral("Levy.db"));
    Connection db = earlierFile(path);
    bringToStoredForms(db, kTable);
    db.execute("INSERT INTO Bills (Paid, EffectiveDate, [Tax Amount]) VALUES (1, '2026-04-12 00:00:00', 5)");
    EXPECT_EQ(valueOutsideItsForm(db, kTable), QString());
    db.execute("PRAGMA ignore_check_constraints=ON");
    const qint64 id = db.insert("INSERT INTO Bills (Paid, [Tax Amount]) VALUES (0, 'abc')");
    db.execute("UPDATE Bills SET EffectiveDate='0000-01-01 00:00:00' WHERE ID=?", {id});
    db.execute("PRAGMA ignore_check_constraints=OFF");
    OpenOptions readOnly;
    readOnly.readOnly = true;
    Connection reader = Connection::open(path, readOnly);
    for (Connection* c : {&db, &reader})
        EXPECT_EQ(valueOutsideItsForm(*c, kTable),
                  QStringLiteral("The table Bills holds the value '0000-01-01 00:00:00' in its column EffectiveDate, in the row "
                                 "whose ID is %1: %2.")
                      .arg(id)
                      .arg(storedFormRule(FieldType::Date)));
    Connection earlier = earlierFile(dir.path(QStringLiteral("Earlier.db")));
    earlier.execute("INSERT INTO Bills (Paid) VALUES ('Yes')");
    EXPECT_EQ(valueOutsideItsForm(earlier, kTable), QString());
    EXPECT_EQ(tablesWithoutStoredForms(earlier, {QStringLiteral("Parcels")}), QStringList());
}
