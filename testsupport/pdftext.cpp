/*
 * Reads a PDF's text through pdftotext, split into pages, and picks lines out of a page.
 */
#include "testsupport/pdftext.h"

#include <QProcess>

namespace lh::test {

QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Pages are split at form feeds and trailing blank entries dropped; an empty list means the
    // tool failed or ran past 30 s.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList linesWith(const QString& page, const QStringList& texts)
{
    QStringList out;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        bool all = true;
        for (const QString& t : texts)
            all = all && line.contains(t);
        if (all)
            out << line;
    }
    return out;
}

} // namespace lh::test
