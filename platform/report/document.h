#pragma once
// A printed report as the renderer sees it: a heading repeated on every page,
// a flow of blocks (text lines, tables, page breaks) and a footer line. The
// four report layouts (layouts.h) build a Document from their typed job; the
// renderer lays it out on Letter portrait pages and paints it, with the same
// code for the preview window and for a PDF file.
//
// Every page carries the heading (title, the heading lines, the printing
// date, "Page N of M") and the footer (the program title). Tables repeat
// their column captions on each page they reach, may end each page's part
// with a subtotal line and end with a total line; both are added up here
// from the table's money cells, so a page subtotal always matches the rows
// printed above it.
//
// Fonts are the mapped faces of the printed fonts: Liberation Sans for text,
// Liberation Mono for amounts and numbers, so pdftotext reads every figure.
//
// A report of thousands of pages is laid out twice and held one page at a
// time: the first pass counts the pages (for "Page N of M"), the second
// lays each page out again and draws it before the next. A long table
// makes its rows as they are printed (Table::rowSource), so they are not
// held twice, and is read once to lay its columns out whatever the number
// of font sizes tried (each column's widest few cells are kept for the
// smaller sizes; a cell is formatted and measured only when it may be
// wider than those). A long table that starts a page after the first and
// ends the document or its page, with rowsPerPage rows that fit a page at
// any size its columns may ask for, has its pages counted from its rows'
// number and page keys alone: its rows are read when a page of it is
// first drawn, so a preview's first page (a summary) is shown without
// reading them. A progress callback hears of each step and may stop the
// report.

#include "platform/report/jobs/progress.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <variant>

class QPagedPaintDevice;
class QPainter;

namespace lh::report {

// Money as every report prints it.
inline QString MoneyFormat() { return lh::formats::Money; }
QString MoneyText(lh::Currency amount);

enum class Align { Left, Center, Right };

struct Column {
    QString caption;
    Align align = Align::Left;
    // Cells of a money column hold lh::Currency (QVariant::fromValue) and
    // print in the money format; an empty cell prints nothing.
    bool money = false;
    // A money column that is added up in the page subtotals and the total.
    bool summed = false;
    // Printed in the fixed-pitch face (numbers, dates); money columns always are.
    bool fixedPitch = false;
    // Non-empty: cells hold dates (QDate or QDateTime, invalid for none)
    // printed in this format (lh::Format), each distinct date formatted once
    // when the columns are laid out.
    QString dateFormat = {};
};

struct Table {
    QList<Column> columns;
    // One value per column: text for text columns, lh::Currency for money
    // columns, a date for date columns.
    QList<QVariantList> rows;
    // In place of `rows`, for a long table: rowCount rows, the i-th made by
    // rowSource(i) when it is measured or printed. What rowSource reads (a
    // job's rows) must outlive the document.
    std::function<QVariantList(qsizetype)> rowSource;
    qsizetype rowCount = 0;
    // Optional, one per row: a new page starts before a row whose key differs
    // from the row before (the stored page number of a bill).
    QList<qint64> pageKeys;
    // The most rows on one page (0: as many as fit). The renderer makes the
    // table's font small enough for this many rows to fit a page.
    int rowsPerPage = 0;
    // Non-empty: each page's part of the table ends with a line of this
    // caption and the sums of the summed columns over that part.
    QString pageSubtotalLabel;
    // Non-empty: the table ends with a line of this caption and the sums of
    // the summed columns over all rows.
    QString totalLabel;
    // Printed above the table on each page it reaches (may be empty).
    QString caption;
    // Non-empty: the table keeps to the page where it starts. Its rows that
    // do not fit there are printed after the document's last block, on a
    // new page under this caption, and the first page's part ends with
    // continuedNote.
    QString continuedCaption;
    QString continuedNote;

    qsizetype size() const { return rowSource ? rowCount : rows.size(); }
    QVariantList row(qsizetype i) const { return rowSource ? rowSource(i) : rows.at(i); }
};

struct TextLine {
    enum Style { Normal, Bold, Large };
    QString text;
    Style style = Normal;
};

// A label with its value, the value lined up in a second column.
struct FieldLine {
    QString label;
    QString value;
    bool bold = false;
};

struct Space {
    double lines = 1; // blank height, in body lines
};

struct PageBreak {};

using Block = std::variant<TextLine, FieldLine, Table, Space, PageBreak>;

struct Document {
    QString title;            // report title, first line of every page's heading
    QStringList headingLines; // printed under the title on every page
    QString printingDate;     // as the report prints it
    QString footer;           // the program title
    QList<Block> blocks;
};

// Lays the document out on the device's pages and paints it. The device's
// page layout is set to Letter portrait with half-inch margins first.
// Returns the number of pages, or 0 when `progress` stopped it (a page
// begun on the device is left as it is). Throws lh::Error when the device
// cannot be painted on (a PDF file that cannot be written).
int Render(const Document& doc, QPagedPaintDevice* device, const ProgressCallback& progress = {});

// A document laid out once (its pages counted, `progress` heard and able
// to stop it: then pageCount() is 0) and then painted one page at a time,
// for the preview window: a page is laid out again from the start without
// drawing up to it, so nothing of the other pages is held. The device gives
// the page and the fonts' measures; the painter may be any other (a page
// picture at the screen's size).
class PagedDocument {
public:
    PagedDocument(const Document& doc, QPagedPaintDevice* device, const ProgressCallback& progress = {});
    ~PagedDocument();
    PagedDocument(const PagedDocument&) = delete;
    PagedDocument& operator=(const PagedDocument&) = delete;

    int pageCount() const;
    // Paints page `page` (from 1) in the device's paint-area coordinates.
    void paintPage(QPainter& painter, int page);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Renders the document to a PDF file (replaced when it exists); a report
// stopped by `progress` leaves no file.
int RenderPdf(const Document& doc, const QString& path, const ProgressCallback& progress = {});

} // namespace lh::report
