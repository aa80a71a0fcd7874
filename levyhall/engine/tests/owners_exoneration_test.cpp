// A parcel's owners and its exonerations against scratch databases.

#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/owners.h"
#include "levyhall/engine/parcelreports.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <limits>

using lh::Currency;
using namespace lh::engine;

namespace {

using lh::test::at;

// Parcel ID used by both fixtures below. The Owners fixture adds no Parcels row for it except
// where a test needs one; the Exoneration fixture's SetUp adds it with the note "Earlier note".
const QString kOwnersParcel = QStringLiteral("01-001-001.0-001.00");

// Each test gets its own scratch database through sdb. Owner rows come in either through owner()
// with a chosen Source or through the engine's AddOwner, so tests can set imported and
// user-entered rows side by side.
class Owners : public ::testing::Test {
protected:
    lh::db::Connection& db() { return sdb.db(); }
    // Inserts straight into Owners, bypassing AddOwner, and returns the new ID. A Source of ""
    // gives a row that IsUserOwner reports false for, which the tests use as the imported owner.
    qint64 owner(const char* name, const QDateTime& date, const char* source)
    {
        return db().insert("Insert Into Owners (PARID, [Owner 1], EffectiveDate, Source) Values (?,?,?,?)",
                           {kOwnersParcel, QString::fromLatin1(name), date, QString::fromLatin1(source)});
    }
    // Reads a row's stored date back so a test can see whether an engine call moved it.
    QDateTime dateOf(qint64 id) { return db().value("Select EffectiveDate From Owners Where ID=?", {id}).toDateTime(); }
    // The owner as the owners grid shows it now.
    ShownOwner shown(qint64 id)
    {
        // When the row is gone the result keeps only the ID and leaves the three values empty, the
        // same shape the Gone case builds by hand.
        const auto r = db().row("Select [Owner 1], [Owner 2], EffectiveDate From Owners Where ID=?", {id});
        return r ? ShownOwner{id, r->value(0), r->value(1), r->value(2)} : ShownOwner{id, {}, {}, {}};
    }
    lh::test::ScratchDatabase sdb;
};

} // namespace

// The latest date on the parcel starts as the imported row's 2020-01-01, so JONES moves to
// 2020-01-02. Called again, JONES is itself the latest and moves to 2020-01-03. BROWN then lands
// on 2020-01-04.
TEST_F(Owners, MakeCurrentMovesTheOwnerOneDayPastTheLatest)
{
    const qint64 imported = owner("SMITH", at(2020, 1, 1), "");
    const qint64 a = owner("JONES", at(2019, 6, 1), "U");
    const qint64 b = owner("BROWN", at(2018, 6, 1), "u");
    // A later date on another parcel must not count: the 2020-01-02 result shows that only this
    // parcel's dates are compared.
    db().execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('02-000', 'ELSEWHERE', ?)", {at(2030, 1, 1)});
    EXPECT_EQ(MakeCurrentOwner(shown(a), db()).effectiveDate, at(2020, 1, 2));
    EXPECT_EQ(CurrentOwnerNames(kOwnersParcel, db()).owner1, "JONES");
    // Already the latest: still one day past its own date.
    EXPECT_EQ(MakeCurrentOwner(shown(a), db()).effectiveDate, at(2020, 1, 3));
    // One after the other: each ends a day after the other.
    EXPECT_EQ(MakeCurrentOwner(shown(b), db()).effectiveDate, at(2020, 1, 4));
    // Making others current never shifts the imported row's own date.
    EXPECT_EQ(dateOf(imported), at(2020, 1, 1));
    // ID 999 was never inserted, so the call reports Gone instead of writing.
    EXPECT_EQ(MakeCurrentOwner(ShownOwner{999, {}, {}, {}}, db()).status, OwnerOutcome::Gone);
}

