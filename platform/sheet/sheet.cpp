/*
 * Worksheet keeps a sheet in memory: cell values in a map keyed by 1-based (row, column), lists of
 * number-format and fill ranges where a later entry overrides an earlier one, column widths and at
 * most one autofilter. Workbook owns its worksheets and checks their names. saveAs walks every
 * sheet through libxlsxwriter into a file in a private work folder, then hands that file to
 * PlaceFile to put it at the chosen path. Widths come only from setting them or from
 * autoFitColumns, which measures the cells present when it runs, so it belongs after the values
 * are set.
 */
#include "platform/sheet/sheet.h"

#include "platform/runtime/folderhandle.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lh::sheet {

namespace {

// Source name carried by every lh::Error raised here.
const QString kSource = QStringLiteral("Workbook");

// "Text" in any case becomes the workbook's text code "@"; any other code passes unchanged, so
// "0.00" stays "0.00".
QString formatCode(const QString& f)
{
    return f.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ? QStringLiteral("@") : f;
}

// A QDate and a QDateTime are both written as date cells; toDateTime turns a QDate into midnight
// of that day.
bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

QDateTime toDateTime(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

// Currency counts as a number, so it is written as a number cell and not as text.
bool isNumber(const QVariant& v)
{
    return lh::isNumberType(v) || v.typeId() == qMetaTypeId<lh::Currency>();
}

// A cell's text as the workbook keeps it: at most the 32,767 characters a
// cell holds; a text that reads as an escape (_x0041_) has its underscore
// escaped (_x005F_x0041_), or a reader would take it for the character it
// names; and the noncharacters U+FFFE and U+FFFF written as the escapes
// _xFFFE_ and _xFFFF_, the way the writer escapes control characters
// (_x0001_): no XML document may hold them as they are, and a workbook
// holding one could not be opened at all.
QByteArray cellText(const QString& text)
{
    // The lookahead matches only an underscore followed by x, four hex digits and a closing
    // underscore, so "_x0041_" is escaped while "_x41_" is left as it is.
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    // The text is cut to 32,767 characters before the escapes are added.
    QString t = text.left(32767);
    t.replace(escapeLike, QStringLiteral("_x005F_"));
    t.replace(QChar(0xFFFE), QLatin1String("_xFFFE_"));
    t.replace(QChar(0xFFFF), QLatin1String("_xFFFF_"));
    return t.toUtf8();
}

// A number no reader takes (not a number, an infinity) is written as the
// text that names it, never as a number cell.
QString nonFiniteText(double d)
{
    // NaN gives "NaN", a positive infinity "Infinity", and anything else reaching here
    // "-Infinity".
    return std::isnan(d) ? QStringLiteral("NaN") : d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

double toNumber(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<lh::Currency>())
        return v.value<lh::Currency>().toDouble();
    return v.toDouble();
}

} // namespace

// ---- Worksheet ------------------------------------------------------------------

void Worksheet::setName(const QString& name)
{
    // Passing this sheet keeps its own current name from counting as a duplicate, so renaming
    // "Sheet1" to "SHEET1" passes.
    const QString problem = wb_->nameProblem(name, this);
    if (!problem.isEmpty())
        throw lh::Error(kErrSheetName, kSource, problem);
    name_ = name;
}

void Worksheet::setValue(int row, int col, const QVariant& value)
{
    // Rows run from 1 to 1048576 and columns from 1 to 16384; anything outside raises subscript
    // out of range.
    if (row < 1 || col < 1 || row > 1048576 || col > 16384)
        throw lh::Error::subscriptOutOfRange(kSource);
    // An invalid or null value clears the cell instead of storing it.
    if (!value.isValid() || lh::IsNull(value)) {
        cells_.erase({row, col});
        return;
    }
    QVariant v = value;
    // A single leading apostrophe is dropped from text, so "'007" is stored as the text "007".
    if (v.typeId() == QMetaType::QString && v.toString().startsWith(QLatin1Char('\'')))
        v = v.toString().mid(1);
    cells_[{row, col}] = v;
}

QVariant Worksheet::value(int row, int col) const
{
    auto it = cells_.find({row, col});
    return it == cells_.end() ? QVariant() : it->second;
}

int Worksheet::lastRow() const
{
    // Only cells with values count, not formats or fills; an empty sheet gives 0.
    int r = 0;
    for (const auto& [k, v] : cells_)
        r = std::max(r, k.first);
    return r;
}

int Worksheet::lastColumn() const
{
    int c = 0;
    for (const auto& [k, v] : cells_)
        c = std::max(c, k.second);
    return c;
}

void Worksheet::setNumberFormat(int firstRow, int lastRow, int col, const QString& format)
{
    // Each call adds a one-column range at the end of the list, so it overrides earlier ranges
    // wherever they overlap.
    formats_.push_back({Range{firstRow, col, lastRow, col}, formatCode(format)});
}

QString Worksheet::numberFormat(int row, int col) const
{
    // The search runs newest first so the latest overlapping range wins; a cell outside every
    // range gets an empty code.
    for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
        if (it->first.contains(row, col))
            return it->second;
    return {};
}

void Worksheet::setInteriorColor(int row1, int col1, int row2, int col2, const QColor& color)
{
    // The corners are put in order, so (5,3)-(2,1) gives the same range as (2,1)-(5,3).
    fills_.push_back({Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)}, color});
}

