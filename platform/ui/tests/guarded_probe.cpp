// A program under lh::GuardedApplication whose handlers throw: a timer's
// slot raises lh::Error, a button's click handler a std::exception (the
// button pressed by Enter, as the application object's keyboard has it).
// Each is reported (one line on standard output) and the program goes on to
// quit normally, printing "finished".

#include "platform/ui/guardedapplication.h"

#include <QKeyEvent>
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
    post.show();
    post.setFocus();
    // Enter once the button has the focus (the window's activation comes
    // from the event loop), then the end.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!post.hasFocus())
            return;
        poll.stop();
        QCoreApplication::postEvent(&post, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QTimer::singleShot(0, [] {
            std::printf("finished\n");
            QCoreApplication::quit();
        });
    });
    poll.start(5);
    return app.exec();
}
