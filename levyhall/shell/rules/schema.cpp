#include "levyhall/shell/rules/schema.h"

#include "levyhall/shell/rules/filenames.h"
#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

using lh::db::FieldDef;
using lh::db::FieldType;
using lh::db::IndexDef;
using lh::db::QueryDef;
using lh::db::TableDef;

namespace {

FieldDef id() { return FieldDef::autoNumber(QStringLiteral("ID")); }
FieldDef text(const char* name, int size) { return FieldDef::text(QString::fromUtf8(name), size); }
FieldDef memo(const char* name) { return FieldDef::of(QString::fromUtf8(name), FieldType::Memo); }
FieldDef lng(const char* name, const lh::db::SqlText& dflt = {})
{
    return FieldDef::of(QString::fromUtf8(name), FieldType::Long, dflt);
}
FieldDef dbl(const char* name) { return FieldDef::of(QString::fromUtf8(name), FieldType::Double); }
FieldDef money(const char* name, const lh::db::SqlText& dflt = {})
{
    return FieldDef::of(QString::fromUtf8(name), FieldType::Currency, dflt);
}
FieldDef date(const char* name) { return FieldDef::of(QString::fromUtf8(name), FieldType::Date); }
// A date column that keeps each value in the form it is copied in (see
// FieldDef::keptAsWritten): connection work tables only.
FieldDef dateAsCopied(const char* name)
{
    FieldDef f = date(name);
    f.keptAsWritten = true;
    return f;
}
FieldDef flag(const char* name) { return FieldDef::of(QString::fromUtf8(name), FieldType::Boolean, "0"); }

IndexDef index(const char* name, const char* field)
{
    IndexDef ix;
    ix.name = QString::fromUtf8(name);
    ix.fields = {QString::fromUtf8(field)};
    return ix;
}

// An index over several columns, in order.
IndexDef index(const char* name, QStringList fields)
{
    IndexDef ix;
    ix.name = QString::fromUtf8(name);
    ix.fields = std::move(fields);
    return ix;
}

TableDef table(const char* name, QList<FieldDef> fields, QList<IndexDef> indexes = {})
{
    TableDef t;
    t.name = QString::fromUtf8(name);
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    return t;
}

} // namespace

IndexDef BillParcelIndex()
{
    return index("PARID", {QStringLiteral("PARID"), QStringLiteral("Closed"), QStringLiteral("InterimID"),
                           QStringLiteral("PaymentPending"), QStringLiteral("Paid")});
}

IndexDef BillTaxTypeIndex() { return index("TaxTypeID", {QStringLiteral("TaxTypeID"), QStringLiteral("FiscalYear")}); }

IndexDef BillRemittalIndex()
{
    IndexDef ix = index("RemittalID", {QStringLiteral("RemittalID"), QStringLiteral("ReceiptNumber"), QStringLiteral("PARID"),
                                       QStringLiteral("ID"), QStringLiteral("AmountPaid")});
    ix.where = "RemittalID>0";
    return ix;
}

IndexDef BillPrintedIndex()
{
    IndexDef ix = index("Printed", {QStringLiteral("RemittalID"), QStringLiteral("Remitted")});
    ix.where = "RemittalID=-1";
    return ix;
}

IndexDef BillFiscalYearIndex() { return index("FiscalYear", "FiscalYear"); }

IndexDef OwnerParcelIndex() { return index("PARID", {QStringLiteral("PARID"), QStringLiteral("EffectiveDate")}); }

QueryDef CurrentOwnersQuery()
{
    return QueryDef{QStringLiteral("qCurrentOwners"),
                    "SELECT Owners.ID, Owners.PARID, Owners.[Owner 1], Owners.[Owner 2], Owners.EffectiveDate, "
                    "Owners.Source FROM Owners WHERE Owners.ID = (SELECT o.ID FROM Owners o "
                    "WHERE o.PARID = Owners.PARID ORDER BY o.EffectiveDate DESC, o.ID DESC LIMIT 1)",
                    QString(),
                    {}};
}

