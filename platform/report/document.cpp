#include "platform/report/document.h"

#include "platform/runtime/madefiles.h"

#include "platform/runtime/error.h"
#include "platform/runtime/format.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lh::report {

QString MoneyText(lh::Currency amount) { return lh::Format(amount, MoneyFormat()); }

namespace {

const QString kSource = QStringLiteral("Report");

constexpr double kBodyPt = 9.0;
constexpr double kTitlePt = 14.0;
constexpr double kSmallestPt = 5.5;

QFont face(bool fixedPitch, double pt, bool bold = false)
{
    QFont f(fixedPitch ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
    f.setStyleHint(fixedPitch ? QFont::Monospace : QFont::SansSerif);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

// A date cell's value as the date formats take it.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    return v.toDateTime();
}

// An upper bound of a text's width in one face, found without laying the
// text out: the advances of its characters and the kerning of each pair
// of them, each measured once, with a margin for rounding (a part of the
// width and two device units a character) that no glyph's rounding or
// shaping exceeds. Only printable ASCII is bounded; other texts are measured.
class TextBound {
public:
    explicit TextBound(const QFontMetricsF& m)
        : m_(m), advance_(kChars), pair_(kChars * kChars, std::numeric_limits<double>::quiet_NaN())
    {
        for (int i = 0; i < kChars; ++i)
            advance_[i] = m_.horizontalAdvance(QString(QChar(char16_t(kFirst + i))));
    }

    std::optional<double> of(const QString& s)
    {
        double w = 0;
        int prev = -1;
        for (const QChar ch : s) {
            const int i = int(ch.unicode()) - kFirst;
            if (i < 0 || i >= kChars)
                return std::nullopt;
            w += advance_[i];
            if (prev >= 0)
                w += kerning(prev, i);
            prev = i;
        }
        return w * 1.02 + 2.0 * double(s.size());
    }

private:
    static constexpr int kFirst = 0x20, kChars = 0x7f - 0x20;

    double kerning(int a, int b)
    {
        double& k = pair_[a * kChars + b];
        if (std::isnan(k))
            {
            const QChar two[2] = {QChar(char16_t(kFirst + a)), QChar(char16_t(kFirst + b))};
            k = m_.horizontalAdvance(QString(two, 2)) - advance_[a] - advance_[b];
        }
        return k;
    }

    const QFontMetricsF& m_;
    std::vector<double> advance_;
    std::vector<double> pair_; // NaN until measured
};

// The length of a money cell's text, known without formatting it: within
// one section of the money format (positive, negative, or shown as zero)
// the length depends only on the number of whole-dollar digits once
// rounded to cents. Each such class is formatted once; an amount on a half
// cent (its rounding decides its class) answers -1 and is formatted.
class MoneyLengths {
public:
    qsizetype of(lh::Currency amount)
    {
        const qint64 units = amount.units();
        constexpr qint64 perCent = lh::Currency::Scale / 100;
        if (units == std::numeric_limits<qint64>::min() || units % perCent == perCent / 2 || -units % perCent == perCent / 2)
            return -1;
        const qint64 a = units < 0 ? -units : units;
        const qint64 cents = a / perCent + (a % perCent > perCent / 2 ? 1 : 0);
        int digits = 0;
        if (cents > 0)
            for (qint64 d = cents / 100; digits == 0 || d > 0; d /= 10)
                ++digits;
        const int section = units == 0 ? 0 : units > 0 ? 1 : 2;
        const int key = section * 100 + digits;
        auto it = lengths_.constFind(key);
        if (it == lengths_.constEnd())
            it = lengths_.insert(key, MoneyText(amount).size());
        return *it;
    }

private:
    QHash<int, qsizetype> lengths_;
};

// One thing painted on a page.
struct Op {
    enum Kind { Text, Rule } kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    Align align = Align::Left;
};

int qtAlign(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

QString countText(QString label, qint64 n) { return label.replace(QStringLiteral("{n}"), QString::number(n)); }

// Thrown inside the renderer when the progress callback asks to stop, and
// when the one page asked for is drawn.
struct Stopped {};
struct PageDone {};

// Lays the blocks out on pages of the device's paint area. A first pass
// counts the pages without keeping anything drawn; the second lays each
// page out again and paints it, with its heading and footer, before it
// goes on to the next. Only one page's drawing is held at a time.
class Renderer {
public:
    Renderer(const Document& doc, QPagedPaintDevice* dev, const ProgressCallback& progress)
        : doc_(doc), dev_(dev), progress_(progress)
    {
        width_ = dev_->width();
        height_ = dev_->height();
        body_ = face(false, kBodyPt);
        bold_ = face(false, kBodyPt, true);
        title_ = face(false, kTitlePt, true);
        bodyH_ = lineHeight(body_);
        const double titleH = lineHeight(title_);
        headH_ = titleH + std::max<qsizetype>(1, doc_.headingLines.size()) * bodyH_ + bodyH_ * 0.8;
        footH_ = bodyH_ * 1.6;
        top_ = headH_;
        bottom_ = height_ - footH_;
    }

    // The number of pages; 0 when stopped.
    int count()
    {
        try {
            painter_ = nullptr;
            run();
            return pageNo_;
        } catch (const Stopped&) {
            return 0;
        }
    }

    // Paints the pages counted; false when stopped.
    bool paint(QPainter& p, int pages)
    {
        try {
            painter_ = &p;
            only_ = 0;
            pages_ = pages;
            run();
            return true;
        } catch (const Stopped&) {
            return false;
        }
    }

    // Paints one page of those counted: the pages before it are laid out
    // again without drawing (the table geometry is kept from the count),
    // and the layout stops after it.
    void paintPage(QPainter& p, int page, int pages)
    {
        try {
            painter_ = &p;
            only_ = page;
            pages_ = pages;
            run();
        } catch (const PageDone&) {
        }
        painter_ = nullptr;
        only_ = 0;
        ops_.clear();
    }

private:
    struct TableGeometry {
        QFont text, textBold, mono, monoBold;
        double rowH = 0, pad = 0;
        QList<double> w, x;
        qsizetype firstSum = 0;
        QList<lh::Currency> total; // of every row
    };
    struct Deferred {
        const Table* table;
        qsizetype from;
    };

    bool drawing() const { return painter_ != nullptr && (only_ == 0 || pageNo_ == only_); }

    void tell(Progress::Stage stage, qint64 done, qint64 total)
    {
        if (progress_ && !progress_(Progress{stage, done, total}))
            throw Stopped{};
    }

    void run()
    {
        pageNo_ = 1;
        ops_.clear();
        deferred_.clear();
        y_ = top_;
        for (qsizetype i = 0; i < doc_.blocks.size(); ++i) {
            const Block& b = doc_.blocks[i];
            if (const auto* t = std::get_if<TextLine>(&b))
                text(*t);
            else if (const auto* f = std::get_if<FieldLine>(&b))
                field(*f);
            else if (const auto* tb = std::get_if<Table>(&b))
                table(*tb, 0, false, i + 1 == doc_.blocks.size() || std::holds_alternative<PageBreak>(doc_.blocks[i + 1]));
            else if (const auto* s = std::get_if<Space>(&b))
                y_ = std::min(bottom_, y_ + s->lines * bodyH_);
            else if (std::holds_alternative<PageBreak>(b))
                newPage();
        }
        // What did not fit where its table started.
        for (qsizetype i = 0; i < deferred_.size(); ++i) {
            newPage();
            table(*deferred_[i].table, deferred_[i].from, true, false);
        }
        endPage();
    }

    double lineHeight(const QFont& f) const { return QFontMetricsF(f, dev_).height() * 1.18; }
    double textWidth(const QFont& f, const QString& s) const { return QFontMetricsF(f, dev_).horizontalAdvance(s); }

    // The page laid out is done: counted, or painted with its heading.
    void endPage()
    {
        if (drawing()) {
            if (only_ == 0 && pageNo_ > 1 && !dev_->newPage())
                throw lh::Error(75, kSource, QStringLiteral("The report could not start a new page."));
            heading(*painter_, pageNo_, pages_);
            // Each face once per page: the drawing a preview keeps of every
            // page holds a font change per change, not per text.
            // (The face's key is made once per text: made in each
            // comparison, it was most of the time a page took to draw.)
            std::vector<std::pair<QString, qsizetype>> order;
            order.reserve(size_t(ops_.size()));
            for (qsizetype i = 0; i < ops_.size(); ++i)
                order.emplace_back(ops_[i].font.key(), i);
            std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::optional<QFont> current;
            for (const auto& [key, i] : order) {
                const Op& op = ops_[i];
                if (op.kind == Op::Text && (!current || !(*current == op.font))) {
                    painter_->setFont(op.font);
                    current = op.font;
                }
                draw(*painter_, op);
            }
            ops_.clear();
            if (only_ != 0)
                throw PageDone{};
            tell(Progress::Printing, pageNo_, pages_);
        } else if (only_ == 0) {
            tell(Progress::LayingOut, pageNo_, 0);
        }
    }

    void newPage()
    {
        endPage();
        ++pageNo_;
        y_ = top_;
    }

    void ensure(double h)
    {
        if (y_ + h > bottom_ && y_ > top_)
            newPage();
    }

    void put(const QRectF& r, const QString& s, const QFont& f, Align a = Align::Left)
    {
        if (drawing())
            ops_.append(Op{Op::Text, r, s, f, a});
    }

    void rule(double y, double x0, double x1)
    {
        if (!drawing())
            return;
        Op op;
        op.kind = Op::Rule;
        op.rect = QRectF(QPointF(x0, y), QPointF(x1, y));
        ops_.append(op);
    }

    void text(const TextLine& t)
    {
        const QFont& f = t.style == TextLine::Large ? title_ : t.style == TextLine::Bold ? bold_ : body_;
        const double h = t.style == TextLine::Large ? lineHeight(title_) : bodyH_;
        ensure(h);
        put(QRectF(0, y_, width_, h), t.text, f);
        y_ += h;
    }

    void field(const FieldLine& l)
    {
        ensure(bodyH_);
        const QFont& f = l.bold ? bold_ : body_;
        const double labelW = std::max(width_ * 0.3, textWidth(f, l.label) + bodyH_);
        put(QRectF(0, y_, labelW, bodyH_), l.label, f);
        put(QRectF(labelW, y_, width_ - labelW, bodyH_), l.value, f);
        y_ += bodyH_;
    }

    static QString cellText(const Column& c, const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (c.money)
            return MoneyText(v.value<lh::Currency>());
        if (!c.dateFormat.isEmpty())
            return lh::Format(dateTimeOf(v), c.dateFormat);
        return v.toString();
    }

    static void addSums(const Table& t, const QVariantList& row, QList<lh::Currency>& sums)
    {
        for (qsizetype c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].summed && c < row.size() && row[c].isValid())
                sums[c] += row[c].value<lh::Currency>();
    }

    // Each column's texts that may be its widest: the widest few cells at
    // the body size (kWidestKept, told apart by their text), read once over
    // every row; also the total of every row. A smaller size of the same
    // faces keeps them the widest, so a table is read once whatever the
    // number of sizes tried. A fixed-pitch face's ASCII text is as wide as
    // its number of characters: such cells are not measured one by one.
    // Once the widest few are found, a cell is measured only when it may be
    // wider than the narrowest of them: a text's width is bounded from its
    // characters (TextBound), and a money cell's length is known from its
    // sign and its number of whole dollars (MoneyLengths) without its text;
    // a date column formats each distinct date once. A cell that may be
    // wider is formatted and measured as it prints, so the columns come out
    // as if every cell were measured.
    static constexpr int kWidestKept = 8;
    QList<QStringList> widestCells(const Table& t, QList<lh::Currency>* total)
    {
        const QFontMetricsF textM(face(false, kBodyPt), dev_), monoM(face(true, kBodyPt), dev_);
        const bool monoEven = monoM.horizontalAdvance(QLatin1Char('i')) == monoM.horizontalAdvance(QLatin1Char('W')) &&
                              monoM.horizontalAdvance(QLatin1Char('0')) == monoM.horizontalAdvance(QLatin1Char('W'));
        QHash<qsizetype, double> monoByLength;
        auto monoWidth = [&](qsizetype length) {
            auto it = monoByLength.constFind(length);
            if (it == monoByLength.constEnd())
                it = monoByLength.insert(length, monoM.horizontalAdvance(QString(length, QLatin1Char('0'))));
            return *it;
        };
        QHash<QString, double> textWidths;
        auto widthOf = [&](bool fixed, const QString& s) {
            if (fixed) {
                bool ascii = monoEven;
                for (qsizetype i = 0; ascii && i < s.size(); ++i)
                    ascii = s.at(i).unicode() >= 0x20 && s.at(i).unicode() < 0x7f;
                return ascii ? monoWidth(s.size()) : monoM.horizontalAdvance(s);
            }
            auto it = textWidths.constFind(s);
            if (it == textWidths.constEnd()) {
                if (textWidths.size() > 4096)
                    textWidths.clear();
                it = textWidths.insert(s, textM.horizontalAdvance(s));
            }
            return *it;
        };
        TextBound textBound(textM);
        MoneyLengths moneyLengths;
        QHash<QDateTime, QString> dateTexts;
        auto dateText = [&](const Column& col, const QVariant& v) {
            if (!v.isValid() || v.isNull())
                return QString();
            const QDateTime d = dateTimeOf(v);
            auto it = dateTexts.constFind(d);
            if (it == dateTexts.constEnd()) {
                if (dateTexts.size() > 4096)
                    dateTexts.clear();
                it = dateTexts.insert(d, lh::Format(d, col.dateFormat));
            }
            return *it;
        };
        struct Kept {
            double width;
            QString text;
        };
        QList<QList<Kept>> kept(t.columns.size());
        QList<lh::Currency> sums(t.columns.size());
        const qsizetype n = t.size();
        for (qsizetype r = 0; r < n; ++r) {
            const QVariantList row = t.row(r);
            for (qsizetype c = 0; c < t.columns.size() && c < row.size(); ++c) {
                const Column& col = t.columns[c];
                const bool fixed = col.money || col.fixedPitch;
                QList<Kept>& k = kept[c];
                const bool full = k.size() >= kWidestKept;
                // No wider than the narrowest kept: not kept, whatever its text.
                auto narrower = [&](double bound) { return full && bound <= k.last().width; };
                QString s;
                if (col.money) {
                    if (full && monoEven && row[c].isValid() && !row[c].isNull()) {
                        const qsizetype length = moneyLengths.of(row[c].value<lh::Currency>());
                        if (length >= 0 && narrower(monoWidth(length)))
                            continue;
                    }
                    s = cellText(col, row[c]);
                } else if (!col.dateFormat.isEmpty()) {
                    s = dateText(col, row[c]);
                } else {
                    s = cellText(col, row[c]);
                    if (!fixed && full) {
                        const std::optional<double> bound = textBound.of(s);
                        if (bound && narrower(*bound))
                            continue;
                    }
                }
                // Until kWidestKept texts are kept every text seen is, so a
                // column of a few texts (a period, Y or N) finds its own there.
                const auto seen = [&] { return std::any_of(k.cbegin(), k.cend(), [&](const Kept& e) { return e.text == s; }); };
                if (!full && seen())
                    continue;
                const double w = widthOf(fixed, s);
                if (narrower(w))
                    continue;
                if (full && seen())
                    continue;
                k.insert(std::upper_bound(k.begin(), k.end(), w, [](double x, const Kept& e) { return x > e.width; }) - k.begin(),
                         Kept{w, s});
                if (k.size() > kWidestKept)
                    k.removeLast();
            }
            addSums(t, row, sums);
            if (r % 2000 == 1999)
                tell(Progress::Measuring, r + 1, n);
        }
        if (total)
            *total = sums;
        QList<QStringList> out(t.columns.size());
        for (qsizetype c = 0; c < kept.size(); ++c)
            for (const Kept& e : std::as_const(kept[c]))
                out[c] << e.text;
        return out;
    }

    // The widest text of each column at a size (captions, cells, total),
    // padded.
    QList<double> naturalWidths(const Table& t, double pt, const QList<QStringList>& widest, const QList<lh::Currency>& sums)
    {
        const QFont text = face(false, pt), textBold = face(false, pt, true), mono = face(true, pt), monoBold = face(true, pt, true);
        const QFontMetricsF textM(text, dev_), monoM(mono, dev_), boldM(textBold, dev_), monoBoldM(monoBold, dev_);
        const double rowH = std::max(lineHeight(text), lineHeight(mono));
        QList<double> w(t.columns.size(), 0.0);
        for (qsizetype c = 0; c < t.columns.size(); ++c) {
            const Column& col = t.columns[c];
            w[c] = boldM.horizontalAdvance(col.caption);
            for (const QString& s : widest[c])
                w[c] = std::max(w[c], (col.money || col.fixedPitch ? monoM : textM).horizontalAdvance(s));
            if (col.summed)
                w[c] = std::max(w[c], monoBoldM.horizontalAdvance(MoneyText(sums[c])));
            w[c] += rowH * 0.5;
        }
        return w;
    }

    // The height of a full page of the table's rows at a size: rowsPerPage
    // rows and its fixed lines (the captions, the subtotal, the total, and
    // one line to spare). The table's size is made small enough for it to
    // fit a page.
    double fullPageHeight(const Table& t, double pt) const
    {
        const double rowH = std::max(lineHeight(face(false, pt)), lineHeight(face(true, pt)));
        const double fixedLines =
            2 + (t.caption.isEmpty() ? 0 : 1) + (t.pageSubtotalLabel.isEmpty() ? 0 : 1) + (t.totalLabel.isEmpty() ? 0 : 1);
        return (t.rowsPerPage + fixedLines) * rowH;
    }

    // Whether a row starts a new page of the table by itself: the stored
    // page changes, or the page holds rowsPerPage rows already.
    static bool startsPage(const Table& t, qsizetype r, qsizetype pageStart)
    {
        const bool keyChange = r > pageStart && r < t.pageKeys.size() && t.pageKeys[r] != t.pageKeys[r - 1];
        const bool full = t.rowsPerPage > 0 && r - pageStart >= t.rowsPerPage;
        return keyChange || full;
    }

    // Whether the table's pages can be counted without its font and columns
    // (so without reading its rows): it starts at the top of a page after
    // the first, nothing follows it on its last page (a page break or the
    // document's end), and a full page of its rows fits whatever size its
    // columns ask for (even the smallest, where geometry() stops shrinking;
    // above it, geometry() shrinks until a full page fits, with a line to
    // spare within its 0.1 % tolerance). Then only startsPage() breaks its
    // pages: rowsPerPage rows and every line around them always have room.
    // A table on page 1 is measured as its pages are counted, under the
    // progress the count tells: the first page shown draws it anyway. One
    // further on is measured when a page of it is first drawn.
    bool fillsItsPages(const Table& t, bool endsPage) const
    {
        constexpr int kMostLines = 900; // a line is more than the 0.1 % tolerance of a page
        return endsPage && pageNo_ > 1 && y_ == top_ && t.rowsPerPage > 0 && t.rowsPerPage < kMostLines &&
               t.continuedCaption.isEmpty() && fullPageHeight(t, kSmallestPt) <= bottom_ - top_;
    }

    // The table's font and columns, worked out once for both passes: a font
    // small enough for the columns to fit across the page and for a full
    // page of rows (rowsPerPage) to fit down it.
    const TableGeometry& geometry(const Table& t)
    {
        auto found = geometry_.find(&t);
        if (found != geometry_.end())
            return *found;
        TableGeometry g;
        double pt = kBodyPt;
        const QList<QStringList> widest = widestCells(t, &g.total);
        QList<double> w = naturalWidths(t, pt, widest, g.total);
        for (int i = 0;; ++i) {
            double total = 0;
            for (double x : w)
                total += x;
            double need = 1.0;
            if (total > width_)
                need = width_ / total;
            double rowsNeed = 1.0;
            if (t.rowsPerPage > 0) {
                const double rowsH = fullPageHeight(t, pt);
                if (rowsH > bottom_ - top_)
                    rowsNeed = (bottom_ - top_) / rowsH;
            }
            need = std::min(need, rowsNeed);
            if (need >= 0.999 || pt <= kSmallestPt)
                break;
            // Six sizes at most, but never one at which a full page of rows
            // does not fit: the pages are counted on that (fillsItsPages).
            if (i >= 6 && rowsNeed >= 0.999)
                break;
            pt = std::max(kSmallestPt, pt * need * 0.98);
            w = naturalWidths(t, pt, widest, g.total);
        }
        g.text = face(false, pt);
        g.textBold = face(false, pt, true);
        g.mono = face(true, pt);
        g.monoBold = face(true, pt, true);
        g.rowH = std::max(lineHeight(g.text), lineHeight(g.mono));
        // Columns share what is left of the page width; when they still do
        // not fit, the text columns give way (their cells are shortened).
        double total = 0, textTotal = 0;
        for (qsizetype c = 0; c < w.size(); ++c) {
            total += w[c];
            if (!t.columns[c].money)
                textTotal += w[c];
        }
        if (total < width_) {
            const double extra = (width_ - total) / w.size();
            for (double& x : w)
                x += extra;
        } else if (total > width_ && textTotal > 0) {
            const double cut = std::min(textTotal * 0.9, total - width_);
            for (qsizetype c = 0; c < w.size(); ++c)
                if (!t.columns[c].money)
                    w[c] -= cut * w[c] / textTotal;
        }
        g.w = w;
        g.x = QList<double>(w.size(), 0.0);
        for (qsizetype c = 1; c < w.size(); ++c)
            g.x[c] = g.x[c - 1] + w[c - 1];
        g.pad = g.rowH * 0.25;
        g.firstSum = w.size();
        for (qsizetype c = 0; c < w.size(); ++c)
            if (t.columns[c].summed) {
                g.firstSum = c;
                break;
            }
        return *geometry_.insert(&t, g);
    }

    // Lays the table's rows from `from` out; `continued` for the part of a
    // table that keeps to its first page, carried to the end.
    void table(const Table& t, qsizetype from, bool continued, bool endsPage)
    {
        if (t.columns.isEmpty())
            return;
        const qsizetype n = t.size();
        if (!painter_ && !continued && fillsItsPages(t, endsPage)) {
            // Counting the pages: the rows are not read (their columns are
            // measured when a page of them is drawn).
            for (qsizetype r = from + 1, pageStart = from; r < n; ++r)
                if (startsPage(t, r, pageStart)) {
                    newPage();
                    pageStart = r;
                }
            return;
        }
        const TableGeometry& g = geometry(t);
        const QList<double>& w = g.w;
        const QList<double>& x = g.x;
        const double pad = g.pad, rowH = g.rowH;
        const QString caption = continued ? t.continuedCaption : t.caption;
        const bool keepsToPage = !continued && !t.continuedCaption.isEmpty();

        auto columnHeads = [&] {
            if (!caption.isEmpty()) {
                put(QRectF(0, y_, width_, rowH), caption, g.textBold);
                y_ += rowH;
            }
            for (qsizetype c = 0; c < w.size(); ++c)
                put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, rowH), t.columns[c].caption, g.textBold, t.columns[c].align);
            y_ += rowH;
            rule(y_, 0, width_);
        };
        auto sumLine = [&](const QString& label, qint64 rows, const QList<lh::Currency>& s) {
            rule(y_, 0, width_);
            const double labelW = g.firstSum < w.size() ? x[g.firstSum] : width_;
            put(QRectF(pad, y_, labelW - 2 * pad, rowH), countText(label, rows), g.textBold);
            for (qsizetype c = g.firstSum; c < w.size(); ++c)
                if (t.columns[c].summed)
                    put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, rowH), MoneyText(s[c]), g.monoBold, t.columns[c].align);
            y_ += rowH;
        };

        const double headH = rowH * (caption.isEmpty() ? 1 : 2);
        const double subH = t.pageSubtotalLabel.isEmpty() ? 0 : rowH;
        const double totH = t.totalLabel.isEmpty() ? 0 : rowH;
        const double noteH = keepsToPage ? bodyH_ : 0;
        const QFontMetricsF textM(g.text, dev_);
        ensure(headH + rowH + subH + noteH);
        columnHeads();
        qsizetype pageStart = from;
        QList<lh::Currency> pageSums(t.columns.size());
        for (qsizetype r = from; r < n; ++r) {
            const bool last = r == n - 1;
            const bool noRoom = r > pageStart && y_ + rowH + subH + noteH + (last ? totH : 0) > bottom_;
            const bool breaks = startsPage(t, r, pageStart) || noRoom;
            if (keepsToPage && breaks) {
                // The rest goes after the document's last block.
                put(QRectF(0, y_, width_, bodyH_), t.continuedNote, body_);
                y_ += bodyH_;
                deferred_.append({&t, r});
                return;
            }
            if (breaks) {
                if (subH > 0)
                    sumLine(t.pageSubtotalLabel, r - pageStart, pageSums);
                newPage();
                columnHeads();
                pageStart = r;
                pageSums = QList<lh::Currency>(t.columns.size());
            }
            // Only the drawing pass needs the row itself.
            if (drawing()) {
                const QVariantList row = t.row(r);
                addSums(t, row, pageSums);
                for (qsizetype c = 0; c < w.size(); ++c) {
                    const Column& col = t.columns[c];
                    const QFont& cf = (col.money || col.fixedPitch) ? g.mono : g.text;
                    QString s = c < row.size() ? cellText(col, row[c]) : QString();
                    if (!col.money && !col.fixedPitch)
                        s = textM.elidedText(s, Qt::ElideRight, std::max(1.0, w[c] - 2 * pad));
                    put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, rowH), s, cf, col.align);
                }
            }
            y_ += rowH;
        }
        if (subH > 0)
            sumLine(t.pageSubtotalLabel, n - pageStart, pageSums);
        if (totH > 0) {
            ensure(totH);
            sumLine(t.totalLabel, n, g.total);
        }
        y_ += bodyH_ * 0.5;
    }

    void heading(QPainter& p, int n, int m)
    {
        const double titleH = lineHeight(title_);
        const QString pageText = QStringLiteral("Page %1 of %2").arg(n).arg(m);
        const QString dateText = doc_.printingDate.isEmpty() ? QString() : QStringLiteral("Printed %1").arg(doc_.printingDate);
        const double rightW = std::max(textWidth(body_, pageText), textWidth(body_, dateText)) + bodyH_;
        const double leftW = width_ - rightW;
        p.setFont(title_);
        p.drawText(QRectF(0, 0, leftW, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title_, dev_).elidedText(doc_.title, Qt::ElideRight, leftW));
        p.setFont(body_);
        p.drawText(QRectF(leftW, 0, rightW, titleH), Qt::AlignRight | Qt::AlignVCenter, pageText);
        double y = titleH;
        p.drawText(QRectF(leftW, y, rightW, bodyH_), Qt::AlignRight | Qt::AlignVCenter, dateText);
        for (const QString& line : doc_.headingLines) {
            p.drawText(QRectF(0, y, leftW, bodyH_), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(body_, dev_).elidedText(line, Qt::ElideRight, leftW));
            y += bodyH_;
        }
        const double ruleY = headH_ - bodyH_ * 0.5;
        p.drawLine(QPointF(0, ruleY), QPointF(width_, ruleY));
        const double footY = height_ - bodyH_;
        p.drawLine(QPointF(0, footY - bodyH_ * 0.3), QPointF(width_, footY - bodyH_ * 0.3));
        p.drawText(QRectF(0, footY, width_, bodyH_), Qt::AlignLeft | Qt::AlignVCenter, doc_.footer);
    }

    void draw(QPainter& p, const Op& op)
    {
        if (op.kind == Op::Rule) {
            p.drawLine(op.rect.topLeft(), op.rect.bottomRight());
            return;
        }
        p.drawText(op.rect, qtAlign(op.align) | Qt::AlignVCenter, op.text);
    }

    const Document& doc_;
    QPagedPaintDevice* dev_;
    const ProgressCallback& progress_;
    QFont body_, bold_, title_;
    double width_ = 0, height_ = 0, bodyH_ = 0, headH_ = 0, footH_ = 0, top_ = 0, bottom_ = 0;
    double y_ = 0;
    int pageNo_ = 1;
    int pages_ = 0;
    int only_ = 0; // the one page to draw (0: every page)
    QPainter* painter_ = nullptr;
    QList<Op> ops_; // the page being laid out, while drawing
    QList<Deferred> deferred_;
    QHash<const Table*, TableGeometry> geometry_;
};

