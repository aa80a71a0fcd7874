// The upgrade at the first start of this release over a file an earlier
// release made: every flag, date and amount column of the schema (read from
// the file it creates, so a new column is a new row) comes to its one
// stored form, read as the program read it; the file then refuses every
// other form, the sqlite3 shell too; a value with no reading stops the
// upgrade naming it, and the file stays as it was, also when the upgrade
// is killed part way.

#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/variant.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using lh::db::Connection;
using lh::db::FieldType;

namespace {

struct FormColumn {
    QString table;
    QString column;
    FieldType type;
    std::string what() const { return (table + QLatin1Char('.') + column).toStdString(); }
};

// Every flag, date and amount column of every table of the file, as the
// file declares it.
QList<FormColumn> formColumnsOf(Connection& db)
{
    QList<FormColumn> out;
    for (const lh::db::TableDef& t : lh::db::tableDefs(db))
        for (const lh::db::FieldDef& f : t.fields)
            if (lh::db::hasStoredForm(f.type) && !f.keptAsWritten)
                out << FormColumn{t.name, f.name, f.type};
    return out;
}

// A form an outside writer or an earlier release may have stored, and its
// stored form as SQL quotes it after the upgrade ("" when it has no
// reading). The readings themselves, form by form, are the data layer's
// (platform/db/tests/storedforms_test.cpp); here each kind's forms meet
// every column of the schema.
struct OtherForm {
    QVariant stored;
    const char* form;
};

QList<OtherForm> otherForms(FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        return {{QStringLiteral("True"), "1"}, {QStringLiteral(" yes "), "1"}, {QStringLiteral("No"), "0"}, {-1, "1"},
                {2, "1"}, {QStringLiteral("\u00a0-1"), "1"}, {QStringLiteral(""), "NULL"}, {QByteArray("\x01", 1), ""}};
    case FieldType::Date:
        return {{QStringLiteral("2026-04-12"), "'2026-04-12 00:00:00'"},
                {QStringLiteral("4/12/2026 4:25 PM"), "'2026-04-12 16:25:00'"},
                {QStringLiteral("3/15"), "'2026-03-15 00:00:00'"},
                {QStringLiteral("Apr 12, 2026"), "'2026-04-12 00:00:00'"},
                {QStringLiteral(""), "NULL"},
                {QStringLiteral("junk"), ""},
                {QStringLiteral("2026-02-30"), ""},
                {QStringLiteral("0000-04-30 00:00:00"), ""}, // a day of the engine's, of no reader's
                {46142, ""}};
    default:
        return {{QStringLiteral("$1,234.50"), "1234.5"}, {QStringLiteral("(12.00)"), "-12"}, {QStringLiteral(""), "NULL"},
                {QStringLiteral("abc"), ""}, {1e300, ""}};
    }
}

QString quoted(Connection& db, const QVariant& v)
{
    return db.value("SELECT quote(?)", {v}).toString();
}

// Everything the file holds: each definition and each table's rows.
QStringList fileContents(Connection& db)
{
    QStringList out;
    for (const lh::db::Row& r : db.rows("SELECT type, name, sql FROM sqlite_schema ORDER BY type, name"))
        out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') + r.value(2).toString();
    for (const QString& t : lh::db::tableNames(db, true)) {
        QList<lh::db::SqlText> columns;
        for (const lh::db::Row& c : db.rows("SELECT name FROM pragma_table_info(?)", {t}))
            columns << "quote(" + lh::db::quoteName(c.value(0).toString()) + ")";
        for (const lh::db::Row& r : db.rows("SELECT rowid, " + lh::db::join(columns, " || '|' || ") + " FROM " + lh::db::quoteName(t) + " ORDER BY rowid"))
            out << t + QLatin1Char(' ') + r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString();
    }
    return out;
}