namespace {

// A work table as each connection makes it, and what of it the files
// carry: whether they have a copy, and the columns a connection's table
// has beyond it (the copy is the rest, in the same order, without the
// indexes).
struct WorkTable {
    TableDef def;
    bool inFiles = false;
    QStringList connectionOnly;
};

IndexDef uniqueIndex(const char* name, const char* field)
{
    IndexDef ix = index(name, field);
    ix.unique = true;
    return ix;
}

QList<WorkTable> workTables()
{
    return {
        {table("TempParcels",
               {id(), lng("AssessedValuesID"), text("PARID", 25), lng("TaxGroupID"), flag("Use"), lng("TaxTypeID"),
                money("Tax Amount", "0"), lng("ReceiptNumber", "0")}),
         true,
         {}},
        {table("TempChecks", {id(), text("Number", 50), money("Amount"), text("Owner", 100)}), true, {}},
        // The refund of the payment being posted, until Post stores it in
        // Refunds (it used to be a Refunds row with PaymentID 0, shared by
        // every workstation: no file carries a copy).
        {table("TempRefunds", {id(), text("Owner", 100), text("Address", 255), text("Notes", 255), money("Amount")}), false, {}},
        // The remittance builder's list: one row per listed bill, with its
        // mark. The files' copies have the mark and no bill columns; each
        // connection's list also keeps the bill's amount paid, posting date
        // and payment as the list was last read, so that reading the list,
        // marking a range of dates and numbering a print do not go back to
        // the bills. The mark is the last column. Its rows lie
        // in report order (ID order is the order of ReceiptNumber, ParID,
        // AssessedValuesID: the builder writes and renumbers them so), so no
        // index of that order is kept up as the list is written. It finds a
        // listed bill by its identifier (without that index a join of the
        // list with the bills scans the list once per bill). The posting
        // date is copied from the payment as the payment's column holds it
        // (a stored date's text; an older file's number) and its column
        // converts nothing: a write of the mark, which rebuilds the row and
        // applies each column's affinity to it, does not try each date's
        // text as a number again (the other columns hold numbers already,
        // or text in a text column).
        {table("TempRemittals",
               {id(), lng("ReceiptNumber", "0"), text("ParID", 25), lng("TaxTypeID"), lng("AssessedValuesID"),
                money("AmountPaid", "0"), dateAsCopied("DatePosted"), lng("PaymentID", "0"), flag("Selected")},
               {uniqueIndex("Bill", "AssessedValuesID")}),
         true,
         {QStringLiteral("AmountPaid"), QStringLiteral("DatePosted"), QStringLiteral("PaymentID")}},
        // The bills the remittance builder's standing print put on paper, as
        // printed: amount paid, payment and receipt number. Its ID is the
        // bill's line in report order (1, 2, ...: the table is emptied and
        // filled in that order, and a temporary table's ID is the row's
        // number). Print, Accept and Cancel set the bills' marks from it in
        // one statement each.
        {table("TempRemittalPrint",
               {id(), lng("AssessedValuesID"), money("AmountPaid"), lng("PaymentID"), lng("ReceiptNumber")},
               {uniqueIndex("Bill", "AssessedValuesID")}),
         false,
         {}},
    };
}

} // namespace

QList<TableDef> ConnectionWorkTables()
{
    QList<TableDef> out;
    for (WorkTable& t : workTables()) {
        t.def.temporary = true;
        out << t.def;
    }
    return out;
}

QList<TableDef> SchemaWorkTables()
{
    QList<TableDef> out;
    for (WorkTable& t : workTables()) {
        if (!t.inFiles)
            continue;
        t.def.fields.removeIf([&t](const FieldDef& f) { return t.connectionOnly.contains(f.name); });
        t.def.indexes.clear();
        out << t.def;
    }
    return out;
}

