#include "levyhall/navigation/frmreviewresults.h"

#include "toolvane/formsutil.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

frmReviewResults::frmReviewResults(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReviewResults"));
    setWindowTitle(QStringLiteral("Review Results"));
    resize(640, 420);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The fixed-width system font at 9 points, or the nearest monospaced one.
    QFont font;
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setPointSize(9);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    Text1->setFont(font);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    tv::addStatusPanel(StatusBar1, 1);

    // The text fills the window above the status bar, whatever its size.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Text1, 1);
    lay->addWidget(StatusBar1);
}

frmReviewResults::~frmReviewResults() = default;

void frmReviewResults::setTitle(const QString& title) { setWindowTitle(title); }

void frmReviewResults::setStatus(const QString& status) { tv::setStatusPanelText(StatusBar1, 1, status); }

QString frmReviewResults::getStatus() const { return tv::statusPanelText(StatusBar1, 1); }

void frmReviewResults::Display()
{
    Text1->setPlainText(results_);
    Text1->moveCursor(QTextCursor::Start);
    tv::CenterForm(this);
    // Escape in the box, the close box and hide() all end the modal showing
    // by hiding the window; it stays loaded.
    exec();
}

frmReviewResults& ReviewResults()
{
    static QPointer<frmReviewResults> form;
    if (!form)
        form = new frmReviewResults;
    return *form;
}