// A blank file as an earlier release made it, its lookups and a bill of
// each kind holding flags, dates and amounts in the forms such a file may
// hold.
Connection earlierFile(const QString& path)
{
    Connection db = CreateBlankDatabase(path);
    lh::test::WithoutStoredForms(db);
    db.execute("INSERT INTO TaxTypes (Type, [Use], Disabled) VALUES ('County', 'Yes', 'No')");
    db.execute("INSERT INTO PaymentPeriods (DiscountStart, DiscountEnd) VALUES ('3/1/2026', '4/30/2026')");
    db.execute("INSERT INTO AssessedValues (PARID, TaxTypeID, [Tax Amount], Paid, Interim, EffectiveDate) "
               "VALUES ('01-001', 1, '$599.93', 0, 'False', '2026-01-01')");
    return db;
}

class UpgradeOfStoredForms : public ::testing::Test {
protected:
    const lh::test::FixedClock clock{QDateTime(QDate(2026, 6, 1), QTime(9, 30), Qt::UTC)};
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter;
};

} // namespace

// Each column of the schema with each other form of its kind: read by the
// upgrade as the program read it; afterwards refused by the file itself,
// the sqlite3 shell naming the table and the column, the program the value
// as well.
TEST_F(UpgradeOfStoredForms, EveryFlagDateAndAmountColumnOfTheSchemaComesToItsOneForm)
{
    Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.db")));
    const QList<FormColumn> columns = formColumnsOf(db);
    QStringList named;
    for (const FormColumn& c : columns)
        named << c.table + QLatin1Char('.') + c.column;
    for (const char* c : {"AssessedValues.Paid", "AssessedValues.EffectiveDate", "AssessedValues.AmountPaid", "PaymentPeriods.DiscountEnd",
                          "TaxTypes.Use", "Checks.ClearedBank", "Refunds.Amount", "Preferences.LastBackup"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(c))) << c;
    lh::test::WithoutStoredForms(db);
    struct Planted {
        const FormColumn* column;
        OtherForm form;
        qint64 row;
    };
    QList<Planted> planted;
    for (const FormColumn& c : columns)
        for (const OtherForm& f : otherForms(c.type))
            if (*f.form)
                planted << Planted{&c, f,
                                   db.insert("INSERT INTO " + lh::db::quoteName(c.table) + " (" + lh::db::quoteName(c.column) + ") VALUES (?)",
                                             {f.stored})};
    UpgradeDatabase(db);
    EXPECT_FALSE(TableInAnEarlierForm(db));
    QByteArray script;
    QStringList refusals;
    for (const Planted& p : planted) {
        const lh::db::SqlText t = lh::db::quoteName(p.column->table), c = lh::db::quoteName(p.column->column);
        // A receipt counter's interim flag left Null is an ordinary
        // counter's 0 (the upgrade's step for counters an earlier one seeded).
        const bool counter = p.column->table == QLatin1String("ReceiptCounters") && p.column->column == QLatin1String("InterimCounter");
        const QString form = counter && QLatin1String(p.form.form) == QLatin1String("NULL") ? QStringLiteral("0") : QString::fromLatin1(p.form.form);
        EXPECT_EQ(db.value("SELECT quote(" + c + ") FROM " + t + " WHERE rowid=?", {p.row}).toString(), form)
            << p.column->what() << " " << p.form.stored.toString().toStdString();
        const QString rule = lh::db::storedFormRule(p.column->type);
        script += QStringLiteral("UPDATE %1 SET %2=%3 WHERE rowid=%4;\n").arg(t.text(), c.text(), quoted(db, p.form.stored)).arg(p.row).toUtf8();
        refusals << QStringLiteral("CHECK constraint failed: %1.%2: %3").arg(p.column->table, p.column->column, rule);
    }
    // Each column's first other form through the program: the value named.
    for (const FormColumn& c : columns) {
        const OtherForm f = otherForms(c.type).first();
        const lh::db::SqlText update = "UPDATE " + lh::db::quoteName(c.table) + " SET " + lh::db::quoteName(c.column) + "=?";
        try {
            db.execute(update, {f.stored});
            ADD_FAILURE() << c.what() << " took " << f.stored.toString().toStdString();
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), lh::db::ErrValidation);
            EXPECT_EQ(e.description(), QStringLiteral("The value %1 cannot be stored in %2.%3: %4.")
                                           .arg(quoted(db, f.stored), c.table, c.column, lh::db::storedFormRule(c.type)));
        }
    }
    db.close();
    // Every other form through another program: the sqlite3 shell.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell (scripts/install-deps.sh)";
    QProcess p;
    p.start(shell, {dir.path(QStringLiteral("Levy.db"))});
    p.write(script);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList said = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), refusals.size()) << said.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < said.size(); ++i)
        EXPECT_TRUE(said.at(i).contains(refusals.at(i))) << said.at(i).toStdString() << " / " << refusals.at(i).toStdString();
}