QList<TableDef> SchemaTables()
{
    FieldDef parcelKey = text("ParID", 25);
    parcelKey.primaryKey = true;
    parcelKey.required = true;
    parcelKey.allowZeroLength = false;
    FieldDef districtId = lng("ID");
    districtId.primaryKey = true; // the district number itself, not an AutoNumber
    districtId.required = true;

    QList<TableDef> tables = {
        table("Parcels",
              {parcelKey, text("Dist", 5), text("School Dist", 10), text("Paddr 1", 50), text("Paddr 2", 50),
               text("Paddr 3", 50), text("Location", 100), text("Legal 1", 100), text("Legal 2", 100), text("Tax Code", 10),
               text("LUC", 10), text("C&G Flag", 10), dbl("Acres"), lng("Book"), lng("Page"), memo("Notes")}),
        table("Owners",
              {id(), text("PARID", 25), text("Owner 1", 100), text("Owner 2", 100), date("EffectiveDate"), text("Source", 5)},
              {OwnerParcelIndex()}),
        table("AssessedValues",
              {id(), text("PARID", 25), lng("TaxTypeID"), lng("OwnerID"), lng("FiscalYear"), date("EffectiveDate"),
               lng("PaymentPeriodID"), lng("Land"), lng("Building"), lng("Total"), lng("Fair Land"), lng("Fair Bldg"),
               lng("Fair Total"), dbl("Rate"), money("Tax Amount", "0"), flag("Interim"), lng("InterimID"), memo("Notes"),
               flag("Paid"), flag("PaymentPending"), lng("PaymentID", "0"), lng("ReceiptNumber", "0"), money("AmountPaid", "0"),
               flag("DiscountTaken"), flag("PenaltyGiven"), lng("RemittalID", "0"), flag("Remitted"), flag("Selected"),
               lng("ReportPage", "0"), flag("Closed")},
              // No index carries a column Print writes but the small
              // "Printed", and only the remittances' own indexes one Accept
              // writes (schema.h).
              {BillParcelIndex(), BillTaxTypeIndex(), index("PaymentID", "PaymentID"),
               index("ReceiptNumber", "ReceiptNumber"), BillRemittalIndex(), BillPrintedIndex(), BillFiscalYearIndex()}),
        table("PaymentPeriods",
              {id(), date("DiscountStart"), date("DiscountEnd"), date("FaceStart"), date("FaceEnd"), date("PenaltyStart"),
               date("PenaltyEnd")}),
        table("TaxTypes",
              {id(), text("Type", 50), lng("TaxGroupID"), dbl("DiscountPercent"), dbl("PenaltyPercent"), text("ReportTitle", 100),
               flag("Disabled"), flag("Use")}),
        table("TaxGroups",
              {id(), text("GroupName", 50), text("ReportLine1", 100), text("ReportLine2", 100), lng("ReceiptCounterID"),
               lng("NextStampNumber")}),
        table("ReceiptCounters",
              {id(), text("Name", 25), lng("NextStampNumber"), flag("InterimCounter"), lng("FiscalYear"), text("FiscalSubYear", 2)}),
        table("InterimBills",
              {id(), text("PARID", 25), text("LOCATION", 50), text("CLASS", 5), text("LUC", 5), text("District", 5),
               text("SCHOOLCODE", 5), text("OWNER", 50), text("ADDR1", 50), text("ADDR2", 50), text("ADDR3", 50), lng("Book"),
               lng("Page"), date("County/Muni Date"), lng("C/M Months"), date("School Date"), lng("School Months"), text("B/T", 50),
               text("Reason", 50), lng("Prev Land"), lng("Prev BLDG"), lng("Prev Total"), lng("Curr Land"), lng("Curr BLDG"),
               lng("Curr Total"), lng("ASMT Change Land"), lng("ASMT Change BLDG"), lng("ASMT Change Total"),
               money("CNTY TX Dollars"), money("MUNI TX Dollars"), money("School TX Dollars"), text("Source", 255),
               text("FiscalSubYear", 2)},
              {index("IX_PARID", "PARID")}),
        table("Payments", {id(), date("DatePosted"), money("CashAmount"), text("ParID", 25)}),
        table("Checks",
              {id(), lng("PaymentID", "0"), lng("ServiceID", "0"), lng("BankDepositID", "0"), text("Number", 50),
               money("Amount"), text("Owner", 100), date("DateReceived"), flag("Deposited"), flag("ClearedBank"),
               date("DateCleared"), flag("Selected")},
              {index("PaymentID", "PaymentID"), index("BankDepositID", "BankDepositID")}),
        table("BankDeposits", {id(), date("Date"), money("CashAmount"), money("CheckAmount"), lng("DepositNumber")}),
        table("Refunds",
              {id(), lng("PaymentID", "0"), text("Owner", 100), text("Address", 255), text("Notes", 255), money("Amount"),
               flag("Sent"), date("DateCheckMailed"), lng("CheckNumber")}),
        table("Remittals", {id(), date("Date"), lng("TaxTypeID")}),
        table("Services", {id(), date("DateReceived"), text("From", 100), text("Services", 255), money("CashAmount")}),
    };
    tables << SchemaWorkTables();
    tables << QList<TableDef>{
        table("Districts", {districtId, text("Number", 5), text("Name", 50)}),
        table("TaxCodes", {id(), text("Type", 10), text("Name", 100)}),
        table("LandUseCodes", {id(), text("Code", 5), text("Name", 100)}),
        table("Preferences",
              {date("LastBackup"), lng("Backuphours"), text("BackupPath", 255), lng("KeepBackupCopiesForDays"),
               flag("SilentReportUpdate"), flag("SilentDBUpdate"), text("ReportPath", 255),
               // The report catalogue imported and left where it lies (its
               // folder not writable), by its contents: not imported again.
               text("ImportedReportCatalogue", 64)}),
        table("ReportTypes", {id(), text("Type", 50), text("Description", 255), flag("Treeexpanded")}),
        table("Reports",
              {id(), lng("ReportTypeID"), text("Title", 100), text("Description", 255), text("FileLocation", 255),
               text("DBLocation", 255), text("SecurityLevel", 50), text("ParamFormName", 100), flag("AllowPrinting")}),
    };
    return tables;
}

