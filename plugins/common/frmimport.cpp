/*
 * Runs the import dialog, where the clerk picks a comma-separated tax file, a fiscal year, an
 * effective date and the payment periods (plus a fiscal sub year for interim bills). The file path
 * is remembered per import kind. An import first checks the boxes on the form (refusedAtABox). It
 * then reads and checks the file on a worker thread while the window repaints and shows progress,
 * asks about duplicates with nothing written, and writes the checked file in one data step. busy_,
 * set by lockForm, keeps the form from closing while a run works. RunImportForm and
 * RunImportPlugin open the office file and show the form for a plug-in program.
 */
#include "plugins/common/frmimport.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "plugins/common/importfile.h"
#include "plugins/common/plugindriver.h"
#include "plugins/common/pluginentry.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"
#include "toolvane/kostring.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <future>

namespace lh::plugin {

using lh::imports::ImportKind;
using lh::imports::ImportRefusal;

namespace {

// The location handed to DisplayError for every failure of an import run.
const QString kLocation = QStringLiteral("Sub 'btnImport_Click' of Form 'frmImport'");
// The interval, in milliseconds, both for polling the worker and for repainting in showProgress:
// about 20 repaints a second.
constexpr int kPaintEveryMs = 50;
// The write step handed to RunDataStep, with its key and a description of the work.
const WriteAction kImport("frmImport/Import", "importing the file");

// Maps a refusal's icon to a message box style. Critical, and any value the switch does not list,
// give vbCritical.
int styleOf(ImportRefusal::Icon icon)
{
    switch (icon) {
    case ImportRefusal::Exclamation:
        return lh::vbExclamation;
    case ImportRefusal::Information:
        return lh::vbInformation;
    case ImportRefusal::Critical:
        break;
    }
    return lh::vbCritical;
}

// The fiscal year box. A year typed in part ("202", or nothing) stays as
// typed when the clerk leaves the box, to be refused at Import naming it,
// instead of giving way to the year the box held before.
class YearBox : public QSpinBox {
public:
    explicit YearBox(QWidget* parent) : QSpinBox(parent)
    {
        // The check that TakesEntry runs on the box: no message while the text is a valid year.
        // Otherwise, with the range set below, the message reads e.g. "Fiscal Year takes a year
        // from 2000 to 2099."
        lh::TakesEntry(this, lh::Takes::Number, [this](const QString& caption) {
            return hasAcceptableInput() ? std::nullopt
                                        : std::optional<QString>(QStringLiteral("%1 takes a year from %2 to %3.")
                                                                     .arg(caption)
                                                                     .arg(minimum())
                                                                     .arg(maximum()));
        });
    }

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        // The text and its validity are taken before the base handler runs, because that handler
        // puts a valid value back in place of a partial one. Restoring the typed text keeps "202"
        // in the box rather than the year it held before.
        const QString typed = lineEdit()->text();
        const bool unfinished = !hasAcceptableInput();
        QSpinBox::focusOutEvent(e);
        if (unfinished)
            lineEdit()->setText(typed);
    }
};

} // namespace

// County, and any value not listed, get the county caption.
QString frmImport::Caption(ImportKind kind)
{
    switch (kind) {
    case ImportKind::School:
        return QStringLiteral("Import School Records");
    case ImportKind::Interim:
        return QStringLiteral("Import PA, Harrow County Interim Bills");
    case ImportKind::County:
        break;
    }
    return QStringLiteral("Import County & Municipal Files");
}

const lh::Setting& frmImport::FileSetting(ImportKind kind)
{
    // Only school imports keep their own file path; county and interim imports share the county
    // setting.
    return kind == ImportKind::School ? lh::stored::SchoolImportFile : lh::stored::CountyImportFile;
}

const lh::SettingsApp& frmImport::SettingsOf(ImportKind kind)
{
    switch (kind) {
    case ImportKind::School:
        return lh::stored::Gradewell;
    case ImportKind::Interim:
        return lh::stored::Midrun;
    case ImportKind::County:
        break;
    }
    // County, and any unlisted kind, use the county program's settings. ImportPluginSetup also
    // takes the About title from this name.
    return lh::stored::Shirefile;
}

