// A second program for the form-state tests: it builds the same small form
// the test saved ("frmProbe") and restores it through a BrennaFunctions
// object of its own, under the same declared application (the property
// sheet's, lh::kept::Gridwell), then prints what it restored, one
// "name=value" a line.
//
//   forms_probe

#include "platform/settings/keptsettings.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QWidget form;
    form.setObjectName(QStringLiteral("frmProbe"));
    form.resize(300, 200);
    form.move(10, 10);
    auto* layout = new QVBoxLayout(&form);
    auto* tabs = new QTabWidget(&form);
    tabs->setObjectName(QStringLiteral("tabMain"));
    for (int i = 0; i < 3; ++i)
        tabs->addTab(new QWidget, QStringLiteral("Tab %1").arg(i));
    layout->addWidget(tabs);
    auto* chkA = new QCheckBox(&form);
    chkA->setObjectName(QStringLiteral("chkA"));
    layout->addWidget(chkA);
    auto* chkB = new QCheckBox(&form);
    chkB->setObjectName(QStringLiteral("chkB"));
    chkB->setTristate(true);
    layout->addWidget(chkB);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(&form);
        tv::setControlIndex(b, QStringLiteral("optSort"), i);
        layout->addWidget(b);
    }

    BrennaFunctions bf;
    bf.setSettingsApp(lh::kept::Gridwell);
    bf.GetFormPos(&form);
    bf.GetTabs(&form);
    bf.GetCheckBoxes(&form);
    bf.GetOptions(&form);

    const QRect r = tv::outerRect(&form);
    QTextStream out(stdout);
    out << "x=" << r.x() << "\ny=" << r.y() << "\nw=" << r.width() << "\nh=" << r.height() << "\n";
    out << "tab=" << tabs->currentIndex() << "\n";
    out << "chkA=" << int(chkA->checkState()) << "\nchkB=" << int(chkB->checkState()) << "\n";
    out << "optSort=" << bf.WhichOption(&form, QStringLiteral("OPTSORT")) << "\n";
    return 0;
}
