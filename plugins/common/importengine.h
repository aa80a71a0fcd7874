#pragma once
// The work of the three tax-file imports, apart from their forms: the
// county and municipal file (Shirefile), the school file (Gradewell) and the
// interim file (Midrun). Two steps: checking a file, which needs no
// database, and writing what checking kept, which reads no file.
//
//   const CheckedFile checked = CheckImportFile(ImportKind::County, ReadImportFile(path), choices, progress);
//   if (checked.Refusal) ...                              // shown; nothing was written
//   if (DuplicateCount(db, checked.Duplicates()) > 0) ... // the caller asks the clerk
//   ImportResult r = WriteCheckedFile(db, checked, clerkSaidYes, progress);
//
// A run is whole or nothing. Checking reads every line and refuses the file
// (its Refusal, naming the line and the column) before anything is
// written: required columns, values that must be numbers or dates, the
// districts, the interim rate's inputs, and every value fitting the column
// it goes to (below). A checked file holds each line's values as they will
// be written (Line, Interim), the choices it was checked against and what
// the duplicate question asks. Writing then runs in one BEGIN IMMEDIATE
// transaction: the tax structure set-up, the run's PaymentPeriods row,
// parcels, owners, bills and interim detail rows land together or not at
// all. Inside the transaction the duplicate count is taken again, so bills
// another workstation imported meanwhile are never imported twice without
// the clerk's Yes. Every file value reaches SQL as a bound value; new
// identifiers are those this connection inserted.
//
// What a file's value must be to be taken:
//   text       no longer than the declared width of every column it is
//              written to (the schema's), and free of control characters
//              (NUL, TAB, CR, LF, DEL and the others) and of the
//              noncharacters U+FFFE and U+FFFF (which no XML document, a
//              workbook's among them, may hold); a parcel number holds only
//              the characters 32 to 126 a bill's bar code carries;
//   whole      a whole number (decimals of 0 allowed) within the 32-bit
//              range of a whole-number column;
//   amount     not negative, at most 99,999,999,999.99, and no more places
//              than the money column keeps (four; zeros past them are no
//              places);
//   rate       mills, from 0 to 1000 (a tax of the whole assessed value);
//              an interim bill's rate, computed from its line's tax,
//              assessment change and months (none of them below 0), too;
//   date       a date from the year 1900 on.
// No line may give a bill an earlier line of the file already gave: a
// parcel (compared as the parcel key compares, without regard to case) may
// have one line in a county or school file. An interim file has a line for
// each change of a parcel's assessment, so a parcel may have several; only
// a line that repeats an earlier one in every column is refused.
//
// The engine asks nothing and shows nothing: it links Qt Core and the data
// layer only. Refusals come back as ImportRefusal with the text, title and
// style of the message the form shows; database errors as lh::Error.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <QVariant>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lh::imports {

enum class ImportKind {
    County,  // county and municipal bills (Shirefile)
    School,  // school bills (Gradewell)
    Interim, // interim bills with their detail rows (Midrun)
};

