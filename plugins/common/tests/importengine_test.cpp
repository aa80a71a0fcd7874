// The import engine against scratch databases, over small files written by
// the tests and read through the real comma-separated reader.

#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"

#include "levyhall/engine/posting.h"
#include "platform/db/connection.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

using namespace lh::imports;
using lh::Currency;

namespace {

// The header texts of the three kinds. The county header has 29 columns. The school header has 31:
// the county ones plus School Rate and School Tax before Tax Total. The interim header has 30. The
// refusal messages count a line's values against these numbers.
const QString kCountyHeader = QStringLiteral(
    "Code,Parid,Dist,School Dist,Owner 1,Owner 2,Paddr 1,Paddr 2,Paddr 3,Location,Legal 1,Legal 2,Tax Code,Acres,Book,Page,"
    "LUC,C&G Flag,Land,Bldg,Total,Fair Land,Fair Bldg,Fair Total,County Rate,Cnty Tax,Muni Rate,Muni Tax,Tax Total");
const QString kSchoolHeader = QStringLiteral(
    "Code,Parid,Dist,School Dist,Owner 1,Owner 2,Paddr 1,Paddr 2,Paddr 3,Location,Legal 1,Legal 2,Tax Code,Acres,Book,Page,"
    "LUC,C&G Flag,Land,Bldg,Total,Fair Land,Fair Bldg,Fair Total,County Rate,Cnty Tax,Muni Rate,Muni Tax,School Rate,School Tax,"
    "Tax Total");
const QString kInterimHeader = QStringLiteral(
    "ID,Parid,Location,Owner,Class,COUNTY/MUNI DATE,C/M MONTHS,SCHOOL DATE,SCHOOL MONTHS,B/T,REASON,PREV LAND,PREV BLDG,"
    "PREV TOTAL,CURR LAND,CURR BLDG,CURR TOTAL,ASMT CHANGE LAND,ASMT CHANGE BLDG,ASMT CHANGE TOTAL,CNTY TX DOLLARS,"
    "MUNI TX DOLLARS,SCHOOL TX DOLLARS,Book,Page,LUC,SchoolCode,Addr1,Addr2,Addr3");

// P3 holds a single quote, so parcel numbers must pass through as data. The failure test doubles
// that quote to place it in SQL text.
const QString P1 = QStringLiteral("01-001-001.0-001.00");
const QString P2 = QStringLiteral("01-001-002.0-002.00");
const QString P3 = QStringLiteral("05-002-003.0-004.00'A"); // a quote in the parcel number

// One line of a county file: land 10000 + building 40000, county 4.75 and
// municipal 1.25 mills.
QString countyLine(const QString& parid, const QString& owner1, const QString& owner2, const QString& dist = QStringLiteral("01"),
                   const QString& location = QStringLiteral("12 MILL ROAD"))
{
    // Placeholders: %1 parcel, %2 district, %3 and %4 the owners, %5 location. Legal 2 is quoted
    // because it holds a comma. The taxes agree with the rates: 50000 at 4.75 mills is 237.50, and
    // at 1.25 mills it is 62.50, for 300.00 in all.
    return QStringLiteral("R,%1,%2,101,%3,%4,PO BOX 7,,SAMPLETON PA,%5,LOT 1,\"ROAD, MILL\",R,1.5,12,34,1,,10000,40000,50000,"
                          "20000,80000,100000,4.75,237.50,1.25,62.50,300.00")
        .arg(parid, dist, owner1, owner2, location);
}

QString schoolLine(const QString& parid, const QString& owner1, const QString& owner2)
{
    // The county and municipal rates and taxes are 0. The school tax is 50000 at 18.5 mills,
    // 925.00, which is also the Tax Total.
    return QStringLiteral("R,%1,01,101,%2,%3,PO BOX 7,,SAMPLETON PA,12 MILL ROAD,LOT 1,,R,1.5,12,34,1,,10000,40000,50000,"
                          "20000,80000,100000,0,0,0,0,18.5,925.00,925.00")
        .arg(parid, owner1, owner2);
}

QString file(const QString& header, const QStringList& lines)
{
    // The last line ends in CR LF as well, so the file has no unterminated line.
    return header + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString countyFile()
{
    // P1's owners differ from the seeded names only in case and blanks, so its owner row is
    // reused. P2's second owner differs, so a row is added. P3 is a new parcel in district 05.
    return file(kCountyHeader, {countyLine(P1, QStringLiteral("able ann"), QStringLiteral(" ABLE BOB ")),
                                countyLine(P2, QStringLiteral("BAKER CAL"), QStringLiteral("BAKER EVE")),
                                countyLine(P3, QStringLiteral("O'MALLEY FINN"), QString(), QStringLiteral("05"))});
}

// An interim line for the first parcel: B/T, months and taxes as given.
QString interimLine(const QString& parid, const QString& bt, const QString& cmMonths, const QString& schoolMonths,
                    const QString& cnty, const QString& muni, const QString& school, const QString& changeBldg = QStringLiteral("20000"),
                    const QString& changeTotal = QStringLiteral("24000"), const QString& book = QStringLiteral("12"))
{
    // QString::arg with several strings takes at most nine, so the book goes in through a second
    // arg as %10. Placeholders: %4 B/T; %2 and %3 the county/municipal and school months; %5 to %7
    // the county, municipal and school taxes; %8 and %9 the building and total changes. The land
    // change of 4000 and the page of 0 are fixed.
    return QStringLiteral("01,%1,77 NEW LANE,ABLE ANN,R,07/01/2026,%2,03/01/2026,%3,%4,NEW DWELLING,10000,40000,50000,14000,60000,"
                          "74000,4000,%8,%9,%5,%6,%7,%10,0,1,101,PO BOX 7,,SAMPLETON PA")
        .arg(parid, cmMonths, schoolMonths, bt, cnty, muni, school, changeBldg, changeTotal)
        .arg(book);
}

QString interimFile()
{
    // Four lines. The first is P1, building only, with all three taxes. The second is a parcel no
    // test seeds, which the writing skips. The third is P2, land and building in small letters,
    // with only a school tax over 4 months and book -3. The fourth is P3, with a blank B/T, blank
    // months and taxes of 0 or empty, which yields no bills.
    return file(kInterimHeader,
                {interimLine(P1, QStringLiteral("BUILDING ONLY"), QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("150"),
                             QStringLiteral("30"), QStringLiteral("600")),
                 interimLine(QStringLiteral("01-009-009.0-009.00"), QStringLiteral("BUILDING ONLY"), QStringLiteral("6"),
                             QStringLiteral("12"), QStringLiteral("150"), QStringLiteral("30"), QStringLiteral("600")),
                 interimLine(P2, QStringLiteral("land & building"), QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("0"),
                             QString(), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("24000"), QStringLiteral("-3")),
                 interimLine(P3, QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"), QString())});
}

class ImportEngineTest : public ::testing::Test {
protected:
    // InDistricts reads the trimmed text as a whole number, so 01, 05 and " 5" pass while 03 and
    // 07 fail. The other choices start from the county kind's starting values for the fixed day.
    ImportChoices choices() const
    {
        ImportChoices c = StartingChoices(ImportKind::County, QDate(2026, 12, 12));
        c.FiscalSubYear = QStringLiteral("A");
        c.InDistricts = [](const QString& d) {
            bool ok = false;
            const int n = d.trimmed().toInt(&ok);
            return ok && (n == 1 || n == 5);
        };
        return c;
    }

    ImportTable table(const QString& text)
    {
        // Numbers each file so that no call overwrites a file an earlier check read.
        return ReadImportFile(dir.write(QStringLiteral("file%1.csv").arg(++files), text.toUtf8()));
    }

    CheckedFile check(ImportKind kind, const QString& text) { return CheckImportFile(kind, table(text), choices()); }

    // A refused file is refused again by the writing.
    ImportResult run(ImportKind kind, const QString& text, bool accepted = false, const ImportChoices* with = nullptr)
    {
        // accepted is the clerk's Yes to the duplicate question. Without it, bills already present
        // for the year make the writing throw ImportRefusal.
        return WriteCheckedFile(db(), CheckImportFile(kind, table(text), with ? *with : choices()), accepted);
    }

    // Two parcels already known, with owners; the second parcel's tax code
    // is the clerk's own.
    void seedParcels()
    {
        // P2's tax code C differs from the file's R; the county test uses this to show that an
        // existing parcel keeps its own code.
        db().execute("Insert Into Parcels (ParID, Dist, [Tax Code], Location) Values (?, '01', 'R', 'OLD'), (?, '01', 'C', 'OLD')",
                     {P1, P2});
        // Kept so the tests can check that P1's bills name this reused owner row.
        ownerP1 = db().insert("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?, 'ABLE ANN', 'ABLE BOB', ?)",
                              {P1, QDate(2020, 5, 1)});
        db().execute("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?, 'BAKER CAL', 'BAKER DEE', ?)",
                     {P2, QDate(2020, 5, 1)});
    }

    QByteArray bytes() const
    {
        QFile f(sdb.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Returns the first value of the query as a number, so it also serves to fetch a single ID.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().value(lh::test::rawSql(sql), params).toLongLong(); }

    lh::db::Connection& db() { return sdb.db(); }

    lh::test::ScratchDatabase sdb{lh::test::ScratchDatabase::WithSampleLookups};
    lh::test::ScratchDir dir;
    int files = 0;
    qint64 ownerP1 = 0;
};

// P1 and P2 are seeded with owners; the county file updates them and adds P3, each line yielding a
// County and a Municipal bill.
TEST_F(ImportEngineTest, CountyFileUpdatesParcelsReusesOrAddsOwnersAndWritesTwoBillsPerLine)
{
    seedParcels();
    const ImportResult r = run(ImportKind::County, countyFile());
    // Counts lines, not bills.
    EXPECT_EQ(r.Imported, 3);
    EXPECT_EQ(ImportedText(r), QStringLiteral("3 Records have been imported"));

    // The tax structure, with the group's receipt counter.
    const auto group = db().row("Select G.ID, G.GroupName, C.[Name], C.NextStampNumber, C.InterimCounter From TaxGroups G "
                                "Join ReceiptCounters C On C.ID = G.ReceiptCounterID");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->value(1).toString(), QStringLiteral("CNTY & MUNI"));
    EXPECT_EQ(group->value(2).toString(), QStringLiteral("CNTY & MUNI"));
    // The new receipt counter starts at 1 and is not an interim counter; group and counter share
    // the name.
    EXPECT_EQ(group->value(3).toInt(), 1);
    EXPECT_FALSE(group->value(4).toBool());
    const auto types = db().rows("Select [Type], TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle From TaxTypes Order By ID");
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].value(0).toString(), QStringLiteral("County"));
    EXPECT_EQ(types[0].value(4).toString(), QStringLiteral("Harrow County Property Tax Remittance Report"));
    EXPECT_EQ(types[1].value(0).toString(), QStringLiteral("Municipal"));
    for (const auto& t : types) {
        EXPECT_EQ(t.value(1).toLongLong(), group->value(0).toLongLong());
        // Each of the two types gets a discount of 2 and a penalty of 10.
        EXPECT_EQ(t.value(2).toInt(), 2);
        EXPECT_EQ(t.value(3).toInt(), 10);
    }

    // Parcels: an existing one keeps its own tax code, a new one has all its fields.
    EXPECT_EQ(db().value("Select Location From Parcels Where ParID=?", {P2}).toString(), QStringLiteral("12 MILL ROAD"));
    // P2 already existed: its location took the file's value, but its tax code stays C.
    EXPECT_EQ(db().value("Select [Tax Code] From Parcels Where ParID=?", {P2}).toString(), QStringLiteral("C"));
    const auto p3 = db().row("Select Dist, [School Dist], [Legal 2], Acres, Book, Page, [Tax Code] From Parcels Where ParID=?", {P3});
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->value(0).toString(), QStringLiteral("05"));
    EXPECT_EQ(p3->value(2).toString(), QStringLiteral("ROAD, MILL"));
    EXPECT_DOUBLE_EQ(p3->value(3).toDouble(), 1.5);
    EXPECT_EQ(p3->value(4).toInt(), 12);
    EXPECT_EQ(p3->value(5).toInt(), 34);

    // Owners: the same names (case and blanks aside) reuse the row; one
    // different name adds a row carrying both of the file's names.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where PARID=?"), {P1}), 1);
    const auto p2Owner = db().row("Select ID, [Owner 1], [Owner 2], EffectiveDate From Owners Where PARID=? Order By ID Desc", {P2});
    EXPECT_EQ(p2Owner->value(1).toString(), QStringLiteral("BAKER CAL"));
    EXPECT_EQ(p2Owner->value(2).toString(), QStringLiteral("BAKER EVE"));
    // The added owner row takes the run's effective date.
    EXPECT_EQ(p2Owner->value(3).toDateTime().date(), QDate(2026, 1, 25));
    const auto p3Owner = db().row("Select ID, [Owner 1] From Owners Where PARID=?", {P3});
    EXPECT_EQ(p3Owner->value(1).toString(), QStringLiteral("O'MALLEY FINN"));

    // Bills: County then Municipal for each line, on the run's period row.
    const auto bills = db().rows("Select A.PARID, T.[Type], A.[Tax Amount], A.Rate, A.OwnerID, A.PaymentPeriodID, A.FiscalYear, "
                                 "A.EffectiveDate, A.Land, A.Building, A.Total, A.[Fair Total], A.Interim, A.Paid "
                                 "From AssessedValues A Join TaxTypes T On T.ID = A.TaxTypeID Order By A.ID");
    ASSERT_EQ(bills.size(), 6);
    // The owner of each line's bills: P1's seeded row, P2's newest row and P3's only row.
    const qint64 owners[] = {ownerP1, p2Owner->value(0).toLongLong(), p3Owner->value(0).toLongLong()};
    const QString parcels[] = {P1, P2, P3};
    // Bills come in pairs per line: i / 2 is the line, and odd i is Municipal. For example, i = 3
    // is P2's Municipal bill, 62.50 at 1.25 mills.
    for (int i = 0; i < 6; ++i) {
        const auto& b = bills[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.value(0).toString(), parcels[i / 2]);
        EXPECT_EQ(b.value(1).toString(), i % 2 ? QStringLiteral("Municipal") : QStringLiteral("County"));
        EXPECT_EQ(b.value(2).value<Currency>(), Currency::parse(i % 2 ? QStringLiteral("62.50") : QStringLiteral("237.50")));
        EXPECT_DOUBLE_EQ(b.value(3).toDouble(), i % 2 ? 1.25 : 4.75);
        EXPECT_EQ(b.value(4).toLongLong(), owners[i / 2]);
        // Each bill points at the payment period row this run made.
        EXPECT_EQ(b.value(5).toLongLong(), r.PaymentPeriodID);
        EXPECT_EQ(b.value(6).toInt(), 2026);
        EXPECT_EQ(b.value(7).toDateTime().date(), QDate(2026, 1, 25));
        EXPECT_EQ(b.value(8).toInt(), 10000);
        EXPECT_EQ(b.value(10).toInt(), 50000);
        EXPECT_EQ(b.value(11).toInt(), 100000);
        EXPECT_FALSE(b.value(12).toBool());
        EXPECT_FALSE(b.value(13).toBool());
    }
    // The run's period row carries the starting choices' dates.
    const auto period = db().row("Select DiscountStart, PenaltyEnd From PaymentPeriods Where ID=?", {r.PaymentPeriodID});
    EXPECT_EQ(period->value(0).toDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(period->value(1).toDateTime().date(), QDate(2026, 12, 31));
}

// A file of more lines than the engine writes at once: each line's parcel,
// owner and bills are its own whatever lines it is written with. Line i:
// a parcel known with the same owner (its row reused, the parcel number in
// the file in small letters), known with another owner (a new row), or new,
// its land 10000 + i.
TEST_F(ImportEngineTest, ALongFileWritesEachLinesOwnRows)
{
    // Each i takes one of three cases by i % 3. For example, i = 4 gives 1: a known parcel with
    // another owner, so a second owner row is added, tax code C is kept, land is 10004 and total
    // is 50004.
    constexpr int kLines = 150;
    const auto parcel = [](int i) { return QStringLiteral("01-%1-001.0-00A.00").arg(i, 3, 10, QLatin1Char('0')); };
    QMap<int, qint64> keptOwner;
    QStringList lines;
    for (int i = 0; i < kLines; ++i) {
        const QString name = QStringLiteral("OWNER %1").arg(i);
        if (i % 3 != 2) {
            db().execute("Insert Into Parcels (ParID, Dist, [Tax Code], Location) Values (?, '01', 'C', 'OLD')", {parcel(i)});
            const qint64 owner = db().insert("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, ?, ?)",
                                             {parcel(i), i % 3 == 0 ? name : QStringLiteral("EARLIER OWNER"), QDate(2020, 5, 1)});
            if (i % 3 == 0)
                keptOwner.insert(i, owner);
        }
        // For i % 3 == 0 the file gives the parcel number in small letters. The replace writes
        // land as 10000 + i and total as 50000 + i.
        lines << countyLine(i % 3 == 0 ? parcel(i).toLower() : parcel(i), name, QString())
                     .replace(QStringLiteral(",10000,40000,50000,"), QStringLiteral(",%1,40000,%2,").arg(10000 + i).arg(50000 + i));
    }
    ASSERT_EQ(run(ImportKind::County, file(kCountyHeader, lines)).Imported, kLines);

    const auto bills = db().rows("Select PARID, TaxTypeID, Land, Total, OwnerID From AssessedValues Order By ID");
    ASSERT_EQ(bills.size(), 2 * kLines);
    for (int i = 0; i < kLines; ++i) {
        SCOPED_TRACE(i);
        // For lines whose owner row is new, count returns the ID of the row with that name.
        const qint64 owner = keptOwner.contains(i)
                                 ? keptOwner.value(i)
                                 : count(QStringLiteral("Select ID From Owners Where PARID=? And [Owner 1]=?"), {parcel(i), QStringLiteral("OWNER %1").arg(i)});
        EXPECT_GT(owner, 0);
        for (int t = 0; t < 2; ++t) {
            const auto& b = bills.at(2 * i + t);
            // Compared in capitals because some parcel numbers in the file are in small letters
            // and matching ignores case.
            EXPECT_EQ(b.value(0).toString().toUpper(), parcel(i).toUpper());
            EXPECT_EQ(b.value(2).toInt(), 10000 + i);
            EXPECT_EQ(b.value(3).toInt(), 50000 + i);
            EXPECT_EQ(b.value(4).toLongLong(), owner);
        }
        // The County bill is written before the Municipal one, and its type ID is the lower.
        EXPECT_LT(bills.at(2 * i).value(1).toLongLong(), bills.at(2 * i + 1).value(1).toLongLong()); // County, then Municipal
        // Only the known-with-another-owner lines gain a second owner row.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where PARID=?"), {parcel(i)}), i % 3 == 1 ? 2 : 1);
        const auto p = db().row("Select Location, [Tax Code] From Parcels Where ParID=?", {parcel(i)});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->value(0).toString(), QStringLiteral("12 MILL ROAD"));
        EXPECT_EQ(p->value(1).toString(), i % 3 == 2 ? QStringLiteral("R") : QStringLiteral("C"));
    }
    // Exactly 150 parcels: the small-letter parcel numbers matched the existing rows instead of
    // adding new ones.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Parcels")), kLines);
}

// The county run comes first, so the school file's parcels and owners exist. Its County and
// Municipal bills of the year raise no school duplicate question.
TEST_F(ImportEngineTest, SchoolFileWritesOneSchoolBillPerLineAndIgnoresCountyBillsOfTheYear)
{
    run(ImportKind::County, countyFile());
    const CheckedFile checked = check(ImportKind::School, file(kSchoolHeader, {schoolLine(P1, QStringLiteral("able ann"), QStringLiteral("ABLE BOB")),
                                                                             schoolLine(P2, QStringLiteral("ZED ZOE"), QString())}));
    EXPECT_EQ(DuplicateCount(db(), checked.Duplicates()), 0);
    const ImportResult r = WriteCheckedFile(db(), checked, false);
    EXPECT_EQ(r.Imported, 2);
    const auto bills = db().rows("Select A.PARID, A.[Tax Amount], A.Rate, A.OwnerID From AssessedValues A Join TaxTypes T "
                                 "On T.ID = A.TaxTypeID Where T.[Type]='School' Order By A.ID");
    ASSERT_EQ(bills.size(), 2);
    // 50000 at 18.5 mills, as schoolLine computes.
    EXPECT_EQ(bills[0].value(1).value<Currency>(), Currency::parse(QStringLiteral("925")));
    EXPECT_DOUBLE_EQ(bills[0].value(2).toDouble(), 18.5);
    // The county run's owner row is reused; a new name adds one.
    EXPECT_EQ(bills[0].value(3).toLongLong(), db().value("Select ID From Owners Where PARID=?", {P1}).toLongLong());
    // ZED ZOE differs from P2's county owner, so P2 now has two rows.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where PARID=?"), {P2}), 2);
    EXPECT_EQ(db().value("Select GroupName From TaxGroups G Join TaxTypes T On T.TaxGroupID = G.ID Where T.[Type]='School'")
                  .toString(),
              QStringLiteral("School"));
}

TEST_F(ImportEngineTest, SameFileAgainAsksAndWritesASecondSetOnlyWithYes)
{
    run(ImportKind::County, countyFile());
    const QByteArray before = bytes();

    const CheckedFile checked = check(ImportKind::County, countyFile());
    // 3 lines times 2 bills already written.
    EXPECT_EQ(DuplicateCount(db(), checked.Duplicates()), 6);
    // Without the clerk's Yes nothing is written.
    EXPECT_THROW(WriteCheckedFile(db(), checked, false), ImportRefusal);
    EXPECT_EQ(bytes(), before);

    const ImportResult r = WriteCheckedFile(db(), checked, true);
    EXPECT_EQ(r.Imported, 3);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues")), 12);
    // The names are unchanged, so the second set reuses the 3 owner rows.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners")), 3); // names unchanged: rows reused
    // Each run writes its own payment period row.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From PaymentPeriods")), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TaxGroups")), 1);

    // Another fiscal year is no duplicate.
    EXPECT_EQ(DuplicateCount(db(), {ImportKind::County, 2027, {}}), 0);
}

// A file an earlier release wrote may hold a bill's interim flag as a word
// or a blank ('No', ' False', -1); brought to the stored form by the
// upgrade, the duplicate question counts the year's bills all the same,
// ordinary and interim, so a file is never imported twice unasked.
TEST_F(ImportEngineTest, TheDuplicateQuestionSeesTheYearsBillsWhateverFormTheyWereHeldIn)
{
    // P1 and P2 are seeded so the interim run imports them: it writes 4 interim bills beside the
    // county run's 6.
    seedParcels();
    run(ImportKind::County, countyFile());
    const CheckedFile interim = check(ImportKind::Interim, interimFile());
    WriteCheckedFile(db(), interim, false);
    // Rewrites the flag in word, number and blank forms: interim rows become -1 or ' Yes' by ID
    // parity, and ordinary rows 'No' or blank. After the earlier-release step 2 rows hold null,
    // yet the two questions still count 6 ordinary and 4 interim bills.
    lh::test::WrittenByAnEarlierRelease(db(), [&] {
        db().execute("Update AssessedValues Set Interim=iif(Interim, iif(ID % 2, -1, ' Yes'), iif(ID % 3, 'No', ''))");
    });
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where Interim Is Null")), 2);
    const CheckedFile again = check(ImportKind::County, countyFile());
    EXPECT_EQ(DuplicateCount(db(), again.Duplicates()), 6);
    EXPECT_THROW(WriteCheckedFile(db(), again, false), ImportRefusal);
    EXPECT_EQ(DuplicateCount(db(), interim.Duplicates()), 4);
}

// text is a function so each case builds its file only when the loop reaches it.
struct RefusalCase {
    const char* name;
    ImportKind kind;
    std::function<QString()> text;
    const char* expected;
};

// Renames a column by replacing ",name," with ",Other,". It therefore only reaches a column with a
// comma on both sides, not the first or last.
QString without(QString text, const QString& column)
{
    return text.replace(QStringLiteral(",") + column + QStringLiteral(","), QStringLiteral(",Other,"));
}

TEST_F(ImportEngineTest, EveryRefusalNamesTheProblemAndLeavesTheDatabaseAsItWas)
{
    // Something already written, so a refusal that wrote anything would change the file bytes.
    run(ImportKind::County, countyFile()); // something to keep
    auto county = [](const QString& line3) {
        return file(kCountyHeader, {countyLine(P1, QStringLiteral("A"), QStringLiteral("B")), line3});
    };
    // A one-line interim file of a building with these county, municipal and school taxes.
    auto interim = [](const QString& parid, const char* cnty, const char* muni, const char* school) {
        return file(kInterimHeader, {interimLine(parid, QStringLiteral("BUILDING ONLY"), QStringLiteral("6"), QStringLiteral("12"),
                                                 QString::fromLatin1(cnty), QString::fromLatin1(muni), QString::fromLatin1(school))});
    };
    // Worked counts behind the texts: 1,234.50 unquoted splits into two values, 30 for 29 columns.
    // Dropping one empty value gives 28; two more after the last give 31. Owner text is measured
    // as the column counts it: 60 emoji count as 120, and 51 letters each with a combining mark as
    // 102, both over 100. A 26-character parcel exceeds 25, and a 51-character interim location
    // exceeds 50. Replacing Tax Total with LAND names Land twice, caught at column 29 with case
    // ignored.
    const RefusalCase cases[] = {
        {"missing first column", ImportKind::County,
         [] { return QString(countyFile()).replace(QStringLiteral("Code,Parid"), QStringLiteral("Kode,Parid")); },
         "'Code' Field does not exist"},
        {"missing read column", ImportKind::County, [] { return without(countyFile(), QStringLiteral("Fair Bldg")); },
         "'Fair Bldg' Field does not exist"},
        {"school file without county columns", ImportKind::School,
         [] { return without(file(kSchoolHeader, {schoolLine(P1, {}, {})}), QStringLiteral("Cnty Tax")); },
         "'Cnty Tax' Field does not exist"},
        {"school file without its tax", ImportKind::School,
         [] { return without(file(kSchoolHeader, {schoolLine(P1, {}, {})}), QStringLiteral("School Tax")); },
         "'School Tax' Field does not exist"},
        {"interim file without ID", ImportKind::Interim,
         [] { return QString(interimFile()).replace(QStringLiteral("ID,Parid"), QStringLiteral("Dist,Parid")); },
         "'ID' Field does not exist"},
        {"letters in a whole number", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",10000,40000,"), QStringLiteral(",10a00,40000,"))); },
         "Line 3, column 'Land': '10a00' is not a whole number."},
        {"line numbers count blank lines", ImportKind::County,
         [&] {
             return file(kCountyHeader, {countyLine(P1, {}, {}), QStringLiteral("   "),
                                         countyLine(P2, {}, {}).replace(QStringLiteral(",50000,"), QStringLiteral(",5e4,"))});
         },
         "Line 4, column 'Total': '5e4' is not a whole number."},
        // A comma in an unquoted amount shifts the rest of the line one column on.
        {"a comma in an unquoted amount", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",62.50,"), QStringLiteral(",1,234.50,"))); },
         "Line 3 has 30 values, but the header names 29 columns. A value holding a comma must be written in double quotes."},
        {"a value missing", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",PO BOX 7,,"), QStringLiteral(",PO BOX 7,"))); },
         "Line 3 has 28 values, but the header names 29 columns."},
        {"a value past the header", ImportKind::County, [&] { return county(countyLine(P2, {}, {}) + QStringLiteral(",, X")); },
         "Line 3 has 31 values, but the header names 29 columns."},
        {"a tab in a parcel number", ImportKind::County, [&] { return county(countyLine(QStringLiteral("01-001-002.0\t-002.00"), {}, {})); },
         "Line 3, column 'Parid': the parcel number holds a control character (code 9), which a bill's bar code cannot carry."},
        {"a letter a bar code cannot carry", ImportKind::Interim,
         [&] { return interim(QStringLiteral("01-001-001.0-001.\u00e9"), "150", "30", "600"); },
         "Line 2, column 'Parid': the parcel number holds the character '\u00e9' (code 233)"},
        {"a negative county tax", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",237.50,"), QStringLiteral(",-5.00,"))); },
         "Line 3, column 'Cnty Tax': the amount '-5.00' cannot be negative."},
        {"a negative interim tax", ImportKind::Interim,
         [&] { return interim(P1, "150", "-30", "600"); },
         "Line 2, column 'MUNI TX DOLLARS': the amount '-30' cannot be negative."},
        {"a county tax the books cannot hold", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",237.50,"), QStringLiteral(",100000000000.00,"))); },
         "Line 3, column 'Cnty Tax': the amount '100000000000.00' cannot be more than $ 99,999,999,999.99."},
        {"a school tax the books cannot hold", ImportKind::School,
         [] { return file(kSchoolHeader, {schoolLine(P1, {}, {}).replace(QStringLiteral(",925.00,"), QStringLiteral(",922337203685477.58,"))}); },
         "Line 2, column 'School Tax': the amount '922337203685477.58' cannot be more than $ 99,999,999,999.99."},
        {"an interim tax the books cannot hold", ImportKind::Interim,
         [&] { return interim(P1, "150", "30", "100000000000"); },
         "Line 2, column 'SCHOOL TX DOLLARS': the amount '100000000000' cannot be more than $ 99,999,999,999.99."},
        {"currency sign in a tax", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",237.50,"), QStringLiteral(",$237.50,"))); },
         "Line 3, column 'Cnty Tax': '$237.50' is not an amount."},
        {"empty rate", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",4.75,"), QStringLiteral(",,"))); },
         "Line 3, column 'County Rate': the value is empty"},
        {"empty parcel number", ImportKind::County, [&] { return county(countyLine(QStringLiteral(" "), {}, {})); },
         "Line 3, column 'Parid': the parcel number is empty."},
        {"one line of another district", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}, QStringLiteral("03"))); },
         "There were Records for other Districts in the import file.\r\n\r\nLine 3, column 'Dist': district '03'"},
        {"no line of our districts", ImportKind::County,
         [] { return file(kCountyHeader, {countyLine(P2, {}, {}, QStringLiteral("07"))}); },
         "There were no files found for our district in the import file."},
        {"header only", ImportKind::County, [] { return kCountyHeader + QStringLiteral("\r\n"); },
         "There were no files found for our district in the import file."},
        {"column named twice", ImportKind::County,
         [] { return QString(countyFile()).replace(QStringLiteral(",Tax Total\r\n"), QStringLiteral(",LAND\r\n")); },
         "Line 1, column 29: the column 'LAND' is named twice in the header."},
        // Rates: below 0 a bill pays money out; above 1000 mills it taxes more than the whole value.
        {"a negative rate", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",4.75,"), QStringLiteral(",-4.75,"))); },
         "Line 3, column 'County Rate': the rate '-4.75' cannot be negative."},
        {"a rate no bill can have", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",1.25,"), QStringLiteral(",1") + QString(70, u'0') + QLatin1Char(','))); },
         "Line 3, column 'Muni Rate': the rate '10000000000"},
        {"a school rate above 1000 mills", ImportKind::School,
         [] { return file(kSchoolHeader, {schoolLine(P1, {}, {}).replace(QStringLiteral(",18.5,"), QStringLiteral(",1000.01,"))}); },
         "Line 2, column 'School Rate': the rate '1000.01' is more than 1000 mills, the largest rate the column takes"},
        // A line giving a bill an earlier line gave: the parcel key compares without regard to case.
        {"a repeated county line", ImportKind::County,
         [] {
             return file(kCountyHeader, {countyLine(P3, {}, {}, QStringLiteral("05")), countyLine(P2, {}, {}),
                                         countyLine(QString(P3).toLower(), {}, {}, QStringLiteral("05"))});
         },
         "Line 4, column 'Parid': parcel '05-002-003.0-004.00'a' is on line 2 too: its County and Municipal bills of fiscal year "
         "2026 would be imported twice."},
        {"a repeated school line", ImportKind::School,
         [] { return file(kSchoolHeader, {schoolLine(P1, {}, {}), schoolLine(P2, {}, {}), schoolLine(P1, {}, {})}); },
         "Line 4, column 'Parid': parcel '01-001-001.0-001.00' is on line 2 too: its School bill of fiscal year 2026"},
        // Text beyond the declared width of its column (the narrowest, where it goes to two).
        {"an owner name beyond its column", ImportKind::County,
         [&] { return county(countyLine(P2, QString(1000, u'X'), {})); },
         "Line 3, column 'Owner 1': the text is 1000 characters long; the column takes at most 100."},
        {"an owner name of letters of two bytes beyond its column", ImportKind::County,
         [&] { return county(countyLine(P2, QString(101, u'\u00c9'), {})); },
         "Line 3, column 'Owner 1': the text is 101 characters long; the column takes at most 100."},
        // A length is told in the characters the clerk sees, and as the column counts them where that differs.
        {"an owner name of sixty emoji", ImportKind::County,
         [&] { return county(countyLine(P2, QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60), {})); },
         "Line 3, column 'Owner 1': the text is 60 characters long, 120 as the column counts them (some characters, such as an "
         "emoji, count two or more); the column takes at most 100."},
        {"an owner name of letters each with a mark of its own", ImportKind::County,
         [&] { return county(countyLine(P2, QStringLiteral("e\u0301").repeated(51), {})); },
         "Line 3, column 'Owner 1': the text is 51 characters long, 102 as the column counts them"},
        {"a parcel number beyond its column", ImportKind::County,
         [&] { return county(countyLine(QStringLiteral("01-001-002.0-002.00-000001"), {}, {})); },
         "Line 3, column 'Parid': the text is 26 characters long; the column takes at most 25."},
        {"an interim location beyond the detail's column", ImportKind::Interim,
         [&] { return interim(P1, "150", "30", "600").replace(QStringLiteral("77 NEW LANE"), QString(51, u'L')); },
         "Line 2, column 'Location': the text is 51 characters long; the column takes at most 50."},
        // Control characters, in any text and in the parcel number at the bar code's boundary.
        {"a NUL in an owner name", ImportKind::County,
         [&] { return county(countyLine(P2, QStringLiteral("ABC") + QChar(0) + QStringLiteral("DEF"), {})); },
         "Line 3, column 'Owner 1': the text holds a control character (code 0)."},
        {"a DEL in a legal line", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral("LOT 1"), QStringLiteral("LOT") + QChar(127) + QLatin1Char('1'))); },
         "Line 3, column 'Legal 1': the text holds a control character (code 127)."},
        {"a DEL in a parcel number", ImportKind::County,
         [&] { return county(countyLine(QStringLiteral("01-001-002.0-002.0") + QChar(127), {}, {})); },
         "Line 3, column 'Parid': the parcel number holds a control character (code 127), which a bill's bar code cannot carry."},
        // The noncharacters no XML document may hold (an exported workbook would not open).
        {"U+FFFE in an owner name", ImportKind::County,
         [&] { return county(countyLine(P2, QStringLiteral("ABLE") + QChar(0xFFFE) + QStringLiteral("ANN"), {})); },
         "Line 3, column 'Owner 1': the text holds U+FFFE, which is no character"},
        {"U+FFFF in an interim reason", ImportKind::Interim,
         [&] { return interim(P1, "150", "30", "600").replace(QStringLiteral("NEW DWELLING"), QStringLiteral("NEW") + QChar(0xFFFF)); },
         "Line 2, column 'REASON': the text holds U+FFFF, which is no character"},
        {"an emoji in a parcel number", ImportKind::County,
         [&] { return county(countyLine(P2 + QString::fromUtf8("\xF0\x9F\x98\x80"), {}, {})); },
         "Line 3, column 'Parid': the parcel number holds the character '\xF0\x9F\x98\x80' (code 128512), which a bill's bar code cannot "
         "carry."},
        {"U+FFFF in a parcel number", ImportKind::County, [&] { return county(countyLine(P2 + QChar(0xFFFF), {}, {})); },
         "Line 3, column 'Parid': the parcel number holds the character"},
        {"a line feed in an interim owner", ImportKind::Interim,
         [&] { return interim(P1, "150", "30", "600").replace(QStringLiteral(",ABLE ANN,"), QStringLiteral(",\"ABLE\nANN\",")); },
         "Line 2, column 'Owner': the text holds a control character (code 10)."},
        // Places and sizes the columns cannot keep.
        {"five decimals in an amount", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",237.50,"), QStringLiteral(",223.25501,"))); },
         "Line 3, column 'Cnty Tax': the amount '223.25501' has more decimals than the column keeps (four)."},
        {"five decimals in an interim tax", ImportKind::Interim,
         [&] { return interim(P1, "1.23456", "30", "600"); },
         "Line 2, column 'CNTY TX DOLLARS': the amount '1.23456' has more decimals than the column keeps (four)."},
        {"a whole number too large for its column", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",10000,40000,"), QStringLiteral(",3000000000,40000,"))); },
         "Line 3, column 'Land': '3000000000' is larger than 2,147,483,647, the largest whole number the column takes."},
        {"a whole number too small for its column", ImportKind::Interim,
         [&] { return interim(P1, "150", "30", "600").replace(QStringLiteral(",10000,40000,"), QStringLiteral(",-99999999999999999999,40000,")); },
         "Line 2, column 'PREV LAND': '-99999999999999999999' is smaller than -2,147,483,648, the smallest whole number the column takes."},
        {"an amount beyond every amount", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",237.50,"), QStringLiteral(",99999999999999999999.99,"))); },
         "Line 3, column 'Cnty Tax': the amount '99999999999999999999.99' cannot be more than $ 99,999,999,999.99."},
        {"acres beyond a number", ImportKind::County,
         [&] { return county(countyLine(P2, {}, {}).replace(QStringLiteral(",1.5,"), QStringLiteral(",1") + QString(400, u'0') + QLatin1Char(','))); },
         "Line 3, column 'Acres': '10000"},
        {"lines ending in a carriage return alone", ImportKind::County,
         [] { return QString(countyFile()).replace(QStringLiteral("\r\n"), QStringLiteral("\r")); },
         "The file's lines end in a carriage return alone."},
        {"unknown building/land code", ImportKind::Interim,
         [] {
             return file(kInterimHeader, {interimLine(P1, QStringLiteral("BUILDING ONLY"), QStringLiteral("6"), QStringLiteral("12"),
                                                      QStringLiteral("150"), QStringLiteral("30"), QStringLiteral("600")),
                                          interimLine(P2, QStringLiteral("PARTIAL"), QStringLiteral("6"), QStringLiteral("12"),
                                                      QStringLiteral("150"), QStringLiteral("30"), QStringLiteral("600"))});
         },
         "Line 3, column 'B/T': 'PARTIAL' is neither BUILDING ONLY nor LAND & BUILDING"},
        {"zero months", ImportKind::Interim,
         [] {
             // A county tax of 150 over 0 months is refused. P2's line in interimFile, with 0 C/M
             // months and no county or municipal tax, is taken.
             return file(kInterimHeader, {interimLine(P1, QStringLiteral("BUILDING ONLY"), QStringLiteral("0"), QStringLiteral("12"),
                                                      QStringLiteral("150"), QStringLiteral("0"), QStringLiteral("600"))});
         },
         "Line 2, column 'C/M MONTHS': the number of months is 0 or empty"},
        {"more months than a year has", ImportKind::Interim,
         [] {
             // 12 C/M months pass; 13 school months exceed a year.
             return file(kInterimHeader, {interimLine(P1, QStringLiteral("BUILDING ONLY"), QStringLiteral("12"), QStringLiteral("13"),
                                                      QStringLiteral("150"), QStringLiteral("30"), QStringLiteral("600"))});
         },
         "Line 2, column 'SCHOOL MONTHS': the number of months '13' is more than the 12 of a year"},
        {"empty change", ImportKind::Interim,
         [] {
             // A B/T in mixed case passes. The empty building change is refused because a
             // building-only line's rate is computed from it.
             return file(kInterimHeader, {interimLine(P1, QStringLiteral("Building Only"), QStringLiteral("6"), QStringLiteral("12"),
                                                      QStringLiteral("150"), QStringLiteral("30"), QStringLiteral("600"), QString())});
         },
         "Line 2, column 'ASMT CHANGE BLDG': the assessment change is 0 or empty"},
    };
    // Each case must throw ImportRefusal, its text must start with the expected words, and the
    // database bytes must stay the same.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes();
        try {
            run(c.kind, c.text());
            ADD_FAILURE() << "not refused";
        } catch (const ImportRefusal& r) {
            // Compares only the start, so longer tails such as the closing nothing-imported
            // sentence need not be repeated.
            EXPECT_TRUE(r.Text.startsWith(QString::fromUtf8(c.expected))) << qPrintable(r.Text);
        }
        EXPECT_EQ(bytes(), before);
    }

    // Choices the run cannot use.
    ImportChoices blankSubYear = choices();
    // Two blanks count as no sub-year. This refusal's text is exact and carries none of the tail
    // that line-level refusals add.
    blankSubYear.FiscalSubYear = QStringLiteral("  ");
    try {
        run(ImportKind::Interim, interimFile(), false, &blankSubYear);
        ADD_FAILURE() << "blank sub-year taken";
    } catch (const ImportRefusal& r) {
        EXPECT_EQ(r.Text, QStringLiteral("A Valid Fiscal Sub Year must be entered."));
    }
}

