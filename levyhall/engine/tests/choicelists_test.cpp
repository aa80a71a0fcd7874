// The lists the remittance builder and the parcel reports offer: one reader
// each. The two copies there were once gave a tax type named with blanks
// after it differently (the builder kept them, the reports did not).

#include "levyhall/engine/choicelists.h"
#include "testsupport/printers.h"
#include "testsupport/scratchdb.h"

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
        db.execute(QStringLiteral("Insert Into TaxTypes (ID, Type, Disabled) Values (?, ?, %1)").arg(QString::fromLatin1(r.disabled)),
                   {r.id, r.type ? QVariant(QString::fromLatin1(r.type)) : QVariant()});
    EXPECT_EQ(ReadTaxTypeChoices(db), (QList<TaxTypeChoice>{{4, ""}, {2, "County"}, {5, "County"}, {1, "School"}}));

    // A year counts while one of its bills is not remitted; a bill without a year gives none.
    db.execute(QStringLiteral("Insert Into AssessedValues (PARID, FiscalYear, Remitted) Values "
                              "('01-1', 2026, 0), ('01-2', 2024, Null), ('01-3', 2025, 1), ('01-4', Null, 0), ('01-5', 2026, 1)"));
    EXPECT_EQ(ReadUnremittedFiscalYears(db), (QList<int>{2024, 2026}));
}