TEST_F(Owners, OnlyUserEnteredOwnersAreChangedOrDeleted)
{
    // The Parcels row is needed here because AddOwner refuses a parcel that is not there (see the
    // "none" case at the end).
    db().execute("Insert Into Parcels (ParID) Values (?)", {kOwnersParcel});
    const qint64 imported = owner("SMITH", at(2020, 1, 1), "");
    // Its 2021 date is later than the imported row's 2020 date, which is why it becomes the
    // current owner on the next line.
    const qint64 id = AddOwner(kOwnersParcel, "O'BRIEN MARY", "", at(2021, 2, 3), db()).ownerId;
    EXPECT_TRUE(IsUserOwner(id, db()));
    EXPECT_FALSE(IsUserOwner(imported, db()));
    EXPECT_EQ(CurrentOwnerNames(kOwnersParcel, db()).owner1, "O'BRIEN MARY");
    // Both edit and delete are refused with Imported for the row whose Source is "", and that row
    // stays in place.
    EXPECT_EQ(EditOwner(shown(imported), "X", "Y", db()).status, OwnerOutcome::Imported);
    EXPECT_EQ(DeleteOwner(shown(imported), db()).status, OwnerOutcome::Imported);
    EXPECT_EQ(EditOwner(shown(id), "O'BRIEN M", "O'BRIEN J", db()).status, OwnerOutcome::Written);
    EXPECT_EQ(dateOf(id), at(2021, 2, 3)); // the date stays
    EXPECT_EQ(DeleteOwner(shown(id), db()).status, OwnerOutcome::Written);
    // One row is left, the imported one, after the user row was deleted.
    EXPECT_EQ(db().value("Select Count(*) From Owners").toInt(), 1);
    // An unknown parcel yields empty names, not an error.
    EXPECT_EQ(CurrentOwnerNames("none", db()).owner1, "");
    // No owner joins a parcel that is gone.
    EXPECT_EQ(AddOwner("none", "NOBODY", "", at(2021, 2, 3), db()).status, OwnerOutcome::Gone);
    EXPECT_EQ(db().value("Select Count(*) From Owners").toInt(), 1);
}

// A parcel's current owner is the row of the latest EffectiveDate, then the
// highest ID; every reader takes it from the schema's qCurrentOwners. The
// texts the readers carried before (two spellings) are the table's oracle.
TEST(CurrentOwner, EveryReaderTakesTheLatestDateThenTheHighestId)
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    // parId is kept apart from the case's parcel so that an owner can be stored under a
    // differently cased spelling, as in case 06.
    struct Row {
        const char* parId;
        const char* name;
        QVariant date;
    };
    struct Case {
        const char* parcel;
        QList<Row> owners; // in the order added
        const char* current;
    };
    // A null date. Case 04 shows a dated row wins over an undated one even though the undated one
    // was added later, and case 05 falls back to the higher ID when both dates are null.
    const QVariant none = lh::Null();
    // Case 06 expects UPPER, stored under "06-CASE", for parcel "06-case", so owners are matched
    // to the parcel without regard to case. Case 07 shows the time of day counts within one date.
    // Case 08 has no owners and expects empty names.
    const Case cases[] = {
        {"01-ONE", {{"01-ONE", "ONLY", at(2020, 1, 1)}}, "ONLY"},
        {"02-LATER", {{"02-LATER", "NEWER", at(2021, 1, 1)}, {"02-LATER", "OLDER", at(2020, 1, 1)}}, "NEWER"},
        {"03-TIE", {{"03-TIE", "FIRST", at(2020, 1, 1)}, {"03-TIE", "SECOND", at(2020, 1, 1)}}, "SECOND"},
        {"04-UNDATED", {{"04-UNDATED", "DATED", at(2019, 1, 1)}, {"04-UNDATED", "NO DATE", none}}, "DATED"},
        {"05-NODATES", {{"05-NODATES", "A", none}, {"05-NODATES", "B", none}}, "B"},
        {"06-case", {{"06-CASE", "UPPER", at(2022, 1, 1)}, {"06-case", "LOWER", at(2021, 1, 1)}}, "UPPER"},
        {"07-TIME", {{"07-TIME", "NOON", lh::naive(QDate(2020, 1, 1), QTime(12, 0))}, {"07-TIME", "MIDNIGHT", at(2020, 1, 1)}},
         "NOON"},
        {"08-NONE", {}, ""},
    };
    // A tax type and one 2026 bill per parcel, so that every parcel appears exactly once in the
    // unpaid-parcels job read below.
    db.execute("Insert Into TaxTypes (ID, Type) Values (1, 'County')");
    for (const Case& c : cases) {
        db.execute("Insert Into Parcels (ParID, Location) Values (?, 'MAIN ST')", {c.parcel});
        db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount]) Values (?, 1, 2026, 10)", {c.parcel});
        for (const Row& o : c.owners)
            db.execute("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?,?,?,?)",
                       {o.parId, o.name, QStringLiteral("2ND ") + o.name, o.date});
    }
    // Built once, after all the cases are inserted, and checked per parcel in the loop.
    const auto job = MakeUnpaidParcelsJob(db, 1, 2026, lh::report::UnpaidParcelsOrder::ParcelId, QDate(2026, 5, 1));
    ASSERT_TRUE(job);
    const QString oracles[] = {
        "Select [Owner 1] From Owners Where PARID=? Order By EffectiveDate Desc, ID Desc Limit 1",
        "Select [Owner 1] From Owners o Where o.PARID=? Order By o.EffectiveDate Is Null, o.EffectiveDate Desc, o.ID Desc Limit 1",
    };
    for (const Case& c : cases) {
        const QString want = QString::fromLatin1(c.current);
        // Both query texts must give the same name as every engine reader for every case.
        for (const QString& oracle : oracles)
            EXPECT_EQ(db.value(lh::test::rawSql(oracle), {c.parcel}).toString(), want) << c.parcel << " " << oracle.toStdString();
        const OwnerNames names = CurrentOwnerNames(c.parcel, db);
        EXPECT_EQ(names.owner1, want) << c.parcel;
        // The second owner name is expected to follow the same row as the first; when there is no
        // owner it is empty, not "2ND ".
        EXPECT_EQ(names.owner2, want.isEmpty() ? QString() : QStringLiteral("2ND ") + want) << c.parcel;
        EXPECT_EQ(db.value("Select [Owner 1] From qFind Where PARID=?", {c.parcel}).toString(), want) << c.parcel;
        int listed = 0;
        // Counting matches shows that ties and extra owner rows never list a parcel twice in the
        // report.
        for (const auto& r : job->rows)
            if (r.parcelId.compare(QLatin1String(c.parcel), Qt::CaseInsensitive) == 0) {
                EXPECT_EQ(r.owner, want) << c.parcel;
                ++listed;
            }
        EXPECT_EQ(listed, 1) << c.parcel;
    }
    // Eight parcels, one with no owners, leave seven: the two spellings of 06 count as one parcel.
    EXPECT_EQ(db.value("Select Count(*) From qCurrentOwners").toInt(), 7);
}

