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

#include "platform/runtime/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <variant>

class QPagedPaintDevice;

namespace lh::report {

// Money as every report prints it.
inline QString MoneyFormat() { return QStringLiteral("$ ###,##0.00;($ ###,##0.00);$ 0.00;$ 0.00"); }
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
};

struct Table {
    QList<Column> columns;
    // One value per column: text for text columns, lh::Currency for money columns.
    QList<QVariantList> rows;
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
// Returns the number of pages. Throws lh::Error when the device cannot be
// painted on (a PDF file that cannot be written).
int Render(const Document& doc, QPagedPaintDevice* device);

// Renders the document to a PDF file (replaced when it exists).
int RenderPdf(const Document& doc, const QString& path);

} // namespace lh::report