QColor Worksheet::interiorColor(int row, int col) const
{
    for (auto it = fills_.rbegin(); it != fills_.rend(); ++it)
        if (it->first.contains(row, col))
            return it->second;
    return {};
}

QString Worksheet::displayText(const QVariant& v, const QString& format)
{
    // This is the text autoFitColumns measures. A date shows in Date form when its time is
    // midnight or the format is Date, and in SheetDateTime form otherwise; doubles keep 15
    // significant digits, so 0.1+0.2 shows as "0.3".
    if (!v.isValid() || lh::IsNull(v))
        return {};
    if (isDate(v)) {
        const QDateTime dt = toDateTime(v);
        return lh::Format(dt, dt.time() == QTime(0, 0) || format.compare(QLatin1String(lh::formats::Date), Qt::CaseInsensitive) == 0
                                  ? lh::formats::Date
                                  : lh::formats::SheetDateTime);
    }
    if (v.typeId() == qMetaTypeId<lh::Currency>())
        return v.value<lh::Currency>().toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == QMetaType::Double)
        return std::isfinite(v.toDouble()) ? QString::number(v.toDouble(), 'g', 15) : nonFiniteText(v.toDouble());
    return v.toString();
}

void Worksheet::autoFitColumns()
{
    std::map<int, int> longest;
    for (const auto& [k, v] : cells_) {
        // A cell of several lines is measured by its longest line.
        int len = 0;
        for (const QString& line : displayText(v, numberFormat(k.first, k.second)).split(QLatin1Char('\n')))
            len = std::max(len, int(line.size()));
        // Header cells with a filter button need room for it.
        if (hasFilter_ && k.first == filter_.r1 && filter_.contains(k.first, k.second))
            len += 2;
        longest[k.second] = std::max(longest[k.second], len);
    }
    for (const auto& [col, len] : longest)
        widths_[col] = std::min(255.0, std::max(2.0, len + 1.0));
}

double Worksheet::columnWidth(int col) const
{
    auto it = widths_.find(col);
    // A column with no width set reports the library's default width.
    return it == widths_.end() ? LXW_DEF_COL_WIDTH : it->second;
}

void Worksheet::setAutoFilter(int row1, int col1, int row2, int col2)
{
    // A sheet has one filter; a later call replaces the earlier one.
    hasFilter_ = true;
    filter_ = Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
}

// ---- Workbook -------------------------------------------------------------------

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

