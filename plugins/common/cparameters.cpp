/*
 * Reads a Parameters XML document into a cParameters and screens the application title.
 * ReadParameters parses the text, walks the root's child elements, fills a copy of `p` and assigns
 * it back once the walk is done. IsPlainTitle decides whether a title may be kept.
 */
#include "plugins/common/cparameters.h"

#include "platform/runtime/error.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

namespace lh::plugin {

bool IsPlainTitle(const QString& title)
{
    if (title.trimmed().isEmpty())
        return false;
    // Separators and ".." are refused, so the title holds no path steps.
    if (title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')) || title.contains(QStringLiteral("..")))
        return false;
    // Control characters and DEL (0x7f) fail the title, e.g. "Levy\tHall".
    for (QChar c : title)
        if (c.category() == QChar::Other_Control || c == QChar(0x7f))
            return false;
    return true;
}

void ReadParameters(const QString& XML, cParameters& p, bool withAppTitle)
{
    const QString source = QStringLiteral("ReadParameters");
    QDomDocument doc;
    QString msg;
    int line = 0, column = 0;
    if (!doc.setContent(XML, &msg, &line, &column))
        throw lh::Error(91, source,
                        QStringLiteral("The Parameters document is not well-formed XML: %1 (line %2, column %3).")
                            .arg(msg)
                            .arg(line)
                            .arg(column));
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        throw lh::Error(91, source, QStringLiteral("The Parameters document has no root element."));

    // Starting from p's values lets absent elements keep them.
    cParameters read = p;
    const QDomNodeList children = root.childNodes();
    const int count = children.count();
    for (int i = 0; i < count; ++i) {
        // Text and comment nodes give a null element and are skipped.
        const QDomElement child = children.item(i).toElement();
        if (child.isNull())
            continue;
        // Uppercasing makes "DBLocation" and "DBLOCATION" match alike; a repeated name overwrites,
        // so the last wins.
        const QString name = child.nodeName().toUpper();
        // Without withAppTitle an APPTITLE element is ignored; with it, a title that is not plain
        // becomes empty.
        if (name == QLatin1String("DBLOCATION"))
            read.DBLocation = child.text();
        else if (name == QLatin1String("DISTRICTS"))
            read.Districts = child.text();
        else if (name == QLatin1String("DEFAULTDISTRICT"))
            read.DefaultDistrict = child.text();
        else if (name == QLatin1String("PARID"))
            read.PARID = child.text();
        else if (withAppTitle && name == QLatin1String("APPTITLE"))
            read.AppTitle = IsPlainTitle(child.text()) ? child.text() : QString();
    }
    p = read;
}

} // namespace lh::plugin