// A tax file as the comma-separated reader's rules take it apart: the
// header's column names and each record's values, all texts. The values
// are kept in UTF-8 (a county's file is ASCII nearly throughout: a byte a
// character), one after another in blocks, each record's in one block,
// with where each value ends: a county's file is neither a million small
// texts nor the file's whole text, only its values. Copies share the
// values.
//
// Why the import keeps up with the sqlite3 shell: a value goes from the
// file's bytes to its statement's binding without a QString made of it
// (the reader hands out UTF-8, the table keeps it, a check widens a short
// ASCII value on the stack and passes printable ASCII text as it lies,
// Statement::bindText binds it), and each district is asked about once.
// Against the same steps on UTF-16 values (QString, two bytes a character),
// import_bench's whole processes (levyhall-import from start to exit
// against the shell's .import and INSERT .. SELECT, 5 paired rounds,
// medians, CPU beside wall; a shared machine of 8 cores at a load of 5 to
// 6): 50,000 lines 1.34x (CPU 1.40x), 45.6 MB at the peak, now 1.12x (CPU
// 1.15x), 37.4 MB; 300,000 lines 1.12x (CPU 1.12x), 201.1 MB, now 1.09x
// (CPU 1.09x), 149.8 MB (the shell 8.3 MB), and at a load of 1 to 3 0.98x
// (CPU 0.98x), every round 0.97x to 1.07x, reading 0.58 s and checking 0.47
// s of 6.5 s; 1,000,000 lines (one round) 0.97x (CPU 0.93x), 20.2 s
// against 21.0 s, 468.7 MB. Paired with the UTF-16 program at 300,000
// lines (farm-bench, 5 pairs, medians): 0.92x of its wall time, 0.90x of
// its CPU, 149.6 MiB against 200.7; the reading's pages touched first
// 38,286, now 24,736. One round in five on the busy machine still lands at
// 1.7x, at either size; the rest of the time is the writing, the shell's
// own work (0.80x of raw inserts).
class ImportTable {
public:
    QString FileName;
    QStringList Names;          // as the header spells them
    QList<int> Lines;           // Lines[r - 1]: line of the file that record r came from (the header is line 1)
    // How many values each record's line holds (empty values past the last
    // column not counted) and how many columns the header names up to its
    // last named one; empty when not known. A line must hold one value for
    // each named column and none past the header's columns.
    QList<int> ValueCounts;
    int HeaderWidth = 0;

    int RecordCount() const { return data_ ? int(data_->records.size()) : 0; }
    // Position of a column, names compared without regard to case; -1 when missing.
    int Column(const QString& name) const;
    // The line number of record r (1-based); r + 1 when the lines are not known.
    int LineOf(int record) const;
    // The value of record r (1-based) in column c (0-based); empty past the
    // record's values. The view holds while the table or a copy of it lives.
    QUtf8StringView Value(int column, int record) const;
    QString ValueText(int column, int record) const { return Value(column, record).toString(); }

    // Building: each record's values in turn.
    // Starts a record; its values follow, one per column in order (values
    // beyond the names are not kept, missing ones are empty).
    void StartRecord();
    void AddValue(QByteArrayView utf8);
    // A whole record of values.
    void AppendRecord(const QStringList& values);

private:
    // Where a record's values lie: their block, and where in it they begin.
    struct Place {
        qint32 block = 0;
        quint32 from = 0;
    };
    struct Data {
        std::deque<std::string> blocks;
        std::deque<Place> records;
        std::deque<quint32> ends; // record-major, Names.size() per record: each value's end, from its record's start
        qsizetype filled = 0;     // values of the last record so far
    };
    Data& data();        // for building: this table's own
    void closeRecord();  // the last record's missing values, empty
    std::shared_ptr<Data> data_;
};

// What the clerk chose on the form.
struct ImportChoices {
    int FiscalYear = 0;
    QDate EffectiveDate;   // owners and bills of the county and school runs
    QString FiscalSubYear; // interim run: stored as typed, at most two characters
    QDate DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd;
    // True when a district of the file is one of the site's districts.
    std::function<bool(const QString& district)> InDistricts;
};

// A file or choice the run refuses: nothing was written. The form shows
// Text in a message box (OK) with Title and the icon, and Status in its
// status bar when not empty; a refused choice of the clerk's (About) at its
// box, which gets the focus.
class ImportRefusal : public std::exception {
public:
    enum Icon { Critical, Exclamation, Information };
    enum Choice { NoChoice, EffectiveDate, FiscalSubYear };
    ImportRefusal(QString text, QString title, Icon icon, QString status = QString(), Choice about = NoChoice);
    const char* what() const noexcept override { return what_.constData(); }

    QString Text;
    QString Title;
    Icon Kind = Critical;
    QString Status;
    Choice About = NoChoice;

private:
    QByteArray what_;
};

// Called now and then while a long step runs: `done` of `total` records.
using ImportProgress = std::function<void(int done, int total)>;

// The choices the run cannot use (an empty Fiscal Sub Year, a missing
// effective date or payment-period date); none when the run can use them.
// Checking the file checks them first.
std::optional<ImportRefusal> CheckChoices(ImportKind kind, const ImportChoices& choices);