namespace {

// SetUp builds one parcel with two tax groups. Group 1 holds the county and municipal types, group
// 2 holds school. Each ordinary bill gets the same six values, 4000, 8000, 12000, 3000, 6000 and
// 9000, with a tax of 1. A 2026 interim county bill with values of 99999 is added to check that
// interim bills are left alone.
class Exoneration : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& d = db();
        d.execute("Insert Into Parcels (ParID, Notes) Values (?, 'Earlier note')", {kOwnersParcel});
        d.execute("Insert Into TaxGroups (ID, GroupName) Values (1, 'County/Muni')");
        d.execute("Insert Into TaxGroups (ID, GroupName) Values (2, 'School')");
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (1, 'County', 1)");
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (2, 'Municipal', 1)");
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (3, 'School', 2)");
        county = bill(1, 2026, 5.5);
        muni = bill(2, 2026, 2.25);
        school = bill(3, 2026, 20);
        lastYear = bill(1, 2025, 5.5);
        // Interim=1 marks this bill as interim, and its 99999 values let the tests detect it if it
        // were ever read or rewritten.
        interim = db().insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, Rate, Total, [Fair Land], [Tax Amount], "
                              "Interim, InterimID) Values (?, 1, 2026, 5.5, 99999, 99999, 1, 1, 7)",
                              {kOwnersParcel});
    }
    lh::db::Connection& db() { return sdb.db(); }
    qint64 bill(qint64 type, int year, double rate)
    {
        return db().insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, Rate, [Fair Land], [Fair Bldg], "
                           "[Fair Total], Land, Building, Total, [Tax Amount]) Values (?,?,?,?, 4000, 8000, 12000, 3000, "
                           "6000, 9000, 1)",
                           {kOwnersParcel, type, year, rate});
    }
    // Group 1 of 2026. newValues follows the order of the refusal texts: fair land, fair building,
    // fair total, taxable land, taxable building, taxable total.
    ExonerationRequest request()
    {
        ExonerationRequest r;
        r.parId = kOwnersParcel;
        r.taxGroupId = 1;
        r.fiscalYear = 2026;
        r.newValues = {3000, 7000, 10000, 2500, 7500, 10000};
        r.effectiveDate = at(2026, 4, 1);
        r.enteredLine = "Exoneration Entered: Wednesday, April 1st, 2026";
        return r;
    }
    // Entered as the dialog does, from the values it shows now.
    ExonerationCheck enter(const ExonerationRequest& r)
    {
        // The values read just now stand for what the dialog showed. The peer process instead
        // reads them before it waits for the lock.
        return EnterExoneration(r, CurrentExonerationValues(r.parId, r.taxGroupId, r.fiscalYear, db()), db());
    }
    lh::db::Row row(qint64 id)
    {
        // Columns 0 to 5 follow the newValues order, then 6 is the effective date and 7 the tax.
        // The row is dereferenced without a check, so the ID must exist.
        return *db().row("Select [Fair Land], [Fair Bldg], [Fair Total], Land, Building, Total, EffectiveDate, [Tax Amount] "
                         "From AssessedValues Where ID=?",
                         {id});
    }
    lh::test::ScratchDatabase sdb;
    qint64 county = 0, muni = 0, school = 0, lastYear = 0, interim = 0;
};

} // namespace