// Each line sits at a column's limit, and all three are imported.
TEST_F(ImportEngineTest, ValuesAtTheEdgesOfTheirColumnsAreTaken)
{
    // Trailing commas past the header (a spreadsheet's empty columns) are no
    // values; the largest amount the books hold is stored exactly, and so is
    // an amount written with five places whose fifth is 0; a rate may be the
    // whole assessed value (1000 mills) or nothing; text may fill its column.
    const QString largest = QStringLiteral("99999999999.99");
    // Exactly 100 characters, the Owner 1 width the refusals name.
    const QString owner(100, u'W');
    // 25 characters, the Parid width the refusals name.
    const QString parcel25 = QStringLiteral("01-001-002.0-002.00-00001");
    // The first line ends in three extra values, two empty and one blank, which count as none.
    // P2's county tax is the largest amount. parcel25's county tax 1.23450 has 0 as its fifth
    // place, its county rate is 1000 mills and its municipal rate is -0.00.
    const QString text =
        file(kCountyHeader,
             {countyLine(P1, QStringLiteral("A"), {}) + QStringLiteral(",,  ,"),
              countyLine(P2, owner, {}).replace(QStringLiteral(",237.50,"), QLatin1Char(',') + largest + QLatin1Char(',')),
              countyLine(parcel25, QStringLiteral("C"), {})
                  .replace(QStringLiteral(",237.50,"), QStringLiteral(",1.23450,"))
                  .replace(QStringLiteral(",4.75,"), QStringLiteral(",1000,"))
                  .replace(QStringLiteral(",1.25,"), QStringLiteral(",-0.00,"))});
    EXPECT_EQ(run(ImportKind::County, text).Imported, 3);
    auto bills = [&](const QString& parid) {
        return db().rows("Select [Tax Amount], Rate From AssessedValues Where PARID=? Order By ID", {parid});
    };
    EXPECT_EQ(bills(P2).at(0).value(0).value<Currency>(), Currency::parse(largest));
    const auto edge = bills(parcel25);
    ASSERT_EQ(edge.size(), 2);
    // The tax keeps four places, so 1.23450 is 12345 units of 0.0001.
    EXPECT_EQ(edge[0].value(0).value<Currency>(), Currency::fromUnits(12345));
    EXPECT_EQ(edge[0].value(1).toDouble(), 1000.0);
    EXPECT_EQ(edge[1].value(1).toDouble(), 0.0);
    // -0.00 is stored as plain 0, with its sign bit clear.
    EXPECT_FALSE(std::signbit(edge[1].value(1).toDouble()));
    // The owner name at its full width comes back whole through qCurrentOwners.
    EXPECT_EQ(db().value("Select [Owner 1] From qCurrentOwners Where PARID=?", {P2}).toString(), owner);
}

