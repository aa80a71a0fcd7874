/*
 * Simulates typing by posting a press and a release for each character to the top-level QWindow,
 * so Qt routes each key to whatever has focus when it is processed.
 */
#include "testsupport/typing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>

namespace lh::test {

void queueKeys(QWidget* window, const QString& text)
{
    QWindow* target = window->window()->windowHandle();
    if (!target)
        return;
    for (QChar c : text) {
        // The key code of the character as the keyboard sends it ('a' is Key_A).
        int key = 0;
        if (c == QLatin1Char('\t'))
            key = Qt::Key_Tab;
        else if (c == QChar(0x1b))
            key = Qt::Key_Escape;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            key = Qt::Key_Return;
        else if (const QKeySequence seq(QString(c.toUpper())); !seq.isEmpty())
            key = seq[0].key();
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
}

void typeKeys(QWidget* window, const QString& text)
{
    queueKeys(window, text);
    QCoreApplication::processEvents();
}

} // namespace lh::test
