#include "plugins/quillpress/billlayout.h"

#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "plugins/quillpress/kobarcode.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace quillpress {

namespace {

constexpr int kPixelsPerUnit = 200;
constexpr double kFormHeight = 3.3;

// The parcel number's bar code lies left of the description box, centred
// at 1.6 over the number printed beneath it, in the room from the printable
// area's left edge to 3.2. Its modules are 0.012 wide while the symbol and
// a quiet zone of 10 modules on either side fit that room (parcel numbers of
// up to 19 characters), and narrower for a longer number: every parcel
// number the import takes (the column's 25 characters) prints whole, with
// its quiet zones, inside the bill.
constexpr double kBarCodeCentre = 1.6;
constexpr double kBarCodeRoom = 3.2;
constexpr double kBarWidth = 0.012;
constexpr double kQuietModules = 10;

QString windowText(const QDate& start, const QDate& end)
{
    return lh::Format(start, lh::formats::ShortMonthDay) + QStringLiteral(" - ") + lh::Format(end, lh::formats::ShortMonthDay);
}

// A box with its caption in small letters inside its top left corner, or
// its bottom left corner where the bill prints at its top.
void box(QPainter& p, double x1, double y1, double x2, double y2, const QString& caption = QString(), bool atBottom = false)
{
    const double u = kPixelsPerUnit;
    p.drawRect(QRectF(x1 * u, y1 * u, (x2 - x1) * u, (y2 - y1) * u));
    if (!caption.isEmpty())
        p.drawText(QPointF(x1 * u + 6, atBottom ? y2 * u - 6 : y1 * u + 14), caption);
}

void caption(QPainter& p, double xCentre, double y, const QString& text)
{
    const double u = kPixelsPerUnit;
    const double w = p.fontMetrics().horizontalAdvance(text);
    p.drawText(QPointF(xCentre * u - w / 2, y * u), text);
}

} // namespace

QImage BlankBillForm()
{
    QImage img(8 * kPixelsPerUnit, int(kFormHeight * kPixelsPerUnit), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(120, 120, 120), 2));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    p.setFont(f);

    // The legal description (clear of the bar code and its quiet zone, which reach 3.2).
    box(p, 3.4, 0.6, 6.45, 1.1, QStringLiteral("PROPERTY DESCRIPTION"));
    // The owner and mailing address.
    box(p, 1.6, 1.22, 5.7, 2.05, QStringLiteral("OWNER AND MAILING ADDRESS"), true);
    // Assessment: fair market values and assessed values.
    box(p, 0.1, 2.1, 5.75, 2.55);
    const char* heads[] = {"FAIR LAND", "FAIR BUILDING", "FAIR TOTAL", "LAND", "BUILDING", "ASSESSED TOTAL"};
    const double centres[] = {0.675, 1.65, 2.6, 3.475, 4.3, 5.25};
    for (int i = 0; i < 6; ++i)
        caption(p, centres[i], 2.2, QString::fromLatin1(heads[i]));
    // The tax lines.
    box(p, 5.8, 1.3, 7.95, 2.6);
    caption(p, 5.9, 1.4, QStringLiteral("MILLS"));
    caption(p, 6.75, 1.4, QStringLiteral("AMOUNT"));
    // The three pay windows.
    box(p, 3.9, 2.6, 4.85, 3.2);
    caption(p, 4.375, 3.17, QStringLiteral("DISCOUNT"));
    box(p, 4.85, 2.6, 5.8, 3.2);
    caption(p, 5.325, 3.17, QStringLiteral("PENALTY"));
    box(p, 5.8, 2.6, 7.95, 3.2);
    // Office hours.
    box(p, 0.1, 2.6, 3.8, 3.2, QStringLiteral("OFFICE HOURS"));
    // Where the copies are cut apart.
    p.setPen(QPen(QColor(160, 160, 160), 2, Qt::DashLine));
    p.drawLine(QPointF(0, kFormHeight * kPixelsPerUnit - 2), QPointF(8 * kPixelsPerUnit, kFormHeight * kPixelsPerUnit - 2));
    p.end();
    return img;
}

QImage BillFormPicture(int fiscalYear, const QString& imagesFolder)
{
    const QString site = QDir(imagesFolder).filePath(QStringLiteral("%1 Tax Bill Blank.bmp").arg(fiscalYear));
    if (!QFileInfo(site).isFile())
        return BlankBillForm();
    QImage img(site);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        throw lh::Error(481, QStringLiteral("Quillpress.PF"), QStringLiteral("Invalid picture: %1").arg(site));
    return img;
}