TEST_F(ImportEngineTest, LinesEndingInALineFeedAloneImportAsTheSameFile)
{
    // A file copied through a Unix tool: nothing changes but its line ends.
    EXPECT_EQ(run(ImportKind::County, QString(countyFile()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))).Imported, 3);
    // 3 lines and 6 bills, as with CR LF endings.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues")), 6);
    const auto p3 = db().row("Select [Legal 2], Location From Parcels Where ParID=?", {P3});
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->value(0).toString(), QStringLiteral("ROAD, MILL"));
    EXPECT_EQ(p3->value(1).toString(), QStringLiteral("12 MILL ROAD")); // no carriage return left on a value
}

// An interim file has a line for each change of a parcel's assessment: the
// lines of one parcel are each imported, and only a line repeating another
// in every column is refused. The rate computed from a line is held to the
// bounds of a rate read from a file.
TEST_F(ImportEngineTest, InterimLinesAreChangesEachImportedAndTheirRatesBounded)
{
    seedParcels();
    // The B/T for every change line in these cases.
    const QString bo = QStringLiteral("BUILDING ONLY");
    // A building change of P1 billed for `months` months: county tax `cnty`
    // and municipal tax 30 on the change `change`.
    auto change = [&](const QString& parid, const char* months, const char* cnty, const char* change) {
        // change() leaves the school tax empty, so each change line gives only a County and a
        // Municipal bill.
        return interimLine(parid, bo, QString::fromLatin1(months), QStringLiteral("12"), QString::fromLatin1(cnty), QStringLiteral("30"),
                           QString(), QString::fromLatin1(change));
    };
    // The rates follow mills = tax ÷ change × 12 ÷ months × 1000, using the building change for
    // BUILDING ONLY and the total change for land and building. So 150 and 30 on 20000 over 6
    // months give 15 and 3. 75 and 30 on 10000 over 3 months give 30 and 12. 50 on 100 over 6
    // gives 1000, and 50.0005 gives 1000.01. 777 on 1200 over 1 month gives 7770.
    struct Case {
        const char* name;
        QStringList lines;
        const char* refusal; // nullptr: imported
        QList<double> rates = {}; // of the bills written, in order
    } cases[] = {
        {"two changes of one parcel", {change(P1, "6", "150", "20000"), change(P1, "3", "75", "10000")}, nullptr, {15, 3, 30, 12}},
        {"one parcel's county tax on one line, its school tax on another",
         {interimLine(P1, bo, QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("150"), QString(), QString()),
          interimLine(P1, bo, QStringLiteral("6"), QStringLiteral("12"), QString(), QString(), QStringLiteral("600"))},
         nullptr, {15, 30}},
        {"a rate of the whole change", {change(P1, "6", "50", "100")}, nullptr, {1000, 600}},
        // Each value apart, not the line's text run together: a character
        // moved from one column to the next is another line.
        {"two lines alike but for a character moved to the next column",
         {change(P1, "6", "150", "20000"),
          change(P1, "6", "150", "20000").replace(QStringLiteral("77 NEW LANE,ABLE ANN"), QStringLiteral("77 NEW LAN,EABLE ANN"))},
         nullptr, {15, 3, 15, 3}},
        {"the same line twice", {change(P1, "6", "150", "20000"), change(P2, "6", "150", "20000"), change(P1, "6", "150", "20000")},
         "Line 4, column 'Parid': the line repeats line 2 in every column: the interim bills of parcel '01-001-001.0-001.00' "
         "for fiscal year 2026, sub-year 'A', would be imported twice."},
        {"the same line, its parcel in small letters", {change(P3, "6", "150", "20000"), change(QString(P3).toLower(), "6", "150", "20000")},
         "Line 3, column 'Parid': the line repeats line 2 in every column"},
        {"a negative change", {change(P1, "6", "150", "-20000")},
         "Line 2, column 'ASMT CHANGE BLDG': the assessment change '-20000' cannot be negative; the bill's rate is computed from it."},
        {"negative months", {change(P1, "-6", "150", "20000")},
         "Line 2, column 'C/M MONTHS': the number of months '-6' cannot be negative"},
        {"a rate of 3000 mills", {change(P1, "6", "150", "100")},
         "Line 2, column 'CNTY TX DOLLARS': the bill's rate computed from it (150 on a change of 100 over 6 months) is 3000.00 "
         "mills; a rate is from 0 to 1000 mills"},
        {"a rate just past the whole change", {change(P1, "6", "50.0005", "100")},
         "Line 2, column 'CNTY TX DOLLARS': the bill's rate computed from it (50.0005 on a change of 100 over 6 months) is 1000.01"},
        {"a school rate of 7770 mills",
         {interimLine(P2, QStringLiteral("land & building"), QString(), QStringLiteral("1"), QString(), QString(), QStringLiteral("777"),
                      QStringLiteral("0"), QStringLiteral("1200"))},
         "Line 2, column 'SCHOOL TX DOLLARS': the bill's rate computed from it (777 on a change of 1200 over 1 months) is 7770.00"},
    };
    // Each case runs with the clerk's Yes, because earlier cases' interim bills of the same year
    // and sub-year would otherwise turn later ones into a duplicate refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes();
        // The highest bill ID before the case, or 0 on an empty table, so that only this case's
        // bills are read.
        const qint64 firstBill = count(QStringLiteral("Select coalesce(Max(ID), 0) From AssessedValues"));
        try {
            const ImportResult r = run(ImportKind::Interim, file(kInterimHeader, c.lines), true);
            // Fails when a case that should be refused was imported.
            EXPECT_EQ(c.refusal, nullptr) << "imported";
            EXPECT_EQ(r.Imported, c.lines.size());
            QList<double> rates;
            for (const auto& row : db().rows("Select Rate From AssessedValues Where ID > ? Order By ID", {firstBill}))
                rates << row.value(0).toDouble();
            EXPECT_EQ(rates, c.rates);
        } catch (const ImportRefusal& r) {
            // An unexpected refusal stops the test and prints its text.
            ASSERT_NE(c.refusal, nullptr) << qPrintable(r.Text);
            EXPECT_TRUE(r.Text.startsWith(QString::fromUtf8(c.refusal))) << qPrintable(r.Text);
            EXPECT_EQ(bytes(), before);
        }
    }
    // Each change of P1 has its own detail row, its bills tied to it.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From InterimBills Where PARID=?"), {P1}), 7);
    // P1's imported lines over the accepted cases number 2 + 2 + 1 + 2 = 7. Each has its own
    // detail row, and its bills carry that row's InterimID.
    EXPECT_EQ(count(QStringLiteral("Select Count(Distinct InterimID) From AssessedValues Where PARID=?"), {P1}), 7);
}

