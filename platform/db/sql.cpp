#include "platform/db/sql.h"

#include "platform/db/sqltext_p.h"

#include <QHash>

namespace lh::db {

// A literal's text is made once for each thread and kept under the address
// of its characters, which stay where they are while the program runs (a
// literal, or a constant array of static storage: nothing else converts),
// so a statement run again and again costs a look-up, not a conversion.
QString SqlText::text() const
{
    if (!literal_.data())
        return text_;
    thread_local QHash<const char*, QString> made;
    auto it = made.constFind(literal_.data());
    if (it == made.constEnd())
        it = made.insert(literal_.data(), QString::fromUtf8(literal_.data(), qsizetype(literal_.size())));
    return *it;
}

SqlText& SqlText::operator+=(const SqlText& more)
{
    if (more.isEmpty())
        return *this;
    if (isEmpty())
        return *this = more;
    text_ = text() + more.text();
    literal_ = {};
    return *this;
}

QString sqltext::quotedName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

SqlText quoteName(const QString& name) { return sqltext::own(sqltext::quotedName(name)); }

SqlText join(const QList<SqlText>& pieces, const SqlText& separator)
{
    SqlText out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += separator;
        out += pieces.at(i);
    }
    return out;
}

SqlText wholeNumberSql(qint64 n) { return sqltext::own(QString::number(n)); }

SqlText placeholders(qsizetype n, const SqlText& separator) { return join(QList<SqlText>(n, SqlText("?")), separator); }

} // namespace lh::db
