// One reading of a district selection for the dashboard and the remittance
// builder: the same prefixes from the same text, and for a value that
// cannot be looked up the dashboard's note beside the builder's refusal.

#include "levyhall/engine/districtfilter.h"
#include "levyhall/engine/remittance.h"
#include "testsupport/printers.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

using namespace lh::engine;

TEST(DistrictSelection, TheDashboardAndTheRemittanceReadASelectionAlike)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    db.execute("Insert Into Districts (ID, Number) Values (1, '01'), (5, '05'), (9, '')");
    using S = RemittanceFilterOutcome::Status;
    struct Case {
        const char* selection;
        QStringList prefixes; // both
        const char* note;     // the dashboard's
        S status;             // the remittance builder's
        const char* refused;
    };
    const Case cases[] = {
        {"", {}, "", S::Ready, ""},
        {" all ", {}, "", S::Ready, ""},
        {"1,5", {"01", "05"}, "", S::Ready, ""},
        {" 5 , 1,1", {"05", "01"}, "", S::Ready, ""},
        {"1,,5", {"01", "05"}, "", S::Ready, ""},
        {"+5", {"05"}, "", S::Ready, ""},
        {"3", {}, "District 3 is not in the list of districts and was left out.", S::UnknownDistrict, "3"},
        {"1,9", {"01"}, "District 9 is not in the list of districts and was left out.", S::UnknownDistrict, "9"},
        {"1,x", {"01"}, "District x is not in the list of districts and was left out.", S::BadDistrict, "x"},
        {"x,3,x", {}, "Districts x and 3 are not in the list of districts and were left out.", S::BadDistrict, "x"},
        {"1 or 1=1", {}, "District 1 or 1=1 is not in the list of districts and was left out.", S::BadDistrict, "1 or 1=1"},
        // Names no value at all: the dashboard once showed nothing and said nothing.
        {",", {}, "District , is not in the list of districts and was left out.", S::BadDistrict, ","},
        {" , ", {}, "District , is not in the list of districts and was left out.", S::BadDistrict, ","},
    };
    for (const Case& c : cases) {
        const QString selection = QString::fromLatin1(c.selection);
        SCOPED_TRACE(c.selection);
        const DistrictFilter f = ReadDistrictFilter(db, selection);
        EXPECT_EQ(f.prefixes, c.prefixes);
        EXPECT_EQ(DistrictNote(f), QString::fromLatin1(c.note));
        // Only "" and ALL mean every district; a selection left out whole matches none.
        EXPECT_EQ(f.everyDistrict, f.prefixes.isEmpty() && f.ignored.isEmpty());

        const RemittanceFilterOutcome r = MakeRemittanceFilter(db, {1, 2026, selection, BillKind::AllBills, false});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.district, QString::fromLatin1(c.refused));
        if (r.status == S::Ready) {
            EXPECT_EQ(r.filter.prefixes, f.prefixes);
        } else {
            EXPECT_TRUE(r.filter.condition.isEmpty());
        }
    }
}

// A district's number is a prefix taken literally: its "_", "%" and "\" match
// only themselves, never another parcel's characters.
TEST(DistrictSelection, ANumberMatchesItsOwnCharactersOnly)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    db.execute("Insert Into Districts (ID, Number) Values (1, '0_'), (2, '1%'), (3, '2\\')");
    for (const char* parcel : {"0_-001", "01-001", "1%-001", "10-001", "2\\-001", "2x-001"})
        db.execute("Insert Into Parcels (ParID) Values (?)", {QString::fromLatin1(parcel)});
    const DistrictFilter f = ReadDistrictFilter(db, QStringLiteral("1,2,3"));
    QStringList found;
    for (const lh::db::Row& r : db.rows("Select ParID From Parcels Where " + f.condition("ParID") + " Order By ParID",
                                        f.params()))
        found << r.value(0).toString();
    EXPECT_EQ(found, (QStringList{"0_-001", "1%-001", "2\\-001"}));
    EXPECT_EQ(LiteralPrefixPattern(QStringLiteral("0_%\\")), QStringLiteral("0\\_\\%\\\\%"));
}