TEST_F(ImportEngineTest, InterimLinesBillTheirOwnRatesAndSkippedLinesAreCountedApart)
{
    seedParcels();
    // The unknown parcel and P3 are not in the seeded database, so 2 lines are imported and 2
    // skipped, and no parcel is added.
    const ImportResult r = run(ImportKind::Interim, interimFile());
    EXPECT_EQ(r.Imported, 2);
    EXPECT_EQ(r.Skipped, 2); // the unknown parcel, and P3 (not in the database)
    EXPECT_EQ(ImportedText(r),
              QStringLiteral("2 Records have been imported\r\n2 Records were skipped: their parcels are not in the database"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Parcels")), 2); // none added
    // P1's location takes the interim line's value.
    EXPECT_EQ(db().value("Select Location From Parcels Where ParID=?", {P1}).toString(), QStringLiteral("77 NEW LANE"));

    const auto detail = db().rows("Select ID, PARID, Book, FiscalSubYear, Source, District, [C/M Months], [CNTY TX Dollars] "
                                  "From InterimBills Order By ID");
    ASSERT_EQ(detail.size(), 2);
    EXPECT_EQ(detail[0].value(2).toInt(), 12);
    EXPECT_TRUE(lh::IsNull(detail[1].value(2))); // book -3 is not kept
    EXPECT_EQ(detail[0].value(3).toString(), QStringLiteral("A"));
    // Source is the path of the file read.
    EXPECT_TRUE(detail[0].value(4).toString().endsWith(QStringLiteral(".csv")));
    // The line's district is stored with the detail row.
    EXPECT_EQ(detail[0].value(5).toString(), QStringLiteral("01"));

    // P1: building only, 150 on a change of 20000 over 6 months is 15 mills;
    // school 600 over 12 months is 30. P2: land and building, its own rate
    // from the total change (100 on 24000 over 4 months: 12.5), not P1's.
    const auto bills = db().rows("Select A.PARID, T.[Type], A.Rate, A.[Tax Amount], A.InterimID, A.Interim, A.EffectiveDate, "
                                 "A.OwnerID, A.Land, A.Total From AssessedValues A Join TaxTypes T On T.ID = A.TaxTypeID Order By A.ID");
    // P1's line bills County, Municipal and School. P2's bills only School, because its county tax
    // is 0 and its municipal tax empty.
    ASSERT_EQ(bills.size(), 4);
    struct Want {
        QString parid, type;
        double rate;
        const char* tax;
    };
    const Want want[] = {{P1, QStringLiteral("County"), 15.0, "150"},
                         {P1, QStringLiteral("Municipal"), 3.0, "30"},
                         {P1, QStringLiteral("School"), 30.0, "600"},
                         {P2, QStringLiteral("School"), 12.5, "100"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bills[i].value(0).toString(), want[i].parid);
        EXPECT_EQ(bills[i].value(1).toString(), want[i].type);
        EXPECT_DOUBLE_EQ(bills[i].value(2).toDouble(), want[i].rate);
        EXPECT_EQ(bills[i].value(3).value<Currency>(), Currency::parse(QString::fromLatin1(want[i].tax)));
        // The first three bills tie to P1's detail row, and the fourth to P2's.
        EXPECT_EQ(bills[i].value(4).toLongLong(), detail[i < 3 ? 0 : 1].value(0).toLongLong());
        EXPECT_TRUE(bills[i].value(5).toBool());
        // Land is the line's CURR LAND, 14000.
        EXPECT_EQ(bills[i].value(8).toInt(), 14000);
    }
    // County and Municipal bills take the COUNTY/MUNI DATE; School bills take the SCHOOL DATE.
    EXPECT_EQ(bills[0].value(6).toDateTime().date(), QDate(2026, 7, 1));
    EXPECT_EQ(bills[2].value(6).toDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(bills[0].value(7).toLongLong(), ownerP1);
    // The interim set-up's groups have receipt counters too.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TaxGroups G Join ReceiptCounters C On C.ID = G.ReceiptCounterID")), 2);
}

TEST_F(ImportEngineTest, InterimDuplicatesAreInterimBillsOfTheSameYearAndSubYear)
{
    seedParcels();
    run(ImportKind::County, countyFile()); // ordinary bills of the year: no question for an interim file
    const CheckedFile checked = check(ImportKind::Interim, interimFile());
    EXPECT_EQ(DuplicateCount(db(), checked.Duplicates()), 0);
    WriteCheckedFile(db(), checked, false);

    // 4, the interim bills the first write made.
    EXPECT_EQ(DuplicateCount(db(), checked.Duplicates()), 4); // the same file again
    // Another sub-year of the same year finds none.
    EXPECT_EQ(DuplicateCount(db(), {ImportKind::Interim, 2026, QStringLiteral("B")}), 0);
    EXPECT_EQ(DuplicateCount(db(), {ImportKind::Interim, 2027, QStringLiteral("A")}), 0);
}

TEST_F(ImportEngineTest, InterimFileOfUnknownParcelsOnlyWritesNothing)
{
    // Nothing is seeded, so all four parcels are unknown.
    const QByteArray before = bytes();
    const ImportResult r = run(ImportKind::Interim, interimFile());
    EXPECT_EQ(r.Imported, 0);
    EXPECT_EQ(r.Skipped, 4);
    // No line is imported and the file is unchanged, tax structure included.
    EXPECT_EQ(bytes(), before);
}

TEST_F(ImportEngineTest, FailurePartWayRollsTheWholeRunBack)
{
    // The trigger stops any bill insert for P3, whose quote is doubled to sit inside the SQL
    // literal. The run then fails with a database error, and neither the file bytes change nor a
    // transaction stays open.
    seedParcels();
    // The database refuses the third line's first bill.
    db().execute(lh::test::rawSql(QStringLiteral("Create Trigger fail_part_way Before Insert On AssessedValues When NEW.PARID = '") +
                                  QString(P3).replace(QStringLiteral("'"), QStringLiteral("''")) +
                                  QStringLiteral("' Begin Select Raise(Abort, 'disk full'); End")));
    const QByteArray before = bytes();
    // A database failure is an lh::Error, not an ImportRefusal.
    EXPECT_THROW(run(ImportKind::County, countyFile()), lh::Error);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(db().inTransaction());
}

// A county file another program rewrites in place while the import reads
// it (a second process, at the reader's seam after the first piece) would be
// read as parts of two files: it is refused naming the file, and nothing is
// written. Read again once nothing writes it, it is imported as the one
// file it now is.
TEST_F(ImportEngineTest, AFileRewrittenWhileItIsReadIsRefusedAndNothingIsWritten)
{
    run(ImportKind::County, countyFile()); // something to keep
    QStringList first, second;
    // 7000 distinct parcel numbers; for example, i = 1234 gives 01-101-234.0-001.00.
    for (int i = 0; i < 7000; ++i) {
        const QString parid = QStringLiteral("01-%1-%2.0-001.00").arg(100 + i / 1000).arg(i % 1000, 3, 10, QLatin1Char('0'));
        first << countyLine(parid, QStringLiteral("FIRST FILE"), {});
        second << countyLine(parid, QStringLiteral("OTHER FILE"), {});
    }
    const QString path = dir.write(QStringLiteral("county.csv"), file(kCountyHeader, first).toUtf8());
    const QString rewritten = dir.write(QStringLiteral("rewritten.csv"), file(kCountyHeader, second).toUtf8());
    // Over 1 MiB, so the reader takes the file in more than one piece and calls the hook between
    // pieces.
    ASSERT_GT(QFileInfo(path).size(), qint64(1) << 20); // more than the reader's first piece
    // Same size, so the rewrite does not show in the file's length.
    ASSERT_EQ(QFileInfo(rewritten).size(), QFileInfo(path).size());
    {
        // Any write from here on moves the file's time.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC), QFileDevice::FileModificationTime));
    }
    int pieces = 0;
    // The reader calls this after each piece. Only the first call rewrites, through a separate
    // python3 process that writes the other file's bytes over this one in place.
    auto rewriteInPlace = [&] {
        if (++pieces != 1)
            return;
        QProcess writer;
        writer.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                                 QStringLiteral("import sys\n"
                                                                "data = open(sys.argv[1], 'rb').read()\n"
                                                                "with open(sys.argv[2], 'r+b') as f:\n"
                                                                "    f.write(data)\n"),
                                                 rewritten, path});
        // Allows the writer up to two minutes.
        ASSERT_TRUE(writer.waitForFinished(120000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    };
    const QByteArray before = bytes();
    try {
        WriteCheckedFile(db(), CheckImportFile(ImportKind::County, ReadImportFile(path, rewriteInPlace), choices()), false);
        ADD_FAILURE() << "imported";
    } catch (const ImportRefusal& r) {
        EXPECT_TRUE(r.Text.startsWith(QStringLiteral("The file '%1' changed while it was being read").arg(QDir::toNativeSeparators(path))))
            << qPrintable(r.Text);
        // The refusal carries the title used for files that cannot be read.
        EXPECT_EQ(r.Title, CannotReadTitle());
    }
    // The reader went on past the piece after which the rewrite happened.
    EXPECT_GE(pieces, 2);
    EXPECT_EQ(bytes(), before);

    // Read again with nothing writing it, all 7000 lines import, every owner being the second
    // file's. The Yes is needed because the earlier county run's bills of the year raise the
    // duplicate question.
    EXPECT_EQ(WriteCheckedFile(db(), CheckImportFile(ImportKind::County, ReadImportFile(path), choices()), true).Imported, 7000);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where [Owner 1]='OTHER FILE'")), 7000);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where [Owner 1]='FIRST FILE'")), 0);
}

