#pragma once
// The printed tax bill: up to three copies on a page, each the blank bill
// form picture with the bill's texts, amounts and the parcel number's bar
// code placed on it (page units: 8 across, 10.5 down; copies start at Y 0,
// 3.5 and 7).
//
//   QImage form = quillpress::BillFormPicture(bill.FiscalYear, imagesFolder);
//   quillpress::Printer printer(&qprinter);
//   PrinterModule pm(printer);
//   quillpress::PrintBillPage(pm, bill, 3, form);   // one page
//   printer.EndDoc();

#include "plugins/quillpress/billdata.h"
#include "plugins/quillpress/printerplacement.h"

#include <QImage>

namespace quillpress {

// Where the copies of a page start.
inline constexpr double kCopyStart[3] = {0, 3.5, 7};

// The bill form picture for the fiscal year: the site's own picture
// "<year> Tax Bill Blank.bmp" in `imagesFolder` when there is one, else the
// blank form this program draws. A site picture that cannot be read raises
// 481 (invalid picture).
QImage BillFormPicture(int fiscalYear, const QString& imagesFolder);

// The blank bill form this program draws: boxes and captions at the printed
// size, 8 units wide and 3.3 high (200 pixels a unit).
QImage BlankBillForm();

// Sets the printer up (PrinterSetup) and prints `copies` (1 to 3) copies of
// the bill on the current page. Pages after the first are started by the
// caller (Printer::NewPage).
void PrintBillPage(PrinterModule& pm, const BillData& bill, int copies, const QImage& form);

} // namespace quillpress
