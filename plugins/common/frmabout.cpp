#include "plugins/common/frmabout.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

namespace lh::plugin {

namespace {

const QString kDisclaimer = QStringLiteral(
    "Warning: this program is protected by copyright law. Copying or passing on this program, or any part of it, "
    "without the author's permission may be punished under civil and criminal law.");

// Runs fn and shows anything it throws, naming the location. An lh::Error is shown as it is. Any
// other std::exception becomes error 440 with the form's name and the exception's text. An
// exception not derived from std::exception is not caught here.
template <class Fn>
void guarded(const QString& location, Fn&& fn)
{
    BrennaFunctions BF;
    BF.AppTitle = QCoreApplication::applicationName();
    try {
        fn();
    } catch (const lh::Error& e) {
        BF.DisplayError(e, location);
    } catch (const std::exception& e) {
        BF.DisplayError(lh::Error(440, QStringLiteral("frmAbout"), QString::fromLocal8Bit(e.what())), location);
    }
}

} // namespace

frmAbout::frmAbout(const AboutInfo& info, QWidget* parent, const QString& programFolder) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Form_Load, run at the end of the constructor, sets the caption again to "About " followed by
    // info.Title.
    setWindowTitle(QStringLiteral("About MyApp"));
    // Takes the context help button off the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop);
    // Each label is a child of the dialog, named so it can be found by object name. Only the
    // longer texts wrap.
    auto label = [this](const char* name, bool wrap) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(wrap);
        return l;
    };
    lblTitle = label("lblTitle", false);
    QFont big = lblTitle->font();
    // The title is half again the default size and bold: a 9-point default font gives 13.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = label("lblVersion", false);
    lblDescription = label("lblDescription", true);
    lblCopyright = label("lblCopyright", true);
    lblDisclaimer = label("lblDisclaimer", true);
    auto* Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblDescription);
    text->addWidget(lblCopyright);
    // The stretch keeps the four texts at the top of their column when the icon or the window is
    // taller.
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(text, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    // The OK button sits at the bottom of the disclaimer's row, whatever height the wrapped
    // disclaimer takes.
    bottom->addWidget(cmdOK, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Line1);
    layout->addLayout(bottom);
    setMinimumWidth(480);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    // Form_Load runs after every label exists, because it writes to them.
    guarded(QStringLiteral("Sub 'Form_Load' of Form 'frmAbout'"), [&] { Form_Load(info, programFolder); });
}

QString frmAbout::VersionText(const AboutInfo& info, const QString& programFolder)
{
    // Major 1, Minor 0 and Revision 3 give "Version 1.0   Build 3".
    QString text = QStringLiteral("Version %1.%2   Build %3").arg(info.Major).arg(info.Minor).arg(info.Revision);
    const QFileInfo program(QDir(programFolder).filePath(info.ExeName));
    // The file's date is added only when a program name is given and that name is an existing file
    // in the folder.
    if (!info.ExeName.isEmpty() && program.isFile())
        text += QStringLiteral("   ") +
                lh::Format(QVariant(lh::naive(program.lastModified())), lh::formats::WeekdayDateTime);
    return text;
}

QString frmAbout::CopyrightText(const QString& copyright)
{
    // The test ignores case, so "(C) Someone" becomes "© Someone, All Rights Reserved". mid(3)
    // keeps the blank after the mark.
    if (copyright.startsWith(QLatin1String("(c)"), Qt::CaseInsensitive))
        return QChar(0x00A9) + copyright.mid(3) + QStringLiteral(", All Rights Reserved");
    return copyright;
}

void frmAbout::Form_Load(const AboutInfo& info, const QString& programFolder)
{
    setWindowTitle(QStringLiteral("About ") + info.Title);
    lblDescription->setText(info.FileDescription);
    // When no folder is given, the program file is looked for in the running program's folder.
    lblVersion->setText(VersionText(info, programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder));
    lblTitle->setText(info.ProductName);
    lblCopyright->setText(CopyrightText(info.LegalCopyright));
    lblDisclaimer->setText(kDisclaimer);
}

void frmAbout::cmdOK_Click()
{
    // Closing goes through guarded too, so a failure in accept() is shown like any other error of
    // the form.
    guarded(QStringLiteral("Sub 'cmdOK_Click' of Form 'frmAbout'"), [this] { accept(); });
}

} // namespace lh::plugin
