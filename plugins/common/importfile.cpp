#include "plugins/common/importfile.h"

#include "controls/termdial/paymentperiods.h"
#include "plugins/common/csv.h"
#include "toolvane/brennafunctions.h"

namespace lh::imports {

namespace {

bool isBlankLine(const QString& line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

ImportTable ToImportTable(csv::CSV& reader)
{
    ImportTable t;
    t.FileName = reader.FileName();
    for (const auto& field : *reader.Fields()) {
        t.Names << field->Name;
        t.Columns << field->Records().values();
    }

    // The line each record starts on: blank lines are no records, and a
    // line break inside a quoted value moves the lines after it down.
    const QStringList& lines = reader.Lines();
    int physical = 1;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && !isBlankLine(lines.at(i)))
            t.Lines << physical;
        physical += 1 + int(lines.at(i).count(QStringLiteral("\r\n")));
    }
    if (t.Lines.size() != reader.RecordCount())
        t.Lines.clear(); // not the reader's lines: records are numbered instead
    if (reader.ValueCounts().size() == reader.RecordCount()) {
        t.ValueCounts = reader.ValueCounts();
        t.HeaderWidth = reader.HeaderWidth();
    }
    return t;
}

ImportTable ReadImportFile(const QString& path)
{
    csv::CSV reader;
    try {
        reader.OpenFile(path);
    } catch (const lh::Error& e) {
        if (e.number() != 457 || reader.Lines().isEmpty())
            throw;
        // The reader stops at the header's second use of a name.
        const int position = reader.Fields()->Count() + 1;
        BrennaFunctions bf;
        const QString name = bf.ItemX(reader.Lines().first(), QStringLiteral(","), position, QStringLiteral("\""));
        throw ImportEngine::DuplicateColumn(position, name);
    }
    return ToImportTable(reader);
}

ImportChoices StartingChoices(ImportKind kind, const QDate& today)
{
    ImportChoices c;
    c.FiscalYear = today.year();
    c.EffectiveDate = kind == ImportKind::School ? today : QDate(today.year(), 1, 25);
    const QList<QDate> p = PaymentPeriods::QuickEntryDates(kind == ImportKind::School ? 1 : 0, today.year());
    c.DiscountStart = p.at(0);
    c.DiscountEnd = p.at(1);
    c.FaceStart = p.at(2);
    c.FaceEnd = p.at(3);
    c.PenaltyStart = p.at(4);
    c.PenaltyEnd = p.at(5);
    return c;
}

} // namespace lh::imports
