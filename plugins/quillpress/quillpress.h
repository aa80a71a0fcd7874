#pragma once
// Quillpress (class Quillpress.PF): prints the tax bills of the parcel shown
// on the parcel screen, Method1 the county-and-township bill, Method2 the
// school bill, both answering False (the parcel screen does not reposition).
//
// A run finds the tax group of its word ("Can't Find Tax Group 'COUNTY'"
// when there is none) and reads the whole bill (billdata.h; a bill that
// cannot be printed is refused with a message), then asks how many copies
// ("Copy Count?" under "Print County & Township Bills" or "Print School
// Bills", the setting CopyCount of the plug-in, 3 when never stored) and
// prints them three to a page, as one print job: to the default printer,
// or, with no printer installed, into a new PDF file in the user's
// documents folder. Then the file is handed to the desktop's viewer through
// a watcher: this program started apart ("quillpress --show-pdf FILE"),
// which runs the desktop's file opener (xdg-open) and waits for it however
// long it takes, while the run has answered its call and the clerk works
// on. One message tells the clerk where the file was saved, and that it
// was handed to the viewer (all that is known when the message is shown),
// or, when the watcher could not be started, that it could not be. When the opener fails, however late, the
// watcher tells the clerk so and where the file is. No key press is sent to
// any window. Errors go back to the caller.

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
// "... (2).pdf" and so on), the clerk's alone (0600: it names the
// taxpayer), and returns its path. A folder that cannot be written raises
// 75. A documents folder the run makes is the clerk's alone too.
QString CreateNoPrinterPdf(const QString& PARID, const QString& groupWord, QFile& file);

// How a run hands the bill it saved as a PDF file to the desktop's viewer,
// without waiting for the viewer: true when it was handed on. The watcher
// (RunViewerWatch) started apart from the run, unless tests set their own;
// an empty function restores it.
using ViewerOpener = std::function<bool(const QString& path)>;
void setViewerOpener(ViewerOpener opener);

// The watcher's command line ("quillpress --show-pdf FILE") and its run:
// the desktop's file opener (xdg-open) on the file, waited for without a
// limit; when it cannot be started or ends with a failure, a message tells
// the clerk that no program could show the bill, why, and where it was
// saved. The process exit code.
bool IsViewerWatch(const QStringList& arguments);
int RunViewerWatch(int argc, char** argv);

lh::plugin::AboutInfo About();

} // namespace quillpress
