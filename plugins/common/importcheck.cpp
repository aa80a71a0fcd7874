// The import engine's checks of a file as a whole, before anything is
// written: its columns, the values of each line, its districts, each
// interim line's rate, and no bill given twice.

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"

#include <QHash>

#include <algorithm>
#include <deque>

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

namespace detail {

FileCheck::FileCheck(CheckedFile& out, const ImportTable& file, const ImportChoices& choices)
    : out_(out), file_(file), choices_(choices), columns_(ColumnsOf(out.Kind))
{
}

void FileCheck::refuseValue(int spec, int record, const QString& why) const
{
    const int column = out_.fileColumn_.at(spec);
    throw ImportRefusal(QStringLiteral("Line %1, column '%2': %3").arg(file_.LineOf(record)).arg(file_.Names.at(column), why) +
                            kCrLf2 + kNothingImported,
                        kValueTitle, ImportRefusal::Critical);
}

void FileCheck::checkColumns()
{
    const ImportTable& file = file_;
    for (const ColumnSpec& s : columns_.Specs) {
        const int c = file.Column(s.Name);
        if (c < 0)
            throw ImportRefusal(MissingColumnText(s.Name), QStringLiteral("Can't find field"), ImportRefusal::Critical);
        out_.fileColumn_.append(c);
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
void FileCheck::checkValueCounts()
{
    const ImportTable& file = file_;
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

void FileCheck::checkDistricts()
{
    const ImportTable& file = file_;
    const ImportChoices& choices = choices_;
    const int column = out_.fileColumn_.at(columns_.at(out_.Kind == ImportKind::Interim ? "ID" : "Dist"));
    const int records = file.RecordCount();
    int valid = 0;
    int firstOther = 0;
    // Each district the file names is asked about once: a county's file
    // names a few, on every line.
    QHash<QByteArrayView, bool> ours;
    for (int r = 1; r <= records; ++r) {
        const QByteArrayView v = BytesOf(file.Value(column, r));
        auto it = ours.constFind(v);
        if (it == ours.constEnd())
            it = ours.insert(v, choices.InDistricts && choices.InDistricts(QString::fromUtf8(v)));
        if (*it)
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

// The interim bill's rate comes from its own line: the kind of change, the
// change and the months billed must all be there for every tax the line
// bills, none of them below 0, and the rate they give (the one written) must
// be one a bill may have, as a rate read from a county file must (0 to
// kMaxRate mills).
void FileCheck::checkInterimLine(int record)
{
    struct Pass {
        const char* tax;
        const char* date;
        const char* months;
    };
    static const Pass passes[] = {{"CNTY TX DOLLARS", "COUNTY/MUNI DATE", "C/M MONTHS"},
                                  {"MUNI TX DOLLARS", "COUNTY/MUNI DATE", "C/M MONTHS"},
                                  {"SCHOOL TX DOLLARS", "SCHOOL DATE", "SCHOOL MONTHS"}};
    const auto whole = [&](int spec) {
        return out_.isNull(record, spec) ? std::optional<int>() : std::optional<int>(int(out_.slot(record, spec)));
    };
    const auto billed = [&](const Pass& p) {
        const int spec = columns_.at(p.tax);
        return !out_.isNull(record, spec) && out_.slot(record, spec) > 0; // an amount's units
    };
    bool bills = false;
    for (const Pass& p : passes) {
        if (!billed(p))
            continue;
        bills = true;
        const int dateSpec = columns_.at(p.date);
        if (out_.isNull(record, dateSpec))
            refuseValue(dateSpec, record, QStringLiteral("the date is empty; the line bills a tax dated by it."));
        const int monthsSpec = columns_.at(p.months);
        const int months = whole(monthsSpec).value_or(0);
        if (months == 0)
            refuseValue(monthsSpec, record, QStringLiteral("the number of months is 0 or empty; the line bills a tax for those months."));
        if (months < 0)
            refuseValue(monthsSpec, record,
                        QStringLiteral("the number of months '%1' cannot be negative; the line bills a tax for those months.").arg(months));
        // A bill is for its fiscal year: twelve months at most.
        if (months > 12)
            refuseValue(monthsSpec, record,
                        QStringLiteral("the number of months '%1' is more than the 12 of a year; the line bills a tax for "
                                       "those months of its year.")
                            .arg(months));
    }
    if (!bills)
        return;
    const int changeSpec = InterimChangeSpec(out_.text(record, columns_.at("B/T")));
    if (changeSpec < 0) {
        const int btSpec = columns_.at("B/T");
        refuseValue(btSpec, record,
                    QStringLiteral("'%1' is neither BUILDING ONLY nor LAND & BUILDING, so the bill's rate cannot be computed.")
                        .arg(out_.text(record, btSpec).toString()));
    }
    const int change = whole(changeSpec).value_or(0);
    if (change == 0)
        refuseValue(changeSpec, record, QStringLiteral("the assessment change is 0 or empty; the bill's rate is computed from it."));
    if (change < 0)
        refuseValue(changeSpec, record,
                    QStringLiteral("the assessment change '%1' cannot be negative; the bill's rate is computed from it.").arg(change));
    for (const InterimLine::Bill& bill : out_.Interim(record).Bills) {
        if (bill.Rate >= 0 && bill.Rate <= kMaxRate)
            continue;
        const Pass& p = passes[bill.Type];
        const int taxSpec = columns_.at(p.tax);
        refuseValue(taxSpec, record,
                    QStringLiteral("the bill's rate computed from it (%1 on a change of %2 over %3 months) is %4 mills; "
                                   "a rate is from 0 to %5 mills (a tax of the whole assessed value).")
                        .arg(file_.ValueText(out_.fileColumn_.at(taxSpec), record).trimmed())
                        .arg(change)
                        .arg(*whole(columns_.at(p.months)))
                        .arg(QString::number(bill.Rate, 'f', 2))
                        .arg(kMaxRate));
    }
}

int InterimChangeSpec(QUtf8StringView bt)
{
    const KindColumns& columns = ColumnsOf(ImportKind::Interim);
    const QString upper = bt.toString().toUpper();
    if (upper == QLatin1String("BUILDING ONLY"))
        return columns.at("ASMT CHANGE BLDG");
    if (upper == QLatin1String("LAND & BUILDING"))
        return columns.at("ASMT CHANGE TOTAL");
    return -1;
}

} // namespace detail

double InterimRate(const lh::Currency& tax, double change, double months)
{
    // Mills: tax per 1000 of the change, scaled from the months billed to a
    // whole year; kept in single precision and rounded to two places,
    // halves to even.
    const float rate = float(tax.toDouble() / change * (12.0 / months) * 1000.0);
    return lh::Round(double(rate), 2);
}

std::optional<ImportRefusal> CheckChoices(ImportKind kind, const ImportChoices& choices)
{
    const auto refuse = [](const char* text, const char* title, ImportRefusal::Choice about) {
        return ImportRefusal(QString::fromLatin1(text), QString::fromLatin1(title), ImportRefusal::Critical, QString(), about);
    };
    if (kind == ImportKind::Interim) {
        if (choices.FiscalSubYear.trimmed().isEmpty())
            return refuse("A Valid Fiscal Sub Year must be entered.", "Must Enter Valid Fiscal Sub Year", ImportRefusal::FiscalSubYear);
        if (choices.FiscalSubYear.size() > 2)
            return refuse("The Fiscal Sub Year has at most two characters.", "Must Enter Valid Fiscal Sub Year",
                         ImportRefusal::FiscalSubYear);
    } else if (!choices.EffectiveDate.isValid()) {
        return refuse("A valid File Effective Date must be entered.", "Must Enter Valid Effective Date", ImportRefusal::EffectiveDate);
    }
    const QDate periods[] = {choices.DiscountStart, choices.DiscountEnd, choices.FaceStart,
                             choices.FaceEnd, choices.PenaltyStart, choices.PenaltyEnd};
    for (const QDate& d : periods)
        if (!d.isValid())
            return refuse("Every date of the payment periods must be entered.", "Payment Periods", ImportRefusal::NoChoice);
    return std::nullopt;
}

namespace detail {

void FileCheck::run(const ImportProgress& progress)
{
    if (const std::optional<ImportRefusal> refused = CheckChoices(out_.Kind, choices_))
        throw *refused;
    checkColumns();
    checkValueCounts();
    checkDistricts();

    out_.table_ = file_;
    const int n = file_.RecordCount();
    const int width = int(columns_.Specs.size());
    out_.slots_.assign(size_t(n) * size_t(columns_.SlotsPerRecord), 0);
    out_.nulls_.assign(size_t(n) * size_t(columns_.SlotsPerRecord), 0);
    for (int r = 1; r <= n; ++r) {
        for (int s = 0; s < width; ++s)
            checkCell(s, r);
        if (out_.Kind == ImportKind::Interim)
            checkInterimLine(r);
        report(progress, r, n);
    }
    checkRepeatedBills();
}

// No line may give a bill an earlier line already gave. In a county or
// school file that is the same parcel (as the parcel key compares, without
// regard to case): the tax types and fiscal year are the run's, the same on
// every line. An interim file holds one line per change of a parcel's
// assessment, so one parcel may have several lines, each its own interim
// bills; only a line that repeats an earlier one in every column (the
// parcel compared as its key compares) is a repeat.
void FileCheck::checkRepeatedBills()
{
    const ImportTable& file = file_;
    const ImportChoices& choices = choices_;
    const int parid = columns_.at("Parid");
    const int column = out_.fileColumn_.at(parid);
    const int n = file.RecordCount();
    auto parcel = [&](int r) { return file.ValueText(column, r); };
    if (out_.Kind != ImportKind::Interim) {
        const QString bills = out_.Kind == ImportKind::County ? QStringLiteral("County and Municipal bills")
                                                          : QStringLiteral("School bill");
        // Each line's parcel number as the key compares it: the file's own
        // text, read where it lies, or when case folding changes it (a small
        // letter) its capitals, kept here: no copy of every parcel number of
        // a county's file. A parcel number holds ASCII alone (checkCell
        // refused any other character), whose capitals are ASCII's.
        std::deque<QByteArray> capitals;
        QHash<QByteArrayView, int> first; // the parcel -> record
        first.reserve(n);
        for (int r = 1; r <= n; ++r) {
            QByteArrayView key = BytesOf(file.Value(column, r));
            if (std::any_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                key = capitals.emplace_back(key.toByteArray().toUpper());
            if (const auto it = first.constFind(key); it != first.constEnd())
                refuseValue(parid, r,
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
    QHash<QByteArray, int> first; // the line's key -> record
    first.reserve(n);
    for (int r = 1; r <= n; ++r) {
        // Each value after its length, so that no two lines' keys meet; the
        // parcel number (ASCII alone) in capitals.
        QByteArray key;
        for (int c = 0; c < columns; ++c) {
            const QByteArrayView v = BytesOf(file.Value(c, r));
            key += QByteArray::number(v.size()) + ':';
            if (c == column)
                key += v.toByteArray().toUpper();
            else
                key += v;
        }
        if (const auto it = first.constFind(key); it != first.constEnd())
            refuseValue(parid, r,
                        QStringLiteral("the line repeats line %1 in every column: the interim bills of parcel '%2' for fiscal "
                                       "year %3, sub-year '%4', would be imported twice.")
                            .arg(file.LineOf(it.value()))
                            .arg(parcel(r))
                            .arg(choices.FiscalYear)
                            .arg(choices.FiscalSubYear));
        first.insert(key, r);
    }
}

} // namespace detail

CheckedFile CheckImportFile(ImportKind kind, const ImportTable& file, const ImportChoices& choices, const ImportProgress& progress)
{
    CheckedFile checked;
    checked.Kind = kind;
    checked.Choices = choices;
    checked.Choices.InDistricts = nullptr;
    checked.FileName = file.FileName;
    try {
        detail::FileCheck(checked, file, choices).run(progress);
    } catch (const ImportRefusal& refused) {
        // A refused file keeps no values.
        checked.Refusal = refused;
        checked.table_ = ImportTable();
        checked.fileColumn_.clear();
        checked.slots_ = {};
        checked.nulls_ = {};
    }
    return checked;
}

} // namespace lh::imports