// A county file is read in its one encoding, UTF-8 or Windows-1252; one
// whose lines are not in one encoding is refused naming the line where it
// changes (and a byte order mark before text that is not UTF-8 is named as
// such), and nothing is written. The reader's own tests judge each line
// with Python; these are the import's refusals.
TEST_F(ImportEngineTest, AFileNotInOneEncodingIsRefusedNamingTheLineWhereItChanges)
{
    run(ImportKind::County, countyFile()); // something to keep
    const QByteArray header = kCountyHeader.toUtf8() + "\r\n";
    // The owner is put in as raw bytes in place of @, so each line's encoding is exactly the bytes
    // given.
    auto line = [](const QString& parid, const QByteArray& owner) {
        return countyLine(parid, QStringLiteral("@"), {}).toUtf8().replace("@", owner) + "\r\n";
    };
    const QString p4 = QStringLiteral("01-001-004.0-004.00"), p5 = QStringLiteral("01-001-005.0-005.00");
    const struct {
        const char* name;
        QByteArray text;
        const char* refusal;
    } cases[] = {
        {"a UTF-8 file with a Windows-1252 byte on line 5",
         header + line(P1, "CAF\xC3\x89") + line(P2, "ABLE") + line(p4, "BAKER") + line(p5, "CAF\xC9"),
         "Line 5 is not UTF-8 text (it reads as ANSI, Windows-1252), but line 2 before it is UTF-8: the file is not in one "
         "encoding"},
        {"a byte order mark before Windows-1252", "\xEF\xBB\xBF" + header + line(P1, "ABLE") + line(P2, "CAF\xC9"),
         "The file begins with a byte order mark, which marks UTF-8 text, but line 3 is not UTF-8: the file is not in one "
         "encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes();
        try {
            WriteCheckedFile(db(), CheckImportFile(ImportKind::County, ReadImportFile(dir.write(QStringLiteral("mixed.csv"), c.text)), choices()),
                             false);
            ADD_FAILURE() << "imported";
        } catch (const ImportRefusal& r) {
            EXPECT_TRUE(r.Text.startsWith(QString::fromUtf8(c.refusal))) << qPrintable(r.Text);
            // Each refusal ends with the nothing-imported sentence.
            EXPECT_TRUE(r.Text.endsWith(NothingImportedText())) << qPrintable(r.Text);
        }
        EXPECT_EQ(bytes(), before);
    }

    // The same owners in one encoding, either, are imported as the letters they are.
    const QString cafe = QStringLiteral("CAF\u00c9");
    // The same names, written once in each encoding. Both read as the same text, so the second
    // file reuses the first's owner rows, and each name is stored once.
    for (const auto& [owner, euro] : {std::pair<QByteArray, QByteArray>{"CAF\xC3\x89", "\xE2\x82\xAC "}, {"CAF\xC9", "\x80 "}}) {
        const QString path = dir.write(QStringLiteral("one.csv"), header + line(p4, owner) + line(p5, euro + owner));
        EXPECT_EQ(WriteCheckedFile(db(), CheckImportFile(ImportKind::County, ReadImportFile(path), choices()), true).Imported, 2);
    }
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where [Owner 1]=?"), {cafe}), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Owners Where [Owner 1]=?"), {QStringLiteral("\u20ac ") + cafe}), 1);
}

