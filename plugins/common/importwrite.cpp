// The import engine's writing: the checked file in one transaction, the
// parcels, owners and bills of a county or school file, the interim bills
// with their detail rows.

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "platform/db/sharedwrites.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>

namespace lh::imports {

using detail::kCrLf2;
using detail::report;

namespace {

bool sameName(const QString& a, const QString& b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Binds the values in order from parameter `after` + 1, without a list of its own.
void bindEach(lh::db::Statement& statement, int after, std::initializer_list<QVariant> values)
{
    int i = after;
    for (const QVariant& v : values)
        statement.bind(++i, v);
}

// The lines a county or school file's rows are written for at a time.
constexpr int kWriteChunk = 64;

} // namespace

// ---- writing -----------------------------------------------------------------

const lh::db::SharedWrite kImportWrite("ImportEngine::Write", lh::db::WriteGuard::FileValues,
                                       "new parcels, owners and bills, and a parcel's address and descriptive lines as the county's file gives them, in one transaction");

ImportResult ImportEngine::Write(const ImportChoices& choices, bool duplicatesAccepted, const ImportProgress& progress)
{
    const lh::db::SharedWrite::Scope writing(kImportWrite);
    if (!validated_)
        throw lh::Error(5, QStringLiteral("ImportEngine"), QStringLiteral("The file must be checked before it is imported."));

    ImportResult result;
    lh::db::Transaction tx(db_);
    const TaxStructure ts = EnforceTaxStructure();
    if (!duplicatesAccepted && duplicateCount(choices, ts) > 0)
        throw ImportRefusal(QStringLiteral("Bills for the same Tax Type and Fiscal Year were imported from another workstation "
                                           "while this file was being checked.") +
                                kCrLf2 + QStringLiteral("Nothing was imported. Press Import again to decide whether to import anyway."),
                            QStringLiteral("Duplicate Import?"), ImportRefusal::Exclamation);

    result.PaymentPeriodID =
        db_.insert(QStringLiteral("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
                                  "Values (?, ?, ?, ?, ?, ?)"),
                   {choices.DiscountStart, choices.DiscountEnd, choices.FaceStart, choices.FaceEnd, choices.PenaltyStart,
                    choices.PenaltyEnd});

    if (kind_ == ImportKind::Interim)
        writeInterim(ts, choices, result.PaymentPeriodID, result, progress);
    else
        writeCountyOrSchool(ts, choices, result.PaymentPeriodID, result, progress);

    if (result.Imported == 0) {
        // Every line was skipped: the run leaves nothing behind, not even
        // its payment periods.
        tx.rollback();
        result.PaymentPeriodID = 0;
        return result;
    }
    tx.commit();
    return result;
}

// The lines of a county or school file are written a chunk at a time,
// each table's rows of the chunk with one statement (a parcel's, an
// owner's and a bill's row per statement would each cost the engine a
// statement's round of its own).
void ImportEngine::writeCountyOrSchool(const TaxStructure& ts, const ImportChoices& choices, qint64 periodId, ImportResult& result,
                                       const ImportProgress& progress)
{
    const int parid = at("Parid"), owner1 = at("Owner 1"), owner2 = at("Owner 2");
    const int dist = at("Dist"), schoolDist = at("School Dist"), paddr1 = at("Paddr 1"), paddr2 = at("Paddr 2"),
              paddr3 = at("Paddr 3"), location = at("Location"), legal1 = at("Legal 1"), legal2 = at("Legal 2"),
              taxCode = at("Tax Code"), acres = at("Acres"), book = at("Book"), page = at("Page"), luc = at("LUC"),
              cg = at("C&G Flag");
    const int land = at("Land"), bldg = at("Bldg"), total = at("Total"), fairLand = at("Fair Land"), fairBldg = at("Fair Bldg"),
              fairTotal = at("Fair Total");
    const bool county = kind_ == ImportKind::County;
    const int rate1 = county ? at("County Rate") : at("School Rate");
    const int tax1 = county ? at("Cnty Tax") : at("School Tax");
    const int rate2 = county ? at("Muni Rate") : -1;
    const int tax2 = county ? at("Muni Tax") : -1;
    const qint64 type1 = county ? ts.CountyID : ts.SchoolID;
    // The date as the program stores a day: its midnight.
    const QVariant effective(lh::naive(choices.EffectiveDate));

    // The statements of a chunk of n lines (m owners), made once for each n.
    const auto rows = [](int n, int width) {
        QStringList all;
        all.reserve(n);
        for (int i = 0; i < n; ++i)
            all << QLatin1Char('(') + QStringLiteral("?, ").repeated(width - 1) + QStringLiteral("?)");
        return all.join(QStringLiteral(", "));
    };
    std::map<int, lh::db::Statement> parcelsOf, ownersOf, lookupsOf, billsOf;
    const auto statement = [&](std::map<int, lh::db::Statement>& made, int n,
                               const std::function<QString(int)>& sql) -> lh::db::Statement& {
        auto it = made.find(n);
        if (it == made.end())
            it = made.emplace(n, lh::db::Statement(db_, sql(n))).first;
        return it->second;
    };
    // A new parcel is added; a parcel already there has its address and
    // descriptive lines brought up to date and keeps the rest.
    const auto parcelsSql = [&](int n) {
        return QStringLiteral("Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, [Legal 1], "
                              "[Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) Values ") +
               rows(n, 15) +
               QStringLiteral(" On Conflict (ParID) Do Update Set Dist=excluded.Dist, [School Dist]=excluded.[School Dist], "
                              "[Paddr 1]=excluded.[Paddr 1], [Paddr 2]=excluded.[Paddr 2], [Paddr 3]=excluded.[Paddr 3], "
                              "Location=excluded.Location, [Legal 1]=excluded.[Legal 1], [Legal 2]=excluded.[Legal 2]");
    };
    // The current owners of the chunk's parcels, before the run adds any.
    const auto lookupsSql = [](int n) {
        return QStringLiteral("Select PARID, ID, [Owner 1], [Owner 2] From qCurrentOwners Where PARID In (") +
               QStringLiteral("?, ").repeated(n - 1) + QStringLiteral("?)");
    };
    const auto ownersSql = [&](int m) {
        return QStringLiteral("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values ") + rows(m, 4) +
               QStringLiteral(" Returning ID, PARID");
    };
    // A line's bills: the County and the Municipal bill of a county file
    // (in that order), the School bill of a school file; the values the
    // run's bills share are ?1 to ?5, each line's values follow.
    constexpr int kShared = 5;
    const int perLine = county ? 12 : 10;
    const auto billsSql = [&](int n) {
        QStringList values;
        for (int i = 0; i < n; ++i) {
            const int p = kShared + 1 + i * perLine;
            const auto bill = [p](int rate, int tax, int type) {
                return QStringLiteral("(?%1, ?%2, ?%3, ?%4, ?%5, ?%6, ?%7, ?%8, ?%9, ?%10, ?%11, ?1, ?2, ?3)")
                    .arg(p)
                    .arg(p + 1)
                    .arg(p + 2)
                    .arg(p + 3)
                    .arg(p + rate)
                    .arg(p + 4)
                    .arg(p + 5)
                    .arg(p + 6)
                    .arg(p + tax)
                    .arg(p + 7)
                    .arg(type);
            };
            values << bill(8, 9, 4);
            if (county)
                values << bill(10, 11, 5);
        }
        return QStringLiteral("Insert Into AssessedValues (PARID, Land, Building, Total, Rate, [Fair Land], [Fair Bldg], [Fair Total], "
                              "[Tax Amount], OwnerID, TaxTypeID, EffectiveDate, PaymentPeriodID, FiscalYear) Values ") +
               values.join(QStringLiteral(", "));
    };

    // A parcel number as the parcel key compares it (its characters are
    // those of a bar code: the key's own case folding is this one).
    const auto key = [](const QVariant& v) { return v.toString().toUpper(); };
    const int records = table_.RecordCount();
    for (int first = 1; first <= records; first += kWriteChunk) {
        const int n = std::min(kWriteChunk, records - first + 1);
        lh::db::Statement& parcels = statement(parcelsOf, n, parcelsSql);
        lh::db::Statement& lookup = statement(lookupsOf, n, lookupsSql);
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            bindEach(parcels, i * 15, {cell(r, parid), cell(r, dist), cell(r, schoolDist), cell(r, paddr1), cell(r, paddr2), cell(r, paddr3),
                                       cell(r, location), cell(r, legal1), cell(r, legal2), cell(r, taxCode), cell(r, acres),
                                       cell(r, book), cell(r, page), cell(r, luc), cell(r, cg)});
            lookup.bind(i + 1, cell(r, parid));
        }
        parcels.exec();

        // Each line's owner: its parcel's current owner when the names are
        // the same, else a new owner of the run.
        QHash<QString, qint64> ownerOf;
        QHash<QString, std::pair<QString, QString>> current;
        while (lookup.step()) {
            const QString parcel = key(lookup.value(0));
            current.insert(parcel, {lookup.value(2).toString(), lookup.value(3).toString()});
            ownerOf.insert(parcel, lookup.value(1).toLongLong());
        }
        lookup.reset();
        QList<int> newOwners;
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            const auto it = current.constFind(key(cell(r, parid)));
            if (it == current.constEnd() || !sameName(it->first, cell(r, owner1).toString()) ||
                !sameName(it->second, cell(r, owner2).toString()))
                newOwners << r;
        }
        if (!newOwners.isEmpty()) {
            lh::db::Statement& owners = statement(ownersOf, int(newOwners.size()), ownersSql);
            for (int i = 0; i < newOwners.size(); ++i) {
                const int r = newOwners.at(i);
                bindEach(owners, i * 4, {cell(r, parid), cell(r, owner1), cell(r, owner2), effective});
            }
            while (owners.step())
                ownerOf.insert(key(owners.value(1)), owners.value(0).toLongLong());
            owners.reset();
        }

