// levyhall: the main program. For now it opens a window that tells which
// database it would open; the start-up sequence replaces this.

#include "platform/settings/settings.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Levyhall"));

    QString db = lh::GetSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"),
                                QStringLiteral("DataBaseLocation"));
    if (argc > 1)
        db = QString::fromLocal8Bit(argv[1]);

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Levyhall"));
    auto* label = new QLabel(db.isEmpty() ? QStringLiteral("No database is set.")
                                          : QStringLiteral("Database: %1").arg(db));
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(800, 600);
    w.show();
    return app.exec();
}