void PrintBillPage(PrinterModule& pm, const BillData& bill, int copies, const QImage& form)
{
    Printer& pr = pm.printer();
    pm.PrinterSetup();
    koBarCode bc(pr);
    bc.setBarWidth(1);
    const double modules = bc.GetBCWidth(bill.PARID);
    bc.setBarWidth(std::min(kBarWidth, kBarCodeRoom / (modules + 2 * kQuietModules)));
    bc.setBarHeight(0.25);
    const double ratio = double(form.width()) / double(form.height());
    const bool school = bill.GroupWord == QLatin1String("SCHOOL");
    auto font = [&pr](const char* name, double size, bool bold = false) { pr.setFont(QString::fromLatin1(name), size, bold); };
    auto line = [&pr] { return pr.TextHeight(QStringLiteral("H")); };

    for (int c = 0; c < copies && c < 3; ++c) {
        const double y0 = kCopyStart[c];
        pr.PaintPicture(form, 0, y0, 8, 8 / ratio);

        // The collector.
        font("Arial", 7, true);
        pm.SetY(y0 + 0.2);
        pm.PrintCentered(bill.tcTitle, 1.3);
        font("Arial", 7);
        for (const QString& text : {bill.tcAddr1, bill.tcAddr2, bill.tcPhone}) {
            pm.MoveDown(line());
            pm.PrintCentered(text, 1.3);
        }

        // The parcel number, its bar code above it, the tax code beside.
        pm.MoveDown(2 * line());
        pm.MoveDown(0.25);
        const double parY = pm.GetY();
        font("Lucida Console", 12);
        pm.PrintCentered(bill.PARID, kBarCodeCentre);
        bc.PrintBC(bill.PARID, kBarCodeCentre - bc.GetBCWidth(bill.PARID) / 2, parY - 0.3);
        font("Lucida Console", 12);
        pm.SetY(parY - 0.05);
        pm.PrintCentered(bill.TaxCode, 3.17);
        pm.MoveDown(line());
        font("Lucida Console", 6);
        pm.PrintCentered(QStringLiteral("CODE"), 3.17);

        // Title, dated line, legal description.
        font("Arial", 10, true);
        pm.SetY(y0);
        pm.PrintCentered(bill.Title, 4.25);
        if (school) {
            pm.MoveDown(line());
            font("Arial", 8);
            pm.PrintCentered(bill.DatedLine, 4.25);
        }
        font("Arial", 7);
        pm.SetY(y0 + 0.75);
        pm.PrintCentered(bill.Legal1.trimmed(), 4.55);
        pm.MoveDown(2 * line());
        if (bill.CGFlag.compare(QStringLiteral("319"), Qt::CaseInsensitive) == 0)
            pm.PrintCentered(QStringLiteral("Clean and Green Act 319"), 4.55);

        // Owner and mailing address.
        font("Arial", 10);
        pm.PrintAt(bill.Owner, 1.7, y0 + 1.3);
        for (const QString& text : bill.Address) {
            pm.MoveDown(line());
            pm.PrintAt(text, 1.7);
        }

        // Assessed values.
        const double centres[] = {0.675, 1.65, 2.6, 3.475, 4.3, 5.25};
        for (int i = 0; i < 6 && i < bill.Assessed.size(); ++i) {
            pm.SetY(y0 + 2.35);
            pm.PrintCentered(bill.Assessed.at(i), centres[i]);
        }

        // The tax lines, the largest lowest.
        for (int k = 0; k < bill.Lines.size() && k < kMaxTaxLines; ++k) {
            const TaxLine& t = bill.Lines.at(k);
            const double d = 0.325 * k;
            font("Arial", 9);
            pm.PrintRight(WholeDollars(t.Amount), 6.85, y0 + 2.35 - d);
            pm.PrintAt(Cents(t.Amount), 6.95);
            pm.PrintRight(lh::Format(t.Rate, QStringLiteral("0.00")), 6.15);
            font("Arial", 6);
            pm.SetY(y0 + 2.42 - d);
            pm.PrintCentered(QStringLiteral("TAX"), 7.55);
            pm.MoveUp(line());
            pm.PrintCentered(t.Type.toUpper(), 7.55);
        }

        // Face total, window dates, discount and penalty totals.
        font("Arial", 9);
        pm.PrintRight(WholeDollars(bill.FaceTotal), 6.85, y0 + 2.75);
        pm.PrintAt(Cents(bill.FaceTotal), 6.95);
        font("Arial", 5);
        pm.SetY(y0 + 2.85);
        pm.PrintCentered(QStringLiteral("FACE"), 7.55);
        pm.MoveUp(line());
        pm.PrintCentered(QStringLiteral("PAY THIS AMOUNT"), 7.55);
        font("Arial", 6, true);
        pm.SetY(y0 + 2.65);
        pm.PrintCentered(windowText(bill.DiscountStart, bill.DiscountEnd), 4.4);
        pm.PrintCentered(windowText(bill.FaceStart, bill.FaceEnd), 7.55);
        pm.PrintCentered(windowText(bill.PenaltyStart, bill.PenaltyEnd), 5.3);
        font("Arial", 9);
        pm.SetY(y0 + 2.95);
        pm.PrintCentered(lh::Format(bill.DiscountTotal.rounded(2, lh::RoundingMode::HalfAwayFromZero), QStringLiteral("#.00")), 4.4);
        pm.PrintCentered(lh::Format(bill.PenaltyTotal.rounded(2, lh::RoundingMode::HalfAwayFromZero), QStringLiteral("#.00")), 5.3);

        // Office hours.
        font("Arial", 7);
        pm.SetY(y0 + 2.75);
        pm.PrintAt(bill.tcHours1, 1.5);
        pm.MoveDown(line());
        pm.PrintAt(bill.tcHours2, 1.5);
    }
}

} // namespace quillpress