// The import's own connection keeps the page cache it opens with, 2 MiB
// (ImportConnectionOptions says why), through a whole run.
TEST_F(ImportEngineTest, TheImportsConnectionKeepsItsOwnPageCacheThroughARun)
{
    // SQLite reports a cache size given in KiB as a negative number, so 2048 here means 2 MiB.
    lh::db::Connection import = lh::db::Connection::open(sdb.path(), ImportConnectionOptions());
    const auto cacheKiB = [&] { return -import.value("PRAGMA main.cache_size").toLongLong(); };
    EXPECT_EQ(cacheKiB(), 2048);
    EXPECT_EQ(WriteCheckedFile(import, check(ImportKind::County, countyFile()), false).Imported, 3);
    // The run leaves the connection's cache size as it was.
    EXPECT_EQ(cacheKiB(), 2048);
}

TEST_F(ImportEngineTest, BillsAnotherWorkstationImportedMeanwhileRefuseTheRun)
{
    // Checked before the other write, when there were no bills to ask about.
    const CheckedFile checked = check(ImportKind::County, countyFile());
    ASSERT_EQ(DuplicateCount(db(), checked.Duplicates()), 0); // no question for the clerk

    // Meanwhile a second workstation imports the same file.
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    // A second connection writes the same file in the meantime.
    WriteCheckedFile(other, check(ImportKind::County, countyFile()), false);
    const QByteArray after = bytes();

    try {
        // The writing counts the bills again, finds the other's 6, and refuses although the clerk
        // was never asked.
        WriteCheckedFile(db(), checked, false);
        ADD_FAILURE() << "imported twice";
    } catch (const ImportRefusal& r) {
        EXPECT_TRUE(r.Text.contains(QStringLiteral("another workstation"))) << qPrintable(r.Text);
    }
    EXPECT_EQ(bytes(), after);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues")), 6);
}

TEST_F(ImportEngineTest, AWorkstationHoldingTheDatabaseMakesTheRunWaitThenFailWithNothingWritten)
{
    // A second process takes the write lock and keeps it until told.
    QProcess peer;
    // The peer opens its own connection and takes the write lock with BEGIN IMMEDIATE. It prints
    // ready and holds the lock until a line arrives on its input, then rolls back.
    peer.start(QStringLiteral("python3"),
               {QStringLiteral("-c"), QStringLiteral("import sqlite3,sys\n"
                                                     "c=sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                     "c.execute('BEGIN IMMEDIATE')\n"
                                                     "print('ready', flush=True)\n"
                                                     "sys.stdin.readline()\n"
                                                     "c.execute('ROLLBACK')\n"),
                sdb.path()});
    // Waits for ready so that the lock is held before the run starts.
    ASSERT_TRUE(peer.waitForReadyRead(60000));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));

    const QByteArray before = bytes();
    // The run waits up to 200 ms for the lock, then fails.
    db().setBusyTimeout(200);
    const CheckedFile checked = check(ImportKind::County, countyFile());
    try {
        WriteCheckedFile(db(), checked, false);
        ADD_FAILURE() << "wrote through another's lock";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3218);
    }
    // The newline releases the peer's lock.
    peer.write("\n");
    ASSERT_TRUE(peer.waitForFinished(60000));
    // Nothing was written. Below, the same checked file is written once the lock is gone.
    EXPECT_EQ(bytes(), before);

    // Once the other workstation is done, the same run goes through.
    EXPECT_EQ(WriteCheckedFile(db(), checked, false).Imported, 3);
}

// Shows a value in the expectations' form: - when there is none, an ISO date, currency text, or a
// plain number. The detail test reads the database's nulls as the same -.
template <class T>
QString shownOr(const std::optional<T>& v)
{
    if (!v)
        return QStringLiteral("-");
    if constexpr (std::is_same_v<T, QDate>)
        return v->toString(Qt::ISODate);
    else if constexpr (std::is_same_v<T, Currency>)
        return v->toString();
    else
        return QString::number(*v);
}

// A checked line as one text: each value the writing binds, in order.
QString shown(const BillLine& l)
{
    // 17 texts, then the six whole numbers, then each bill as "tax at rate": a county line has two
    // bills, a school line one.
    QStringList v = {l.ParID.toString(), l.Dist.toString(), l.SchoolDist.toString(), l.Paddr1.toString(), l.Paddr2.toString(),
                     l.Paddr3.toString(), l.Location.toString(), l.Legal1.toString(), l.Legal2.toString(), l.TaxCode.toString(),
                     shownOr(l.Acres), shownOr(l.Book), shownOr(l.Page), l.LUC.toString(), l.CGFlag.toString(), l.Owner1.toString(),
                     l.Owner2.toString()};
    for (int n : {l.Land, l.Bldg, l.Total, l.FairLand, l.FairBldg, l.FairTotal})
        v << QString::number(n);
    v << QStringLiteral("%1 at %2").arg(l.First.Tax.toString()).arg(l.First.Rate);
    if (l.Second)
        v << QStringLiteral("%1 at %2").arg(l.Second->Tax.toString()).arg(l.Second->Rate);
    return v.join(QLatin1Char('|'));
}

