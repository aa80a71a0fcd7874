#pragma once
// Quillpress (class Quillpress.PF): prints the tax bills of the parcel shown
// on the parcel screen, Method1 the county-and-township bill, Method2 the
// school bill, both answering False (the parcel screen does not reposition).
//
// A run finds the tax group of its word ("Can't Find Tax Group 'COUNTY'"
// when there is none) and reads the whole bill (billdata.h; a bill that
// cannot be printed is refused with a message), then asks how many copies
// ("Copy Count?", the setting CopyCount of the plug-in, 3 when never
// stored) and prints them three to a page, as one print job: to the
// default printer, or, with no printer installed, into a new PDF file in the
// user's documents folder, opened in the desktop's viewer; the run waits for
// the desktop's answer however long it takes, and whenever no program shows
// the bill a message tells the clerk where it was saved. No key
// press is sent to any window. Errors go back to the caller.

#include "levyhall/shell/siteconfig.h"
#include "platform/db/connection.h"
#include "plugins/common/frmabout.h"

#include <QString>
#include <functional>
#include <optional>

class QFile;

namespace quillpress {

// Method1 (methodNumber 1, "COUNTY") and Method2 (2, "SCHOOL").
bool Method(int methodNumber, const QString& XML, const std::optional<QString>& SiteConfig);

// Where a run prints.
struct Destination {
    // A PDF file to print to in place of the printer (tests); empty: the
    // default printer, or the PDF file in the documents folder without one.
    QString PdfFile;
};

// The run for one group word over an open connection; the Parameters give
// the parcel and the main program's title.
void PrintTaxGroupBills(lh::db::Connection& db, const QString& PARID, const QString& groupWord,
                        const cSiteConfig* config, const QString& appTitle, const Destination& destination);

// The copy count of an input-box answer: its leading number rounded to the
// nearest whole number (halves to even); Cancel, an empty answer or text
// without a number give 0. More than 32767 raises overflow (6).
int CopyCountOf(const std::optional<QString>& answer);

// The PDF file a run writes when no printer is installed: in the user's
// documents folder, named after the parcel, the group and the time.
QString NoPrinterPdfPath(const QString& PARID, const QString& groupWord);
// Creates that file new and opens it on `file` (never through a symbolic
// link or over a file already there: such a name is passed over for
// "... (2).pdf" and so on) and returns its path. A folder that cannot be
// written raises 75.
QString CreateNoPrinterPdf(const QString& PARID, const QString& groupWord, QFile& file);

// How a run shows the bill it saved as a PDF file: true when a program
// showed it. The desktop's file handler (xdg-open) unless tests set their
// own; an empty function restores it.
using ViewerOpener = std::function<bool(const QString& path)>;
void setViewerOpener(ViewerOpener opener);

lh::plugin::AboutInfo About();

} // namespace quillpress