const QList<StateHome>& StateHomes()
{
    static const QList<StateHome> homes = {
        {QStringLiteral("BillStates"), QStringLiteral("levyhall/engine/billstates_p.h"), QStringLiteral("AssessedValues"),
         {QStringLiteral("Paid"), QStringLiteral("PaymentPending"), QStringLiteral("Remitted"), QStringLiteral("RemittalID"),
          QStringLiteral("Closed"), QStringLiteral("Selected")}},
        {QStringLiteral("CheckStates"), QStringLiteral("levyhall/engine/checkstates_p.h"), QStringLiteral("Checks"),
         {QStringLiteral("BankDepositID"), QStringLiteral("Deposited"), QStringLiteral("ClearedBank")}},
        {QStringLiteral("RefundStates"), QStringLiteral("levyhall/engine/checkstates_p.h"), QStringLiteral("Refunds"),
         {QStringLiteral("Sent")}},
    };
    return homes;
}

std::optional<TableDef> SchemaTable(const QString& name)
{
    for (const TableDef& t : SchemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

QStringList SchemaTableNames()
{
    // Asked at each opening of the file (the door): made once.
    static const QStringList names = [] {
        QStringList out;
        for (const TableDef& t : SchemaTables())
            out << t.name;
        return out;
    }();
    return names;
}

QList<QueryDef> SchemaQueries()
{
    QList<QueryDef> q;
    q << QueryDef{QStringLiteral("qAssessedValues"),
                  "SELECT AssessedValues.*, TaxTypes.Type, TaxTypes.TaxGroupID, TaxGroups.GroupName "
                  "FROM AssessedValues LEFT JOIN TaxTypes ON TaxTypes.ID = AssessedValues.TaxTypeID "
                  "LEFT JOIN TaxGroups ON TaxGroups.ID = TaxTypes.TaxGroupID",
                  QStringLiteral("ID"),
                  {}};
    q << CurrentOwnersQuery();
    // The parcel search list: parcel, current owner, address, location, book, page.
    q << QueryDef{QStringLiteral("qFind"),
                  "SELECT Parcels.ParID AS PARID, "
                  "(SELECT qCurrentOwners.[Owner 1] FROM qCurrentOwners "
                  "WHERE qCurrentOwners.PARID = Parcels.ParID) AS [Owner 1], "
                  "Parcels.[Paddr 1], Parcels.[Paddr 2], Parcels.[Paddr 3], Parcels.Location, Parcels.Book, Parcels.Page "
                  "FROM Parcels",
                  QStringLiteral("PARID"), // a keyset over the parcels, not the whole list in memory
                  {}};
    q << QueryDef{QStringLiteral("qTaxGroups"),
                  "SELECT TaxTypes.ID, TaxGroups.GroupName, TaxTypes.[Use], TaxTypes.Type "
                  "FROM TaxTypes LEFT JOIN TaxGroups ON TaxGroups.ID = TaxTypes.TaxGroupID",
                  QStringLiteral("ID"),
                  {"CREATE TRIGGER qTaxGroups_Use INSTEAD OF UPDATE OF [Use] ON qTaxGroups "
                   "BEGIN UPDATE TaxTypes SET [Use] = NEW.[Use] WHERE ID = OLD.ID; END"}};
    q << QueryDef{QStringLiteral("qTaxTypes"),
                  "SELECT TaxTypes.ID, TaxGroups.GroupName, TaxTypes.Type "
                  "FROM TaxTypes LEFT JOIN TaxGroups ON TaxGroups.ID = TaxTypes.TaxGroupID",
                  QStringLiteral("ID"),
                  {}};
    // One row for the dashboard's totals grid; Two is shown as the type.
    q << QueryDef{QStringLiteral("TaxTypesTotal"), "SELECT 'All Tax Types' AS Two", QString(), {}};
    q << QueryDef{QStringLiteral("qServices"),
                  "SELECT Services.ID, Services.DateReceived, Services.[From], Services.Services, "
                  "Checks.Number AS CheckNumber, Checks.Amount AS CheckAmount, Services.CashAmount, "
                  "coalesce(Services.CashAmount, 0) + coalesce(Checks.Amount, 0) AS total "
                  "FROM Services LEFT JOIN Checks ON Checks.ServiceID = Services.ID",
                  QString(),
                  {}};
    return q;
}

void CreateDatabaseSchema(lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    lh::db::ensureMetadata(db);
    for (const TableDef& t : SchemaTables())
        lh::db::createTable(db, t);
    for (const QueryDef& q : SchemaQueries())
        lh::db::createQuery(db, q);
    tx.commit();
}

lh::db::Connection CreateBlankDatabase(const QString& path, const std::function<void(lh::db::Connection&)>& fill)
{
    return lh::db::Connection::create(path, [&](lh::db::Connection& db) {
        CreateDatabaseSchema(db);
        if (fill)
            fill(db);
    });
}

namespace {

QStringList splitCsvLine(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

} // namespace

int LoadSampleLookups(lh::db::Connection& db, const QString& folder)
{
    const QString path = QDir(folder).filePath(lh::files::SampleLookups);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw lh::Error::fileNotFound(QStringLiteral("LoadSampleLookups"));
    QTextStream in(&f);
    lh::db::Transaction tx(db);
    QString table;
    QList<lh::db::SqlText> columns;
    int written = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            table = line.mid(1, line.size() - 2).trimmed();
            if (!lh::db::tableExists(db, table))
                lh::db::raise(lh::db::ErrTableNotFound, QStringLiteral("LoadSampleLookups"), table);
            columns.clear();
            continue;
        }
        if (table.isEmpty())
            continue;
        const QStringList values = splitCsvLine(line);
        if (columns.isEmpty()) {
            for (const QString& c : values)
                columns << lh::db::quoteName(c.trimmed());
            continue;
        }
        QList<lh::db::SqlText> marks;
        QVariantList params;
        for (int i = 0; i < columns.size(); ++i) {
            marks << "?";
            params << (i < values.size() ? QVariant(values.at(i).trimmed()) : QVariant());
        }
        db.execute("INSERT INTO " + lh::db::quoteName(table) + " (" + lh::db::join(columns, ", ") + ") VALUES (" + lh::db::join(marks, ", ")
                       + ")",
                   params);
        ++written;
    }
    tx.commit();
    return written;
}