        lh::db::Statement& bills = statement(billsOf, n, billsSql);
        bindEach(bills, 0, {effective, periodId, choices.FiscalYear, type1, county ? QVariant(ts.MunicipalID) : QVariant()});
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            const QVariant id = cell(r, parid);
            bindEach(bills, kShared + i * perLine,
                     {id, cell(r, land), cell(r, bldg), cell(r, total), cell(r, fairLand), cell(r, fairBldg), cell(r, fairTotal),
                      ownerOf.value(key(id)), cell(r, rate1), cell(r, tax1)});
            if (county)
                bindEach(bills, kShared + i * perLine + 10, {cell(r, rate2), cell(r, tax2)});
        }
        bills.exec();
        result.Imported += n;
        report(progress, first + n - 1, records);
    }
}

void ImportEngine::writeInterim(const TaxStructure& ts, const ImportChoices& choices, qint64 periodId, ImportResult& result,
                                const ImportProgress& progress)
{
    const int parid = at("Parid"), location = at("Location");
    const int currLand = at("CURR LAND"), currBldg = at("CURR BLDG"), currTotal = at("CURR TOTAL");
    const int book = at("Book"), page = at("Page");
    struct Pass {
        qint64 type;
        int tax, date, months;
    };
    const Pass passes[] = {{ts.CountyID, at("CNTY TX DOLLARS"), at("COUNTY/MUNI DATE"), at("C/M MONTHS")},
                           {ts.MunicipalID, at("MUNI TX DOLLARS"), at("COUNTY/MUNI DATE"), at("C/M MONTHS")},
                           {ts.SchoolID, at("SCHOOL TX DOLLARS"), at("SCHOOL DATE"), at("SCHOOL MONTHS")}};
    // InterimBills field <- file column, in the order they are written.
    static const char* const detail[][2] = {
        {"PARID", "Parid"},
        {"LOCATION", "Location"},
        {"CLASS", "Class"},
        {"LUC", "LUC"},
        {"District", "ID"},
        {"SCHOOLCODE", "SchoolCode"},
        {"OWNER", "Owner"},
        {"ADDR1", "Addr1"},
        {"ADDR2", "Addr2"},
        {"ADDR3", "Addr3"},
        {"[County/Muni Date]", "COUNTY/MUNI DATE"},
        {"[C/M Months]", "C/M MONTHS"},
        {"[School Date]", "SCHOOL DATE"},
        {"[School Months]", "SCHOOL MONTHS"},
        {"[B/T]", "B/T"},
        {"Reason", "REASON"},
        {"[Prev Land]", "PREV LAND"},
        {"[Prev BLDG]", "PREV BLDG"},
        {"[Prev Total]", "PREV TOTAL"},
        {"[Curr Land]", "CURR LAND"},
        {"[Curr BLDG]", "CURR BLDG"},
        {"[Curr Total]", "CURR TOTAL"},
        {"[ASMT Change Land]", "ASMT CHANGE LAND"},
        {"[ASMT Change BLDG]", "ASMT CHANGE BLDG"},
        {"[ASMT Change Total]", "ASMT CHANGE TOTAL"},
        {"[CNTY TX Dollars]", "CNTY TX DOLLARS"},
        {"[MUNI TX Dollars]", "MUNI TX DOLLARS"},
        {"[School TX Dollars]", "SCHOOL TX DOLLARS"},
    };
    QStringList fields;
    QList<int> detailSpecs;
    for (const auto& d : detail) {
        fields << QString::fromLatin1(d[0]);
        detailSpecs << at(d[1]);
    }
    fields << QStringLiteral("Book") << QStringLiteral("Page") << QStringLiteral("FiscalSubYear") << QStringLiteral("Source");
    const QString marks = QStringLiteral("?, ").repeated(int(fields.size()) - 1) + QStringLiteral("?");

    lh::db::Statement currentOwner(db_, QStringLiteral("Select ID From qCurrentOwners Where PARID=?"));
    lh::db::Statement parcelLocation(db_, QStringLiteral("Update Parcels Set Location=? Where ParID=?"));
    lh::db::Statement addDetail(
        db_, QStringLiteral("Insert Into InterimBills (%1) Values (%2)").arg(fields.join(QStringLiteral(", ")), marks));
    lh::db::Statement addBill(
        db_, QStringLiteral("Insert Into AssessedValues (PARID, OwnerID, TaxTypeID, Land, Building, Total, [Tax Amount], EffectiveDate, "
                            "Interim, InterimID, PaymentPeriodID, FiscalYear, Rate) Values (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"));

    // Book and page are kept only when they are above 0.
    auto positive = [](const QVariant& v) { return !lh::IsNull(v) && v.toInt() > 0 ? v : lh::Null(); };
    const QVariant fiscalYear(choices.FiscalYear);
    const QVariant subYear(choices.FiscalSubYear);
    const QVariant source(table_.FileName);
    const QVariant period(periodId);
    const int records = table_.RecordCount();
    for (int r = 1; r <= records; ++r) {
        const QVariant id = cell(r, parid);
        // A line of a parcel not in the database is skipped (an interim
        // file never adds parcels).
        parcelLocation.bindAll({cell(r, location), id});
        const bool known = parcelLocation.exec() > 0;
        if (!known) {
            ++result.Skipped;
            report(progress, r, records);
            continue;
        }

        currentOwner.bind(1, id);
        const qint64 ownerId = currentOwner.step() ? currentOwner.value(0).toLongLong() : 0;
        currentOwner.reset();

        QVariantList values;
        values.reserve(fields.size());
        for (int s : std::as_const(detailSpecs))
            values << cell(r, s);
        values << positive(cell(r, book)) << positive(cell(r, page)) << subYear << source;
        addDetail.bindAll(values);
        addDetail.exec();
        const qint64 interimId = db_.lastInsertId();

        // A line that bills a tax names its kind of change (checked).
        const int changeSpec = interimChangeSpec(r);
        const double change = changeSpec < 0 ? 0 : cell(r, changeSpec).toDouble();
        for (const Pass& p : passes) {
            const QVariant tax = cell(r, p.tax);
            if (lh::IsNull(tax) || tax.value<lh::Currency>() <= lh::Currency())
                continue;
            const double rate = InterimRate(tax.value<lh::Currency>(), change, cell(r, p.months).toDouble());
            addBill.bindAll({id, ownerId, p.type, cell(r, currLand), cell(r, currBldg), cell(r, currTotal), tax, cell(r, p.date),
                             interimId, period, fiscalYear, rate});
            addBill.exec();
        }
        ++result.Imported;
        report(progress, r, records);
    }
}

} // namespace lh::imports
