// The import engine's writing: the checked file in one transaction, the
// parcels, owners and bills of a county or school file, the interim bills
// with their detail rows.

#include "plugins/common/importengine.h"
#include "platform/db/declaredwrites.h"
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

bool sameName(const QString& stored, QUtf8StringView file)
{
    return QStringView(stored).trimmed().compare(QStringView(file.toString()).trimmed(), Qt::CaseInsensitive) == 0;
}

// A value of a row as it is bound: a line's text as the checked file holds
// it, its UTF-8 bytes (no QString made of it), or any other value.
class Bound {
public:
    Bound(QUtf8StringView text) : text_(text), isText_(true) {}
    template <class T>
    Bound(const T& value) : value_(QVariant::fromValue(value))
    {
    }
    void bindTo(lh::db::Statement& statement, int index) const
    {
        if (isText_)
            statement.bindText(index, text_);
        else
            statement.bind(index, value_);
    }

private:
    QUtf8StringView text_;
    QVariant value_;
    bool isText_ = false;
};

// A value of a line, Null when the file left it empty.
template <class T>
QVariant orNull(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : lh::Null();
}

QVariant money(const lh::Currency& v) { return QVariant::fromValue(v); }

// Binds the values in order from parameter `after` + 1, without a list of its own.
template <class Values = std::initializer_list<Bound>>
void bindEach(lh::db::Statement& statement, int after, const Values& values)
{
    int i = after;
    for (const Bound& v : values)
        v.bindTo(statement, ++i);
}

// The lines a county or school file's rows are written for at a time.
constexpr int kWriteChunk = 64;

} // namespace

// ---- writing -----------------------------------------------------------------

namespace {

void writeCountyOrSchool(lh::db::Connection& db, const CheckedFile& file, const TaxStructure& ts, qint64 periodId, ImportResult& result,
                         const ImportProgress& progress);
void writeInterim(lh::db::Connection& db, const CheckedFile& file, const TaxStructure& ts, qint64 periodId, ImportResult& result,
                  const ImportProgress& progress);

} // namespace

ImportResult WriteCheckedFile(lh::db::Connection& db, const CheckedFile& file, bool duplicatesAccepted, const ImportProgress& progress)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::ImportWrite);
    if (file.Refusal)
        throw *file.Refusal;

    const ImportChoices& choices = file.Choices;
    ImportResult result;
    lh::db::Transaction tx(db);
    const TaxStructure ts = EnforceTaxStructure(db, file.Kind);
    if (!duplicatesAccepted && detail::DuplicateCount(db, file.Duplicates(), ts) > 0)
        throw ImportRefusal(QStringLiteral("Bills for the same Tax Type and Fiscal Year were imported from another workstation "
                                           "while this file was being checked.") +
                                kCrLf2 + QStringLiteral("Nothing was imported. Press Import again to decide whether to import anyway."),
                            QStringLiteral("Duplicate Import?"), ImportRefusal::Exclamation);

    result.PaymentPeriodID =
        db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
                  "Values (?, ?, ?, ?, ?, ?)",
                  {choices.DiscountStart, choices.DiscountEnd, choices.FaceStart, choices.FaceEnd, choices.PenaltyStart,
                   choices.PenaltyEnd});

    if (file.Kind == ImportKind::Interim)
        writeInterim(db, file, ts, result.PaymentPeriodID, result, progress);
    else
        writeCountyOrSchool(db, file, ts, result.PaymentPeriodID, result, progress);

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