// What the duplicate question is about: ordinary bills of the kind's tax
// types and the fiscal year, or for the interim run, interim bills of the
// fiscal year and Fiscal Sub Year.
struct DuplicateQuestion {
    ImportKind Kind = ImportKind::County;
    int FiscalYear = 0;
    QString FiscalSubYear;
};

namespace detail {
class FileCheck;
}

// A county or school file's line as it is written. Its texts are views of
// the checked file's values (UTF-8): they hold while the checked file (or a
// copy of it) lives.
struct BillLine {
    // The parcel's row.
    QUtf8StringView ParID, Dist, SchoolDist, Paddr1, Paddr2, Paddr3, Location, Legal1, Legal2, TaxCode, LUC, CGFlag;
    std::optional<double> Acres;
    std::optional<int> Book, Page;
    // The owner's names: its parcel's current owner when they are the same, else a new owner.
    QUtf8StringView Owner1, Owner2;
    // The values its bills share.
    int Land = 0, Bldg = 0, Total = 0, FairLand = 0, FairBldg = 0, FairTotal = 0;
    // Its bills, in the order they are written: a county file's County and
    // Municipal bill, a school file's School bill (no second).
    struct Bill {
        double Rate = 0;
        lh::Currency Tax;
    };
    Bill First;
    std::optional<Bill> Second;
};

// An interim file's line as it is written: its detail row (InterimBills)
// and the interim bills of each tax it bills above 0, each with the rate
// computed from the line. Its texts are views, as BillLine's.
struct InterimLine {
    QUtf8StringView ParID, Location, Class, LUC, District, SchoolCode, Owner, Addr1, Addr2, Addr3, BT, Reason;
    std::optional<QDate> CountyMuniDate, SchoolDate;
    std::optional<int> CMMonths, SchoolMonths, PrevLand, PrevBldg, PrevTotal, CurrLand, CurrBldg, CurrTotal, ChangeLand, ChangeBldg,
        ChangeTotal;
    std::optional<lh::Currency> CountyTax, MuniTax, SchoolTax;
    std::optional<int> Book, Page; // kept only when above 0
    enum TaxType { County, Municipal, School };
    struct Bill {
        TaxType Type = County;
        lh::Currency Tax;
        QDate Date;
        double Rate = 0;
    };
    QList<Bill> Bills;
};

// A file checked against the clerk's choices: the refusal of the file, or
// every line's values as they will be written. A plain value made by
// CheckImportFile only: copies share the file's values, and writing reads
// nothing else.
class CheckedFile {
public:
    ImportKind Kind = ImportKind::County;
    ImportChoices Choices;                // as checked (without the districts' test)
    QString FileName;                     // an interim detail row's Source
    std::optional<ImportRefusal> Refusal; // the first problem found; no lines then

    int LineCount() const { return Refusal ? 0 : table_.RecordCount(); }
    // Line `record` (1-based) of a county or school file, or of an interim file.
    BillLine Line(int record) const;
    InterimLine Interim(int record) const;
    DuplicateQuestion Duplicates() const { return {Kind, Choices.FiscalYear, Choices.FiscalSubYear}; }

private:
    friend class detail::FileCheck;
    friend CheckedFile CheckImportFile(ImportKind, const ImportTable&, const ImportChoices&, const ImportProgress&);
    CheckedFile() = default;
    QUtf8StringView text(int record, int spec) const;
    bool isNull(int record, int spec) const { return nulls_[slotOf(record, spec)] != 0; }
    qint64 slot(int record, int spec) const { return slots_[slotOf(record, spec)]; }
    size_t slotOf(int record, int spec) const;

    // The file's texts are read from its table; the numbers, amounts
    // (units) and dates (day numbers) of its cells are kept in slots_, one
    // per record and column that is not text, nulls_ marking the empty ones.
    ImportTable table_;
    QList<int> fileColumn_; // a column of the kind (detail::ColumnsOf) -> the file's column
    std::vector<qint64> slots_;
    std::vector<quint8> nulls_;
};

