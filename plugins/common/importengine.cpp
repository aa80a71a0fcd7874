// The import engine: the columns each kind of file has and the texts of
// its messages. Its other parts, each in its own file: the file's table
// (importtable.cpp), the reading of a value and a checked file's lines
// (importvalues.cpp), the checks of the file as a whole (importcheck.cpp),
// the tax structure and the duplicate question (importstructure.cpp) and
// the writing (importwrite.cpp).

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "levyhall/shell/rules/schema.h"
#include "platform/db/errors.h"

namespace lh::imports {

using detail::Cell;
using detail::ColumnSpec;
using detail::kCannotRead;
using detail::kCrLf2;
using detail::kNothingImported;

namespace {

// The declared width of a text column of the schema ("Table.Column").
int declaredWidth(const QString& target)
{
    // The schema's table list is read once, on the first call, and reused for every later lookup
    // of a column's width.
    static const QList<lh::db::TableDef> tables = SchemaTables();
    // The target is split at its first dot, so "Parcels.Paddr 1" looks for table "Parcels" and
    // column "Paddr 1".
    const qsizetype dot = target.indexOf(QLatin1Char('.'));
    const QStringView table = QStringView(target).left(dot);
    const QStringView column = QStringView(target).sliced(dot + 1);
    for (const lh::db::TableDef& t : tables) {
        if (t.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // Table and column names match without regard to case; a field whose declared size is 0 or
        // less counts as 255 wide.
        for (const lh::db::FieldDef& f : t.fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0)
                return f.size > 0 ? f.size : 255;
    }
    // A target that names no column of the schema throws ErrItemNotFound instead of returning a
    // width, and KindColumns' constructor lets the error pass.
    throw lh::Error(lh::db::ErrItemNotFound, QStringLiteral("ImportEngine"),
                    QStringLiteral("The schema has no column %1.").arg(target));
}

} // namespace

// ---- columns -----------------------------------------------------------------

namespace {

QList<ColumnSpec> specsOf(ImportKind kind)
{
    // to turns a list of Latin-1 literals into the columns a value is written to; a spec given no
    // list has no targets, so its width stays 0 in KindColumns.
    auto to = [](std::initializer_list<const char*> columns) {
        QStringList t;
        for (const char* c : columns)
            t << QString::fromLatin1(c);
        return t;
    };
    // The interim list has its own order: Location goes to two tables, and its dates, months and
    // values may be empty.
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
    // Positions in this list are the kind's column indices that at(), Widths and SlotColumn use;
    // CheckedFile's fileColumn_ maps each of them to the file's own column.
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
    // The school file's rate and tax come after the shared list, so a school run has 31 columns
    // where a county run has 29.
    if (!county) {
        specs.append({QStringLiteral("School Rate"), Cell::Rate});
        specs.append({QStringLiteral("School Tax"), Cell::Money});
    }
    return specs;
}

} // namespace

namespace detail {

// Widths and SlotColumn get one entry per spec, in spec order, so index i of each describes
// Specs[i].
KindColumns::KindColumns(ImportKind kind) : Specs(specsOf(kind))
{
    for (const ColumnSpec& spec : std::as_const(Specs)) {
        int width = 0;
        for (const QString& target : spec.Targets) {
            const int w = declaredWidth(target);
            // A value written to several columns must fit the narrowest of them; an interim
            // Location is held to the smaller of InterimBills.LOCATION and Parcels.Location.
            width = width == 0 ? w : std::min(width, w);
        }
        Widths << width;
        // Text, parcel-number and unread columns are taken from the table itself and get slot -1;
        // every other column takes the next slot, so in a county run Land, Bldg and Total take
        // slots 0, 1 and 2.
        const bool text = spec.Kind == Cell::NotRead || spec.Kind == Cell::Text || spec.Kind == Cell::ParcelId;
        SlotColumn << (text ? -1 : SlotsPerRecord++);
    }
}

// The lookup ignores case and returns the first match; a name that is not in the list throws
// subscriptOutOfRange rather than returning -1.
int KindColumns::at(const char* name) const
{
    const QString n = QString::fromLatin1(name);
    for (int i = 0; i < Specs.size(); ++i)
        if (Specs.at(i).Name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    throw lh::Error::subscriptOutOfRange(QStringLiteral("ImportEngine"));
}

const KindColumns& ColumnsOf(ImportKind kind)
{
    // All three column sets are built together on the first call, whichever kind is asked for, and
    // each later call returns a reference to one of them.
    static const KindColumns county(ImportKind::County), school(ImportKind::School), interim(ImportKind::Interim);
    switch (kind) {
    case ImportKind::School: return school;
    case ImportKind::Interim: return interim;
    // County leaves the switch and reaches the return below, as does any value the cases do not
    // name.
    case ImportKind::County: break;
    }
    return county;
}

} // namespace detail

lh::db::OpenOptions ImportConnectionOptions()
{
    lh::db::OpenOptions o;
    // 2 shifted left by 20 bits is 2,097,152 bytes.
    o.pageCacheBytes = qint64(2) << 20;
    return o;
}

QStringList RequiredColumns(ImportKind kind)
{
    QStringList names;
    // Names come in spec order: 29 for a county file, 31 for a school file and 30 for an interim
    // file.
    for (const ColumnSpec& s : detail::ColumnsOf(kind).Specs)
        names << s.Name;
    return names;
}

// ---- messages ----------------------------------------------------------------

QString MissingColumnText(const QString& column)
{
    // The column's name is quoted exactly as it was given, with its case unchanged.
    return QStringLiteral("'%1' Field does not exist").arg(column);
}

QString NothingImportedText() { return kNothingImported; }

QString CannotReadTitle() { return kCannotRead; }

ImportRefusal DuplicateColumn(int position, const QString& name)
{
    return ImportRefusal(QStringLiteral("Line 1, column %1: the column '%2' is named twice in the header.").arg(position).arg(name) +
                             kCrLf2 + kNothingImported,
                         kCannotRead, ImportRefusal::Critical);
}

QString DuplicateQuestionText()
{
    // The two sentences are joined by kCrLf2, the same separator the refusals use.
    return QStringLiteral("Records already exist in the current Database that are for the same Tax Type and Fiscal Year!") + kCrLf2 +
           QStringLiteral("Are you sure you want to import anyway?");
}

QString ImportedText(const ImportResult& result)
{
    // The count is filled in as given, so a run that writes nothing reads "0 Records have been
    // imported".
    QString text = QStringLiteral("%1 Records have been imported").arg(result.Imported);
    // The second line is added only when some lines were skipped; Imported 12 and Skipped 3 give
    // two lines joined by CR LF.
    if (result.Skipped > 0)
        text += QStringLiteral("\r\n%1 Records were skipped: their parcels are not in the database").arg(result.Skipped);
    return text;
}

QString FinalTitle(ImportKind kind)
{
    switch (kind) {
    case ImportKind::School: return QStringLiteral("Import School Records");
    case ImportKind::Interim: return QStringLiteral("Import Interim Records");
    // County leaves the switch, so its title is also the one returned for any value the cases do
    // not name.
    case ImportKind::County: break;
    }
    return QStringLiteral("Import County Records");
}

} // namespace lh::imports