// A value with no reading in any column stops the upgrade, naming the
// table, the row, the column and the value as stored; the file stays as it
// was: its values, and not one check added, not one table or index of the
// upgrade's other steps (the copy taken first writes nothing into it).
TEST_F(UpgradeOfStoredForms, AValueWithNoReadingStopsTheUpgradeNamingItAndTheFileStaysAsItWas)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    lh::db::dropIndex(db, QStringLiteral("AssessedValues"), QStringLiteral("FiscalYear"));
    for (const FormColumn& c : formColumnsOf(db)) {
        for (const OtherForm& f : otherForms(c.type)) {
            if (*f.form)
                continue;
            const lh::db::SqlText t = lh::db::quoteName(c.table), col = lh::db::quoteName(c.column);
            const qint64 row = db.insert("INSERT INTO " + t + " (" + col + ") VALUES (?)", {f.stored});
            const QStringList before = fileContents(db);
            const QString value = db.value("SELECT quote(" + col + ") FROM " + t + " WHERE rowid=?", {row}).toString();
            try {
                UpgradeDatabase(db);
                ADD_FAILURE() << c.what() << " " << value.toStdString() << " read";
            } catch (const lh::Error& e) {
                EXPECT_EQ(e.number(), lh::db::ErrNoReading);
                const QString key = lh::db::keyField(db, c.table);
                const QString where = key.isEmpty() ? QStringLiteral("row %1").arg(row) : QStringLiteral("the row whose %1 is %2").arg(key).arg(row);
                for (const QString& part : {QStringLiteral("The table %1 holds the value %2 in its column %3, in %4:").arg(c.table, value, c.column, where),
                                            QStringLiteral("Nothing in the database was changed.")})
                    EXPECT_TRUE(e.description().contains(part)) << part.toStdString() << " in " << e.description().toStdString();
            }
            EXPECT_EQ(fileContents(db), before) << c.what() << " " << value.toStdString();
            db.execute("DELETE FROM " + t + " WHERE rowid=?", {row});
        }
    }
}

