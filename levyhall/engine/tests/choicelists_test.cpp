// The lists the remittance builder and the parcel reports offer: one reader
// each. The two copies there were once gave a tax type named with blanks
// after it differently (the builder kept them, the reports did not).

#include "levyhall/engine/choicelists.h"
#include "testsupport/enginework.h"
#include "testsupport/printers.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

using namespace lh::engine;

TEST(ChoiceLists, EnabledTaxTypesByNameAndYearsWithBillsLeftToRemit)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    struct Row {
        int id;
        const char* type; // nullptr: Null
        const char* disabled;
    };
    const Row rows[] = {
        {1, "School  ", "0"}, {2, "County", "Null"}, {3, "Municipal", "1"}, {4, nullptr, "0"}, {5, "County", "0"},
    };
    for (const Row& r : rows)
        db.execute(lh::test::rawSql(QStringLiteral("Insert Into TaxTypes (ID, Type, Disabled) Values (?, ?, %1)").arg(QString::fromLatin1(r.disabled))),
                   {r.id, r.type ? QVariant(QString::fromLatin1(r.type)) : QVariant()});
    EXPECT_EQ(ReadTaxTypeChoices(db), (QList<TaxTypeChoice>{{4, ""}, {2, "County"}, {5, "County"}, {1, "School"}}));

    // A year counts while one of its bills is not remitted; a bill without a year gives none.
    db.execute("Insert Into AssessedValues (PARID, FiscalYear, Remitted) Values "
               "('01-1', 2026, 0), ('01-2', 2024, Null), ('01-3', 2025, 1), ('01-4', Null, 0), ('01-5', 2026, 1)");
    EXPECT_EQ(ReadUnremittedFiscalYears(db), (QList<int>{2024, 2026}));
}

// The builder's fiscal-year list is read at every opening of the screen: on
// a county's file it finds each year through the bills' fiscal-year index
// instead of reading every bill, so eight times the bills cost about the
// same. The years' bills are written in parcel order, the remitted ones
// (paid, in shuffled order) among the others; an older year is nearly all
// remitted.
TEST(ChoiceLists, TheFiscalYearsAreFoundWithoutReadingEveryBill)
{
    auto work = [](int perYear) {
        lh::test::ScratchDatabase sdb;
        auto& db = sdb.db();
        lh::db::Transaction tx(db);
        for (int year : {2024, 2025, 2026})
            for (int i = 0; i < perYear; ++i)
                db.execute("Insert Into AssessedValues (PARID, FiscalYear, Remitted) Values (?, ?, ?)",
                           {QStringLiteral("01-%1").arg(i), year,
                            year == 2024 ? (i * 7919) % 50 != 0 ? QVariant(1) : QVariant() : QVariant(i % 3 == 0)});
        tx.commit();
        QList<int> years;
        const qint64 n = lh::test::EngineInstructions(db, [&] { years = ReadUnremittedFiscalYears(db); });
        EXPECT_EQ(years, (QList<int>{2024, 2025, 2026}));
        return n;
    };
    const qint64 small = work(1000);
    const qint64 large = work(8000);
    EXPECT_LT(large, 2 * small) << "1,000 bills a year: " << small << " instructions; 8,000: " << large;
}
