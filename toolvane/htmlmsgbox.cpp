/*
 * Builds and runs the HTML message box and the plain text viewer. The caller fills frmHTMLmsgbox's
 * public fields and calls Init, which shows the buttons for the chosen set and loads the page.
 * Then the caller runs the dialog and reads SelectedButton and DontDisplayAgain. Each button press
 * maps its caption back to an answer value through answerFor and accepts the dialog. frmView is a
 * self-deleting window that only shows text.
 */
#include "toolvane/htmlmsgbox.h"

#include "toolvane/formsutil.h"

#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tv {

namespace {

// 975 x 495 twips
constexpr int ButtonWidth = 65;
constexpr int ButtonHeight = 33;

// Any failure to open the file raises the same permission-denied error, whatever its cause.
QString readPage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw lh::Error::permissionDenied(QStringLiteral("Toolvane"));
    const QByteArray bytes = f.readAll();
    // Takes the encoding from a BOM or a charset declaration in the page. Without one, the page is
    // read as UTF-8.
    const auto encoding = QStringConverter::encodingForHtml(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    return decode(bytes);
}

} // namespace

frmHTMLmsgbox::frmHTMLmsgbox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHTMLmsgbox"));
    setWindowTitle(QStringLiteral("Title"));
    setModal(true);

    wb1_ = new QTextBrowser(this);
    wb1_->setObjectName(QStringLiteral("wb1"));
    // Clicking a link does nothing: the browser neither loads the target itself nor hands it to
    // the system.
    wb1_->setOpenLinks(false);
    wb1_->setOpenExternalLinks(false);

    chkDontshow_ = new QCheckBox(QStringLiteral("Do not show me this message in the future."), this);
    chkDontshow_->setObjectName(QStringLiteral("chkDontshow"));
    // Keeps DontDisplayAgain equal to the check box, so the caller can read it after the dialog
    // ends.
    connect(chkDontshow_, &QCheckBox::toggled, this, [this](bool on) { DontDisplayAgain = on; });

    auto* row = new QHBoxLayout;
    row->addWidget(chkDontshow_);
    row->addStretch(1);
    // The buttons are added to the row from index 2 down to 0, so index 2 sits leftmost and index
    // 0 rightmost, next to the window edge.
    for (int i = 2; i >= 0; --i) {
        auto* b = new QPushButton(this);
        setControlIndex(b, QStringLiteral("btnChoices"), i);
        b->setFixedSize(ButtonWidth, ButtonHeight);
        // All three buttons stay hidden until Init shows the ones the set needs.
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, b] { press(b); });
        btnChoices_[i] = b;
        row->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wb1_, 1);
    layout->addLayout(row);

    resize(740, 413); // 11100 x 6195 twips
    // The box can then be closed only by its buttons, or by Escape through reject().
    DisableCloseButton(this);
}

