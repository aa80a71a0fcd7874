#pragma once
// Spreadsheet workbooks written as .xlsx files. A workbook is built in
// memory (sheets, cells, number formats, interior colours, column widths,
// an AutoFilter range) and written whole by saveAs().
//
//   lh::sheet::Workbook wb;
//   lh::sheet::Worksheet* ws = wb.addWorksheet("Data From Levyhall");
//   ws->setValue(1, 1, "'Owner");                 // rows and columns count from 1
//   ws->setNumberFormat(2, 25000, 1, "Text");
//   ws->setInteriorColor(1, 1, 1, 3, QColor(0, 255, 0));
//   ws->autoFitColumns();
//   ws->setAutoFilter(1, 1, 4, 3);
//   wb.saveAs(path);                               // lh::Error on failure
//
// Sheet names follow the spreadsheet's rules: 1 to 31 characters, none of
// []:*?/\ , not starting or ending with an apostrophe, unique in the
// workbook without regard to case. A refused name is error 1004.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lh::sheet {

inline constexpr long kErrSheetName = 1004;
inline constexpr int kMaxSheetNameLength = 31;

class Workbook;

class Worksheet {
public:
    QString name() const { return name_; }
    // Renames the sheet (1004 when the name is refused).
    void setName(const QString& name);

    // Values: text, numbers, lh::Currency, dates (QDate/QDateTime), Booleans;
    // Null or Empty clears the cell. A text starting with an apostrophe is
    // stored as text without it, as the spreadsheet takes typed text. A text
    // is written so that it reads back as it is (one that looks like an
    // escape, "_x0041_", included); a number that is not finite is written
    // as the text naming it ("NaN", "Infinity", "-Infinity"), which every
    // reader takes.
    void setValue(int row, int col, const QVariant& value);
    QVariant value(int row, int col) const;
    // Highest row and column holding a value (0 when none).
    int lastRow() const;
    int lastColumn() const;

    // Number format of the cells of a column from firstRow to lastRow
    // ("Text" is the text format, otherwise a format code such as "mm/dd/yyyy").
    void setNumberFormat(int firstRow, int lastRow, int col, const QString& format);
    QString numberFormat(int row, int col) const;
    // Interior (fill) colour of a range.
    void setInteriorColor(int row1, int col1, int row2, int col2, const QColor& color);
    QColor interiorColor(int row, int col) const;
    // Fits every used column to its widest text (in characters).
    void autoFitColumns();
    double columnWidth(int col) const;
    // Filter buttons over the range; its first row is the header row.
    void setAutoFilter(int row1, int col1, int row2, int col2);

    // The text a value is shown with (for widths).
    static QString displayText(const QVariant& v, const QString& format);

private:
    friend class Workbook;
    explicit Worksheet(Workbook* wb, QString name) : wb_(wb), name_(std::move(name)) {}
    struct Range {
        int r1, c1, r2, c2;
        bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    };
    Workbook* wb_;
    QString name_;
    std::map<std::pair<int, int>, QVariant> cells_;
    std::vector<std::pair<Range, QString>> formats_;
    std::vector<std::pair<Range, QColor>> fills_;
    std::map<int, double> widths_;
    bool hasFilter_ = false;
    Range filter_{0, 0, 0, 0};
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Adds a sheet at the end (1004 when the name is refused).
    Worksheet* addWorksheet(const QString& name);
    QList<Worksheet*> worksheets() const;
    // The sheet of that name (without regard to case); nullptr when none.
    Worksheet* worksheet(const QString& name) const;
    // Why a name would be refused for a sheet of this workbook; empty when
    // it is fine. `except` is a sheet being renamed.
    QString nameProblem(const QString& name, const Worksheet* except = nullptr) const;

    // Writes the workbook as an .xlsx file (lh::Error on failure), for the
    // clerk alone, over what lies at `path` (a name the clerk chose to
    // replace; a link there is replaced, never followed). The writer opens
    // its file by name, so it writes in a folder of the user's alone
    // (lh::PrivateWork), and the finished workbook is put at `path` through
    // a handle of its folder (lh::PlaceFile): another account that changes
    // the names there meanwhile gets nothing and stops the save, which then
    // says so. `beforeWriting` is a test's seam (lh::Placing).
    void saveAs(const QString& path,
                const std::function<void(const QString& partialName)>& beforeWriting = {}) const;

private:
    std::vector<std::unique_ptr<Worksheet>> sheets_;
};

} // namespace lh::sheet