QString shown(const InterimLine& l)
{
    // The first 30 entries follow the order of the InterimBills columns the writing test selects;
    // after them comes one entry per bill.
    QStringList v = {l.ParID.toString(), l.Location.toString(), l.Class.toString(), l.LUC.toString(), l.District.toString(),
                     l.SchoolCode.toString(), l.Owner.toString(), l.Addr1.toString(), l.Addr2.toString(), l.Addr3.toString(),
                     shownOr(l.CountyMuniDate), shownOr(l.CMMonths), shownOr(l.SchoolDate), shownOr(l.SchoolMonths), l.BT.toString(),
                     l.Reason.toString()};
    for (const auto& n : {l.PrevLand, l.PrevBldg, l.PrevTotal, l.CurrLand, l.CurrBldg, l.CurrTotal, l.ChangeLand, l.ChangeBldg,
                          l.ChangeTotal})
        v << shownOr(n);
    v << shownOr(l.CountyTax) << shownOr(l.MuniTax) << shownOr(l.SchoolTax) << shownOr(l.Book) << shownOr(l.Page);
    // Type indexes these names in the order County, Municipal, School.
    static const char* const types[] = {"County", "Municipal", "School"};
    for (const InterimLine::Bill& b : l.Bills)
        v << QStringLiteral("%1 %2 on %3 at %4").arg(QString::fromLatin1(types[b.Type]), b.Tax.toString(), b.Date.toString(Qt::ISODate)).arg(b.Rate);
    return v.join(QLatin1Char('|'));
}

// Writing takes the checked file alone: the file is gone, and so is the
// checked value it was copied from.
TEST_F(ImportEngineTest, WritingTakesTheCheckedFileAndReadsNoFile)
{
    seedParcels();
    QString interimPath;
    // Optional, so the copies can outlive the block where the files and the original checked
    // values live.
    std::optional<CheckedFile> county, interim;
    {
        const QString countyPath = dir.write(QStringLiteral("county.csv"), countyFile().toUtf8());
        interimPath = dir.write(QStringLiteral("interim.csv"), interimFile().toUtf8());
        const CheckedFile checkedCounty = CheckImportFile(ImportKind::County, ReadImportFile(countyPath), choices());
        const CheckedFile checkedInterim = CheckImportFile(ImportKind::Interim, ReadImportFile(interimPath), choices());
        // Both files are deleted before any writing.
        ASSERT_TRUE(QFile::remove(countyPath));
        ASSERT_TRUE(QFile::remove(interimPath));
        county = checkedCounty;
        interim = checkedInterim;
    }
    EXPECT_EQ(WriteCheckedFile(db(), *county, false).Imported, 3);
    EXPECT_EQ(db().value("Select [Legal 2] From Parcels Where ParID=?", {P3}).toString(), QStringLiteral("ROAD, MILL"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where [Tax Amount]=237.5")), 3);
    const ImportResult r = WriteCheckedFile(db(), *interim, false);
    EXPECT_EQ(r.Imported, 3); // P3 too, which the county file added
    EXPECT_EQ(r.Skipped, 1);
    // Source is the interim path even though that file no longer exists.
    EXPECT_EQ(db().value("Select Source From InterimBills Order By ID").toString(), interimPath);
    // P1's three bills and P2's one; P3's line has none.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where Interim=1")), 4);
    // Each detail row holds its checked line's values (the unknown parcel's line 2 is skipped).
    const auto rows = db().rows("Select PARID, LOCATION, CLASS, LUC, District, SCHOOLCODE, OWNER, ADDR1, ADDR2, ADDR3, substr([County/Muni Date], 1, 10), "
        "[C/M Months], substr([School Date], 1, 10), [School Months], [B/T], Reason, [Prev Land], [Prev BLDG], [Prev Total], "
        "[Curr Land], [Curr BLDG], [Curr Total], [ASMT Change Land], [ASMT Change BLDG], [ASMT Change Total], [CNTY TX Dollars], "
        "[MUNI TX Dollars], [School TX Dollars], Book, Page From InterimBills Order By ID");
    ASSERT_EQ(rows.size(), 3);
    const int written[] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        QStringList values;
        for (int c = 0; c < 30; ++c)
            values << (lh::IsNull(rows[i].value(c)) ? QStringLiteral("-") : rows[i].value(c).toString());
        // The 30 stored columns against the first 30 entries of shown(), with - on both sides for
        // none.
        EXPECT_EQ(values, shown(interim->Interim(written[i])).split(QLatin1Char('|')).mid(0, 30));
    }

    // A refused file is refused again, and nothing is written.
    const QByteArray before = bytes();
    const CheckedFile refused = check(ImportKind::County, kCountyHeader + QStringLiteral("\r\n"));
    // A file of a header alone is refused at checking. Writing it throws the same text, even with
    // the clerk's Yes.
    ASSERT_TRUE(refused.Refusal);
    try {
        WriteCheckedFile(db(), refused, true);
        ADD_FAILURE() << "a refused file written";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.Text, refused.Refusal->Text);
    }
    EXPECT_EQ(bytes(), before);
}

// ---- checking, without a database ------------------------------------------------

// Checking needs the file and the clerk's choices only: these tests open no
// database.
class CheckImportFileTest : public ::testing::Test {
protected:
    // Districts are matched as exact text here, unlike the number reading in the database tests.
    static ImportChoices choices()
    {
        ImportChoices c = StartingChoices(ImportKind::County, QDate(2026, 12, 12));
        c.FiscalSubYear = QStringLiteral("A");
        c.InDistricts = [](const QString& d) { return d == QLatin1String("01") || d == QLatin1String("05"); };
        return c;
    }
    // Checking gets only the table read from the file and the choices.
    CheckedFile check(ImportKind kind, const QString& text, const ImportChoices& c = choices())
    {
        return CheckImportFile(kind, ReadImportFile(dir.write(QStringLiteral("file%1.csv").arg(++files), text.toUtf8())), c);
    }
    lh::test::ScratchDir dir;
    int files = 0;
};

