#include "plugins/common/importengine.h"

#include "levyhall/shell/data/schema.h"
#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <limits>

namespace lh::imports {

namespace {

const QString kCrLf2 = QStringLiteral("\r\n\r\n");
const QString kValueTitle = QStringLiteral("Invalid value in import file");
const QString kCannotRead = QStringLiteral("Can't read import file");
const QString kNothingImported = QStringLiteral("Nothing was imported. Correct the file and import it again.");
const QString kNoDistrictText = QStringLiteral("There were no files found for our district in the import file.");
const QString kOtherDistrictText = QStringLiteral("There were Records for other Districts in the import file.");
const QString kDistrictTitle = QStringLiteral("No Records Found for our District");
const QString kCountyGroup = QStringLiteral("CNTY & MUNI");
const QString kSchoolGroup = QStringLiteral("School");

// How often the progress callback hears from a loop (records).
constexpr int kProgressStep = 128;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A control character: 0 to 31, DEL (127) and 128 to 159.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// A plain decimal number and nothing else: optional sign, digits, an
// optional point with digits (at least one digit in all). With `whole`, the
// digits after a point must all be 0.
bool isPlainNumber(QStringView t, bool whole)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(t[i])) {
            if (whole && t[i] != QLatin1Char('0'))
                return false;
            ++i;
            ++digits;
        }
    }
    return i == n && digits > 0;
}

// A plain number (isPlainNumber) as ASCII in `out`; false when it is too
// long for the buffer.
template <size_t N>
bool asciiOf(QStringView t, char (&out)[N], size_t& size)
{
    if (size_t(t.size()) >= N)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        out[i] = char(t[i].unicode());
    size = size_t(t.size());
    return true;
}

// The digits of a plain number's whole part, leading zeros not counted.
int wholeDigits(QStringView t)
{
    int digits = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            break;
        if (isDigit(c) && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits;
}

// Whether a plain number is below zero: a minus sign and a digit other than 0.
bool isBelowZero(QStringView t)
{
    if (!t.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : t)
        if (isDigit(c) && c != QLatin1Char('0'))
            return true;
    return false;
}

// A plain number (isPlainNumber) in units of 1/10,000, as Currency counts.
struct Units {
    qint64 value = 0;
    bool beyond = false;     // more than 14 whole digits: beyond every amount the books hold (value not set)
    bool morePlaces = false; // a digit other than 0 past the fourth decimal
};
Units unitsOf(QStringView t)
{
    Units u;
    if (wholeDigits(t) > 14) {
        u.beyond = true;
        return u;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 whole = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        whole = whole * 10 + (t[i].unicode() - '0');
    qint64 fraction = 0;
    int places = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size(); ++i) {
            if (places < 4) {
                fraction = fraction * 10 + (t[i].unicode() - '0');
                ++places;
            } else if (t[i] != QLatin1Char('0')) {
                u.morePlaces = true;
            }
        }
    }
    for (; places < 4; ++places)
        fraction *= 10;
    const qint64 units = whole * 10000 + fraction;
    u.value = negative ? -units : units;
    return u;
}

// A plain number as a double; nullopt when a double cannot hold it (beyond
// its range). A number too small for a double reads as 0.
std::optional<double> doubleOf(QStringView t)
{
    char ascii[64];
    size_t size = 0;
    double v = 0;
    if (asciiOf(t, ascii, size)) {
        const char* from = ascii + (ascii[0] == '+' ? 1 : 0); // from_chars takes no plus sign
        const std::from_chars_result r = std::from_chars(from, ascii + size, v);
        if (r.ec == std::errc::result_out_of_range)
            return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
        return r.ec == std::errc() ? std::optional<double>(v) : std::nullopt;
    }
    bool ok = false;
    v = t.toDouble(&ok);
    if (ok)
        return v;
    return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
}

// The declared width of a text column of the schema ("Table.Column").
int declaredWidth(const QString& target)
{
    static const QList<lh::db::TableDef> tables = SchemaTables();
    const qsizetype dot = target.indexOf(QLatin1Char('.'));
    const QStringView table = QStringView(target).left(dot);
    const QStringView column = QStringView(target).sliced(dot + 1);
    for (const lh::db::TableDef& t : tables) {
        if (t.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const lh::db::FieldDef& f : t.fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0)
                return f.size > 0 ? f.size : 255;
    }
    throw lh::Error(lh::db::ErrItemNotFound, QStringLiteral("ImportEngine"),
                    QStringLiteral("The schema has no column %1.").arg(target));
}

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

