#include "plugins/quillpress/quillpress.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "plugins/common/parcelfunction.h"
#include "plugins/common/plugindriver.h"
#include "plugins/quillpress/billlayout.h"
#include "toolvane/brennafunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cmath>
#include <memory>

namespace quillpress {

namespace {

const QString kTitle = QStringLiteral("Quillpress");
const QString kSettings = QStringLiteral("Settings");
const QString kCopyCount = QStringLiteral("CopyCount");

void setUpPdf(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

} // namespace

lh::plugin::AboutInfo About()
{
    lh::plugin::AboutInfo a;
    a.Title = kTitle;
    a.ProductName = kTitle;
    a.FileDescription = QStringLiteral("Tax bill printing for Levyhall");
    a.ExeName = QStringLiteral("quillpress");
    a.LegalCopyright = QStringLiteral("(c) The Levyhall developers");
    return a;
}

int CopyCountOf(const std::optional<QString>& answer)
{
    if (!answer)
        return 0;
    const double n = lh::RoundHalfEven(lh::Val(*answer));
    if (n > 32767 || n < -32768)
        throw lh::Error::overflow(kTitle);
    return int(n);
}

QString NoPrinterPdfPath(const QString& PARID, const QString& groupWord)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    QString name = QStringLiteral("Tax Bill %1 %2 %3.pdf")
                       .arg(PARID, groupWord.toUpper(), lh::Format(lh::appClock().now(), QStringLiteral("yyyy-mm-dd hhnnss")));
    // The parcel number came from outside: it names no folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(folder).filePath(name);
}

void PrintTaxGroupBills(lh::db::Connection& db, const QString& PARID, const QString& groupWord,
                        const cSiteConfig* config, const QString& appTitle, const Destination& destination)
{
    BrennaFunctions BF;
    const QString word = groupWord.toUpper();
    const qint64 group = FindTaxGroup(db, word);
    if (group == 0) {
        lh::MsgBox(QStringLiteral("Can't Find Tax Group ") + BF.SQ(word), lh::vbCritical, kTitle);
        return;
    }
    BillData bill;
    try {
        bill = LoadBill(db, PARID, word, group, config, appTitle);
    } catch (const BillRefusal& r) {
        lh::MsgBox(r.Text, lh::vbCritical, kTitle);
        return;
    }
    const QImage form = BillFormPicture(bill.FiscalYear, QCoreApplication::applicationDirPath() + QStringLiteral("/Images"));

    const int stored = int(lh::Val(lh::GetSetting(kTitle, kSettings, kCopyCount, QStringLiteral("3"))));
    int n = CopyCountOf(lh::prompter().inputBox(QStringLiteral("Copy Count?"), QStringLiteral("Print County & Township Bills"),
                                                QString::number(stored)));
    if (n <= 0)
        return;
    lh::SaveSetting(kTitle, kSettings, kCopyCount, QString::number(n));

    // One job for the run, a page for every three copies.
    QString viewAfter;
    std::unique_ptr<QPrinter> qprinter;
    if (!destination.PdfFile.isEmpty()) {
        qprinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUpPdf(*qprinter, destination.PdfFile);
    } else if (const QPrinterInfo info = QPrinterInfo::defaultPrinter(); !info.isNull()) {
        qprinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        viewAfter = NoPrinterPdfPath(PARID, word);
        qprinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUpPdf(*qprinter, viewAfter);
    }
    qprinter->setDocName(QStringLiteral("Tax Bill %1").arg(PARID));
    {
        Printer printer(qprinter.get());
        PrinterModule pm(printer);
        bool first = true;
        while (n > 0) {
            if (!first)
                printer.NewPage();
            first = false;
            const int copies = n > 3 ? 3 : n;
            PrintBillPage(pm, bill, copies, form);
            n -= copies;
        }
        printer.EndDoc();
    }
    if (!viewAfter.isEmpty())
        BF.ViewFile(viewAfter);
}

bool Method(int methodNumber, const QString& XML, const std::optional<QString>& SiteConfig)
{
    lh::plugin::ParcelCall call = lh::plugin::BeginParcelCall(XML, SiteConfig, true);
    // The connection stays open until the process ends.
    static lh::db::Connection keep;
    keep = call.DB;
    Destination destination;
    destination.PdfFile = lh::plugin::TestDriverText(QStringLiteral("printTo"));
    PrintTaxGroupBills(call.DB, call.Parameters.PARID, methodNumber == 2 ? QStringLiteral("SCHOOL") : QStringLiteral("COUNTY"),
                       call.SiteConfig.get(), call.Parameters.AppTitle, destination);
    return false;
}

} // namespace quillpress
