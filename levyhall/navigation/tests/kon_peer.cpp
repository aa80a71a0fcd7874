// A second process for the remembered-record tests: the navigator over the
// Counters of a database on a host form "frmCounters", as a record screen
// opens it, in a program of its own (the settings store is the one
// LH_SETTINGS_DIR names, as the test's; the navigator keeps the record
// under the program's name there, whatever this program's own).
//
//   kon_peer PATH show          prints the Name of the record shown
//   kon_peer PATH next N        moves Next N times, then the program ends
//                               with its window still up; prints the Name
//                               it ended on

#include "levyhall/navigation/kon.h"
#include "levyhall/shell/rules/officefile.h"

#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = QApplication::arguments();
    if (a.size() < 3)
        return 2;
    try {
        lh::db::Connection db = OpenOfficeFile(a.at(1));
        // Left up as the program ends, when it moves.
        auto* host = new QWidget;
        host->setObjectName(QStringLiteral("frmCounters"));
        host->resize(640, 420);
        auto* dao = new lh::db::DataSource(host);
        dao->setObjectName(QStringLiteral("daoMain"));
        dao->setConnection(db);
        dao->setRecordSource("Select * From Counters Order By ID");
        dao->refresh();
        auto* kon = new KON(host);
        kon->SetDataCtl(dao);
        kon->SetIDField(QStringLiteral("ID"));
        kon->SetTableName(QStringLiteral("Counters"));
        kon->OpenRecordset();
        kon->RecordSetReposition();
        host->show();
        if (a.at(2) == QLatin1String("next"))
            for (int i = 0, n = a.value(3).toInt(); i < n; ++i)
                kon->ClickButton(QStringLiteral("Next"));
        std::printf("%s\n", qPrintable(dao->recordset().value(QStringLiteral("Name")).toString()));
        std::fflush(stdout);
        if (a.at(2) != QLatin1String("next")) {
            delete host;
            return 0;
        }
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return QApplication::exec();
    } catch (const lh::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}