QString Workbook::nameProblem(const QString& name, const Worksheet* except) const
{
    // The checks run in order (length, forbidden characters, apostrophe at either end, names
    // already used, compared without case), and the first one that fails gives the message; an
    // acceptable name gives empty text.
    if (name.isEmpty() || name.size() > kMaxSheetNameLength)
        return QStringLiteral("A worksheet name must have 1 to 31 characters.");
    for (QChar ch : QStringLiteral("[]:*?/\\"))
        if (name.contains(ch))
            return QStringLiteral("A worksheet name may not contain any of these characters: [ ] : * ? / \\");
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("A worksheet name may not begin or end with an apostrophe.");
    for (const auto& s : sheets_)
        if (s.get() != except && s->name().compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("That worksheet name is already used.");
    return {};
}

Worksheet* Workbook::addWorksheet(const QString& name)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        throw lh::Error(kErrSheetName, kSource, problem);
    // The workbook owns the sheet; the pointer it returns lives as long as the workbook.
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, name)));
    return sheets_.back().get();
}

QList<Worksheet*> Workbook::worksheets() const
{
    QList<Worksheet*> out;
    for (const auto& s : sheets_)
        out.append(s.get());
    return out;
}

Worksheet* Workbook::worksheet(const QString& name) const
{
    // Returns the first sheet whose name matches without regard to case, or nullptr.
    for (const auto& s : sheets_)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

void Workbook::saveAs(const QString& path, const std::function<void(const QString&)>& beforeWriting) const
{
    // The writer opens its file by name: in a folder of the user's alone.
    const lh::PrivateWork work;
    if (!work.isOpen())
        throw lh::Error(75, kSource, QStringLiteral("Cannot create the workbook \"%1\": %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(work.error()))));
    const QString written = QStringLiteral("workbook.xlsx");
    const QByteArray file = QFile::encodeName(work.filePath(written));
    // The writer is given a fixed name inside the work folder, never the user's path.
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        throw lh::Error(75, kSource, QStringLiteral("Cannot create the workbook \"%1\".").arg(path));

    // One format per (number format, fill colour) pair.
    std::map<std::pair<QString, QRgb>, lxw_format*> cache;
    // Cells sharing a (number format, fill) pair share one writer format. With neither, the result
    // is nullptr, which leaves the writer's default format.
    auto formatFor = [&](const QString& num, const QColor& fill) -> lxw_format* {
        if (num.isEmpty() && !fill.isValid())
            return nullptr;
        const auto key = std::make_pair(num, fill.isValid() ? fill.rgb() : QRgb(0));
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb);
        if (!num.isEmpty())
            format_set_num_format(f, num.toUtf8().constData());
        if (fill.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // Alpha is dropped; the writer takes only the red, green and blue bytes.
            format_set_bg_color(f, lxw_color_t(fill.rgb() & 0xFFFFFF));
        }
        cache[key] = f;
        return f;
    };

    lxw_error err = LXW_NO_ERROR;
    for (const auto& s : sheets_) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s->name().toUtf8().constData());
        if (!ws) {
            // A sheet the writer refuses ends the loop with the error reported as a name already
            // used.
            err = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        // Column widths and the format of a column's empty cells.
        std::map<int, QString> colFormat;
        // Only c1 is used, since setNumberFormat makes one-column ranges; the last range given for
        // a column sets the format of that column's empty cells.
        for (const auto& [r, f] : s->formats_)
            colFormat[r.c1] = f;
        std::map<int, bool> cols;
        for (const auto& [c, w] : s->widths_)
            cols[c] = true;
        for (const auto& [c, f] : colFormat)
            cols[c] = true;
        // Every column with a width or a format is set; a column with only a format keeps the
        // default width. Columns become 0-based here.
        for (const auto& [c, unused] : cols) {
            auto cf = colFormat.find(c);
            worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), s->columnWidth(c),
                                 cf == colFormat.end() ? nullptr : formatFor(cf->second, QColor()));
        }
        // Every cell with a value or a colour.
        std::map<std::pair<int, int>, bool> used;
        // A cell inside a fill range is written even with no value, so a coloured empty cell keeps
        // its colour; a fill over rows 1..3 and columns 1..2 adds six cells.
        for (const auto& [k, v] : s->cells_)
            used[k] = true;
        for (const auto& [r, color] : s->fills_)
            for (int row = r.r1; row <= r.r2; ++row)
                for (int col = r.c1; col <= r.c2; ++col)
                    used[{row, col}] = true;
        for (const auto& [k, unused] : used) {
            const int row = k.first, col = k.second;
            const QVariant v = s->value(row, col);
            QString num = s->numberFormat(row, col);
            // A date with no format of its own gets Date or SheetDateTime, so it shows as a date
            // and not as a serial number.
            if (num.isEmpty() && isDate(v))
                num = QString::fromLatin1(toDateTime(v).time() == QTime(0, 0) ? lh::formats::Date : lh::formats::SheetDateTime);
            lxw_format* f = formatFor(num, s->interiorColor(row, col));
            const lxw_row_t r = lxw_row_t(row - 1);
            const lxw_col_t c = lxw_col_t(col - 1);
            // An invalid value here is a cell that only has a fill, written blank.
            if (!v.isValid()) {
                err = worksheet_write_blank(ws, r, c, f);
            } else if (isDate(v)) {
                const QDateTime dt = toDateTime(v);
                // Only whole seconds are written; milliseconds are dropped.
                lxw_datetime ld{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                                dt.time().minute(), double(dt.time().second())};
                err = worksheet_write_datetime(ws, r, c, &ld, f);
            } else if (v.typeId() == QMetaType::Bool) {
                err = worksheet_write_boolean(ws, r, c, v.toBool() ? 1 : 0, f);
            } else if (isNumber(v) && !std::isfinite(toNumber(v))) {
                err = worksheet_write_string(ws, r, c, nonFiniteText(toNumber(v)).toUtf8().constData(), f);
            } else if (isNumber(v)) {
                err = worksheet_write_number(ws, r, c, toNumber(v), f);
            } else {
                err = worksheet_write_string(ws, r, c, cellText(v.toString()).constData(), f);
            }
            // The first error stops this sheet and, through the check below, every later sheet.
            if (err != LXW_NO_ERROR)
                break;
        }
        if (err == LXW_NO_ERROR && s->hasFilter_)
            err = worksheet_autofilter(ws, lxw_row_t(s->filter_.r1 - 1), lxw_col_t(s->filter_.c1 - 1),
                                       lxw_row_t(s->filter_.r2 - 1), lxw_col_t(s->filter_.c2 - 1));
        if (err != LXW_NO_ERROR)
            break;
    }
    // With no sheets, one worksheet with the writer's default name is added before closing.
    if (sheets_.empty())
        workbook_add_worksheet(wb, nullptr);
    // The workbook is closed even after an error; a close error is reported only when nothing
    // failed before it.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR)
        throw lh::Error(75, kSource, QStringLiteral("Cannot write the workbook \"%1\": %2").arg(path, QString::fromUtf8(lxw_strerror(err))));

    // Put in its place for the clerk alone (a copy of the books' rows), over
    // what the clerk chose to replace.
    const lh::FolderHandle::File finished = work.folder().openFile(written);
    // replace lets the placed file go over an existing file at path; beforeWriting is passed on to
    // PlaceFile unchanged.
    lh::Placing how;
    how.replace = true;
    how.beforeWriting = beforeWriting;
    // When the finished file cannot be reopened, an empty Placed counts as not placed and raises
    // error 75.
    const lh::Placed placed = finished.isOpen() ? lh::PlaceFile(lh::MadeFile::Workbook, finished.handle(), path, std::nullopt, how)
                                                : lh::Placed{};
    // The message gives PlaceFile's reason when it has one, and otherwise says the path could not
    // be written.
    if (!placed.placed)
        throw lh::Error(75, kSource, QStringLiteral("The workbook was not saved: ") +
                                         (placed.why.isEmpty() ? QStringLiteral("\"%1\" could not be written.").arg(path) : placed.why));
}

} // namespace lh::sheet
