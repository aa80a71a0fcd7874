#include "platform/report/document.h"

#include "platform/runtime/error.h"
#include "platform/runtime/format.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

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

// One thing painted on a page.
struct Op {
    enum Kind { Text, Rule } kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    Align align = Align::Left;
};

using Page = QList<Op>;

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

// Lays the blocks out on pages of the device's paint area, then paints each
// page with its heading and footer once the number of pages is known.
class Renderer {
public:
    Renderer(const Document& doc, QPagedPaintDevice* dev) : doc_(doc), dev_(dev)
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

    QList<Page> layout()
    {
        pages_ = {Page{}};
        y_ = top_;
        for (const Block& b : doc_.blocks) {
            if (const auto* t = std::get_if<TextLine>(&b))
                text(*t);
            else if (const auto* f = std::get_if<FieldLine>(&b))
                field(*f);
            else if (const auto* tb = std::get_if<Table>(&b))
                table(*tb);
            else if (const auto* s = std::get_if<Space>(&b))
                y_ = std::min(bottom_, y_ + s->lines * bodyH_);
            else if (std::holds_alternative<PageBreak>(b))
                newPage();
        }
        return pages_;
    }

    void paint(QPainter& p, const QList<Page>& pages)
    {
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0 && !dev_->newPage())
                throw lh::Error(75, kSource, QStringLiteral("The report could not start a new page."));
            heading(p, i + 1, int(pages.size()));
            for (const Op& op : pages[i])
                draw(p, op);
        }
    }

