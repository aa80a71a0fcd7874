// The import engine's writing: the checked file in one transaction, the
// parcels, owners and bills of a county or school file, the interim bills
// with their detail rows.

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"

namespace lh::imports {

using detail::kCrLf2;
using detail::report;

namespace {

bool sameName(const QString& a, const QString& b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Binds the values in order from parameter 1, without a list of its own.
void bindEach(lh::db::Statement& statement, std::initializer_list<QVariant> values)
{
    int i = 0;
    for (const QVariant& v : values)
        statement.bind(++i, v);
}

} // namespace

// ---- writing -----------------------------------------------------------------

ImportResult ImportEngine::Write(const ImportChoices& choices, bool duplicatesAccepted, const ImportProgress& progress)
{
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

    // A new parcel is added; a parcel already there has its address and
    // descriptive lines brought up to date and keeps the rest.
    lh::db::Statement addParcel(
        db_, QStringLiteral("Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, [Legal 1], "
                            "[Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) "
                            "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) On Conflict (ParID) Do Nothing"));
    lh::db::Statement updateParcel(
        db_, QStringLiteral("Update Parcels Set Dist=?, [School Dist]=?, [Paddr 1]=?, [Paddr 2]=?, [Paddr 3]=?, Location=?, "
                            "[Legal 1]=?, [Legal 2]=? Where ParID=?"));
    lh::db::Statement currentOwner(db_, QStringLiteral("Select ID, [Owner 1], [Owner 2] From qCurrentOwners Where PARID=?"));
    lh::db::Statement addOwner(
        db_, QStringLiteral("Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?, ?, ?, ?)"));
    // A bill statement for each tax type, the values every bill of the run
    // shares bound once (a statement keeps its values from row to row).
    const QString billSql =
        QStringLiteral("Insert Into AssessedValues (PARID, Land, Building, Total, Rate, [Fair Land], [Fair Bldg], [Fair Total], "
                       "[Tax Amount], OwnerID, TaxTypeID, EffectiveDate, PaymentPeriodID, FiscalYear) "
                       "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    lh::db::Statement addBill1(db_, billSql);
    lh::db::Statement addBill2(db_, billSql);
    // The date as the program stores a day: its midnight.
    const QVariant effective(lh::naive(choices.EffectiveDate));
    for (auto [add, type] : {std::pair{&addBill1, type1}, std::pair{&addBill2, ts.MunicipalID}}) {
        add->bind(11, type);
        add->bind(12, effective);
        add->bind(13, periodId);
        add->bind(14, choices.FiscalYear);
    }
    const int records = table_.RecordCount();
    for (int r = 1; r <= records; ++r) {
        const QVariant id = cell(r, parid);
        bindEach(addParcel, {id, cell(r, dist), cell(r, schoolDist), cell(r, paddr1), cell(r, paddr2), cell(r, paddr3),
                           cell(r, location), cell(r, legal1), cell(r, legal2), cell(r, taxCode), cell(r, acres), cell(r, book),
                           cell(r, page), cell(r, luc), cell(r, cg)});
        const bool added = addParcel.exec() > 0;

        qint64 ownerId = 0;
        bool reuse = false;
        if (!added) {
            bindEach(updateParcel, {cell(r, dist), cell(r, schoolDist), cell(r, paddr1), cell(r, paddr2), cell(r, paddr3),
                                  cell(r, location), cell(r, legal1), cell(r, legal2), id});
            if (updateParcel.exec() != 1)
                throw lh::Error(3021, QStringLiteral("ImportEngine"),
                                QStringLiteral("The parcel '%1' could be neither added nor updated.").arg(id.toString()));

            currentOwner.bind(1, id);
            QString name1, name2;
            if (currentOwner.step()) {
                ownerId = currentOwner.value(0).toLongLong();
                name1 = currentOwner.value(1).toString();
                name2 = currentOwner.value(2).toString();
            }
            currentOwner.reset();
            reuse = sameName(name1, cell(r, owner1).toString()) && sameName(name2, cell(r, owner2).toString());
        }
        if (!reuse) {
            bindEach(addOwner, {id, cell(r, owner1), cell(r, owner2), effective});
            addOwner.exec();
            ownerId = db_.lastInsertId();
        }

        auto bill = [&](lh::db::Statement& add, int rate, int tax) {
            bindEach(add, {id, cell(r, land), cell(r, bldg), cell(r, total), cell(r, rate), cell(r, fairLand), cell(r, fairBldg),
                           cell(r, fairTotal), cell(r, tax), ownerId});
            add.exec();
        };
        bill(addBill1, rate1, tax1);
        if (county)
            bill(addBill2, rate2, tax2);
        ++result.Imported;
        report(progress, r, records);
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
