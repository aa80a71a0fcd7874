/*
 * Gathers everything one printed tax bill needs for a parcel and a tax group. LoadBill picks the
 * group's latest fiscal year and refuses parcels whose number cannot be a bar code or whose bills
 * would overflow the bill. It prices each bill and takes the pay windows from the bill whose type
 * matches the group word, then sums every bill at those window dates. The parcel, owner, collector
 * settings and a title built from the site configuration fill the rest. Every refusal is thrown as
 * BillRefusal, carrying a message for the clerk.
 */
#include "plugins/quillpress/billdata.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/connection.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "plugins/quillpress/kobarcode.h"

#include <optional>

namespace quillpress {

namespace {

const QString kSource = QStringLiteral("Quillpress.PF");

// Invalid and null values both come back as empty text, so callers test isEmpty instead of
// checking for null.
QString textOf(const QVariant& v)
{
    if (!v.isValid() || lh::IsNull(v))
        return QString();
    return lh::GeneralText(v).trimmed();
}

// The district number of a parcel number or of a configured district; none
// for text that is no number.
std::optional<double> districtNumber(const QString& text)
{
    // Blank text never reaches ParseNumber, so an empty district part always gives none.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return lh::ParseNumber(text);
}

// The bills of the group the printed bill is made of: ordinary bills of the
// parcel in the group.
const lh::db::SqlText kGroupBills =
    "FROM AssessedValues INNER JOIN (TaxTypes INNER JOIN TaxGroups ON TaxTypes.TaxGroupID = TaxGroups.ID) "
    "ON AssessedValues.TaxTypeID = TaxTypes.ID "
    "WHERE TaxGroups.ID = ? AND AssessedValues.ParID = ? AND coalesce(AssessedValues.Interim, 0) = 0";

} // namespace

BillRefusal::BillRefusal(QString text) : Text(std::move(text)), what_(Text.toUtf8()) {}

// The word is matched without regard to case, and the lowest matching ID wins. COUNTY matches any
// group whose name starts with CNTY. Any other word gives 0.
qint64 FindTaxGroup(lh::db::Connection& db, const QString& groupWord)
{
    const QString word = groupWord.toUpper();
    if (word == QLatin1String("COUNTY"))
        return db.value("Select ID From TaxGroups Where GroupName Like 'CNTY%' Order By ID").toLongLong();
    if (word == QLatin1String("SCHOOL"))
        return db.value("Select ID From TaxGroups Where GroupName = 'SCHOOL' Order By ID").toLongLong();
    return 0;
}

// This list is a whitelist: these exact spellings are the only column names GetParcelField ever
// puts into SQL text.
const QStringList& ParcelFieldNames()
{
    static const QStringList names = {
        QStringLiteral("Dist"),     QStringLiteral("School Dist"), QStringLiteral("Paddr 1"), QStringLiteral("Paddr 2"),
        QStringLiteral("Paddr 3"),  QStringLiteral("Location"),    QStringLiteral("Legal 1"), QStringLiteral("Legal 2"),
        QStringLiteral("Tax Code"), QStringLiteral("LUC"),         QStringLiteral("C&G Flag"), QStringLiteral("Acres"),
        QStringLiteral("Book"),     QStringLiteral("Page")};
    return names;
}

QString GetParcelField(lh::db::Connection& db, const QString& PARID, const QString& fieldName)
{
    QString field;
    // The stored spelling replaces the caller's, so "tax code" selects the column "Tax Code".
    for (const QString& name : ParcelFieldNames())
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            field = name;
    if (field.isEmpty())
        throw lh::Error(3265, QStringLiteral("GetParcelField"),
                        QStringLiteral("Item not found in this collection: the parcel has no field '%1'.").arg(fieldName));
    // Only a whitelisted name is quoted into the statement, and PARID is bound as a parameter.
    return textOf(db.value("Select " + lh::db::quoteName(field) + " From Parcels Where ParID=?", {PARID}));
}

QString GetDistrictName(const cSiteConfig* config, const QString& PARID)
{
    // The district is the part before the first '-', so "12-034-5" gives 12. Matching is by
    // number, so a configured "012" also matches.
    const std::optional<double> number = districtNumber(PARID.section(QLatin1Char('-'), 0, 0));
    if (!config || !number)
        return QString();
    QString name;
    // There is no break, so if several districts share the number, the last one wins.
    // GetCountyState returns the first instead.
    for (const auto& d : *config->Districts())
        if (districtNumber(d->Number) == number)
            name = d->Name;
    return name;
}

QString GetCountyState(const cSiteConfig* config, const QString& PARID)
{
    const std::optional<double> number = districtNumber(PARID.section(QLatin1Char('-'), 0, 0));
    if (!config || !number)
        return QString();
    for (const auto& d : *config->Districts())
        if (districtNumber(d->Number) == number)
            return d->CountyName + QStringLiteral(" County, ") + d->StateName;
    return QString();
}

QString GetSchoolDistrictName(lh::db::Connection& db, const cSiteConfig* config, const QString& PARID)
{
    if (!config)
        return QString();
    // The parcel is only read when a configuration exists. Its school code is matched without
    // regard to case across the school districts of all districts, and the first match wins.
    const QString code = GetParcelField(db, PARID, QStringLiteral("School Dist"));
    for (const auto& d : *config->Districts())
        for (const auto& s : *d->SchoolDistricts())
            if (s->Code.compare(code, Qt::CaseInsensitive) == 0)
                return s->Name;
    return QString();
}

QString WholeDollars(lh::Currency amount)
{
    // After rounding to two places, dividing units() by 100 gives cents. For example, 1234.565
    // becomes 123457 cents and prints as "1234". The sign is added separately, so -0.50 prints as
    // "-0".
    const qint64 cents = amount.rounded(2, lh::RoundingMode::HalfAwayFromZero).units() / 100;
    const qint64 whole = (cents < 0 ? -cents : cents) / 100;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
}

QString Cents(lh::Currency amount)
{
    const qint64 cents = amount.rounded(2, lh::RoundingMode::HalfAwayFromZero).units() / 100;
    // Only the absolute cents are shown, and they are always two digits: 5.05 gives "05" and -3.57
    // gives "57".
    return QStringLiteral("%1").arg((cents < 0 ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
}

BillData LoadBill(lh::db::Connection& db, const QString& PARID, const QString& groupWord, qint64 taxGroupId,
                  const cSiteConfig* config, const QString& appTitle)
{
    BillData b;
    b.PARID = PARID;
    b.GroupWord = groupWord.toUpper();
    b.TaxGroupID = taxGroupId;

    // Interim bills are excluded, and the newest fiscal year among the group's remaining bills
    // becomes the bill's year.
    const QVariant fy = db.value("SELECT Max(AssessedValues.FiscalYear) " + kGroupBills,
                                 {taxGroupId, PARID});
    if (!fy.isValid() || lh::IsNull(fy))
        throw BillRefusal(QStringLiteral("Can't Find Tax Bills of Parcel '%1' in Tax Group '%2'").arg(PARID, b.GroupWord));
    b.FiscalYear = fy.toInt();
    // The parcel number is printed as a bar code: a number it cannot carry
    // is refused before the clerk is asked anything.
    if (const auto why = koBarCode::Problem(PARID))
        throw BillRefusal(QStringLiteral("The parcel number '%1' cannot be printed as the bill's bar code: %2.\n\nNothing was printed.")
                              .arg(PARID, *why));

    // Lines come largest amount first, with ID breaking ties so the order is stable. The window
    // search below depends on this order.
    const QList<lh::db::Row> lines = db.rows(
        "SELECT AssessedValues.ID, AssessedValues.[Tax Amount], AssessedValues.Rate, TaxTypes.Type, TaxTypes.ID " + kGroupBills +
            " AND AssessedValues.FiscalYear = ? ORDER BY AssessedValues.[Tax Amount] DESC, AssessedValues.ID",
        {taxGroupId, PARID, b.FiscalYear});
    // The check runs before any pricing is loaded, so an oversized bill costs no engine calls.
    if (lines.size() > kMaxTaxLines)
        throw BillRefusal(QStringLiteral("Parcel '%1' has %2 bills in Tax Group '%3' for %4, and a bill has room for %5 tax lines.\n\n"
                                         "Nothing was printed.")
                              .arg(PARID)
                              .arg(lines.size())
                              .arg(b.GroupWord)
                              .arg(b.FiscalYear)
                              .arg(kMaxTaxLines));
    QList<lh::engine::BillPricing> pricing;
    int windowLine = 0;
    for (const lh::db::Row& r : lines) {
        TaxLine line;
        line.BillID = r.value(0).toLongLong();
        // A null amount is stored as a default Currency rather than failing conversion.
        line.Amount = r.value(1).isValid() && !lh::IsNull(r.value(1)) ? lh::CCur(r.value(1)) : lh::Currency();
        line.Rate = r.value(2);
        line.Type = textOf(r.value(3));
        line.TaxTypeID = r.value(4).toLongLong();
        b.Lines.append(line);
        // pricing stays index-aligned with b.Lines. windowLine indexes both lists.
        pricing.append(lh::engine::LoadBillPricing(line.BillID, db));
    }

    // The pay windows of the bill of the group's own tax type.
    for (int i = int(b.Lines.size()) - 1; i >= 0; --i)
        if (b.Lines.at(i).Type.compare(b.GroupWord, Qt::CaseInsensitive) == 0)
            windowLine = i;
    const lh::engine::BillPricing& w = pricing.at(windowLine);
    // All six dates are dereferenced below, so any missing one is refused here instead.
    if (!w.hasPeriod || !w.discountStart || !w.discountEnd || !w.faceStart || !w.faceEnd || !w.penaltyStart || !w.penaltyEnd)
        throw BillRefusal(QStringLiteral("The %1 bill of Parcel '%2' for %3 has no complete payment periods.\n\nNothing was printed.")
                              .arg(b.Lines.at(windowLine).Type, PARID)
                              .arg(b.FiscalYear));
    b.DiscountStart = w.discountStart->date();
    b.DiscountEnd = w.discountEnd->date();
    b.FaceStart = w.faceStart->date();
    b.FaceEnd = w.faceEnd->date();
    b.PenaltyStart = w.penaltyStart->date();
    b.PenaltyEnd = w.penaltyEnd->date();
    // Every bill is priced on the window bill's start dates, so the three totals share one set of
    // dates even if bills carry their own periods.
    for (const lh::engine::BillPricing& p : pricing) {
        b.FaceTotal += p.amountDue(*w.faceStart);
        b.DiscountTotal += p.amountDue(*w.discountStart);
        b.PenaltyTotal += p.amountDue(*w.penaltyStart);
    }

    // The Max values are taken across all of the group's bills for that year.
    const auto assessed = db.row("SELECT Max(AssessedValues.[Fair Land]), Max(AssessedValues.[Fair Bldg]), "
                                 "Max(AssessedValues.[Fair Total]), Max(AssessedValues.Land), "
                                 "Max(AssessedValues.Building), Max(AssessedValues.Total) " +
                                     kGroupBills + " AND AssessedValues.FiscalYear = ?",
                                 {taxGroupId, PARID, b.FiscalYear});
    // Assessed always gets exactly six entries, in the query's column order: fair land, fair
    // building, fair total, land, building, total. When no row comes back, all six are empty.
    for (int i = 0; i < 6; ++i)
        b.Assessed << (assessed ? textOf(assessed->value(i)) : QString());

    // The parcel and its owner.
    b.TaxCode = GetParcelField(db, PARID, QStringLiteral("Tax Code"));
    b.CGFlag = GetParcelField(db, PARID, QStringLiteral("C&G Flag"));
    b.Legal1 = GetParcelField(db, PARID, QStringLiteral("Legal 1"));
    // Blank first and second address lines are skipped so the address has no gaps. The third line
    // is always appended, even when empty.
    for (const char* field : {"Paddr 1", "Paddr 2"}) {
        const QString line = GetParcelField(db, PARID, QString::fromLatin1(field));
        if (!line.isEmpty())
            b.Address << line;
    }
    b.Address << GetParcelField(db, PARID, QStringLiteral("Paddr 3"));
    b.Owner = textOf(db.value("Select [Owner 1] From qCurrentOwners Where PARID=?", {PARID}));

    // The collector's lines of the main program's settings.
    const lh::SettingsApp* program = lh::stored::named(appTitle);
    auto setting = [&](const lh::Setting& s) { return program ? lh::GetSetting(*program, s) : QString(); };
    b.tcTitle = setting(lh::stored::CollectorTitle);
    b.tcAddr1 = setting(lh::stored::CollectorAddress1);
    b.tcAddr2 = setting(lh::stored::CollectorAddress2);
    b.tcPhone = setting(lh::stored::CollectorPhone);
    b.tcHours1 = setting(lh::stored::CollectorHours1);
    b.tcHours2 = setting(lh::stored::CollectorHours2);

    const QString year = lh::Format(b.FiscalYear, QStringLiteral("0000"));
    if (b.GroupWord == QLatin1String("COUNTY")) {
        // For example, a district named Elm in 2024 gives "ELM AND COUNTY TAX 2024". Group words
        // other than COUNTY and SCHOOL leave Title and DatedLine empty.
        b.Title = GetDistrictName(config, PARID).toUpper() + QStringLiteral(" AND COUNTY TAX ") + year;
    } else if (b.GroupWord == QLatin1String("SCHOOL")) {
        // A school bill spans two years, for example "2024/2025 <SCHOOL DISTRICT> TAXES". Only
        // school bills get a DatedLine, which uses the discount start date.
        b.Title = year + QLatin1Char('/') + lh::Format(b.FiscalYear + 1, QStringLiteral("0000")) + QLatin1Char(' ') +
                  GetSchoolDistrictName(db, config, PARID).toUpper() + QStringLiteral(" TAXES");
        b.DatedLine = (QStringLiteral("DATED ") + lh::Format(b.DiscountStart, lh::formats::MonthDayYearTight) + QLatin1Char(' ') +
                       GetCountyState(config, PARID))
                          .toUpper();
    }
    return b;
}

} // namespace quillpress