TEST_F(CheckImportFileTest, AGoodFileKeepsEachLineAsItIsWritten)
{
    // The expected texts keep values as written, including case and blanks ("able ann", " ABLE BOB
    // "), and show 237.50 as 237.5. For the interim file, each tax above 0 appears as a bill with
    // its date and computed rate.
    struct Case {
        const char* name;
        ImportKind kind;
        QString text;
        QStringList lines;
    } cases[] = {
        {"county", ImportKind::County, countyFile(),
         {"01-001-001.0-001.00|01|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1|ROAD, MILL|R|1.5|12|34|1||able ann| ABLE BOB |"
          "10000|40000|50000|20000|80000|100000|237.5 at 4.75|62.5 at 1.25",
          "01-001-002.0-002.00|01|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1|ROAD, MILL|R|1.5|12|34|1||BAKER CAL|BAKER EVE|"
          "10000|40000|50000|20000|80000|100000|237.5 at 4.75|62.5 at 1.25",
          "05-002-003.0-004.00'A|05|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1|ROAD, MILL|R|1.5|12|34|1||O'MALLEY FINN||"
          "10000|40000|50000|20000|80000|100000|237.5 at 4.75|62.5 at 1.25"}},
        // Empty acres, book and page are none; a rate of -0 is 0; decimals of 0 are a whole number.
        {"county, empty and edge values", ImportKind::County,
         file(kCountyHeader, {countyLine(P1, QStringLiteral("A"), {})
                                  .replace(QStringLiteral(",1.5,12,34,"), QStringLiteral(",,,,"))
                                  .replace(QStringLiteral(",10000,40000,50000,"), QStringLiteral(",10000.00,40000,50000,"))
                                  .replace(QStringLiteral(",1.25,"), QStringLiteral(",-0.00,"))}),
         {"01-001-001.0-001.00|01|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1|ROAD, MILL|R|-|-|-|1||A||"
          "10000|40000|50000|20000|80000|100000|237.5 at 4.75|62.5 at 0"}},
        // Letters beyond ASCII count as a QString counts them (an owner name
        // at its column's width of 100: 98 letters of two bytes in UTF-8 and
        // one beyond U+FFFF, two); a no-break space around a number is white
        // space; a byte order mark before the header is no part of it.
        {"county, letters beyond ASCII", ImportKind::County,
         QChar(0xFEFF) + file(kCountyHeader, {countyLine(P1, QString(98, u'\u00c9') + QStringLiteral("\U0001F600"), QStringLiteral("\u00c5SA"))
                                                  .replace(QStringLiteral(",10000,40000,"), QStringLiteral(",\u00a010000\u00a0,40000,"))}),
         {QStringLiteral("01-001-001.0-001.00|01|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1|ROAD, MILL|R|1.5|12|34|1||") +
          QString(98, u'\u00c9') + QStringLiteral("\U0001F600|\u00c5SA|10000|40000|50000|20000|80000|100000|237.5 at 4.75|62.5 at 1.25")}},
        {"school", ImportKind::School, file(kSchoolHeader, {schoolLine(P2, QStringLiteral("ZED ZOE"), QString())}),
         {"01-001-002.0-002.00|01|101|PO BOX 7||SAMPLETON PA|12 MILL ROAD|LOT 1||R|1.5|12|34|1||ZED ZOE||"
          "10000|40000|50000|20000|80000|100000|925 at 18.5"}},
        // Each tax above 0 its bill, rated on the change B/T names; a book or page below 1 is none.
        {"interim", ImportKind::Interim, interimFile(),
         {"01-001-001.0-001.00|77 NEW LANE|R|1|01|101|ABLE ANN|PO BOX 7||SAMPLETON PA|2026-07-01|6|2026-03-01|12|BUILDING ONLY|"
          "NEW DWELLING|10000|40000|50000|14000|60000|74000|4000|20000|24000|150|30|600|12|-|"
          "County 150 on 2026-07-01 at 15|Municipal 30 on 2026-07-01 at 3|School 600 on 2026-03-01 at 30",
          "01-009-009.0-009.00|77 NEW LANE|R|1|01|101|ABLE ANN|PO BOX 7||SAMPLETON PA|2026-07-01|6|2026-03-01|12|BUILDING ONLY|"
          "NEW DWELLING|10000|40000|50000|14000|60000|74000|4000|20000|24000|150|30|600|12|-|"
          "County 150 on 2026-07-01 at 15|Municipal 30 on 2026-07-01 at 3|School 600 on 2026-03-01 at 30",
          "01-001-002.0-002.00|77 NEW LANE|R|1|01|101|ABLE ANN|PO BOX 7||SAMPLETON PA|2026-07-01|0|2026-03-01|4|land & building|"
          "NEW DWELLING|10000|40000|50000|14000|60000|74000|4000|0|24000|0|-|100|-|-|"
          "School 100 on 2026-03-01 at 12.5",
          "05-002-003.0-004.00'A|77 NEW LANE|R|1|01|101|ABLE ANN|PO BOX 7||SAMPLETON PA|2026-07-01|-|2026-03-01|-||"
          "NEW DWELLING|10000|40000|50000|14000|60000|74000|4000|20000|24000|0|0|-|12|-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckedFile checked = check(c.kind, c.text);
        // Prints the refusal's text if the file was refused.
        ASSERT_FALSE(checked.Refusal) << qPrintable(checked.Refusal->Text);
        QStringList lines;
        // Checked lines are counted from 1.
        for (int r = 1; r <= checked.LineCount(); ++r)
            lines << (c.kind == ImportKind::Interim ? shown(checked.Interim(r)) : shown(checked.Line(r)));
        EXPECT_EQ(lines, c.lines);
        const DuplicateQuestion q = checked.Duplicates();
        EXPECT_EQ(q.Kind, c.kind);
        EXPECT_EQ(q.FiscalYear, 2026);
        EXPECT_EQ(q.FiscalSubYear, QStringLiteral("A"));
        // The checked file keeps the starting effective date but not the district test.
        EXPECT_EQ(checked.Choices.EffectiveDate, QDate(2026, 1, 25));
        EXPECT_FALSE(checked.Choices.InDistricts);
    }
}

// Each kind of refusal as the form shows it: its text, title, icon, status
// line and the box it is about; a refused file keeps no lines.
TEST_F(CheckImportFileTest, EachRefusalIsTheCheckedFilesOwn)
{
    // The closing sentence that line-level refusals carry. Refusals of the choices, of a missing
    // column or about the districts have none.
    const QString nothing = QStringLiteral("\r\n\r\nNothing was imported. Correct the file and import it again.");
    ImportChoices noSubYear = choices();
    noSubYear.FiscalSubYear = QStringLiteral(" ");
    ImportChoices noEffectiveDate = choices();
    noEffectiveDate.EffectiveDate = QDate();
    ImportChoices noPenaltyEnd = choices();
    noPenaltyEnd.PenaltyEnd = QDate();
    const QString oneLine = file(kCountyHeader, {countyLine(P1, {}, {})});
    // Defaults are the Critical icon, no status line and NoChoice. About names the choice a
    // refusal concerns.
    struct Case {
        const char* name;
        ImportKind kind;
        QString text;
        ImportChoices choices;
        QString refusal, title;
        ImportRefusal::Icon icon = ImportRefusal::Critical;
        QString status = {};
        ImportRefusal::Choice about = ImportRefusal::NoChoice;
    } cases[] = {
        {"a blank Fiscal Sub Year", ImportKind::Interim, interimFile(), noSubYear, QStringLiteral("A Valid Fiscal Sub Year must be entered."),
         QStringLiteral("Must Enter Valid Fiscal Sub Year"), ImportRefusal::Critical, {}, ImportRefusal::FiscalSubYear},
        {"no effective date", ImportKind::County, oneLine, noEffectiveDate, QStringLiteral("A valid File Effective Date must be entered."),
         QStringLiteral("Must Enter Valid Effective Date"), ImportRefusal::Critical, {}, ImportRefusal::EffectiveDate},
        {"a period without its end", ImportKind::County, oneLine, noPenaltyEnd,
         QStringLiteral("Every date of the payment periods must be entered."), QStringLiteral("Payment Periods")},
        {"a missing column", ImportKind::County, without(oneLine, QStringLiteral("Fair Bldg")), choices(),
         QStringLiteral("'Fair Bldg' Field does not exist"), QStringLiteral("Can't find field")},
        {"a value missing", ImportKind::County,
         file(kCountyHeader, {countyLine(P1, {}, {}), countyLine(P2, {}, {}).replace(QStringLiteral(",PO BOX 7,,"), QStringLiteral(",PO BOX 7,"))}),
         choices(), QStringLiteral("Line 3 has 28 values, but the header names 29 columns.") + nothing, QStringLiteral("Can't read import file")},
        {"a value of the wrong kind", ImportKind::County,
         QString(oneLine).replace(QStringLiteral(",10000,40000,"), QStringLiteral(",10a00,40000,")), choices(),
         QStringLiteral("Line 2, column 'Land': '10a00' is not a whole number.") + nothing, QStringLiteral("Invalid value in import file")},
        {"no line of our districts", ImportKind::County, file(kCountyHeader, {countyLine(P1, {}, {}, QStringLiteral("07"))}), choices(),
         QStringLiteral("There were no files found for our district in the import file."), QStringLiteral("No Records Found for our District"),
         ImportRefusal::Information, QStringLiteral("No Valid District Records Found...")},
        {"a line of another district", ImportKind::School,
         file(kSchoolHeader, {schoolLine(P1, {}, {}), schoolLine(P2, {}, {}).replace(QStringLiteral(",01,101,"), QStringLiteral(",03,101,"))}),
         choices(),
         QStringLiteral("There were Records for other Districts in the import file.\r\n\r\nLine 3, column 'Dist': district '03' is not one "
                        "of this office's districts."),
         QStringLiteral("No Records Found for our District"), ImportRefusal::Information,
         QStringLiteral("Valid District Records Count Mismatch...")},
        {"an interim rate above the whole value", ImportKind::Interim,
         file(kInterimHeader, {interimLine(P1, QStringLiteral("BUILDING ONLY"), QStringLiteral("6"), QString(), QStringLiteral("150"),
                                           QString(), QString(), QStringLiteral("100"))}),
         choices(),
         QStringLiteral("Line 2, column 'CNTY TX DOLLARS': the bill's rate computed from it (150 on a change of 100 over 6 months) is "
                        "3000.00 mills; a rate is from 0 to 1000 mills (a tax of the whole assessed value).") +
             nothing,
         QStringLiteral("Invalid value in import file")},
        {"a parcel twice", ImportKind::School, file(kSchoolHeader, {schoolLine(P1, {}, {}), schoolLine(QString(P1).toLower(), {}, {})}),
         choices(),
         QStringLiteral("Line 3, column 'Parid': parcel '01-001-001.0-001.00' is on line 2 too: its School bill of fiscal year 2026 "
                        "would be imported twice.") +
             nothing,
         QStringLiteral("Invalid value in import file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckedFile checked = check(c.kind, c.text, c.choices);
        ASSERT_TRUE(checked.Refusal);
        EXPECT_EQ(checked.Refusal->Text, c.refusal);
        EXPECT_EQ(checked.Refusal->Title, c.title);
        EXPECT_EQ(checked.Refusal->Kind, c.icon);
        EXPECT_EQ(checked.Refusal->Status, c.status);
        EXPECT_EQ(checked.Refusal->About, c.about);
        // A refused file keeps no lines.
        EXPECT_EQ(checked.LineCount(), 0);
    }

    // A table made otherwise than by the reader, naming a column twice.
    ImportTable table;
    table.Names = kSchoolHeader.split(QLatin1Char(',')) << QStringLiteral("school tax");
    // One record split on plain commas; schoolLine holds no quoted value.
    table.AppendRecord(schoolLine(P1, {}, {}).split(QLatin1Char(',')));
    const CheckedFile twice = CheckImportFile(ImportKind::School, table, choices());
    ASSERT_TRUE(twice.Refusal);
    EXPECT_EQ(twice.Refusal->Text, QStringLiteral("Line 1, column 32: the column 'school tax' is named twice in the header.") + nothing);
    EXPECT_EQ(twice.Refusal->Title, QStringLiteral("Can't read import file"));
}

// ---- tax structure -----------------------------------------------------------

TEST_F(ImportEngineTest, AGroupWithoutACounterIsLinkedToAnOrdinaryCounterOfItsName)
{
    // The street-light plug-in renamed the county group; nobody gave it a counter.
    const qint64 group = db().insert("Insert Into TaxGroups (GroupName, ReceiptCounterID) Values ('CNTY, MUNI & STLGHT', 0)");
    // The clerk's County type, with its own percentages and report title.
    db().execute("Insert Into TaxTypes ([Type], TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle) "
                 "Values ('County', ?, 3, 5, 'Our own title')",
                 {group});
    // The only counter of the group's name is an interim counter.
    db().execute("Insert Into ReceiptCounters ([Name], NextStampNumber, InterimCounter) Values ('CNTY, MUNI & STLGHT', 900, 1)");

    // Keeps the group and its County type, links a new ordinary counter starting at 1, and adds
    // only the missing Municipal type.
    const TaxStructure ts = EnforceTaxStructure(db(), ImportKind::County);
    EXPECT_EQ(ts.CountyGroupID, group);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TaxGroups")), 1);
    // The interim counter of that name is not taken; an ordinary one is made.
    const auto counter = db().row("Select C.[Name], C.NextStampNumber, C.InterimCounter From TaxGroups G "
                                  "Join ReceiptCounters C On C.ID = G.ReceiptCounterID");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->value(0).toString(), QStringLiteral("CNTY, MUNI & STLGHT"));
    EXPECT_EQ(counter->value(1).toInt(), 1);
    EXPECT_FALSE(counter->value(2).toBool());
    // The clerk's type stays as it is; only the missing one is added.
    EXPECT_EQ(db().value("Select ReportTitle From TaxTypes Where ID=?", {ts.CountyID}).toString(), QStringLiteral("Our own title"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TaxTypes")), 2);

    // A second set-up finds everything.
    const QByteArray before = bytes();
    // A second call finds the structure complete and writes nothing.
    EnforceTaxStructure(db(), ImportKind::County);
    EXPECT_EQ(bytes(), before);
}

TEST_F(ImportEngineTest, ANewGroupSharesAnOrdinaryCounterOfItsNameAsItIs)
{
    // An ordinary counter named School, with its own next number.
    const qint64 counter = db().insert("Insert Into ReceiptCounters ([Name], NextStampNumber) Values ('School', 57)");
    const TaxStructure ts = EnforceTaxStructure(db(), ImportKind::School);
    // The new School group is linked to that counter, and its number is left at 57.
    EXPECT_EQ(db().value("Select ReceiptCounterID From TaxGroups Where ID=?", {ts.SchoolGroupID}).toLongLong(), counter);
    EXPECT_EQ(db().value("Select NextStampNumber From ReceiptCounters Where ID=?", {counter}).toInt(), 57);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From ReceiptCounters")), 1);
}

TEST_F(ImportEngineTest, InterimSetUpMakesBothGroupsAndThreeTypesOnce)
{
    EnforceTaxStructure(db(), ImportKind::Interim);
    // Called twice; the second call adds nothing.
    EnforceTaxStructure(db(), ImportKind::Interim);
    const auto rows = db().rows("Select G.GroupName, T.[Type] From TaxTypes T Join TaxGroups G On G.ID = T.TaxGroupID Order By T.ID");
    // Two groups and three types after both calls.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(0).toString() + QLatin1Char('/') + rows[0].value(1).toString(), QStringLiteral("CNTY & MUNI/County"));
    EXPECT_EQ(rows[1].value(1).toString(), QStringLiteral("Municipal"));
    EXPECT_EQ(rows[2].value(0).toString() + QLatin1Char('/') + rows[2].value(1).toString(), QStringLiteral("School/School"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TaxGroups")), 2);
}

// ---- the run command's sample database -----------------------------------------

TEST(SampleDatabase, ItsThreeTaxTypesAreInUseSoAFirstPaymentFindsBills)
{
    lh::test::ScratchDir dir;
    const QString path = dir.path(QStringLiteral("Sample.db"));
    QProcess script;
    // Merged so the script's error output appears in the failure message.
    script.setProcessChannelMode(QProcess::MergedChannels);
    // The script gets the build's binary directory and the path of the database to make.
    script.start(QStringLiteral("bash"), {lh::test::sourceDir() + QStringLiteral("/scripts/sample-db.sh"), lh::test::binDir(), path});
    ASSERT_TRUE(script.waitForFinished(120000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();

    lh::db::Connection db = lh::db::Connection::open(path);
    // All three types are marked in use.
    EXPECT_EQ(db.value("Select Count(*) From TaxTypes Where [Use]<>0 and [Type] In ('County', 'Municipal', 'School')")
                  .toInt(),
              3);
    lh::engine::PaymentPosting posting(db);
    const lh::engine::ParcelLoad load =
        posting.AddParcel(QStringLiteral("01-001-010.0-001.00"), lh::engine::BillsToLoad::All, lh::appClock().now());
    // Posting loads the sample parcel and finds its three bills of the year.
    EXPECT_EQ(load.status, lh::engine::ParcelLoad::Added);
    EXPECT_EQ(load.lines, 3); // the county, municipal and school bills of the year
}

} // namespace
