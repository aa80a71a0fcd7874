#include "plugins/quillpress/quillpress.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/heldfile.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "plugins/common/parcelfunction.h"
#include "plugins/common/pluginentry.h"
#include "plugins/common/plugindriver.h"
#include "plugins/quillpress/billlayout.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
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
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace quillpress {

namespace {

const QString kTitle = lh::stored::Quillpress.name();
const QString kShowPdfArgument = QStringLiteral("--show-pdf");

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

// The watcher: this plug-in's own program, started apart from the run.
bool startViewerWatch(const QString& path)
{
    QProcess watch;
    watch.setProgram(QCoreApplication::applicationFilePath());
    watch.setArguments({kShowPdfArgument, path});
    // It holds none of the plug-in's channels, so nothing that waits for
    // them (the main program, whatever started it) waits for the viewer.
    watch.setStandardInputFile(QProcess::nullDevice());
    watch.setStandardOutputFile(QProcess::nullDevice());
    watch.setStandardErrorFile(QProcess::nullDevice());
    return watch.startDetached();
}

QString savedAsText(const QString& path)
{
    return QStringLiteral("The bill was saved as:\r\n") + QDir::toNativeSeparators(path);
}

} // namespace

void setViewerOpener(ViewerOpener opener) { viewerOpener() = std::move(opener); }

QString CreateNoPrinterPdf(const QString& PARID, const QString& groupWord, QFile& file)
{
    const QString first = NoPrinterPdfPath(PARID, groupWord);
    const QString stem = first.left(first.size() - 4);
    QString why;
    for (int n = 1; n <= 100; ++n) {
        const QString path = n == 1 ? first : QStringLiteral("%1 (%2).pdf").arg(stem).arg(n);
        // A new file only: never through a link or over a file planted at
        // the name; the clerk's alone (it names the taxpayer).
        lh::HeldFile made = lh::HeldFile::create(path, lh::HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::BillPdf));
        if (made.isOpen()) {
            file.setFileName(path);
            if (file.open(made.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                return path;
            break;
        }
        why = QString::fromLocal8Bit(std::strerror(made.error()));
        if (made.error() != EEXIST)
            break; // not a name taken: the folder cannot be written
    }
    throw lh::Error(75, kTitle, QStringLiteral("The bill could not be saved in '%1': %2").arg(QFileInfo(first).absolutePath(), why));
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
    lh::MakeFolder(lh::MadeFile::DocumentsFolder, folder);
    QString name = QStringLiteral("Tax Bill %1 %2 %3.pdf")
                       .arg(PARID, groupWord.toUpper(), lh::Format(lh::appClock().now(), lh::formats::FileNameStamp));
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

    const int stored = int(lh::Val(lh::GetSetting(lh::stored::Quillpress, lh::stored::BillCopies)));
    const QString title = word == QLatin1String("SCHOOL") ? QStringLiteral("Print School Bills") : QStringLiteral("Print County & Township Bills");
    int n = CopyCountOf(lh::prompter().inputBox(QStringLiteral("Copy Count?"), title, QString::number(stored)));
    if (n <= 0)
        return;
    lh::SaveSetting(lh::stored::Quillpress, lh::stored::BillCopies, QString::number(n));

    // One job for the run, a page for every three copies.
    QString savedAs; // the PDF file made because no printer is installed
    QFile pdfFile;
    std::unique_ptr<QPrinter> qprinter;
    std::unique_ptr<QPdfWriter> pdf;
    if (!destination.PdfFile.isEmpty()) {
        // A bill is the clerk's alone (madefiles.h), over a file of that name.
        const lh::MadeNew made = lh::MakeFile(lh::MadeFile::BillPdf, destination.PdfFile, std::nullopt, true);
        if (made.fd < 0 || !pdfFile.open(made.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            throw lh::Error(75, kTitle, QStringLiteral("'%1' cannot be written: %2")
                                            .arg(destination.PdfFile, QString::fromLocal8Bit(std::strerror(made.error))));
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
    // The bill goes to the desktop's viewer first, so that the one message
    // telling the clerk where it is says what became of it too. The viewer,
    // or the watcher's word of an opener that failed at once, may come up
    // while the message is shown.
    const bool handed = viewerOpener() ? viewerOpener()(savedAs) : startViewerWatch(savedAs);
    lh::MsgBox(QStringLiteral("No printer is installed. ") + savedAsText(savedAs) +
                   (handed ? QStringLiteral("\r\n\r\nIt was handed to the desktop's PDF viewer to open.")
                           : QStringLiteral("\r\n\r\nIt could not be handed to the desktop's PDF viewer.")),
               handed ? lh::vbInformation : lh::vbExclamation, kTitle);
}

bool IsViewerWatch(const QStringList& arguments)
{
    return arguments.size() == 3 && arguments.at(1) == kShowPdfArgument;
}

int RunViewerWatch(int argc, char** argv)
{
    lh::plugin::PluginApplication app(argc, argv);
    QApplication::setApplicationName(kTitle);
    lh::plugin::InstallTestPrompts();
    const QString path = QCoreApplication::arguments().value(2);

    // The desktop's file handler, waited for however long it takes: it may
    // run the viewer in the foreground and end only when the clerk closes
    // it. This process shows no window meanwhile, so it holds nobody's
    // input.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({path});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.start();
    QString why;
    if (!opener.waitForStarted(-1)) {
        why = QStringLiteral("the desktop's file opener xdg-open could not be started (%1)").arg(opener.errorString());
    } else {
        opener.waitForFinished(-1);
        if (opener.exitStatus() != QProcess::NormalExit)
            why = QStringLiteral("the desktop's file opener xdg-open stopped unexpectedly");
        else if (opener.exitCode() != 0)
            why = QStringLiteral("the desktop's file opener xdg-open ended with exit code %1").arg(opener.exitCode());
    }
    if (!why.isEmpty())
        lh::MsgBox(QStringLiteral("No program could show the bill: %1.\r\n\r\n").arg(why) + savedAsText(path), lh::vbExclamation,
                   kTitle);
    return 0;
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