TEST_F(Exoneration, RewritesTheOrdinaryBillsOfTheGroupAndYearWithTheirOwnTax)
{
    // With the interim bill's 99999 left out, the current values are the ordinary bills' 4000 to
    // 9000.
    const ExonerationValues now = CurrentExonerationValues(kOwnersParcel, 1, 2026, db());
    EXPECT_EQ(now[0].toLongLong(), 4000); // the interim bill's values are not taken
    EXPECT_EQ(now[5].toLongLong(), 9000);
    ASSERT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), ExonerationCheck::Allowed);
    EXPECT_EQ(enter(request()), ExonerationCheck::Entered);

    const lh::db::Row c = row(county);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.value(i).toLongLong(), request().newValues[size_t(i)]);
    EXPECT_EQ(c.value(6).toDateTime(), at(2026, 4, 1));
    EXPECT_EQ(c.value(7).value<Currency>(), Currency::parse("55"));     // 10000 x 5.5 / 1000
    EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("22.5")); // 10000 x 2.25 / 1000
    // Another group, another year and the interim bill stay as they were.
    for (qint64 untouched : {school, lastYear})
        EXPECT_EQ(row(untouched).value(5).toLongLong(), 9000);
    EXPECT_EQ(row(interim).value(5).toLongLong(), 99999);

    // The new text goes ahead of the earlier note, lines joined by CRLF: the entered line, then
    // the old values over two lines, then "Earlier note".
    const QString notes = db().value("Select Notes From Parcels Where ParID=?", {kOwnersParcel}).toString();
    EXPECT_EQ(notes, "Exoneration Entered: Wednesday, April 1st, 2026\r\n"
                     "Old Values: Fair Land=$ 4,000  Fair Building=$ 8,000  Fair Market Total=$ 12,000\r\n"
                     "            Taxable Land=$ 3,000  Taxable Building=$ 6,000  Taxable Total=$ 9,000\r\n"
                     "Earlier note");
}

TEST_F(Exoneration, AStreetLightBillWithoutARateKeepsItsAmountAndStandsInNoOnesWay)
{
    // The street-light bill as its plug-in writes it: the county group, an
    // amount, an effective date and a payment period, no rate and no values.
    db().execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (4, 'Street Lights', 1)");
    // Rate and the six value columns are left null, so there is nothing to refigure a tax from.
    const qint64 lights = db().insert("Insert Into AssessedValues (PARID, TaxTypeID, EffectiveDate, [Tax Amount], "
                                      "PaymentPeriodID, OwnerID, FiscalYear) Values (?, 4, ?, 25, 3, 0, 2026)",
                                      {kOwnersParcel, at(2026, 1, 15)});
    // Checks that the street-light bill still has null values, its own date and its tax of 25
    // after each step.
    const auto unchanged = [&](const char* when) {
        const lh::db::Row l = row(lights);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(lh::IsNull(l.value(i))) << when << " value " << i;
        EXPECT_EQ(l.value(6).toDateTime(), at(2026, 1, 15)) << when;
        EXPECT_EQ(l.value(7).value<Currency>(), Currency::parse("25")) << when;
    };

    ASSERT_EQ(enter(request()), ExonerationCheck::Entered);
    unchanged("open");
    EXPECT_EQ(row(county).value(7).value<Currency>(), Currency::parse("55"));
    EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("22.5"));

    // Paid, it neither blocks the others' exoneration nor feeds the current values.
    db().execute("Update AssessedValues Set Paid=1 Where ID=?", {lights});
    // The first exoneration already set the taxable total to 10000. The paid street-light bill
    // does not feed a different figure or block the check.
    EXPECT_EQ(CurrentExonerationValues(kOwnersParcel, 1, 2026, db())[5].toLongLong(), 10000);
    ASSERT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), ExonerationCheck::Allowed);
    ASSERT_EQ(enter(request()), ExonerationCheck::Entered);
    unchanged("paid");

    // A group whose only bill of the year is the street-light bill has nothing to exonerate.
    db().execute("Delete From AssessedValues Where ID<>?", {lights});
    EXPECT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), ExonerationCheck::NoBills);
    EXPECT_EQ(enter(request()), ExonerationCheck::NoBills);
    unchanged("alone");
}

