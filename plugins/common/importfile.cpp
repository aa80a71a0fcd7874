#include "plugins/common/importfile.h"

#include "controls/termdial/quickentry.h"
#include "plugins/common/csvscan.h"

namespace lh::imports {

namespace {

using csv::scan::RecordReader;

ImportTable readTable(const QString& path, RecordReader& reader)
{
    ImportTable t;
    t.FileName = path;
    QByteArrayView record;
    RecordReader::Status status = reader.next(&record);
    if (status == RecordReader::End)
        return t;
    if (status == RecordReader::LoneCarriageReturn || status == RecordReader::NotPlainText)
        throw ImportRefusal((status == RecordReader::NotPlainText ? csv::scan::NotPlainTextText() : csv::scan::CarriageReturnOnlyText()) +
                                QStringLiteral("\r\n\r\n") + NothingImportedText(),
                            CannotReadTitle(), ImportRefusal::Critical);

    csv::scan::ForEachValue(record, [&](QByteArrayView v, QByteArray* made) {
        const QString name = QString::fromUtf8(made ? QByteArrayView(*made) : v);
        // The header may name a column once only (names compared without
        // regard to case). The refusal names it, so it stands once the file
        // is known to be read in its own encoding.
        if (t.Column(name) >= 0) {
            reader.CheckRestIsOneEncoding();
            throw DuplicateColumn(int(t.Names.size()) + 1, name);
        }
        t.Names << name;
        if (!name.trimmed().isEmpty())
            t.HeaderWidth = int(t.Names.size());
    });

    // Value k of each non-blank line goes to column k. Blank lines are no
    // records, and a line break inside a quoted value moves the lines after
    // it down. Lines are counted by their line feeds (a line break inside a
    // quoted value is one too).
    const qsizetype columns = t.Names.size();
    int line = 1 + csv::scan::LineFeeds(record) + 1;
    while (reader.next(&record) == RecordReader::Record) {
        const int first = line;
        line += 1 + csv::scan::LineFeeds(record);
        if (csv::scan::IsBlank(record))
            continue;
        t.StartRecord();
        t.Lines << first;
        qsizetype k = 0;
        qsizetype used = 0; // values up to the last one past the header that is not empty
        csv::scan::ForEachValue(record, [&](QByteArrayView v, QByteArray*) {
            if (k < columns)
                t.AddValue(v);
            else if (!csv::scan::IsWhiteSpace(v))
                used = k + 1;
            ++k;
        });
        t.ValueCounts << int(k <= columns ? k : std::max(columns, used));
    }
    return t;
}

} // namespace

ImportTable ReadImportFile(const QString& path, std::function<void()> afterEachPiece)
{
    try {
        RecordReader reader(path, std::move(afterEachPiece));
        return readTable(path, reader);
    } catch (const RecordReader::Refused& e) {
        throw ImportRefusal(e.text() + QStringLiteral("\r\n\r\n") + NothingImportedText(), CannotReadTitle(), ImportRefusal::Critical);
    }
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
