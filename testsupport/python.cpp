/*
 * Runs python3 on a program's text, feeds it the input lines and returns its nonempty output
 * lines, even after a timeout.
 */
#include "testsupport/python.h"

#include <QProcess>

namespace lh::test {

QStringList python(const QString& program, const QStringList& input)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    if (!p.waitForStarted(10000))
        return {};
    p.write(input.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Closing standard input lets a program that reads to the end finish.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace lh::test