// Flags are tested one by one, so a mix such as 18 (koYesNo + koOKCancel) gives Ok/Cancel because
// koOKCancel is checked first.
QStringList frmHTMLmsgbox::captionsFor(long a)
{
    // The first button-set flag present, in this order, decides; with none
    // the box has an Ok button, so that it can always be closed.
    if (a & koOKOnly)
        return {QStringLiteral("&Ok")};
    if (a & koOKCancel)
        return {QStringLiteral("&Ok"), QStringLiteral("&Cancel")};
    if (a & koYesNo)
        return {QStringLiteral("&Yes"), QStringLiteral("&No")};
    if (a & koYesNoCancel)
        return {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("&Cancel")};
    if (a & koAcceptance)
        return {QStringLiteral("&Accept"), QStringLiteral("&Don't Accept")};
    if (a & koContinueAbort)
        return {QStringLiteral("&Continue"), QStringLiteral("&Abort")};
    if (a & koRetryCancel)
        return {QStringLiteral("&Retry"), QStringLiteral("&Cancel")};
    if (a & koAbortRetryIgnore)
        return {QStringLiteral("&Abort"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")};
    return {QStringLiteral("&Ok")};
}

long frmHTMLmsgbox::answerFor(const QString& caption)
{
    // Ignores case and the accelerator mark, so "&Yes" becomes "YES" and gives koYes (16).
    const QString c = caption.toUpper().remove(u'&');
    if (c == QLatin1String("ACCEPT"))
        return koAccept;
    if (c == QLatin1String("DON'T ACCEPT"))
        return koDontAccept;
    if (c == QLatin1String("OK"))
        return koOK;
    if (c == QLatin1String("NO"))
        return koNo;
    if (c == QLatin1String("ABORT"))
        return koAbort;
    if (c == QLatin1String("CANCEL"))
        return koCancel;
    if (c == QLatin1String("CONTINUE"))
        return koContinue;
    if (c == QLatin1String("IGNORE"))
        return koIgnore;
    if (c == QLatin1String("YES"))
        return koYes;
    return 0; // "&Retry"
}

void frmHTMLmsgbox::Init()
{
    // Zero means no flags at all; it is read as a plain Ok box.
    if (Arguments == 0)
        Arguments = koOKOnly;
    for (QPushButton* b : btnChoices_) {
        b->hide();
        b->setDefault(false);
    }
    cancel_ = nullptr;

    // The flags are checked from low to high, so the highest one wins: 256 + 1024 picks position
    // 2.
    int wanted = 0; // position from the left of the default button
    if (Arguments & koDefaultButton1)
        wanted = 0;
    if (Arguments & koDefaultButton2)
        wanted = 1;
    if (Arguments & koDefaultButton3)
        wanted = 2;

    const QStringList captions = captionsFor(Arguments);
    const int n = static_cast<int>(captions.size());
    // Caption k, counted from the left, goes to index n-1-k. For a two-button set, "&Yes" goes to
    // index 1 and "&No" to index 0, and index 2 stays hidden. The shown buttons therefore always
    // hug the right edge.
    for (int k = 0; k < n; ++k) {
        QPushButton* b = btnChoices_[n - 1 - k];
        b->setText(captions.at(k));
        b->show();
    }
    // A default flag naming a button the set does not have leaves the first.
    QPushButton* def = btnChoices_[n - 1 - (wanted < n ? wanted : 0)];
    def->setDefault(true);
    def->setFocus();
    // Escape presses the rightmost button of any set with two or three buttons, for example "&No"
    // or "&Ignore". An Ok-only box has no cancel button, so Escape does nothing there.
    if (n > 1)
        cancel_ = btnChoices_[0];

    setWindowState((Arguments & koShowFullScreen) ? Qt::WindowMaximized : Qt::WindowNoState);
    chkDontshow_->setVisible(Arguments & koShowDisableMSGCheckBox);
    setWindowTitle(Title.isEmpty() ? lh::defaultTitle() : Title);

    // A Message that names an existing file loads that file, and its folder becomes the search
    // path for relative images and links. Any other Message is taken as the HTML text itself.
    const QFileInfo page(Message);
    if (!Message.isEmpty() && page.isFile()) {
        wb1_->setSearchPaths({page.absolutePath()});
        wb1_->setHtml(readPage(page.absoluteFilePath()));
    } else {
        wb1_->setSearchPaths({});
        wb1_->setHtml(Message);
    }
}

void frmHTMLmsgbox::press(QPushButton* b)
{
    // The answer comes from the caption text, so it depends on the captions keeping the spellings
    // answerFor knows.
    SelectedButton = answerFor(b->text());
    done(QDialog::Accepted);
}

// Escape and any programmatic reject() go through here, and the base class is never called. The
// dialog therefore closes only by way of press().
void frmHTMLmsgbox::reject()
{
    // Escape: the set's cancel button, when it has one; otherwise nothing.
    if (cancel_)
        cancel_->click();
}

// ---- text viewer ---------------------------------------------------------------

frmView::frmView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmView"));
    // The window deletes itself when it is closed, so a pointer a caller keeps must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("View"));
    Text1_ = new QPlainTextEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setReadOnly(true);
    // Lines are not wrapped, so fixed-width columns stay aligned and scroll sideways instead.
    Text1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Liberation Mono"), 9);
    f.setStyleHint(QFont::TypeWriter);
    Text1_->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text1_);
    resize(404, 320); // 6060 x 4800 twips
}

void frmView::setText(const QString& text) { Text1_->setPlainText(text); }
void frmView::setTitle(const QString& title) { setWindowTitle(title); }

void frmView::setFullScreen(bool fullScreen)
{
    setWindowState(fullScreen ? Qt::WindowMaximized : Qt::WindowNoState);
}

bool frmView::event(QEvent* e)
{
    // Each time the window is activated, the keyboard focus goes back to the text, so it can be
    // scrolled by keys at once.
    if (e->type() == QEvent::WindowActivate)
        Text1_->setFocus();
    return QWidget::event(e);
}

} // namespace tv