TEST_F(Exoneration, RefusesTheWholeActionWhenABillIsPaidPendingOrRemitted)
{
    struct Case {
        const char* set;
        ExonerationCheck refusal;
    };
    const Case cases[] = {
        {"Paid=1", ExonerationCheck::BillPaid},
        {"PaymentPending=1", ExonerationCheck::BillPaid},
        {"Remitted=1, RemittalID=4", ExonerationCheck::BillRemitted},
        {"RemittalID=4", ExonerationCheck::BillRemitted},
    };
    for (const Case& c : cases) {
        // All flags are reset on every bill first, so that each case sets exactly one state on the
        // municipal bill.
        db().execute("Update AssessedValues Set Paid=0, PaymentPending=0, Remitted=0, RemittalID=0");
        db().execute(lh::test::rawSql(QStringLiteral("Update AssessedValues Set %1 Where ID=?").arg(QLatin1String(c.set))), {muni});
        EXPECT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), c.refusal) << c.set;
        EXPECT_EQ(enter(request()), c.refusal) << c.set;
        // One refused bill stops the whole group: the county bill, though open, keeps its old
        // total.
        EXPECT_EQ(row(county).value(5).toLongLong(), 9000) << c.set;
        EXPECT_FALSE(ExonerationRefusalText(c.refusal).isEmpty());
    }
    EXPECT_EQ(db().value("Select Notes From Parcels").toString(), "Earlier note");
    // Nor does the mark of a print that was never accepted (its payment backed out since).
    db().execute("Update AssessedValues Set Paid=0, PaymentPending=0, Remitted=0, RemittalID=0");
    // A RemittalID of -1 counts as no remittal, unlike 4 above, which refused even without
    // Remitted set.
    db().execute("Update AssessedValues Set RemittalID=-1 Where ID=?", {muni});
    EXPECT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), ExonerationCheck::Allowed);
    // A paid interim bill of the group does not stand in the way.
    db().execute("Update AssessedValues Set Paid=0, PaymentPending=0, Remitted=0, RemittalID=0");
    db().execute("Update AssessedValues Set Paid=1 Where ID=?", {interim});
    EXPECT_EQ(CheckExoneration(kOwnersParcel, 1, 2026, db()), ExonerationCheck::Allowed);
    // No bills exist for 2031, so the answer is NoBills, not Allowed.
    EXPECT_EQ(CheckExoneration(kOwnersParcel, 1, 2031, db()), ExonerationCheck::NoBills);
}