// The backup comes before anything changes, and only for a file that needs
// the upgrade's forms; the clerk sees how far the values have come, table
// by table; a backup that fails stops the upgrade, the file as it was.
TEST_F(UpgradeOfStoredForms, TheFileIsBackedUpFirstAndTheProgressShown)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    const QStringList before = fileContents(db);
    UpgradeSteps failing;
    failing.backupFirst = [] { throw lh::Error(75, QStringLiteral("Upkeep.Backup"), QStringLiteral("disk full")); };
    EXPECT_THROW(UpgradeDatabase(db, failing), lh::Error);
    EXPECT_EQ(fileContents(db), before);

    const QStringList earlier = lh::db::tablesWithoutStoredForms(db, SchemaTableNames());
    QStringList backedUp, shown;
    UpgradeSteps steps;
    steps.backupFirst = [&] { backedUp << fileContents(db).join(QLatin1Char('\n')); };
    steps.progress = [&](const QString& text) { shown << text; };
    UpgradeDatabase(db, steps);
    EXPECT_EQ(backedUp, QStringList{before.join(QLatin1Char('\n'))});
    for (const QString& t : earlier)
        EXPECT_TRUE(shown.contains(QStringLiteral("Bringing the stored values to one form: %1 (%2 of %3), 100%")
                                       .arg(t)
                                       .arg(earlier.indexOf(t) + 1)
                                       .arg(earlier.size())))
            << t.toStdString() << " in " << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db.value("SELECT quote(Interim) || quote([Tax Amount]) || quote(EffectiveDate) FROM AssessedValues").toString(),
              QStringLiteral("0599.93'2026-01-01 00:00:00'"));
    EXPECT_EQ(db.value("SELECT [Use] || Disabled FROM TaxTypes").toString(), QStringLiteral("10"));

    backedUp.clear();
    shown.clear();
    UpgradeDatabase(db, steps);
    EXPECT_TRUE(backedUp.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

// The upgrade killed part way (a second process, its transaction open
// with rows written) leaves the file as it was; the next start upgrades it
// whole.
TEST_F(UpgradeOfStoredForms, AnUpgradeKilledPartWayLeavesTheFileAsItWas)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    {
        lh::db::Transaction tx(db);
        for (int i = 0; i < 10000; ++i)
            db.execute("INSERT INTO AssessedValues (PARID, Paid, Remitted, AmountPaid, EffectiveDate) "
                       "VALUES (?, -1, 'No', '$12.50', '1/2/2026')",
                       {QStringLiteral("01-%1").arg(i)});
        tx.commit();
    }
    const QStringList before = fileContents(db);
    db.close();
    const QString exe = lh::test::binDir() + QStringLiteral("/upkeep_probe");
    const QString path = dir.path(QStringLiteral("Levy.db"));
    {
        QProcess killed;
        killed.start(exe, {QStringLiteral("upgrade"), path, dir.path(), QStringLiteral("--hold-after"), QStringLiteral("4")});
        QByteArray said;
        while (!said.contains("HOLDING") && killed.waitForReadyRead(60000))
            said += killed.readAll();
        ASSERT_TRUE(said.contains("PROGRESS Bringing the stored values to one form: AssessedValues (")) << said.toStdString();
        ASSERT_TRUE(said.endsWith("HOLDING\n")) << said.toStdString();
        killed.kill();
        killed.waitForFinished(-1);
    }
    db = Connection::open(path);
    EXPECT_EQ(fileContents(db), before);
    EXPECT_TRUE(TableInAnEarlierForm(db));
    UpgradeDatabase(db);
    EXPECT_FALSE(TableInAnEarlierForm(db));
    EXPECT_EQ(db.value("SELECT count(*) FROM AssessedValues WHERE Paid=1 AND Remitted=0 AND AmountPaid=12.5 "
                       "AND EffectiveDate='2026-01-02 00:00:00'").toInt(),
              10000);
}

// A table an office added to its file is the office's own: the upgrade
// leaves its definition and its values as they are, whatever they hold,
// and the door lets the file in.
TEST_F(UpgradeOfStoredForms, AnOfficesOwnTableStaysAsItIs)
{
    Connection db = earlierFile(dir.path(QStringLiteral("Levy.db")));
    db.execute("CREATE TABLE OfficeVisits (ID INTEGER PRIMARY KEY, Called BIT, AtTime TIME, Due DATETIME, Fee CURRENCY)");
    db.execute("INSERT INTO OfficeVisits (Called, AtTime, Due, Fee) VALUES ('Y', '10:15', 'next week', 'ask Ann')");
    const auto office = [&] {
        return fileContents(db).filter(QStringLiteral("OfficeVisits"));
    };
    const QStringList before = office();
    ASSERT_EQ(before.size(), 2) << before.join(QLatin1Char('\n')).toStdString();
    UpgradeDatabase(db);
    EXPECT_EQ(office(), before);
    EXPECT_FALSE(TableInAnEarlierForm(db));
    EXPECT_EQ(db.value("SELECT quote([Use]) FROM TaxTypes").toString(), QStringLiteral("1"));
}
