#include "plugins/common/importfile.h"

#include "controls/termdial/quickentry.h"
#include "plugins/common/csvscan.h"

namespace lh::imports {

ImportTable ReadImportFile(const QString& path)
{
    ImportTable t;
    t.FileName = path;
    // A file that is valid UTF-8 is read as UTF-8, any other as Windows-1252.
    const QString text = csv::scan::ReadText(path);
    const QList<csv::scan::Span> records = csv::scan::Records(text);
    if (records.isEmpty())
        return t;
    if (csv::scan::EndsLinesWithCarriageReturnOnly(csv::scan::view(text, records.first())))
        throw ImportRefusal(csv::scan::CarriageReturnOnlyText() + QStringLiteral("\r\n\r\n") + ImportEngine::NothingImportedText(),
                            ImportEngine::CannotReadTitle(), ImportRefusal::Critical);

    csv::scan::ForEachValue(csv::scan::view(text, records.first()), [&](QStringView v, QString* made) {
        const QString name = made ? std::move(*made) : v.toString();
        // The header may name a column once only (names compared without regard to case).
        if (t.Column(name) >= 0)
            throw ImportEngine::DuplicateColumn(int(t.Names.size()) + 1, name);
        t.Names << name;
        if (!name.trimmed().isEmpty())
            t.HeaderWidth = int(t.Names.size());
    });
    t.SetText(text);
    t.ReserveRecords(records.size() - 1);

    // Value k of each non-blank line goes to column k. Blank lines are no
    // records, and a line break inside a quoted value moves the lines after
    // it down.
    const qsizetype columns = t.Names.size();
    // Lines are counted by their line feeds (a line break inside a quoted
    // value is one too).
    int line = 1 + int(csv::scan::view(text, records.first()).count(QLatin1Char('\n'))) + 1;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringView record = csv::scan::view(text, records.at(i));
        const int first = line;
        line += 1 + int(record.count(QLatin1Char('\n')));
        if (csv::scan::IsBlank(record))
            continue;
        t.StartRecord();
        t.Lines << first;
        qsizetype k = 0;
        qsizetype used = 0; // values up to the last one past the header that is not empty
        csv::scan::ForEachValue(record, [&](QStringView v, QString* made) {
            if (k < columns) {
                if (made)
                    t.AddValue(std::move(*made));
                else
                    t.AddValue(v.isEmpty() ? 0 : v.data() - text.constData(), v.size());
            } else if (!v.trimmed().isEmpty()) {
                used = k + 1;
            }
            ++k;
        });
        t.ValueCounts << int(k <= columns ? k : std::max(columns, used));
    }
    return t;
}

ImportChoices StartingChoices(ImportKind kind, const QDate& today)
{
    ImportChoices c;
    c.FiscalYear = today.year();
    c.EffectiveDate = kind == ImportKind::School ? today : QDate(today.year(), 1, 25);
    const QList<QDate> p = QuickEntryDates(kind == ImportKind::School ? 1 : 0, today.year());
    c.DiscountStart = p.at(0);
    c.DiscountEnd = p.at(1);
    c.FaceStart = p.at(2);
    c.FaceEnd = p.at(3);
    c.PenaltyStart = p.at(4);
    c.PenaltyEnd = p.at(5);
    return c;
}

} // namespace lh::imports