// Checks the whole file against the choices: the checked file, or its
// refusal. Reads no database.
CheckedFile CheckImportFile(ImportKind kind, const ImportTable& file, const ImportChoices& choices, const ImportProgress& progress = {});

// The groups and tax types a run writes its bills to (0 where the kind
// does not use one).
struct TaxStructure {
    qint64 CountyGroupID = 0;
    qint64 SchoolGroupID = 0;
    qint64 CountyID = 0;
    qint64 MunicipalID = 0;
    qint64 SchoolID = 0;
};

struct ImportResult {
    int Imported = 0; // data lines written
    int Skipped = 0;  // interim lines of parcels not in the database
    qint64 PaymentPeriodID = 0;
};

// Makes sure the groups, receipt counters and tax types of this kind
// exist, found by name; missing rows are created with fixed settings and
// existing rows are not changed, except that a group without a receipt
// counter is linked to an ordinary counter of its name (created when
// missing). Runs in its own transaction, or inside the caller's.
TaxStructure EnforceTaxStructure(lh::db::Connection& db, ImportKind kind);

// Bills already in the database that the duplicate question is about.
// Reads only.
qint64 DuplicateCount(lh::db::Connection& db, const DuplicateQuestion& question);

// Writes the checked file in one transaction (a refused file is refused
// again, ImportRefusal). `duplicatesAccepted` is the clerk's Yes to the
// duplicate question; without it, duplicates found inside the transaction
// refuse the run (ImportRefusal). An interim run that imports no line
// writes nothing at all.
ImportResult WriteCheckedFile(lh::db::Connection& db, const CheckedFile& file, bool duplicatesAccepted,
                              const ImportProgress& progress = {});

// Links the tax group to an ordinary receipt counter when it has none: the
// ordinary counter of the group's name, created (next number 1) when
// missing. A group without a counter would hand out receipt number 0.
void EnsureReceiptCounter(lh::db::Connection& db, qint64 groupId);

// Tax type identifiers below 4 belong to the imported tax types, whose
// bills cannot be removed by hand. A tax type an import makes takes the
// lowest such identifier that is free (no tax type, bill or remittance
// uses it), else the next one; a tax type a plug-in makes always takes one
// above them, whichever of the two ran first on the database. Returns the
// new type's identifier.
inline constexpr qint64 kFirstPluginTaxTypeID = 4;
qint64 AddTaxType(lh::db::Connection& db, bool imported, const QString& type, qint64 groupId, double discountPercent,
                  double penaltyPercent, const QString& reportTitle);

// How an import's own connection is opened (levyhall-import's, the import
// form's): with SQLite's own page cache of 2 MiB, not a workstation's. An
// import writes its rows once, in the order of the file, and reads back
// only the index pages its rows go to, in the same order: a larger cache
// holds the new file's pages until the commit, memory taken anew page by
// page. At 300,000 lines, in six paired runs, the workstation's 128 MiB
// took a third more time and 107 MB more memory at the peak
// (import_bench's whole processes).
lh::db::OpenOptions ImportConnectionOptions();

// The column names a file of this kind must have, in the order they are
// tested: the required list of the file format, then the further columns
// the run reads.
QStringList RequiredColumns(ImportKind kind);

// The messages of the runs, shared with the form.
QString MissingColumnText(const QString& column);
// The last line of a refusal of the file, and the title of a file that
// cannot be read.
QString NothingImportedText();
QString CannotReadTitle();
// The highest rate a file may give, in mills; an interim bill's computed
// rate is held to it too.
inline constexpr int kMaxRate = 1000;
// An interim bill's rate in mills as it is stored: the tax per 1000 of the
// assessment change, scaled from the months billed to a whole year.
double InterimRate(const lh::Currency& tax, double change, double months);
// A header naming a column twice: `position` is the second use (1-based).
ImportRefusal DuplicateColumn(int position, const QString& name);
QString DuplicateQuestionText();
// The count line of the final message, and the second line for skipped lines.
QString ImportedText(const ImportResult& result);
QString FinalTitle(ImportKind kind);

} // namespace lh::imports