// Letter portrait with half-inch margins, every report's page.
void setLetter(QPagedPaintDevice* device)
{
    const QMarginsF margins(36, 36, 36, 36);
    const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, margins, QPageLayout::Point);
    if (!device->pageLayout().isEquivalentTo(letter))
        device->setPageLayout(letter);
}

} // namespace

int Render(const Document& doc, QPagedPaintDevice* device, const ProgressCallback& progress)
{
    if (!device)
        throw lh::Error::objectNotSet(kSource);
    setLetter(device);
    Renderer r(doc, device, progress);
    const int pages = r.count();
    if (pages == 0)
        return 0;
    QPainter p;
    if (!p.begin(device))
        throw lh::Error(75, kSource, QStringLiteral("The report could not be printed: the output could not be opened."));
    const bool done = r.paint(p, pages);
    p.end();
    return done ? pages : 0;
}

struct PagedDocument::Impl {
    Impl(const Document& doc, QPagedPaintDevice* device, const ProgressCallback& progress)
        : progress(progress), renderer(doc, device, this->progress)
    {
    }
    ProgressCallback progress;
    Renderer renderer;
    int pages = 0;
};

PagedDocument::PagedDocument(const Document& doc, QPagedPaintDevice* device, const ProgressCallback& progress)
{
    if (!device)
        throw lh::Error::objectNotSet(kSource);
    setLetter(device);
    d_ = std::make_unique<Impl>(doc, device, progress);
    d_->pages = d_->renderer.count();
    // Later pages are drawn without telling anyone.
    d_->progress = {};
}

PagedDocument::~PagedDocument() = default;

int PagedDocument::pageCount() const { return d_->pages; }

void PagedDocument::paintPage(QPainter& painter, int page)
{
    if (page >= 1 && page <= d_->pages)
        d_->renderer.paintPage(painter, page, d_->pages);
}

int RenderPdf(const Document& doc, const QString& path, const ProgressCallback& progress)
{
    int pages = 0;
    // Made for the clerk alone (what a report shows is the books'), over
    // what the clerk chose to replace.
    const lh::MadeNew made = lh::MakeFile(lh::MadeFile::ReportPdf, path, std::nullopt, true);
    {
        QFile file;
        if (made.fd < 0 || !file.open(made.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            throw lh::Error(75, QStringLiteral("Report"), QStringLiteral("Cannot create the file \"%1\".").arg(path));
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(doc.footer);
        writer.setTitle(doc.title);
        pages = Render(doc, &writer, progress);
    }
    if (pages == 0)
        lh::RemoveMadeFile(path, made.facts);
    return pages;
}

} // namespace lh::report