void report(const ImportProgress& progress, int done, int total)
{
    if (progress && (done % kProgressStep == 0 || done == total))
        progress(done, total);
}

} // namespace

// ---- ImportTable / ImportRefusal ---------------------------------------------

int ImportTable::Column(const QString& name) const
{
    for (int c = 0; c < Names.size(); ++c)
        if (Names.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int ImportTable::LineOf(int record) const
{
    return record >= 1 && record <= Lines.size() ? Lines.at(record - 1) : record + 1;
}

QStringView ImportTable::Value(int column, int record) const
{
    if (record < 1 || record > RecordCount() || column < 0 || column >= Names.size())
        return {};
    const qsizetype at = qsizetype(record - 1) * Names.size() + column;
    if (at >= qsizetype(data_->ends.size()))
        return {};
    const Place& p = data_->records[size_t(record - 1)];
    const quint32 from = column == 0 ? 0 : data_->ends[size_t(at - 1)];
    return QStringView(data_->blocks[size_t(p.block)]).sliced(p.from + from, data_->ends[size_t(at)] - from);
}

ImportTable::Data& ImportTable::data()
{
    if (!data_)
        data_ = std::make_shared<Data>();
    else if (data_.use_count() > 1) // a copy shares these values: it keeps them as they are
        data_ = std::make_shared<Data>(*data_);
    return *data_;
}

namespace {

// The text a block of values is made to hold (characters); a record whose
// values are longer gets a block of its own.
constexpr qsizetype kBlockSize = 1 << 20;

} // namespace

void ImportTable::closeRecord()
{
    Data& d = data();
    if (d.records.empty())
        return;
    const quint32 end = d.filled == 0 ? 0 : d.ends.back();
    for (; d.filled < Names.size(); ++d.filled)
        d.ends.push_back(end);
}

void ImportTable::StartRecord()
{
    closeRecord();
    Data& d = data();
    if (d.blocks.empty())
        d.blocks.emplace_back().reserve(kBlockSize);
    d.records.push_back({qint32(d.blocks.size() - 1), quint32(d.blocks.back().size())});
    d.filled = 0;
}

void ImportTable::AddValue(QStringView value)
{
    Data& d = data();
    if (d.records.empty() || d.filled >= Names.size())
        return;
    Place& p = d.records.back();
    QString* block = &d.blocks[size_t(p.block)];
    if (block->size() + value.size() > block->capacity() && block->capacity() > 0) {
        // The record moves on to a new block, whole: its values lie in one.
        const QStringView sofar = QStringView(*block).sliced(p.from);
        QString next;
        next.reserve(std::max(kBlockSize, (sofar.size() + value.size()) * 2));
        next += sofar;
        block->truncate(p.from);
        block->squeeze();
        d.blocks.push_back(std::move(next));
        p = {qint32(d.blocks.size() - 1), 0};
        block = &d.blocks.back();
    }
    block->append(value);
    d.ends.push_back(quint32(block->size() - p.from));
    ++d.filled;
}

void ImportTable::AppendRecord(const QStringList& values)
{
    StartRecord();
    for (const QString& v : values)
        AddValue(v);
}

ImportRefusal::ImportRefusal(QString text, QString title, Icon icon, QString status, Choice about)
    : Text(std::move(text)), Title(std::move(title)), Kind(icon), Status(std::move(status)), About(about), what_(Text.toUtf8())
{
}

// ---- columns -----------------------------------------------------------------

QList<ImportEngine::ColumnSpec> ImportEngine::Specs(ImportKind kind)
{
    auto to = [](std::initializer_list<const char*> columns) {
        QStringList t;
        for (const char* c : columns)
            t << QString::fromLatin1(c);
        return t;
    };
    if (kind == ImportKind::Interim) {
        return {
            {QStringLiteral("ID"), Cell::Text, to({"InterimBills.District"})},
            {QStringLiteral("Parid"), Cell::ParcelId, to({"InterimBills.PARID"})},
            {QStringLiteral("Location"), Cell::Text, to({"InterimBills.LOCATION", "Parcels.Location"})},
            {QStringLiteral("Owner"), Cell::Text, to({"InterimBills.OWNER"})},
            {QStringLiteral("Class"), Cell::Text, to({"InterimBills.CLASS"})},
            {QStringLiteral("COUNTY/MUNI DATE"), Cell::DateOrEmpty},
            {QStringLiteral("C/M MONTHS"), Cell::WholeOrEmpty},
            {QStringLiteral("SCHOOL DATE"), Cell::DateOrEmpty},
            {QStringLiteral("SCHOOL MONTHS"), Cell::WholeOrEmpty},
            {QStringLiteral("B/T"), Cell::Text, to({"InterimBills.B/T"})},
            {QStringLiteral("REASON"), Cell::Text, to({"InterimBills.Reason"})},
            {QStringLiteral("PREV LAND"), Cell::WholeOrEmpty},
            {QStringLiteral("PREV BLDG"), Cell::WholeOrEmpty},
            {QStringLiteral("PREV TOTAL"), Cell::WholeOrEmpty},
            {QStringLiteral("CURR LAND"), Cell::WholeOrEmpty},
            {QStringLiteral("CURR BLDG"), Cell::WholeOrEmpty},
            {QStringLiteral("CURR TOTAL"), Cell::WholeOrEmpty},
            {QStringLiteral("ASMT CHANGE LAND"), Cell::WholeOrEmpty},
            {QStringLiteral("ASMT CHANGE BLDG"), Cell::WholeOrEmpty},
            {QStringLiteral("ASMT CHANGE TOTAL"), Cell::WholeOrEmpty},
            {QStringLiteral("CNTY TX DOLLARS"), Cell::MoneyOrEmpty},
            {QStringLiteral("MUNI TX DOLLARS"), Cell::MoneyOrEmpty},
            {QStringLiteral("SCHOOL TX DOLLARS"), Cell::MoneyOrEmpty},
            {QStringLiteral("Book"), Cell::WholeOrEmpty},
            {QStringLiteral("Page"), Cell::WholeOrEmpty},
            {QStringLiteral("LUC"), Cell::Text, to({"InterimBills.LUC"})},
            // read for every line, though the file format does not list them
            {QStringLiteral("SchoolCode"), Cell::Text, to({"InterimBills.SCHOOLCODE"})},
            {QStringLiteral("Addr1"), Cell::Text, to({"InterimBills.ADDR1"})},
            {QStringLiteral("Addr2"), Cell::Text, to({"InterimBills.ADDR2"})},
            {QStringLiteral("Addr3"), Cell::Text, to({"InterimBills.ADDR3"})},
        };
    }
    // The county and the school file share one required list; each run reads
    // its own rate and tax columns and leaves the other kind's unread.
    const bool county = kind == ImportKind::County;
    QList<ColumnSpec> specs{
        {QStringLiteral("Code"), Cell::NotRead},
        {QStringLiteral("Parid"), Cell::ParcelId, to({"Parcels.ParID", "Owners.PARID", "AssessedValues.PARID"})},
        {QStringLiteral("Owner 1"), Cell::Text, to({"Owners.Owner 1"})},
        {QStringLiteral("Owner 2"), Cell::Text, to({"Owners.Owner 2"})},
        {QStringLiteral("Paddr 1"), Cell::Text, to({"Parcels.Paddr 1"})},
        {QStringLiteral("Paddr 2"), Cell::Text, to({"Parcels.Paddr 2"})},
        {QStringLiteral("Paddr 3"), Cell::Text, to({"Parcels.Paddr 3"})},
        {QStringLiteral("Location"), Cell::Text, to({"Parcels.Location"})},
        {QStringLiteral("Legal 1"), Cell::Text, to({"Parcels.Legal 1"})},
        {QStringLiteral("Legal 2"), Cell::Text, to({"Parcels.Legal 2"})},
        {QStringLiteral("Land"), Cell::Whole},
        {QStringLiteral("Bldg"), Cell::Whole},
        {QStringLiteral("Total"), Cell::Whole},
        {QStringLiteral("Tax Code"), Cell::Text, to({"Parcels.Tax Code"})},
        {QStringLiteral("Tax Total"), Cell::NotRead},
        {QStringLiteral("Cnty Tax"), county ? Cell::Money : Cell::NotRead},
        {QStringLiteral("Muni Tax"), county ? Cell::Money : Cell::NotRead},
        {QStringLiteral("County Rate"), county ? Cell::Rate : Cell::NotRead},
        {QStringLiteral("Muni Rate"), county ? Cell::Rate : Cell::NotRead},
        {QStringLiteral("Book"), Cell::WholeOrEmpty},
        {QStringLiteral("Page"), Cell::WholeOrEmpty},
        {QStringLiteral("LUC"), Cell::Text, to({"Parcels.LUC"})},
        {QStringLiteral("C&G Flag"), Cell::Text, to({"Parcels.C&G Flag"})},
        {QStringLiteral("Fair Land"), Cell::Whole},
        // read for every line, though the file format does not list them
        {QStringLiteral("Dist"), Cell::Text, to({"Parcels.Dist"})},
        {QStringLiteral("School Dist"), Cell::Text, to({"Parcels.School Dist"})},
        {QStringLiteral("Acres"), Cell::DecimalOrEmpty},
        {QStringLiteral("Fair Bldg"), Cell::Whole},
        {QStringLiteral("Fair Total"), Cell::Whole},
    };
    if (!county) {
        specs.append({QStringLiteral("School Rate"), Cell::Rate});
        specs.append({QStringLiteral("School Tax"), Cell::Money});
    }
    return specs;
}

QStringList ImportEngine::RequiredColumns(ImportKind kind)
{
    QStringList names;
    for (const ColumnSpec& s : Specs(kind))
        names << s.Name;
    return names;
}

ImportEngine::ImportEngine(lh::db::Connection& db, ImportKind kind) : db_(db), kind_(kind), specs_(Specs(kind))
{
    for (const ColumnSpec& spec : std::as_const(specs_)) {
        int width = 0;
        for (const QString& target : spec.Targets) {
            const int w = declaredWidth(target);
            width = width == 0 ? w : std::min(width, w);
        }
        widths_ << width;
    }
}

int ImportEngine::at(const char* name) const
{
    const QString n = QString::fromLatin1(name);
    for (int i = 0; i < specs_.size(); ++i)
        if (specs_.at(i).Name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    throw lh::Error::subscriptOutOfRange(QStringLiteral("ImportEngine"));
}

// ---- messages ----------------------------------------------------------------

QString ImportEngine::MissingColumnText(const QString& column)
{
    return QStringLiteral("'%1' Field does not exist").arg(column);
}

QString ImportEngine::NothingImportedText() { return kNothingImported; }

QString ImportEngine::CannotReadTitle() { return kCannotRead; }

ImportRefusal ImportEngine::DuplicateColumn(int position, const QString& name)
{
    return ImportRefusal(QStringLiteral("Line 1, column %1: the column '%2' is named twice in the header.").arg(position).arg(name) +
                             kCrLf2 + kNothingImported,
                         kCannotRead, ImportRefusal::Critical);
}

QString ImportEngine::DuplicateQuestionText()
{
    return QStringLiteral("Records already exist in the current Database that are for the same Tax Type and Fiscal Year!") + kCrLf2 +
           QStringLiteral("Are you sure you want to import anyway?");
}

QString ImportEngine::ImportedText(const ImportResult& result)
{
    QString text = QStringLiteral("%1 Records have been imported").arg(result.Imported);
    if (result.Skipped > 0)
        text += QStringLiteral("\r\n%1 Records were skipped: their parcels are not in the database").arg(result.Skipped);
    return text;
}

QString ImportEngine::FinalTitle(ImportKind kind)
{
    switch (kind) {
    case ImportKind::School: return QStringLiteral("Import School Records");
    case ImportKind::Interim: return QStringLiteral("Import Interim Records");
    case ImportKind::County: break;
    }
    return QStringLiteral("Import County Records");
}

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

void ImportEngine::checkText(const ImportTable& file, int specIndex, int record, QStringView text) const
{
    const int width = widths_.at(specIndex);
    if (width > 0 && text.size() > width)
        refuseValue(file, specIndex, record,
                    QStringLiteral("the text is %1 characters long; the column takes at most %2.").arg(text.size()).arg(width));
    for (QChar c : text) {
        if (isControl(c))
            refuseValue(file, specIndex, record, QStringLiteral("the text holds a control character (code %1).").arg(c.unicode()));
        if (c.unicode() >= 0xFFFE)
            refuseValue(file, specIndex, record,
                        QStringLiteral("the text holds U+%1, which is no character (a workbook holding it could not "
                                       "be opened).")
                            .arg(QString::number(c.unicode(), 16).toUpper()));
    }
}

void ImportEngine::checkCell(const ImportTable& file, int specIndex, int record)
{
    const Cell kind = specs_.at(specIndex).Kind;
    if (kind == Cell::NotRead)
        return;
    const QStringView text = file.Value(fileColumn_.at(specIndex), record);
    if (kind == Cell::Text)
        return checkText(file, specIndex, record, text); // kept in the table as it stands
    if (kind == Cell::ParcelId) {
        if (text.trimmed().isEmpty())
            refuseValue(file, specIndex, record, QStringLiteral("the parcel number is empty."));
        // The parcel number is printed as a bar code on the bills, which
        // carries the printable characters 32 to 126 only.
        for (QChar c : text) {
            const ushort code = c.unicode();
            if (code >= 32 && code <= 126)
                continue;
            const bool control = isControl(c);
            refuseValue(file, specIndex, record,
                        (control ? QStringLiteral("the parcel number holds a control character (code %1)").arg(code)
                                 : QStringLiteral("the parcel number holds the character '%1' (code %2)").arg(c).arg(code)) +
                            QStringLiteral(", which a bill's bar code cannot carry."));
        }
        return checkText(file, specIndex, record, text);
    }

    const size_t slot = slotOf(record, specIndex);
    const QStringView t = text.trimmed();
    const bool emptyAllowed = kind == Cell::WholeOrEmpty || kind == Cell::DecimalOrEmpty || kind == Cell::MoneyOrEmpty ||
                              kind == Cell::DateOrEmpty;
    if (t.isEmpty()) {
        if (!emptyAllowed)
            refuseValue(file, specIndex, record, QStringLiteral("the value is empty; a number is needed."));
        nulls_[slot] = 1;
        return;
    }
    switch (kind) {
    case Cell::Whole:
    case Cell::WholeOrEmpty: {
        // A number whose decimals are all 0, within a whole-number column.
        if (!isPlainNumber(t, true))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a whole number.").arg(text));
        const Units u = unitsOf(t);
        const qint64 v = u.value / 10000;
        if (!isBelowZero(t) && (u.beyond || v > std::numeric_limits<qint32>::max()))
            refuseValue(file, specIndex, record,
                        QStringLiteral("'%1' is larger than 2,147,483,647, the largest whole number the column takes.").arg(text));
        if (u.beyond || v < std::numeric_limits<qint32>::min())
            refuseValue(file, specIndex, record,
                        QStringLiteral("'%1' is smaller than -2,147,483,648, the smallest whole number the column takes.").arg(text));
        slots_[slot] = v;
        return;
    }
    case Cell::DecimalOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        const std::optional<double> v = doubleOf(t);
        if (!v)
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is larger than the largest number the column takes.").arg(text));
        slots_[slot] = std::bit_cast<qint64>(*v);
        return;
    }
    case Cell::Rate: {
        // Mills: tax per 1000 of the assessed value. Below 0 a bill would pay
        // money out; above 1000 it would tax more than the whole value.
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        if (isBelowZero(t))
            refuseValue(file, specIndex, record, QStringLiteral("the rate '%1' cannot be negative.").arg(t));
        const std::optional<double> v = wholeDigits(t) > 4 ? std::nullopt : doubleOf(t);
        if (!v || *v > kMaxRate)
            refuseValue(file, specIndex, record,
                        QStringLiteral("the rate '%1' is more than %2 mills, the largest rate the column takes "
                                       "(a tax of the whole assessed value).")
                            .arg(t)
                            .arg(kMaxRate));
        slots_[slot] = std::bit_cast<qint64>(*v == 0 ? 0.0 : *v); // -0 is 0
        return;
    }
    case Cell::Money:
    case Cell::MoneyOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not an amount.").arg(text));
        const Units u = unitsOf(t);
        // A tax is never negative, and no larger than a money column holds
        // exactly; a file's amounts may keep more than two decimals, up to
        // the four the column keeps.
        const lh::Currency v = u.beyond ? (isBelowZero(t) ? -lh::BeyondEnteredMoney : lh::BeyondEnteredMoney)
                                        : lh::Currency::fromUnits(u.value);
        const QString what = QStringLiteral("the amount '%1'").arg(t);
        if (const auto why = lh::MoneyEntryProblem(v, what, {false, false}))
            refuseValue(file, specIndex, record, *why);
        if (u.morePlaces)
            refuseValue(file, specIndex, record, QStringLiteral("%1 has more decimals than the column keeps (four).").arg(what));
        slots_[slot] = v.units();
        return;
    }
    case Cell::DateOrEmpty: {
        const std::optional<QDateTime> d = lh::ParseDate(t.toString());
        if (!d || d->date().year() < 1900)
            refuseValue(file, specIndex, record, QStringLiteral("'%1' is not a date.").arg(text));
        slots_[slot] = d->date().toJulianDay();
        return;
    }
    default:
        return;
    }
}

QVariant ImportEngine::cell(int record, int specIndex) const
{
    const Cell kind = specs_.at(specIndex).Kind;
    switch (kind) {
    case Cell::NotRead:
        return {};
    case Cell::Text:
    case Cell::ParcelId: {
        // The table's own text, not copied: the value is bound or copied
        // while the engine (and its table) lives.
        const QStringView v = table_.Value(fileColumn_.at(specIndex), record);
        return QString::fromRawData(v.data(), v.size());
    }
    default:
        break;
    }
    const size_t slot = slotOf(record, specIndex);
    if (nulls_[slot])
        return lh::Null();
    switch (kind) {
    case Cell::DecimalOrEmpty:
    case Cell::Rate:
        return std::bit_cast<double>(slots_[slot]);
    case Cell::Money:
    case Cell::MoneyOrEmpty:
        return QVariant::fromValue(lh::Currency::fromUnits(slots_[slot]));
    case Cell::DateOrEmpty:
        return QDate::fromJulianDay(slots_[slot]);
    default:
        return int(slots_[slot]);
    }
}

// The interim bill's rate comes from its own line: the kind of change, the
// change and the months billed must all be there for every tax the line
// bills, none of them below 0, and the rate they give must be one a bill may
// have, as a rate read from a county file must (0 to kMaxRate mills).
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

// ---- tax structure -----------------------------------------------------------

qint64 ImportEngine::ensureGroup(const QString& findSql, const QString& name)
{
    qint64 groupId = db_.value(findSql).toLongLong();
    if (groupId == 0)
        groupId = db_.insert(QStringLiteral("Insert Into TaxGroups (GroupName) Values (?)"), {name});

    EnsureReceiptCounter(db_, groupId);
    return groupId;
}

void EnsureReceiptCounter(lh::db::Connection& db, qint64 groupId)
{
    // A group without an ordinary receipt counter would hand out receipt
    // number 0: it gets the ordinary counter of its name.
    const QVariant counter = db.value(
        QStringLiteral("Select ReceiptCounters.ID From TaxGroups Join ReceiptCounters On ReceiptCounters.ID = TaxGroups.ReceiptCounterID "
                       "Where TaxGroups.ID=?"),
        {groupId});
    if (counter.isValid())
        return;
    const QString groupName = db.value(QStringLiteral("Select GroupName From TaxGroups Where ID=?"), {groupId}).toString();
    qint64 counterId = db.value(QStringLiteral("Select ID From ReceiptCounters Where [Name]=? and InterimCounter=0 Order By ID"),
                                {groupName})
                           .toLongLong();
    if (counterId == 0)
        counterId = db.insert(QStringLiteral("Insert Into ReceiptCounters ([Name], NextStampNumber) Values (?, 1)"), {groupName});
    db.execute(QStringLiteral("Update TaxGroups Set ReceiptCounterID=? Where ID=?"), {counterId, groupId});
}

qint64 ImportEngine::ensureType(qint64 groupId, const QString& type, const QString& reportTitle)
{
    const QVariant id =
        db_.value(QStringLiteral("Select ID From TaxTypes Where [Type]=? and TaxGroupID=? Order By ID"), {type, groupId});
    if (id.isValid())
        return id.toLongLong();
    return AddTaxType(db_, true, type, groupId, 2, 10, reportTitle);
}

qint64 AddTaxType(lh::db::Connection& db, bool imported, const QString& type, qint64 groupId, double discountPercent,
                  double penaltyPercent, const QString& reportTitle)
{
    QVariant id; // Null: the next identifier
    if (imported) {
        id = db.value(QStringLiteral("Select n From (Select 1 As n Union All Select 2 Union All Select 3) "
                                     "Where n Not In (Select ID From TaxTypes) "
                                     "and n Not In (Select TaxTypeID From AssessedValues Where TaxTypeID Between 1 and 3) "
                                     "and n Not In (Select TaxTypeID From Remittals Where TaxTypeID Between 1 and 3) Order By n"));
    } else {
        // Above every identifier handed out so far, and above the imported ones.
        qint64 next = db.value(QStringLiteral("Select coalesce(Max(ID), 0) From TaxTypes")).toLongLong();
        if (db.value(QStringLiteral("Select Count(*) From sqlite_master Where name='sqlite_sequence'")).toLongLong() > 0)
            next = std::max(next, db.value(QStringLiteral("Select seq From sqlite_sequence Where name='TaxTypes'")).toLongLong());
        id = std::max(next + 1, kFirstPluginTaxTypeID);
    }
    if (!id.isValid())
        id = lh::Null();
    return db.insert(QStringLiteral("Insert Into TaxTypes (ID, [Type], TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle) "
                                    "Values (?, ?, ?, ?, ?, ?)"),
                     {id, type, groupId, discountPercent, penaltyPercent, reportTitle});
}

namespace {

const QString kFindCountyGroup = QStringLiteral("Select ID From TaxGroups Where GroupName Like 'CNTY%' Order By ID");
const QString kFindSchoolGroup = QStringLiteral("Select ID From TaxGroups Where GroupName='School' Order By ID");

} // namespace

TaxStructure ImportEngine::EnforceTaxStructure()
{
    lh::db::Transaction tx(db_);
    TaxStructure ts;
    if (kind_ != ImportKind::School) {
        ts.CountyGroupID = ensureGroup(kFindCountyGroup, kCountyGroup);
        ts.CountyID = ensureType(ts.CountyGroupID, QStringLiteral("County"),
                                 QStringLiteral("Harrow County Property Tax Remittance Report"));
        ts.MunicipalID = ensureType(ts.CountyGroupID, QStringLiteral("Municipal"),
                                    QStringLiteral("Municipal Property Tax Remittance Report"));
    }
    if (kind_ != ImportKind::County) {
        ts.SchoolGroupID = ensureGroup(kFindSchoolGroup, kSchoolGroup);
        ts.SchoolID = ensureType(ts.SchoolGroupID, QStringLiteral("School"),
                                 QStringLiteral("School Property Tax Remittance Report"));
    }
    tx.commit();
    return ts;
}

// The structure as it stands, creating nothing (0 where a row is missing).
TaxStructure ImportEngine::findTaxStructure()
{
    TaxStructure ts;
    auto typeIn = [this](qint64 group, const char* type) {
        return group == 0 ? 0
                          : db_.value(QStringLiteral("Select ID From TaxTypes Where [Type]=? and TaxGroupID=? Order By ID"),
                                      {QString::fromLatin1(type), group})
                                .toLongLong();
    };
    ts.CountyGroupID = db_.value(kFindCountyGroup).toLongLong();
    ts.CountyID = typeIn(ts.CountyGroupID, "County");
    ts.MunicipalID = typeIn(ts.CountyGroupID, "Municipal");
    ts.SchoolGroupID = db_.value(kFindSchoolGroup).toLongLong();
    ts.SchoolID = typeIn(ts.SchoolGroupID, "School");
    return ts;
}

qint64 ImportEngine::duplicateCount(const ImportChoices& choices, const TaxStructure& ts)
{
    switch (kind_) {
    case ImportKind::County:
        return db_.value(QStringLiteral("Select Count(*) From AssessedValues Where TaxTypeID In (?, ?) and FiscalYear=? and Interim=0"),
                         {ts.CountyID, ts.MunicipalID, choices.FiscalYear})
            .toLongLong();
    case ImportKind::School:
        return db_.value(QStringLiteral("Select Count(*) From AssessedValues Where TaxTypeID=? and FiscalYear=? and Interim=0"),
                         {ts.SchoolID, choices.FiscalYear})
            .toLongLong();
    case ImportKind::Interim:
        return db_.value(QStringLiteral("Select Count(*) From AssessedValues Join InterimBills On InterimBills.ID = AssessedValues.InterimID "
                                        "Where AssessedValues.Interim=1 and AssessedValues.FiscalYear=? and InterimBills.FiscalSubYear=?"),
                         {choices.FiscalYear, choices.FiscalSubYear})
            .toLongLong();
    }
    return 0;
}

qint64 ImportEngine::DuplicateCount(const ImportChoices& choices)
{
    return duplicateCount(choices, findTaxStructure());
}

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
