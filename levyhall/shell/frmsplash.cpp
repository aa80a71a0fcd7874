/*
 * Keeps one program-wide splash window, which also serves as the About window. Splash() creates it
 * on first use, or reloads it after Unload; Form_Load fills the version and customer, clears the
 * message line and starts the 2000 ms timer. A click on the background or on the version, heading
 * or customer labels unloads it, as do a printable key and a timer tick. While held, none of these
 * does. The timer also leaves the window alone while the named main window is visible or another
 * modal widget is active.
 */
#include "levyhall/shell/frmsplash.h"

#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A label breaks lines at LF only: the texts' CR LF and lone CR become LF.
QString shownLines(QString text)
{
    // The order matters: turning lone CR into LF first would make "a\r\nb" into "a\n\nb", a blank
    // line between the two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QPointer<frmSplash>& splashPtr()
{
    // QPointer turns null when the window is deleted, so Splash() then builds a new one.
    static QPointer<frmSplash> p;
    return p;
}

QString& mainWindowName()
{
    // Stays "frmMenu" until SetMainWindowName sets another name; Timer1_Timer looks that form up
    // by this name.
    static QString n = QStringLiteral("frmMenu");
    return n;
}
} // namespace

frmSplash& Splash()
{
    // No window yet: the constructor builds and loads it. Unloaded: Form_Load fills it again and
    // restarts the timer. Loaded: it is returned untouched.
    if (!splashPtr())
        splashPtr() = new frmSplash;
    else if (!splashPtr()->loaded_)
        splashPtr()->Form_Load();
    return *splashPtr();
}

// False both when no window exists and when it exists but was unloaded.
bool SplashLoaded() { return splashPtr() && splashPtr()->isLoaded(); }

void frmSplash::SetMainWindowName(const QString& name) { mainWindowName() = name; }

frmSplash::frmSplash(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("About 2006 Levyhall"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("2006 Levyhall"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f(QStringLiteral("Arial Black"));
    f.setPointSize(20);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(QStringLiteral("Version Label"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblHeading = new QLabel(QStringLiteral("Licensed to:"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblCustomer = new QLabel(this);
    lblCustomer->setObjectName(QStringLiteral("lblCustomer"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setMinimumWidth(360);
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    layout->addSpacing(12);
    layout->addWidget(lblHeading);
    layout->addWidget(lblCustomer);
    layout->addSpacing(12);
    layout->addWidget(lblMessage);
    // Presses on these three labels reach eventFilter, which unloads the window; the title and
    // message line get no filter.
    for (QLabel* l : {lblVersion, lblHeading, lblCustomer})
        l->installEventFilter(this);
    // Title and message stay mouse targets, so childAt in mousePressEvent names them and a click
    // there leaves the window loaded.
    for (QLabel* l : {title, lblMessage})
        l->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Form_Load restarts the timer, so the first check comes 2 s after each load.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Form_Load();
}

void frmSplash::Form_Load()
{
    // Each step leaves its label as it was when it fails.
    lblVersion->setText(QStringLiteral("Version Label"));
    // Empty when the program file is not found; the label then keeps "Version Label".
    const QString v = VersionText(ProgramPath());
    if (!v.isEmpty())
        lblVersion->setText(shownLines(v)); // version and date on two lines
    // CustomerText joins its lines with CR LF; shownLines turns them into LF for the label.
    lblCustomer->setText(shownLines(CustomerText(*SiteConfig().Customer())));
    lblMessage->clear();
    loaded_ = true;
    Timer1->start();
}

QString frmSplash::VersionText(const QString& programPath)
{
    const QFileInfo fi(programPath);
    if (!fi.isFile())
        return {};
    BrennaFunctions bf;
    const QString date = bf.FancyDate(QVariant(fi.lastModified()), true, true, false, true, false);
    // CR separates version and date, which Form_Load turns into two lines; with version macros 2,
    // 1 and 7 the text starts "Version 2.1 Build 7".
    return QStringLiteral("Version %1.%2 Build %3\r%4")
        .arg(LH_VERSION_MAJOR)
        .arg(LH_VERSION_MINOR)
        .arg(LH_VERSION_PATCH)
        .arg(date);
}

QString frmSplash::CustomerText(const cCustomer& c)
{
    const QString crlf = QStringLiteral("\r\n");
    // Example: an empty Address2 gives "Name CRLF Addr1 CRLF CRLF City ,ST  ZIP", and the replace
    // leaves one CRLF between Addr1 and City. With both addresses empty, three CRLFs in a row
    // become two, so one blank line remains.
    QString text = c.Name + crlf + c.Address1 + crlf + c.Address2 + crlf + c.City + QStringLiteral(" ,") + c.State +
                   QStringLiteral("  ") + c.ZIP;
    // One left-to-right pass: CR LF CR LF becomes CR LF.
    text.replace(crlf + crlf, crlf);
    return text;
}

void frmSplash::Message(const QString& text)
{
    lblMessage->setText(text);
    // repaint draws at once without running the event loop, so the text shows while start-up's
    // blocking work goes on.
    lblMessage->repaint();
    repaint();
    emit messageShown(text);
}

void frmSplash::Unload()
{
    // The window object stays (a message box may be owned by it); the next
    // use loads it afresh.
    Timer1->stop();
    // Clearing loaded_ makes the next Splash() call Form_Load; clearing held_ ends any hold.
    loaded_ = false;
    held_ = false;
    hide();
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    // A click on the window itself (not the picture, title or message line).
    if (held_)
        return;
    // childAt gives null on the window's own background, and a click there unloads.
    QWidget* child = childAt(event->position().toPoint());
    if (!child || child == lblVersion || child == lblHeading || child == lblCustomer)
        Unload();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Held, no key takes the window away (Escape would close the dialog).
    if (held_)
        return;
    // Only a key with a printable first character unloads. Escape and other keys go to QDialog,
    // where Escape closes the dialog.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        Unload();
    else
        QDialog::keyPressEvent(event);
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // A held window refuses the close request and stays shown.
    if (held_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    // The press is consumed even when held, so the label never receives it.
    if (event->type() == QEvent::MouseButtonPress) {
        if (!held_)
            Unload();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSplash::Timer1_Timer()
{
    if (held_)
        return;
    // While the main window is visible the splash stays; it goes only before the main window
    // appears or once it is hidden.
    QWidget* main = tv::FindLoadedForm(mainWindowName());
    if (main && main->isVisible())
        return;
    // Not while a question of start-up stands over the splash window.
    QWidget* modal = QApplication::activeModalWidget();
    // Another modal widget (a start-up question) keeps the splash up under it.
    if (modal && modal != this)
        return;
    Unload();
}
