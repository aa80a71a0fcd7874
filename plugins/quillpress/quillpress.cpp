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
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <memory>

namespace quillpress {

namespace {

const QString kTitle = QStringLiteral("Quillpress");
const QString kSettings = QStringLiteral("Settings");
const QString kCopyCount = QStringLiteral("CopyCount");

void setUpPdf(QPdfWriter& writer)
{
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

ViewerOpener& viewerOpener()
{
    static ViewerOpener opener;
    return opener;
}

// Hands the file to the desktop's file handler (xdg-open) and waits for its
// answer, however long it takes: 0 when the file was shown or handed to the
// desktop's viewer. Anything else means it was not shown: no program for PDF
// files, no file handler at all, or one that gave up after a while (a
// handler may take seconds to fail). Only this plug-in's process waits; the
// main program goes on drawing its windows while it waits for the answer.
bool openWithDesktop(const QString& path)
{
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({path});
    // Its output never reaches this process's answer to the main program.
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.start();
    if (!opener.waitForStarted(-1))
        return false;
    opener.waitForFinished(-1);
    return opener.exitStatus() == QProcess::NormalExit && opener.exitCode() == 0;
}

} // namespace

void setViewerOpener(ViewerOpener opener) { viewerOpener() = std::move(opener); }

QString CreateNoPrinterPdf(const QString& PARID, const QString& groupWord, QFile& file)
{
    const QString first = NoPrinterPdfPath(PARID, groupWord);
    const QString stem = first.left(first.size() - 4);
    for (int n = 1; n <= 100; ++n) {
        const QString path = n == 1 ? first : QStringLiteral("%1 (%2).pdf").arg(stem).arg(n);
        file.setFileName(path);
        // A new file only: never through a link or over a file planted at the name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
            break; // not a name taken: the folder cannot be written
    }
    throw lh::Error(75, kTitle, QStringLiteral("The bill could not be saved in '%1': %2").arg(QFileInfo(first).absolutePath(), file.errorString()));
}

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
    QString savedAs; // the PDF file made because no printer is installed
    QFile pdfFile;
    std::unique_ptr<QPrinter> qprinter;
    std::unique_ptr<QPdfWriter> pdf;
    if (!destination.PdfFile.isEmpty()) {
        pdfFile.setFileName(destination.PdfFile);
        if (!pdfFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw lh::Error(75, kTitle, QStringLiteral("'%1' cannot be written: %2").arg(destination.PdfFile, pdfFile.errorString()));
    } else if (const QPrinterInfo info = QPrinterInfo::defaultPrinter(); !info.isNull()) {
        qprinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        qprinter->setDocName(QStringLiteral("Tax Bill %1").arg(PARID));
    } else {
        savedAs = CreateNoPrinterPdf(PARID, word, pdfFile);
    }
    if (pdfFile.isOpen()) {
        pdf = std::make_unique<QPdfWriter>(&pdfFile);
        setUpPdf(*pdf);
        pdf->setTitle(QStringLiteral("Tax Bill %1").arg(PARID));
    }
    {
        Printer printer(qprinter ? static_cast<QPaintDevice*>(qprinter.get()) : pdf.get());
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
    pdf.reset();
    pdfFile.close();
    if (savedAs.isEmpty())
        return;
    const bool shown = viewerOpener() ? viewerOpener()(savedAs) : openWithDesktop(savedAs);
    if (!shown)
        lh::MsgBox(QStringLiteral("No printer is installed, and no program could show the bill.") + QStringLiteral("\r\n\r\n") +
                       QStringLiteral("The bill was saved as:\r\n") + QDir::toNativeSeparators(savedAs),
                   lh::vbInformation, kTitle);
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