frmImport::frmImport(const ImportFormSetup& setup, const lh::db::Connection& db, QWidget* parent)
    : QDialog(parent), setup_(setup), db_(db)
{
    const bool school = setup_.Kind == ImportKind::School;
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(Caption(setup_.Kind));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    txtImportFile = new QLineEdit(this);
    txtImportFile->setObjectName(QStringLiteral("txtImportFile"));
    lh::SetReadOnlyBox(txtImportFile);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Neither button becomes the default button when it gets the focus.
    btnBrowse->setAutoDefault(false);
    numFiscalYear = new YearBox(this);
    numFiscalYear->setObjectName(QStringLiteral("numFiscalYear"));
    // YearBox's message quotes these bounds.
    numFiscalYear->setRange(2000, 2099);
    numFiscalYear->setGroupSeparatorShown(false);
    txtEffDate = new lh::DateBox(this);
    txtEffDate->setObjectName(QStringLiteral("txtEffDate"));
    PaymentPeriods1 = new PaymentPeriods(this);
    PaymentPeriods1->setObjectName(QStringLiteral("PaymentPeriods1"));
    btnImport = new QPushButton(QStringLiteral("Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setAutoDefault(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    panel1 = new QLabel(StatusBar1);
    panel1->setObjectName(QStringLiteral("panel1"));
    // eventFilter reads "Key" to tell StatusBar1_PanelClick which panel was clicked; only "About"
    // does anything.
    panel1->setProperty("Key", QString());
    panelAbout = new QLabel(QStringLiteral("About"), StatusBar1);
    panelAbout->setObjectName(QStringLiteral("panelAbout"));
    panelAbout->setProperty("Key", QStringLiteral("About"));
    panelAbout->setCursor(Qt::PointingHandCursor);
    StatusBar1->addWidget(panel1, 1);
    StatusBar1->addPermanentWidget(panelAbout);
    // The panels are plain labels with no click signal, so their clicks are caught in eventFilter.
    panel1->installEventFilter(this);
    panelAbout->installEventFilter(this);

    auto* fields = new QGridLayout;
    int row = 0;
    if (!school) {
        Label1 = new QLabel(QStringLiteral("Source File:"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        fields->addWidget(Label1, row, 0);
    }
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtImportFile, 1);
    fileRow->addWidget(btnBrowse);
    // The file row spans columns 1 to 3 of the first row. Column 0 holds the "Source File:" label
    // on every form except the school one.
    fields->addLayout(fileRow, row++, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Fiscal Year"), this), row, 0);
    fields->addWidget(numFiscalYear, row, 1);
    fields->addWidget(new QLabel(QStringLiteral("File Effective Date"), this), row, 2);
    fields->addWidget(txtEffDate, row++, 3);
    // Only the interim form has the sub-year box. It is tied to the FiscalSubYear column of
    // InterimBills, so its entry is measured against that column.
    if (setup_.Kind == ImportKind::Interim) {
        txtFields0 = new QLineEdit(this);
        txtFields0->setObjectName(QStringLiteral("txtFields0"));
        TieToColumn(txtFields0, QStringLiteral("InterimBills"), QStringLiteral("FiscalSubYear"));
        fields->addWidget(new QLabel(QStringLiteral("Fiscal Sub Year"), this), row, 0);
        fields->addWidget(txtFields0, row++, 1);
        // Tabbing goes from the date to the sub-year box, then on to the periods.
        lh::SetTabOrder({txtEffDate, txtFields0}); // the row below the date, before the periods
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    if (school) {
        layout->addWidget(PaymentPeriods1);
    } else {
        auto* Frame1 = new QGroupBox(QStringLiteral("Payment Periods"), this);
        Frame1->setObjectName(QStringLiteral("Frame1"));
        auto* frameLayout = new QVBoxLayout(Frame1);
        frameLayout->addWidget(PaymentPeriods1);
        layout->addWidget(Frame1);
    }
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(ProgressBar1, 1);
    runRow->addWidget(btnImport);
    layout->addLayout(runRow);
    layout->addWidget(StatusBar1);

    // Starting values, from the clock's year.
    const lh::imports::ImportChoices start = lh::imports::StartingChoices(setup_.Kind, lh::appClock().now().date());
    numFiscalYear->setValue(start.FiscalYear);
    txtEffDate->SetValue(start.EffectiveDate);
    // The school form starts from quick entry 1 instead of dates. The other forms get their dates
    // in the order the control indexes them: discount, face, penalty, each start then end.
    if (school) {
        PaymentPeriods1->SetQuickEntryID(1);
    } else {
        const QDate dates[] = {start.DiscountStart, start.DiscountEnd, start.FaceStart,
                               start.FaceEnd, start.PenaltyStart, start.PenaltyEnd};
        for (int i = 0; i < PaymentPeriods::DateCount; ++i)
            PaymentPeriods1->SetDate(i, dates[i]);
    }

    connect(btnBrowse, &QPushButton::clicked, this, &frmImport::btnBrowse_Click);
    connect(btnImport, &QPushButton::clicked, this, &frmImport::btnImport_Click);

    // Form_Load needs txtImportFile and ProgressBar1, so it runs after they are built.
    Form_Load();
}

frmImport::~frmImport() = default;

void frmImport::Form_Load()
{
    // Starts from the path last chosen for this import kind.
    setImportFile(lh::GetSetting(SettingsOf(setup_.Kind), FileSetting(setup_.Kind)));
    ProgressBar1->setValue(0);
}

void frmImport::setImportFile(const QString& path)
{
    // The full path is kept in importFile_, which Browse and Import use. The box shows it
    // shortened to fit its width, and an empty path shows nothing.
    importFile_ = path;
    txtImportFile->setProperty("Tag", path);
    txtImportFile->setToolTip(path);
    BrennaFunctions BF;
    txtImportFile->setText(path.isEmpty() ? QString() : BF.FitFilename(txtImportFile, path));
}

void frmImport::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The shortened path follows the box's width.
    if (!importFile_.isEmpty()) {
        BrennaFunctions BF;
        txtImportFile->setText(BF.FitFilename(txtImportFile, importFile_));
    }
}

void frmImport::btnBrowse_Click()
{
    BrennaFunctions BF;
    BF.AppTitle = setup_.About.Title;
    try {
        // The dialog opens in the current file's folder, or in the home folder when no file is
        // chosen yet.
        const QString folder = importFile_.isEmpty() ? QDir::homePath() : QFileInfo(importFile_).absolutePath();
        const QString chosen = BF.OpenFile(importFile_, folder, QStringLiteral("Select File to Import"),
                                           QStringLiteral("Comma Seperated Values (*.CSV)|*.csv;*.CSV"));
        // An empty result is a cancel: the file and the stored setting stay as they were.
        if (chosen.isEmpty())
            return;
        setImportFile(chosen);
        // Saved at once, so the next time the form opens it starts with this file.
        lh::SaveSetting(SettingsOf(setup_.Kind), FileSetting(setup_.Kind), chosen);
    } catch (const lh::Error& e) {
        BF.DisplayError(e, QStringLiteral("Sub 'btnBrowse_Click' of Form 'frmImport'"));
    }
}

void frmImport::StatusBar1_PanelClick(const QString& key)
{
    if (key != QLatin1String("About"))
        return;
    frmAbout about(setup_.About, this);
    about.exec();
}

bool frmImport::eventFilter(QObject* watched, QEvent* event)
{
    // A release of any mouse button on either panel is taken here, so the label sees none of them;
    // only the left button acts.
    if (event->type() == QEvent::MouseButtonRelease && (watched == panel1 || watched == panelAbout)) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            StatusBar1_PanelClick(watched->property("Key").toString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmImport::closeEvent(QCloseEvent* event)
{
    // While a run works, the form stays.
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmImport::reject()
{
    // Escape, and anything else that rejects the dialog, is ignored while a run works.
    if (!busy_)
        QDialog::reject();
}

void frmImport::EnforceTaxStructure()
{
    lh::imports::EnforceTaxStructure(db_, setup_.Kind);
}

void frmImport::setStatus(const QString& text)
{
    panel1->setText(text);
    // Painted at once, because a long step may not give the event loop a turn before the next
    // status.
    panel1->repaint();
}

// Sets busy_ together with the enabled state, so the close guards and the disabled boxes always
// agree. The periods control is switched both by its own SetEnabled and by the widget's
// setEnabled. The window's close item follows as well.
void frmImport::lockForm(bool locked)
{
    busy_ = locked;
    btnBrowse->setEnabled(!locked);
    btnImport->setEnabled(!locked);
    PaymentPeriods1->SetEnabled(!locked);
    PaymentPeriods1->setEnabled(!locked);
    numFiscalYear->setEnabled(!locked);
    txtEffDate->setEnabled(!locked);
    if (txtFields0)
        txtFields0->setEnabled(!locked);
    tv::SetCloseItemEnabled(this, !locked);
}

lh::imports::ImportChoices frmImport::choices() const
{
    lh::imports::ImportChoices c;
    c.FiscalYear = numFiscalYear->value();
    // An interim import leaves the effective date unset.
    if (setup_.Kind != ImportKind::Interim)
        c.EffectiveDate = txtEffDate->date();
    if (txtFields0)
        c.FiscalSubYear = txtFields0->text();
    c.DiscountStart = PaymentPeriods1->DiscountStart().toDate();
    c.DiscountEnd = PaymentPeriods1->DiscountEnd().toDate();
    c.FaceStart = PaymentPeriods1->FaceStart().toDate();
    c.FaceEnd = PaymentPeriods1->FaceEnd().toDate();
    c.PenaltyStart = PaymentPeriods1->PenaltyStart().toDate();
    c.PenaltyEnd = PaymentPeriods1->PenaltyEnd().toDate();
    const QString districts = Districts;
    // The district test holds its own copy of Districts, because the check calls it on the worker
    // thread. IsInRange counts as a match when it returns anything other than 0.
    c.InDistricts = [districts](const QString& d) { return tv::ko::IsInRange(districts, d) != 0; };
    return c;
}

// The bar follows the work; the window repaints now and then, taking no
// input from the clerk meanwhile.
void frmImport::showProgress(int done, int total)
{
    // Multiplying in qint64 keeps done × 100 from overflowing an int. 250 done of 1000 gives 25,
    // and a total of 0 shows 100.
    const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
    if (percent != ProgressBar1->value())
        ProgressBar1->setValue(percent);
    // One timer for every call. It is invalid on the first call, so the first progress report
    // paints at once.
    static QElapsedTimer clock;
    if (!clock.isValid() || clock.elapsed() >= kPaintEveryMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        clock.restart();
    }
}

void frmImport::btnImport_Click()
{
    BrennaFunctions BF;
    BF.AppTitle = setup_.About.Title;
    // Every failure unlocks the form and empties the bar. A refusal shows its own status text and
    // message with its icon. Any other error clears the status and is shown as an error; a
    // std::exception becomes error 440.
    try {
        runImport();
    } catch (const ImportRefusal& r) {
        lockForm(false);
        ProgressBar1->setValue(0);
        setStatus(r.Status);
        lh::MsgBox(r.Text, styleOf(r.Kind), r.Title);
    } catch (const lh::Error& e) {
        lockForm(false);
        ProgressBar1->setValue(0);
        setStatus(QString());
        BF.DisplayError(e, kLocation);
    } catch (const std::exception& e) {
        lockForm(false);
        ProgressBar1->setValue(0);
        setStatus(QString());
        BF.DisplayError(lh::Error(440, QStringLiteral("frmImport"), QString::fromLocal8Bit(e.what())), kLocation);
    }
}

void frmImport::runImport()
{
    const QString file = importFile_;
    // A missing file is reported before anything is locked or read.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        lh::MsgBox(QStringLiteral("File not found!"), lh::vbCritical, QStringLiteral("Can't find import file"));
        return;
    }
    const lh::imports::ImportChoices c = choices();
    // The boxes are checked before locking, so the refused box can get the focus.
    if (refusedAtABox(c))
        return;

    // Reading and checking run beside the window, which keeps painting and
    // showing the progress; the clerk's input waits.
    lockForm(true);
    ProgressBar1->setValue(0);
    setStatus(QStringLiteral("Reading File..."));
    // Shared with the worker: phase is 0 while reading and 1 while checking; done and total carry
    // the check's progress. The worker's references to file, c and these atomics hold, because
    // get() waits for it to finish before they go out of scope.
    std::atomic<int> done{0}, total{0}, phase{0};
    auto check = std::async(std::launch::async, [&] {
        const lh::imports::ImportTable table = lh::imports::ReadImportFile(file);
        phase = 1;
        return lh::imports::CheckImportFile(setup_.Kind, table, c, [&](int d, int t) {
            total = t;
            done = d;
        });
    });
    int shownPhase = 0;
    // Polls every kPaintEveryMs. The status changes once, when the worker reaches the check. The
    // bar moves only once a total is known, and events run without the clerk's input.
    while (check.wait_for(std::chrono::milliseconds(kPaintEveryMs)) != std::future_status::ready) {
        if (phase != shownPhase) {
            shownPhase = phase;
            setStatus(QStringLiteral("Checking District for all Records..."));
        }
        if (total > 0)
            ProgressBar1->setValue(int(qint64(done) * 100 / total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // get() rethrows whatever the worker threw; btnImport_Click catches it.
    const lh::imports::CheckedFile checked = check.get(); // a reading error comes out here
    // A refusal of the file's contents goes to btnImport_Click's ImportRefusal handler, which
    // shows its status and message.
    if (checked.Refusal)
        throw *checked.Refusal;

    // The question is asked with nothing written and no transaction open.
    bool accepted = false;
    // The form is unlocked while the question is shown. The default button is the second one, and
    // any answer but Yes (No or Cancel) ends the run with nothing written. A Yes is handed to
    // WriteCheckedFile as accepted.
    if (lh::imports::DuplicateCount(db_, checked.Duplicates()) > 0) {
        lockForm(false);
        if (lh::MsgBox(lh::imports::DuplicateQuestionText(), lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2,
                       QStringLiteral("Duplicate Import?")) != lh::vbYes) {
            ProgressBar1->setValue(0);
            setStatus(QString());
            return;
        }
        accepted = true;
    }

    // Locked again for the write, and the status painted before the step starts.
    lockForm(true);
    ProgressBar1->setValue(0);
    setStatus(QStringLiteral("Importing Records..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lh::imports::ImportResult result;
    // The run is one transaction: Cancel at a locked file imports nothing
    // and leaves the form as the clerk filled it.
    if (RunDataStep(kImport, [&] { result = lh::imports::WriteCheckedFile(db_, checked, accepted, [this](int d, int t) { showProgress(d, t); }); }, nullptr,
                    DataErrors::PassOn) != lh::vbOK) {
        lockForm(false);
        ProgressBar1->setValue(0);
        setStatus(QString());
        return;
    }

    lh::MsgBox(lh::imports::ImportedText(result), lh::vbInformation, lh::imports::FinalTitle(setup_.Kind));
    // The count is kept for RecordsImported. busy_ is cleared so the form no longer refuses to
    // close.
    recordsImported_ = result.Imported;
    busy_ = false;
    accept();
}

// The boxes the clerk typed, in the order of the form: the first the run
// cannot take is named, gets the focus and keeps what it holds (true).
bool frmImport::refusedAtABox(const lh::imports::ImportChoices& c)
{
    // The checks run in the form's order (year, date, column widths, the choices, then the
    // periods), and the first failure stops the rest.
    if (!lh::EntryTaken(numFiscalYear, QStringLiteral("Must Enter Valid Fiscal Year"), lh::vbCritical))
        return true;
    if (!lh::EntryTaken(txtEffDate, QStringLiteral("Must Enter Valid Effective Date"), lh::vbCritical))
        return true;
    if (!BoxesFitTheirColumns(this, db_, windowTitle()))
        return true;
    if (const std::optional<ImportRefusal> r = lh::imports::CheckChoices(setup_.Kind, c)) {
        // A refusal about the effective date or the sub year is shown at that box. txtFields0 is
        // null on other forms, so nothing is shown here there. Any other refusal falls through to
        // the periods' own check.
        QWidget* const box = r->About == ImportRefusal::EffectiveDate   ? static_cast<QWidget*>(txtEffDate)
                             : r->About == ImportRefusal::FiscalSubYear ? static_cast<QWidget*>(txtFields0)
                                                                        : nullptr;
        if (box) {
            lh::RefuseAtBox(box, r->Text, r->Title, styleOf(r->Kind));
            return true;
        }
        // Else a date of the periods is missing: the control names its box below.
    }
    // The periods control reports its first wrong box by index, and that box gets the focus and
    // the message.
    if (const std::optional<PaymentPeriods::WrongBox> wrong = PaymentPeriods1->Wrong()) {
        lh::RefuseAtBox(PaymentPeriods1->box(wrong->index), wrong->text, QStringLiteral("Payment Periods"), lh::vbCritical);
        return true;
    }
    return false;
}

// One header text for the whole process, returned by reference so the same call both sets it and
// reads it.
QString& HeaderText()
{
    static QString header;
    return header;
}

// Splits the header at commas outside quotes and returns the 1-based position of the first name
// IsSame matches. For the header `A,"B,C",D`, "D" gives 3. A name not there gives 0.
long HeaderPosition(const QString& ColumnName)
{
    const QString comma = QStringLiteral(",");
    const QString quote = QStringLiteral("\"");
    const QString& header = HeaderText();
    const int count = tv::ko::ItemCountX(header, comma, quote);
    for (int i = 1; i <= count; ++i)
        if (tv::ko::IsSame(tv::ko::ItemX(header, comma, i, quote), ColumnName))
            return i;
    return 0;
}

QString frmImport::FieldValue(const QString& ColumnName) const
{
    // A LineIndex outside Lines reads as an empty line.
    const QString line = LineIndex >= 0 && LineIndex < Lines.size() ? Lines.at(LineIndex) : QString();
    return tv::ko::ItemX(line, QStringLiteral(","), int(HeaderPosition(ColumnName)), QStringLiteral("\""));
}

long RunImportForm(const ImportFormSetup& setup, const QString& DBLocation, const QString& Districts)
{
    // The plug-in's own connection, kept until the process ends.
    static lh::db::Connection db;
    db = OpenOfficeFile(DBLocation, lh::imports::ImportConnectionOptions());
    frmImport form(setup, db);
    form.Districts = Districts;
    // Gives a test driver its hook on the form before it is shown.
    InstallTestDriver(form);
    form.exec();
    // The count stored by a finished run, read after the dialog closes.
    return form.RecordsImported();
}

ImportFormSetup ImportPluginSetup(ImportKind kind)
{
    ImportFormSetup s;
    s.Kind = kind;
    // The program's title is its settings name. The same text serves as the product name, and in
    // lower case as the program file's name the about box looks for.
    s.About.Title = frmImport::SettingsOf(kind).name();
    switch (kind) {
    case ImportKind::County:
        s.About.FileDescription = QStringLiteral("County and municipal tax file import for Levyhall");
        break;
    case ImportKind::School:
        s.About.FileDescription = QStringLiteral("School tax file import for Levyhall");
        break;
    case ImportKind::Interim:
        s.About.FileDescription = QStringLiteral("Interim tax file import for Levyhall");
        break;
    }
    s.About.ProductName = s.About.Title;
    s.About.ExeName = s.About.Title.toLower();
    s.About.LegalCopyright = QStringLiteral("(c) The Levyhall developers");
    return s;
}

int RunImportPlugin(int argc, char** argv, ImportKind kind)
{
    PluginApplication app(argc, argv);
    const ImportFormSetup setup = ImportPluginSetup(kind);
    // The application name is set first, so errors shown through guarded and BrennaFunctions carry
    // the program's title.
    QApplication::setApplicationName(setup.About.Title);
    PluginEntry entry(setup.About.Title);
    // The standard import calls back with the office file's location and the districts, and
    // returns the count of records imported.
    entry.addStandardImport([&setup](const QString& DBLocation, const QString& Districts) -> long {
        return RunImportForm(setup, DBLocation, Districts);
    });
    return entry.exec();
}

} // namespace lh::plugin