TEST_F(Exoneration, NewValuesTheBillsCannotTakeAreRefusedNamingTheirBoxAndTheTaxKeepsFourPlaces)
{
    const struct {
        int index;
        qint64 value;
        const char* rate; // the municipal bill's rate in mills
        QString text;
    } cases[] = {
        {0, -1, "2.25", "New Fair Market Land cannot be negative."},
        {4, -5000, "2.25", "New Taxable Building cannot be negative."},
        {1, 100'000'000'000, "2.25", "New Fair Market Building cannot be more than $ 99,999,999,999.99."},
        {2, std::numeric_limits<qint64>::max(), "2.25", "New Fair Market Total cannot be more than $ 99,999,999,999.99."},
        {3, std::numeric_limits<qint64>::min(), "2.25", "New Taxable Land cannot be negative."},
        // 99,999,999,999 x 1001 / 1000: a tax of 100,099,999,998.999.
        {5, 99'999'999'999, "1001", "The tax figured from the New Taxable Total cannot be more than $ 99,999,999,999.99."},
        // A negative rate (stored before the import refused them) would pay money out.
        {5, 10000, "-19", "The tax figured from the New Taxable Total cannot be negative."},
    };
    for (const auto& c : cases) {
        // The rate is applied to the municipal bill only; the county bill keeps 5.5.
        db().execute("Update AssessedValues Set Rate=? Where ID=?", {QString::fromLatin1(c.rate).toDouble(), muni});
        ExonerationRequest r = request();
        r.newValues[size_t(c.index)] = c.value;
        const auto problem = CheckExonerationValues(r, db());
        // Each refusal names the box by its index in newValues and uses the dialog's wording.
        ASSERT_TRUE(problem) << c.value;
        EXPECT_EQ(problem->index, c.index);
        EXPECT_EQ(problem->text, c.text);
        EXPECT_EQ(enter(r), ExonerationCheck::ValueRefused) << c.value;
        EXPECT_FALSE(ExonerationRefusalText(ExonerationCheck::ValueRefused).isEmpty());
        EXPECT_EQ(row(county).value(5).toLongLong(), 9000);
        // A refused entry leaves the tax at 1, the county total at 9000 and the notes untouched.
        EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("1"));
        EXPECT_EQ(db().value("Select Notes From Parcels").toString(), "Earlier note");
    }

    // The largest values are taken, and a computed tax keeps its four places.
    db().execute("Update AssessedValues Set Rate=2.25 Where ID=?", {muni});
    ExonerationRequest r = request();
    // The ceiling of 99,999,999,999 itself is accepted in every box.
    r.newValues.fill(99'999'999'999);
    EXPECT_FALSE(CheckExonerationValues(r, db()));
    r.newValues[5] = 10001;
    ASSERT_EQ(enter(r), ExonerationCheck::Entered);
    EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("22.5022")); // 10001 x 2.25 / 1000 = 22.50225
    EXPECT_EQ(row(county).value(0).toLongLong(), 99'999'999'999);
}

TEST_F(Exoneration, AFailurePartWayWritesNothing)
{
    // The trigger aborts any update of Parcels.Notes, so the note step of an entry fails after the
    // checks have passed.
    db().executeScript("CREATE TRIGGER NoNotes BEFORE UPDATE OF Notes ON Parcels BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    EXPECT_THROW(enter(request()), lh::Error);
    // Whatever order the steps ran in, the failure leaves no open transaction and undoes the
    // bills' rewrite.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(row(county).value(5).toLongLong(), 9000);
    EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("1"));
}

TEST_F(Exoneration, ASecondWorkstationSeesABillPaidMeanwhileAndWritesNothing)
{
    QProcess peer;
    // Runs engine_peer in its own process on this test's database file, for group 1 of 2026. The
    // peer enters values of 1000, 1000, 2000, 1000, 1000, 2000.
    const auto start = [&] {
        peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"),
                   {QStringLiteral("exonerate"), sdb.path(), kOwnersParcel, QStringLiteral("1"), QStringLiteral("2026")});
        ASSERT_TRUE(peer.waitForStarted(10000));
    };
    // Waits up to a minute for the peer to exit and returns its trimmed output.
    const auto answer = [&] {
        EXPECT_TRUE(peer.waitForFinished(60000));
        return QString::fromLatin1(peer.readAllStandardOutput()).trimmed();
    };
    {
        // This workstation posts on the municipal bill while the other one
        // enters its exoneration: the other waits for the write and then
        // finds the bill paid.
        lh::db::Transaction tx(db());
        // This uncommitted write holds the database. The peer's zero-timeout probe fails, so it
        // prints "waiting" before it blocks on its own entry.
        db().execute("Update AssessedValues Set Paid=1 Where ID=?", {muni});
        start();
        ASSERT_TRUE(peer.waitForReadyRead(60000));
        // Reading "waiting" before the commit makes sure the peer really reached the lock while it
        // was held, not after.
        ASSERT_EQ(QString::fromLatin1(peer.readLine()).trimmed(), QStringLiteral("waiting"));
        tx.commit();
        // The peer saw the bill paid inside its own transaction and wrote nothing.
        EXPECT_EQ(answer(), QStringLiteral("refused:%1").arg(int(ExonerationCheck::BillPaid)));
    }
    EXPECT_EQ(row(county).value(5).toLongLong(), 9000);
    EXPECT_EQ(db().value("Select Notes From Parcels").toString(), "Earlier note");

    // Once the bill is open again the other workstation's exoneration lands whole.
    db().execute("Update AssessedValues Set Paid=0 Where ID=?", {muni});
    start();
    EXPECT_EQ(answer(), "done");
    // 2000 is the peer's taxable total, the sixth of its new values.
    EXPECT_EQ(row(county).value(5).toLongLong(), 2000);
    EXPECT_EQ(row(muni).value(7).value<Currency>(), Currency::parse("4.5")); // 2000 x 2.25 / 1000
    // The peer's entered line now heads the notes.
    EXPECT_TRUE(db().value("Select Notes From Parcels").toString().startsWith("Exoneration Entered: peer\r\n"));
}
