// A program under lh::GuardedApplication whose handlers throw: a timer's
// slot raises lh::Error, a button's click handler a std::exception. Each is
// reported (one line on standard output) and the program goes on to quit
// normally, printing "finished".

#include "platform/ui/guardedapplication.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    lh::GuardedApplication app(argc, argv);
    app.setErrorReport([](const lh::Error& e, const QString& where) {
        std::printf("reported %ld %s | %s\n", e.number(), qPrintable(e.description()), qPrintable(where));
        std::fflush(stdout);
    });
    QPushButton post(QStringLiteral("Post"));
    post.setObjectName(QStringLiteral("cmdPost"));
    QObject::connect(&post, &QPushButton::clicked, [] { throw std::runtime_error("the drawer is stuck"); });
    QTimer::singleShot(0, [] { throw lh::Error(3218, QStringLiteral("Data.Database"), QStringLiteral("Could not update; currently locked.")); });
    QTimer::singleShot(10, &post, &QPushButton::click);
    QTimer::singleShot(20, [] {
        std::printf("finished\n");
        QCoreApplication::quit();
    });
    return app.exec();
}
