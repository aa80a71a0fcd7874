/*
 * Turns a district selection into a SQL condition on a parcel-number column, with its bound LIKE
 * patterns, and words the status note for the values left out. ReadDistrictFilter looks each
 * numeric value up in Districts and collects the prefixes it finds. condition() emits one LIKE
 * term per prefix and params() one escaped pattern per prefix, in the same order, so the two must
 * be used together.
 */
#include "levyhall/engine/districtfilter.h"

#include "levyhall/engine/rowvalues_p.h"
#include "platform/runtime/variant.h"

namespace lh::engine {

lh::db::SqlText DistrictFilter::condition(const lh::db::SqlText& column) const
{
    if (everyDistrict)
        return "1";
    // Reached only when every value was left out. Nothing may match then, so a bad selection never
    // widens the filter to all parcels.
    if (prefixes.isEmpty())
        return "0";
    QList<lh::db::SqlText> terms;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        terms << column + " Like ? Escape '\\'";
    return "(" + lh::db::join(terms, " Or ") + ")";
}

QString LiteralPrefixPattern(const QString& prefix)
{
    QString out;
    out.reserve(prefix.size() + 2);
    for (QChar c : prefix) {
        // Example: the prefix "01_" gives "01\_%", so the underscore matches itself instead of any
        // one character.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('%');
}

QVariantList DistrictFilter::params() const
{
    QVariantList out;
    if (!everyDistrict)
        for (const QString& p : prefixes)
            out << LiteralPrefixPattern(p);
    return out;
}

DistrictFilter ReadDistrictFilter(lh::db::Connection& db, const QString& selection)
{
    DistrictFilter f;
    const QString text = selection.trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0)
        return f;
    f.everyDistrict = false;
    // Each value is listed only once in ignored. notNumbers gets only the values that failed to
    // parse, so a number that names no district is ignored but is not in notNumbers.
    auto leaveOut = [&f](const QString& value, bool number) {
        if (f.ignored.contains(value))
            return;
        f.ignored << value;
        if (!number)
            f.notNumbers << value;
    };
    bool named = false;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString value = item.trimmed();
        if (value.isEmpty())
            continue;
        named = true;
        bool ok = false;
        const qint64 id = value.toLongLong(&ok);
        QString prefix;
        if (ok) {
            prefix = detail::text(db.value("Select Number From Districts Where ID=?", {id})).trimmed();
        }
        if (prefix.isEmpty())
            leaveOut(value, ok);
        else if (!f.prefixes.contains(prefix))
            f.prefixes << prefix;
    }
    // A selection such as "," or ", ," has only blank items, so the whole trimmed text is left out
    // as one value that is no number.
    if (!named)
        leaveOut(text, false);
    return f;
}

QString DistrictNote(const DistrictFilter& filter)
{
    const QStringList& v = filter.ignored;
    if (v.isEmpty())
        return QString();
    if (v.size() == 1)
        return QStringLiteral("District %1 is not in the list of districts and was left out.").arg(v.first());
    // Example: ignored values 7, 9 and 12 give "Districts 7, 9 and 12 are not in the list of
    // districts and were left out."
    return QStringLiteral("Districts %1 and %2 are not in the list of districts and were left out.")
        .arg(v.mid(0, v.size() - 1).join(QStringLiteral(", ")), v.last());
}

} // namespace lh::engine