namespace {

// The lines of a county or school file are written a chunk at a time,
// each table's rows of the chunk with one statement (a parcel's, an
// owner's and a bill's row per statement would each cost the engine a
// statement's round of its own).
void writeCountyOrSchool(lh::db::Connection& db, const CheckedFile& file, const TaxStructure& ts, qint64 periodId, ImportResult& result,
                         const ImportProgress& progress)
{
    const ImportChoices& choices = file.Choices;
    const bool county = file.Kind == ImportKind::County;
    const qint64 type1 = county ? ts.CountyID : ts.SchoolID;
    // The date as the program stores a day: its midnight.
    const QVariant effective(lh::naive(choices.EffectiveDate));

    // The statements of a chunk of n lines (m owners), made once for each n.
    const auto rows = [](int n, int width) {
        return lh::db::join(QList<lh::db::SqlText>(n, "(" + lh::db::placeholders(width, ", ") + ")"), ", ");
    };
    std::map<int, lh::db::Statement> parcelsOf, ownersOf, lookupsOf, billsOf;
    const auto statement = [&](std::map<int, lh::db::Statement>& made, int n,
                               const std::function<lh::db::SqlText(int)>& sql) -> lh::db::Statement& {
        auto it = made.find(n);
        if (it == made.end())
            it = made.emplace(n, lh::db::Statement(db, sql(n))).first;
        return it->second;
    };
    // A new parcel is added; a parcel already there has its address and
    // descriptive lines brought up to date and keeps the rest.
    const auto parcelsSql = [&](int n) {
        return "Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, [Legal 1], "
               "[Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) Values " +
               rows(n, 15) +
               " On Conflict (ParID) Do Update Set Dist=excluded.Dist, [School Dist]=excluded.[School Dist], "
               "[Paddr 1]=excluded.[Paddr 1], [Paddr 2]=excluded.[Paddr 2], [Paddr 3]=excluded.[Paddr 3], "
               "Location=excluded.Location, [Legal 1]=excluded.[Legal 1], [Legal 2]=excluded.[Legal 2]";
    };
    // The current owners of the chunk's parcels, before the run adds any.
    const auto lookupsSql = [](int n) {
        return "Select PARID, ID, [Owner 1], [Owner 2] From qCurrentOwners Where PARID In (" + lh::db::placeholders(n, ", ") + ")";
    };
    const auto ownersSql = [&](int m) {
        return "Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values " + rows(m, 4) + " Returning ID, PARID";
    };
    // A line's bills: the County and the Municipal bill of a county file
    // (in that order), the School bill of a school file; the values the
    // run's bills share are ?1 to ?5, each line's values follow.
    constexpr int kShared = 5;
    const int perLine = county ? 12 : 10;
    const auto billsSql = [&](int n) {
        // A numbered parameter, ?k.
        const auto param = [](int k) { return "?" + lh::db::wholeNumberSql(k); };
        QList<lh::db::SqlText> values;
        for (int i = 0; i < n; ++i) {
            const int p = kShared + 1 + i * perLine;
            const auto bill = [&param, p](int rate, int tax, int type) {
                const QList<lh::db::SqlText> own = {param(p),     param(p + 1), param(p + 2), param(p + 3),
                                                    param(p + rate), param(p + 4), param(p + 5), param(p + 6),
                                                    param(p + tax), param(p + 7), param(type)};
                return "(" + lh::db::join(own, ", ") + ", ?1, ?2, ?3)";
            };
            values << bill(8, 9, 4);
            if (county)
                values << bill(10, 11, 5);
        }
        return "Insert Into AssessedValues (PARID, Land, Building, Total, Rate, [Fair Land], [Fair Bldg], [Fair Total], "
               "[Tax Amount], OwnerID, TaxTypeID, EffectiveDate, PaymentPeriodID, FiscalYear) Values " +
               lh::db::join(values, ", ");
    };

    // A parcel number as the parcel key compares it (its characters are
    // those of a bar code, ASCII: the key's own case folding is this one).
    const auto key = [](QUtf8StringView v) { return detail::BytesOf(v).toByteArray().toUpper(); };
    const auto storedKey = [](const QVariant& v) { return v.toString().toUtf8().toUpper(); };
    const int records = file.LineCount();
    std::vector<BillLine> lines;
    lines.reserve(kWriteChunk);
    for (int first = 1; first <= records; first += kWriteChunk) {
        const int n = std::min(kWriteChunk, records - first + 1);
        lines.clear();
        for (int i = 0; i < n; ++i)
            lines.push_back(file.Line(first + i));
        lh::db::Statement& parcels = statement(parcelsOf, n, parcelsSql);
        lh::db::Statement& lookup = statement(lookupsOf, n, lookupsSql);
        for (int i = 0; i < n; ++i) {
            const BillLine& l = lines[size_t(i)];
            bindEach(parcels, i * 15, {l.ParID, l.Dist, l.SchoolDist, l.Paddr1, l.Paddr2, l.Paddr3,
                                       l.Location, l.Legal1, l.Legal2, l.TaxCode, orNull(l.Acres),
                                       orNull(l.Book), orNull(l.Page), l.LUC, l.CGFlag});
            lookup.bindText(i + 1, l.ParID);
        }
        parcels.exec();

        // Each line's owner: its parcel's current owner when the names are
        // the same, else a new owner of the run.
        QHash<QByteArray, qint64> ownerOf;
        QHash<QByteArray, std::pair<QString, QString>> current;
        while (lookup.step()) {
            const QByteArray parcel = storedKey(lookup.value(0));
            current.insert(parcel, {lookup.value(2).toString(), lookup.value(3).toString()});
            ownerOf.insert(parcel, lookup.value(1).toLongLong());
        }
        lookup.reset();
        QList<int> newOwners;
        for (int i = 0; i < n; ++i) {
            const BillLine& l = lines[size_t(i)];
            const auto it = current.constFind(key(l.ParID));
            if (it == current.constEnd() || !sameName(it->first, l.Owner1) || !sameName(it->second, l.Owner2))
                newOwners << i;
        }
        if (!newOwners.isEmpty()) {
            lh::db::Statement& owners = statement(ownersOf, int(newOwners.size()), ownersSql);
            for (int i = 0; i < newOwners.size(); ++i) {
                const BillLine& l = lines[size_t(newOwners.at(i))];
                bindEach(owners, i * 4, {l.ParID, l.Owner1, l.Owner2, effective});
            }
            while (owners.step())
                ownerOf.insert(storedKey(owners.value(1)), owners.value(0).toLongLong());
            owners.reset();
        }

        lh::db::Statement& bills = statement(billsOf, n, billsSql);
        bindEach(bills, 0, {effective, periodId, choices.FiscalYear, type1, county ? QVariant(ts.MunicipalID) : QVariant()});
        for (int i = 0; i < n; ++i) {
            const BillLine& l = lines[size_t(i)];
            bindEach(bills, kShared + i * perLine,
                     {l.ParID, l.Land, l.Bldg, l.Total, l.FairLand, l.FairBldg, l.FairTotal, ownerOf.value(key(l.ParID)),
                      l.First.Rate, money(l.First.Tax)});
            if (l.Second)
                bindEach(bills, kShared + i * perLine + 10, {l.Second->Rate, money(l.Second->Tax)});
        }
        bills.exec();
        result.Imported += n;
        report(progress, first + n - 1, records);
    }
}

void writeInterim(lh::db::Connection& db, const CheckedFile& file, const TaxStructure& ts, qint64 periodId, ImportResult& result,
                  const ImportProgress& progress)
{
    const ImportChoices& choices = file.Choices;
    const qint64 typeOf[] = {ts.CountyID, ts.MunicipalID, ts.SchoolID}; // InterimLine::TaxType
    // InterimBills field <- the line's value, in the order they are written.
    const QList<lh::db::SqlText> fields = {
        "PARID", "LOCATION", "CLASS", "LUC",
        "District", "SCHOOLCODE", "OWNER", "ADDR1",
        "ADDR2", "ADDR3", "[County/Muni Date]", "[C/M Months]",
        "[School Date]", "[School Months]", "[B/T]", "Reason",
        "[Prev Land]", "[Prev BLDG]", "[Prev Total]", "[Curr Land]",
        "[Curr BLDG]", "[Curr Total]", "[ASMT Change Land]",
        "[ASMT Change BLDG]", "[ASMT Change Total]", "[CNTY TX Dollars]",
        "[MUNI TX Dollars]", "[School TX Dollars]", "Book", "Page",
        "FiscalSubYear", "Source"};
    const auto detailValues = [&](const InterimLine& l) -> std::vector<Bound> {
        return {l.ParID, l.Location, l.Class, l.LUC, l.District, l.SchoolCode, l.Owner,
                l.Addr1, l.Addr2, l.Addr3, orNull(l.CountyMuniDate), orNull(l.CMMonths), orNull(l.SchoolDate),
                orNull(l.SchoolMonths), l.BT, l.Reason, orNull(l.PrevLand), orNull(l.PrevBldg), orNull(l.PrevTotal),
                orNull(l.CurrLand), orNull(l.CurrBldg), orNull(l.CurrTotal), orNull(l.ChangeLand), orNull(l.ChangeBldg),
                orNull(l.ChangeTotal), orNull(l.CountyTax), orNull(l.MuniTax), orNull(l.SchoolTax), orNull(l.Book), orNull(l.Page),
                choices.FiscalSubYear, file.FileName};
    };

    lh::db::Statement currentOwner(db, "Select ID From qCurrentOwners Where PARID=?");
    lh::db::Statement parcelLocation(db, "Update Parcels Set Location=? Where ParID=?");
    lh::db::Statement addDetail(
        db, "Insert Into InterimBills (" + lh::db::join(fields, ", ") + ") Values (" + lh::db::placeholders(fields.size(), ", ") + ")");
    lh::db::Statement addBill(
        db, "Insert Into AssessedValues (PARID, OwnerID, TaxTypeID, Land, Building, Total, [Tax Amount], EffectiveDate, "
            "Interim, InterimID, PaymentPeriodID, FiscalYear, Rate) Values (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)");

    const QVariant fiscalYear(choices.FiscalYear);
    const QVariant period(periodId);
    const int records = file.LineCount();
    for (int r = 1; r <= records; ++r) {
        const InterimLine l = file.Interim(r);
        // A line of a parcel not in the database is skipped (an interim
        // file never adds parcels).
        bindEach(parcelLocation, 0, {l.Location, l.ParID});
        const bool known = parcelLocation.exec() > 0;
        if (!known) {
            ++result.Skipped;
            report(progress, r, records);
            continue;
        }

        currentOwner.bindText(1, l.ParID);
        const qint64 ownerId = currentOwner.step() ? currentOwner.value(0).toLongLong() : 0;
        currentOwner.reset();

        bindEach(addDetail, 0, detailValues(l));
        addDetail.exec();
        const qint64 interimId = db.lastInsertId();

        for (const InterimLine::Bill& b : l.Bills) {
            bindEach(addBill, 0, {l.ParID, ownerId, typeOf[b.Type], orNull(l.CurrLand), orNull(l.CurrBldg), orNull(l.CurrTotal), money(b.Tax),
                             b.Date, interimId, period, fiscalYear, b.Rate});
            addBill.exec();
        }
        ++result.Imported;
        report(progress, r, records);
    }
}

} // namespace

} // namespace lh::imports
