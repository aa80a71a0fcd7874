// The engine's readers of stored values (rowvalues_p.h and the data layer's
// typed readers) over odd values a file may hold.

#include "levyhall/engine/rowvalues_p.h"

#include "platform/db/values.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lh::engine::detail;

namespace {

// What a reader gives: the value's text, or "error N".
template <class F>
QString outcome(F read)
{
    try {
        return read();
    } catch (const lh::Error& e) {
        return QStringLiteral("error %1").arg(e.number());
    }
}

} // namespace

TEST(RowValues, OddStoredValuesReadAsFlagWholeNumberTextMoneyAndDate)
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    // Raw has no declared type, as a value SQL computes; the others are read
    // as their column's type (a flag, money, a date).
    db.execute("Create Table Odd (ID Integer Primary Key, Raw, Flag BOOLEAN, Money CURRENCY, Day DATETIME)");
    struct Case {
        const char* column;
        const char* stored; // SQL literal
        bool flag;
        const char* whole;
        const char* text; // nullptr: not checked
        const char* money;
        const char* date;
    };
    const Case cases[] = {
        {"Raw", "Null", false, "0", "", "0", "none"},
        {"Raw", "''", false, "0", "", "error 3464", "error 3464"},
        {"Raw", "'True'", true, "0", "True", "error 3464", "error 3464"},
        {"Raw", "'no'", false, "0", "no", "error 3464", "error 3464"},
        {"Raw", "'0.0'", false, "0", "0.0", "0", "error 3464"},
        {"Raw", "2.7", true, "3", "2.7", "2.7", "error 3464"},
        {"Raw", "'2.7'", true, "3", "2.7", "2.7", "error 3464"},
        {"Raw", "2.5", true, "2", "2.5", "2.5", "error 3464"}, // halves to even, as a whole-number column stores them
        {"Raw", "-1", true, "-1", "-1", "-1", "error 3464"},
        {"Raw", "'12abc'", false, "0", "12abc", "error 3464", "error 3464"},
        {"Raw", "'2024-03-05 00:00:00'", false, "0", "2024-03-05 00:00:00", "error 3464", "2024-03-05 00:00"},
        {"Raw", "'3/5/2024'", false, "0", "3/5/2024", "error 3464", "2024-03-05 00:00"},
        {"Raw", "9007199254740993", true, "9007199254740993", "9007199254740993", "error 6", "error 3464"},
        {"Raw", "'9007199254740993'", true, "9007199254740993", "9007199254740993", "error 6", "error 3464"}, // an amount past the range, as the number
        {"Raw", "1e20", true, "error 6", nullptr, "error 6", "error 3464"},
        {"Flag", "1", true, "1", "true", "1", "error 3464"},
        {"Flag", "'True'", true, "1", "true", "1", "error 3464"},
        {"Flag", "'0.0'", false, "0", "false", "0", "error 3464"},
        {"Money", "12.5", true, "12", "12.5", "12.5", "error 3464"},
        {"Money", "-0.0001", true, "0", "-0.0001", "-0.0001", "error 3464"},
        {"Day", "'2024-03-05 16:05:09'", false, "0", nullptr, "error 3464", "2024-03-05 16:05"},
    };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 %2").arg(QLatin1String(c.column), QLatin1String(c.stored));
        const qint64 id = db.insert(lh::test::rawSql(QStringLiteral("Insert Into Odd (%1) Values (%2)").arg(QLatin1String(c.column), QLatin1String(c.stored))));
        const QVariant v = db.value(lh::test::rawSql(QStringLiteral("Select %1 From Odd Where ID=?").arg(QLatin1String(c.column))), {id});
        EXPECT_EQ(flag(v), c.flag) << what.toStdString();
        EXPECT_EQ(outcome([&] { return QString::number(whole(v)); }), QLatin1String(c.whole)) << what.toStdString();
        if (c.text) {
            EXPECT_EQ(text(v), QLatin1String(c.text)) << what.toStdString();
        }
        EXPECT_EQ(outcome([&] { return lh::db::asCurrency(v).toString(); }), QLatin1String(c.money)) << what.toStdString();
        EXPECT_EQ(outcome([&] {
                      const std::optional<QDateTime> d = lh::db::asDate(v);
                      return d ? d->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("none");
                  }),
                  QLatin1String(c.date))
            << what.toStdString();
    }
    // No row at all (Empty) reads as Null does.
    const QVariant none = db.value("Select Raw From Odd Where ID=-1");
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(flag(none));
    EXPECT_EQ(whole(none), 0);
    EXPECT_EQ(text(none), QString());
    EXPECT_EQ(lh::db::asCurrency(none), lh::Currency());
    EXPECT_FALSE(lh::db::asDate(none));
}