private:
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, dev_).height() * 1.18; }
    double textWidth(const QFont& f, const QString& s) const { return QFontMetricsF(f, dev_).horizontalAdvance(s); }

    Page& page() { return pages_.last(); }

    void newPage()
    {
        pages_.append(Page{});
        y_ = top_;
    }

    void ensure(double h)
    {
        if (y_ + h > bottom_ && y_ > top_)
            newPage();
    }

    void put(const QRectF& r, const QString& s, const QFont& f, Align a = Align::Left)
    {
        page().append(Op{Op::Text, r, s, f, a});
    }

    void rule(double y, double x0, double x1)
    {
        Op op;
        op.kind = Op::Rule;
        op.rect = QRectF(QPointF(x0, y), QPointF(x1, y));
        page().append(op);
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

    struct TableFonts {
        QFont text, textBold, mono, monoBold;
        double rowH = 0;
    };

    TableFonts tableFonts(double pt) const
    {
        TableFonts t{face(false, pt), face(false, pt, true), face(true, pt), face(true, pt, true), 0};
        t.rowH = std::max(lineHeight(t.text), lineHeight(t.mono));
        return t;
    }

    QString cellText(const Column& c, const QVariant& v) const
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (c.money)
            return MoneyText(v.value<lh::Currency>());
        return v.toString();
    }

    static QList<lh::Currency> sums(const Table& t, qsizetype from, qsizetype to)
    {
        QList<lh::Currency> s(t.columns.size());
        for (qsizetype r = from; r < to; ++r)
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                if (t.columns[c].summed && c < t.rows[r].size() && t.rows[r][c].isValid())
                    s[c] += t.rows[r][c].value<lh::Currency>();
        return s;
    }

    QList<double> naturalWidths(const Table& t, const TableFonts& f) const
    {
        const double pad = f.rowH * 0.5;
        QList<double> w(t.columns.size(), 0.0);
        for (qsizetype c = 0; c < t.columns.size(); ++c) {
            const Column& col = t.columns[c];
            const QFont& cf = (col.money || col.fixedPitch) ? f.mono : f.text;
            const QFont& bf = (col.money || col.fixedPitch) ? f.monoBold : f.textBold;
            w[c] = textWidth(f.textBold, col.caption);
            for (const QVariantList& row : t.rows)
                if (c < row.size())
                    w[c] = std::max(w[c], textWidth(cf, cellText(col, row[c])));
            if (col.summed) {
                const auto all = sums(t, 0, t.rows.size());
                w[c] = std::max(w[c], textWidth(bf, MoneyText(all[c])));
            }
            w[c] += pad;
        }
        return w;
    }

    void table(const Table& t)
    {
        if (t.columns.isEmpty())
            return;
        // The font: small enough for the columns to fit across the page and
        // for a full page of rows (rowsPerPage) to fit down it.
        double pt = kBodyPt;
        TableFonts f = tableFonts(pt);
        QList<double> w = naturalWidths(t, f);
        for (int i = 0; i < 6; ++i) {
            double total = 0;
            for (double x : w)
                total += x;
            double need = 1.0;
            if (total > width_)
                need = width_ / total;
            if (t.rowsPerPage > 0) {
                const double fixedLines = 2 + (t.caption.isEmpty() ? 0 : 1) + (t.pageSubtotalLabel.isEmpty() ? 0 : 1) +
                                          (t.totalLabel.isEmpty() ? 0 : 1);
                const double room = bottom_ - top_;
                const double rowsH = (t.rowsPerPage + fixedLines) * f.rowH;
                if (rowsH > room)
                    need = std::min(need, room / rowsH);
            }
            if (need >= 0.999 || pt <= kSmallestPt)
                break;
            pt = std::max(kSmallestPt, pt * need * 0.98);
            f = tableFonts(pt);
            w = naturalWidths(t, f);
        }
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
        QList<double> x(w.size(), 0.0);
        for (qsizetype c = 1; c < w.size(); ++c)
            x[c] = x[c - 1] + w[c - 1];
        const double pad = f.rowH * 0.25;

        auto columnHeads = [&] {
            if (!t.caption.isEmpty()) {
                put(QRectF(0, y_, width_, f.rowH), t.caption, f.textBold);
                y_ += f.rowH;
            }
            for (qsizetype c = 0; c < w.size(); ++c)
                put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, f.rowH), t.columns[c].caption, f.textBold, t.columns[c].align);
            y_ += f.rowH;
            rule(y_, 0, width_);
        };
        auto sumLine = [&](const QString& label, qsizetype from, qsizetype to) {
            const QList<lh::Currency> s = sums(t, from, to);
            rule(y_, 0, width_);
            qsizetype firstSum = w.size();
            for (qsizetype c = 0; c < w.size(); ++c)
                if (t.columns[c].summed) {
                    firstSum = c;
                    break;
                }
            const double labelW = firstSum < w.size() ? x[firstSum] : width_;
            put(QRectF(pad, y_, labelW - 2 * pad, f.rowH), countText(label, to - from), f.textBold);
            for (qsizetype c = firstSum; c < w.size(); ++c)
                if (t.columns[c].summed)
                    put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, f.rowH), MoneyText(s[c]), f.monoBold, t.columns[c].align);
            y_ += f.rowH;
        };

        const double headH = f.rowH * (t.caption.isEmpty() ? 1 : 2);
        const double subH = t.pageSubtotalLabel.isEmpty() ? 0 : f.rowH;
        const double totH = t.totalLabel.isEmpty() ? 0 : f.rowH;
        ensure(headH + f.rowH + subH);
        columnHeads();
        qsizetype pageStart = 0;
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            const bool keyChange = r > pageStart && r < t.pageKeys.size() && t.pageKeys[r] != t.pageKeys[r - 1];
            const bool full = t.rowsPerPage > 0 && r - pageStart >= t.rowsPerPage;
            const bool last = r == t.rows.size() - 1;
            const bool noRoom = r > pageStart && y_ + f.rowH + subH + (last ? totH : 0) > bottom_;
            if (keyChange || full || noRoom) {
                if (subH > 0)
                    sumLine(t.pageSubtotalLabel, pageStart, r);
                newPage();
                columnHeads();
                pageStart = r;
            }
            const QVariantList& row = t.rows[r];
            for (qsizetype c = 0; c < w.size(); ++c) {
                const Column& col = t.columns[c];
                const QFont& cf = (col.money || col.fixedPitch) ? f.mono : f.text;
                QString s = c < row.size() ? cellText(col, row[c]) : QString();
                if (!col.money)
                    s = QFontMetricsF(cf, dev_).elidedText(s, Qt::ElideRight, std::max(1.0, w[c] - 2 * pad));
                put(QRectF(x[c] + pad, y_, w[c] - 2 * pad, f.rowH), s, cf, col.align);
            }
            y_ += f.rowH;
        }
        if (subH > 0)
            sumLine(t.pageSubtotalLabel, pageStart, t.rows.size());
        if (totH > 0) {
            ensure(totH);
            sumLine(t.totalLabel, 0, t.rows.size());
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
        p.setFont(op.font);
        p.drawText(op.rect, qtAlign(op.align) | Qt::AlignVCenter, op.text);
    }

    const Document& doc_;
    QPagedPaintDevice* dev_;
    QFont body_, bold_, title_;
    double width_ = 0, height_ = 0, bodyH_ = 0, headH_ = 0, footH_ = 0, top_ = 0, bottom_ = 0;
    double y_ = 0;
    QList<Page> pages_;
};

} // namespace

int Render(const Document& doc, QPagedPaintDevice* device)
{
    if (!device)
        throw lh::Error::objectNotSet(kSource);
    const QMarginsF margins(36, 36, 36, 36);
    const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, margins, QPageLayout::Point);
    if (!device->pageLayout().isEquivalentTo(letter))
        device->setPageLayout(letter);
    Renderer r(doc, device);
    const QList<Page> pages = r.layout();
    QPainter p;
    if (!p.begin(device))
        throw lh::Error(75, kSource, QStringLiteral("The report could not be printed: the output could not be opened."));
    r.paint(p, pages);
    p.end();
    return int(pages.size());
}

int RenderPdf(const Document& doc, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(doc.footer);
    writer.setTitle(doc.title);
    return Render(doc, &writer);
}

} // namespace lh::report
