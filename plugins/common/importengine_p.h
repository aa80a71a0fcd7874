#pragma once
// What the import engine's own sources share (importengine.h is the
// engine's face): the columns of each kind of file, the check that makes a
// checked file, the texts of more than one of its parts and the progress of
// a long loop.

#include "plugins/common/importengine.h"

#include <QString>

namespace lh::imports::detail {

inline const QString kCrLf2 = QStringLiteral("\r\n\r\n");
inline const QString kCannotRead = QStringLiteral("Can't read import file");
inline const QString kNothingImported = QStringLiteral("Nothing was imported. Correct the file and import it again.");

// How often the progress callback hears from a loop (records).
inline constexpr int kProgressStep = 128;

inline void report(const ImportProgress& progress, int done, int total)
{
    if (progress && (done % kProgressStep == 0 || done == total))
        progress(done, total);
}

// A value's UTF-8 bytes, for the engine's own work on them (a key, a
// comparison of bytes).
inline QByteArrayView BytesOf(QUtf8StringView text) { return QByteArrayView(reinterpret_cast<const char*>(text.data()), text.size()); }

// What a column of the file is read as.
enum class Cell { NotRead, Text, ParcelId, Whole, WholeOrEmpty, DecimalOrEmpty, Rate, Money, MoneyOrEmpty, DateOrEmpty };

struct ColumnSpec {
    QString Name;
    Cell Kind;
    // A text's columns in the database ("Table.Column"): it must fit the
    // narrowest of them.
    QStringList Targets = {};
};

// The columns of a kind of file, in the order they are tested, with what
// checking keeps of them.
struct KindColumns {
    explicit KindColumns(ImportKind kind);
    // The position of a column among them; throws when the kind has none of that name.
    int at(const char* name) const;

    QList<ColumnSpec> Specs;
    QList<int> Widths;      // the declared width a column's text must fit (0: not a text)
    QList<int> SlotColumn;  // its place among a record's slots (-1: a text)
    int SlotsPerRecord = 0;
};
const KindColumns& ColumnsOf(ImportKind kind);

// The interim column of the assessment change a line's bills are rated on,
// as its B/T says; -1 when B/T names neither kind of change.
int InterimChangeSpec(QUtf8StringView bt);

// DuplicateCount over the structure a run has just made sure of.
qint64 DuplicateCount(lh::db::Connection& db, const DuplicateQuestion& question, const TaxStructure& ts);

// The check of one file: fills a checked file's values, throwing
// ImportRefusal at the first problem (CheckImportFile keeps it as the
// file's refusal).
class FileCheck {
public:
    FileCheck(CheckedFile& out, const ImportTable& file, const ImportChoices& choices);
    void run(const ImportProgress& progress);

private:
    void checkColumns();
    void checkValueCounts();
    void checkDistricts();
    void checkInterimLine(int record);
    void checkCell(int spec, int record);
    void checkText(int spec, int record, QUtf8StringView value) const;
    void checkRepeatedBills();
    [[noreturn]] void refuseValue(int spec, int record, const QString& why) const;

    CheckedFile& out_;
    const ImportTable& file_;
    const ImportChoices& choices_;
    const KindColumns& columns_;
};

} // namespace lh::imports::detail
