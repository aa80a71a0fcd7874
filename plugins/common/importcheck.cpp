// The import engine's checks of a file as a whole, before anything is
// written: its columns, the values of each line, its districts, each
// interim line's rate, and no bill given twice.

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"

#include <QHash>

namespace lh::imports {

using detail::kCannotRead;
using detail::kCrLf2;
using detail::kNothingImported;
using detail::report;

namespace {

const QString kValueTitle = QStringLiteral("Invalid value in import file");
const QString kNoDistrictText = QStringLiteral("There were no files found for our district in the import file.");
const QString kOtherDistrictText = QStringLiteral("There were Records for other Districts in the import file.");
const QString kDistrictTitle = QStringLiteral("No Records Found for our District");

} // namespace

// ---- validation --------------------------------------------------------------

void ImportEngine::refuseValue(const ImportTable& file, int specIndex, int record, const QString& why) const
{
    const int column = fileColumn_.at(specIndex);
    throw ImportRefusal(QStringLiteral("Line %1, column '%2': %3").arg(file.LineOf(record)).arg(file.Names.at(column), why) +
                            kCrLf2 + kNothingImported,
                        kValueTitle, ImportRefusal::Critical);
}

void ImportEngine::checkColumns(const ImportTable& file)
{
    fileColumn_.clear();
    for (const ColumnSpec& s : std::as_const(specs_)) {
        const int c = file.Column(s.Name);
        if (c < 0)
            throw ImportRefusal(MissingColumnText(s.Name), QStringLiteral("Can't find field"), ImportRefusal::Critical);
        fileColumn_.append(c);
    }
    // The reader refuses a header that names a column twice; a table built
    // otherwise is held to the same rule.
    for (int a = 0; a < file.Names.size(); ++a)
        for (int b = a + 1; b < file.Names.size(); ++b)
            if (file.Names.at(a).compare(file.Names.at(b), Qt::CaseInsensitive) == 0)
                throw DuplicateColumn(b + 1, file.Names.at(b));
}

// A line with a value too many (a comma inside an unquoted value, as in
// 1,234.50) or too few would put every later value of the line under the
// wrong column: the file is refused, naming the line.
void ImportEngine::checkValueCounts(const ImportTable& file)
{
    if (file.ValueCounts.isEmpty())
        return;
    const int columns = int(file.Names.size());
    for (int r = 1; r <= file.ValueCounts.size(); ++r) {
        const int n = file.ValueCounts.at(r - 1);
        if (n >= file.HeaderWidth && n <= columns)
            continue;
        QString text = QStringLiteral("Line %1 has %2 values, but the header names %3 columns.")
                           .arg(file.LineOf(r))
                           .arg(n)
                           .arg(n > columns ? columns : file.HeaderWidth);
        if (n > columns)
            text += QStringLiteral(" A value holding a comma must be written in double quotes.");
        throw ImportRefusal(text + kCrLf2 + kNothingImported, kCannotRead, ImportRefusal::Critical);
    }
}

void ImportEngine::checkDistricts(const ImportTable& file, const ImportChoices& choices)
{
    const int column = fileColumn_.at(at(kind_ == ImportKind::Interim ? "ID" : "Dist"));
    const int records = file.RecordCount();
    int valid = 0;
    int firstOther = 0;
    for (int r = 1; r <= records; ++r) {
        const QStringView v = file.Value(column, r);
        if (choices.InDistricts && choices.InDistricts(QString::fromRawData(v.data(), v.size())))
            ++valid;
        else if (firstOther == 0)
            firstOther = r;
    }
    if (valid == 0)
        throw ImportRefusal(kNoDistrictText, kDistrictTitle, ImportRefusal::Information, QStringLiteral("No Valid District Records Found..."));
    if (valid != records)
        throw ImportRefusal(kOtherDistrictText + kCrLf2 +
                                QStringLiteral("Line %1, column '%2': district '%3' is not one of this office's districts.")
                                    .arg(file.LineOf(firstOther))
                                    .arg(file.Names.at(column), file.ValueText(column, firstOther)),
                            kDistrictTitle, ImportRefusal::Information, QStringLiteral("Valid District Records Count Mismatch..."));
}

void ImportEngine::checkInterimLine(const ImportTable& file, int record)
{
    struct Pass {
        const char* tax;
        const char* date;
        const char* months;
    };
    static const Pass passes[] = {{"CNTY TX DOLLARS", "COUNTY/MUNI DATE", "C/M MONTHS"},
                                  {"MUNI TX DOLLARS", "COUNTY/MUNI DATE", "C/M MONTHS"},
                                  {"SCHOOL TX DOLLARS", "SCHOOL DATE", "SCHOOL MONTHS"}};
    auto billed = [&](const Pass& p) {
        const QVariant tax = cell(record, at(p.tax));
        return !lh::IsNull(tax) && tax.value<lh::Currency>() > lh::Currency();
    };
    bool bills = false;
    for (const Pass& p : passes) {
        if (!billed(p))
            continue;
        bills = true;
        const int dateSpec = at(p.date);
        if (lh::IsNull(cell(record, dateSpec)))
            refuseValue(file, dateSpec, record, QStringLiteral("the date is empty; the line bills a tax dated by it."));
        const int monthsSpec = at(p.months);
        const QVariant months = cell(record, monthsSpec);
        if (lh::IsNull(months) || months.toInt() == 0)
            refuseValue(file, monthsSpec, record,
                        QStringLiteral("the number of months is 0 or empty; the line bills a tax for those months."));
        if (months.toInt() < 0)
            refuseValue(file, monthsSpec, record,
                        QStringLiteral("the number of months '%1' cannot be negative; the line bills a tax for those months.")
                            .arg(months.toInt()));
        // A bill is for its fiscal year: twelve months at most.
        if (months.toInt() > 12)
            refuseValue(file, monthsSpec, record,
                        QStringLiteral("the number of months '%1' is more than the 12 of a year; the line bills a tax for "
                                       "those months of its year.")
                            .arg(months.toInt()));
    }
    if (!bills)
        return;
    const int changeSpec = interimChangeSpec(record);
    if (changeSpec < 0) {
        const int btSpec = at("B/T");
        refuseValue(file, btSpec, record,
                    QStringLiteral("'%1' is neither BUILDING ONLY nor LAND & BUILDING, so the bill's rate cannot be computed.")
                        .arg(cell(record, btSpec).toString()));
    }
    const QVariant change = cell(record, changeSpec);
    if (lh::IsNull(change) || change.toInt() == 0)
        refuseValue(file, changeSpec, record,
                    QStringLiteral("the assessment change is 0 or empty; the bill's rate is computed from it."));
    if (change.toInt() < 0)
        refuseValue(file, changeSpec, record,
                    QStringLiteral("the assessment change '%1' cannot be negative; the bill's rate is computed from it.")
                        .arg(change.toInt()));
    for (const Pass& p : passes) {
        if (!billed(p))
            continue;
        const int taxSpec = at(p.tax);
        const lh::Currency tax = cell(record, taxSpec).value<lh::Currency>();
        const int months = cell(record, at(p.months)).toInt();
        const double rate = InterimRate(tax, change.toInt(), months);
        if (rate < 0 || rate > kMaxRate)
            refuseValue(file, taxSpec, record,
                        QStringLiteral("the bill's rate computed from it (%1 on a change of %2 over %3 months) is %4 mills; "
                                       "a rate is from 0 to %5 mills (a tax of the whole assessed value).")
                            .arg(file.ValueText(fileColumn_.at(taxSpec), record).trimmed())
                            .arg(change.toInt())
                            .arg(months)
                            .arg(QString::number(rate, 'f', 2))
                            .arg(kMaxRate));
    }
}

// The column of the assessment change a line's bills are rated on, as its
// B/T says; -1 when B/T names neither kind of change.
int ImportEngine::interimChangeSpec(int record) const
{
    const QString bt = cell(record, at("B/T")).toString().toUpper();
    if (bt == QLatin1String("BUILDING ONLY"))
        return at("ASMT CHANGE BLDG");
    if (bt == QLatin1String("LAND & BUILDING"))
        return at("ASMT CHANGE TOTAL");
    return -1;
}

double ImportEngine::InterimRate(const lh::Currency& tax, double change, double months)
{
    // Mills: tax per 1000 of the change, scaled from the months billed to a
    // whole year; kept in single precision and rounded to two places,
    // halves to even.
    const float rate = float(tax.toDouble() / change * (12.0 / months) * 1000.0);
    return lh::Round(double(rate), 2);
}

void ImportEngine::CheckChoices(const ImportChoices& choices) const
{
    const auto refuse = [](const char* text, const char* title, ImportRefusal::Choice about) {
        return ImportRefusal(QString::fromLatin1(text), QString::fromLatin1(title), ImportRefusal::Critical, QString(), about);
    };
    if (kind_ == ImportKind::Interim) {
        if (choices.FiscalSubYear.trimmed().isEmpty())
            throw refuse("A Valid Fiscal Sub Year must be entered.", "Must Enter Valid Fiscal Sub Year", ImportRefusal::FiscalSubYear);
        if (choices.FiscalSubYear.size() > 2)
            throw refuse("The Fiscal Sub Year has at most two characters.", "Must Enter Valid Fiscal Sub Year",
                         ImportRefusal::FiscalSubYear);
    } else if (!choices.EffectiveDate.isValid()) {
        throw refuse("A valid File Effective Date must be entered.", "Must Enter Valid Effective Date", ImportRefusal::EffectiveDate);
    }
    const QDate periods[] = {choices.DiscountStart, choices.DiscountEnd, choices.FaceStart,
                             choices.FaceEnd, choices.PenaltyStart, choices.PenaltyEnd};
    for (const QDate& d : periods)
        if (!d.isValid())
            throw refuse("Every date of the payment periods must be entered.", "Payment Periods", ImportRefusal::NoChoice);
}

void ImportEngine::Validate(const ImportTable& file, const ImportChoices& choices, const ImportProgress& progress)
{
    validated_ = false;
    table_ = ImportTable();
    slots_.clear();
    nulls_.clear();
    CheckChoices(choices);
    checkColumns(file);
    checkValueCounts(file);
    checkDistricts(file, choices);

    table_ = file;
    const int n = file.RecordCount();
    const int width = int(specs_.size());
    slotColumn_.clear();
    slotsPerRecord_ = 0;
    for (const ColumnSpec& spec : std::as_const(specs_)) {
        const bool text = spec.Kind == Cell::NotRead || spec.Kind == Cell::Text || spec.Kind == Cell::ParcelId;
        slotColumn_ << (text ? -1 : slotsPerRecord_++);
    }
    slots_.assign(size_t(n) * size_t(slotsPerRecord_), 0);
    nulls_.assign(size_t(n) * size_t(slotsPerRecord_), 0);
    for (int r = 1; r <= n; ++r) {
        for (int s = 0; s < width; ++s)
            checkCell(file, s, r);
        if (kind_ == ImportKind::Interim)
            checkInterimLine(file, r);
        report(progress, r, n);
    }
    checkRepeatedBills(file, choices);
    validated_ = true;
}

// No line may give a bill an earlier line already gave. In a county or
// school file that is the same parcel (as the parcel key compares, without
// regard to case): the tax types and fiscal year are the run's, the same on
// every line. An interim file holds one line per change of a parcel's
// assessment, so one parcel may have several lines, each its own interim
// bills; only a line that repeats an earlier one in every column (the
// parcel compared as its key compares) is a repeat.
void ImportEngine::checkRepeatedBills(const ImportTable& file, const ImportChoices& choices)
{
    const int parid = at("Parid");
    const int column = fileColumn_.at(parid);
    const int n = file.RecordCount();
    QHash<QString, int> first; // the line's key -> record
    first.reserve(n);
    auto parcel = [&](int r) { return file.ValueText(column, r); };
    if (kind_ != ImportKind::Interim) {
        const QString bills = kind_ == ImportKind::County ? QStringLiteral("County and Municipal bills")
                                                          : QStringLiteral("School bill");
        for (int r = 1; r <= n; ++r) {
            const QString key = parcel(r).toUpper();
            if (const auto it = first.constFind(key); it != first.constEnd())
                refuseValue(file, parid, r,
                            QStringLiteral("parcel '%1' is on line %2 too: its %3 of fiscal year %4 would be imported twice.")
                                .arg(parcel(r))
                                .arg(file.LineOf(it.value()))
                                .arg(bills)
                                .arg(choices.FiscalYear));
            first.insert(key, r);
        }
        return;
    }
    const int columns = int(file.Names.size());
    for (int r = 1; r <= n; ++r) {
        // Each value after its length, so that no two lines' keys meet.
        QString key;
        for (int c = 0; c < columns; ++c) {
            const QStringView v = file.Value(c, r);
            key += QString::number(v.size()) + QLatin1Char(':');
            if (c == column)
                key += v.toString().toUpper();
            else
                key += v;
        }
        if (const auto it = first.constFind(key); it != first.constEnd())
            refuseValue(file, parid, r,
                        QStringLiteral("the line repeats line %1 in every column: the interim bills of parcel '%2' for fiscal "
                                       "year %3, sub-year '%4', would be imported twice.")
                            .arg(file.LineOf(it.value()))
                            .arg(parcel(r))
                            .arg(choices.FiscalYear)
                            .arg(choices.FiscalSubYear));
        first.insert(key, r);
    }
}

} // namespace lh::imports
