/*
 * Brings a destination database's tables, columns, indexes and saved queries into line with a
 * template database, logging each change, and builds an empty template from a database.
 * UpdateDatabaseStructure opens the template read-only and the destination exclusively. It hands
 * each template table whose attributes are 0 to updateTable when the destination has it, or to
 * createTable when it does not, then copies any differing saved queries and vacuums the
 * destination. MakeUpdateDatabase copies the source into a private folder, deletes every row,
 * compacts the copy and places it over the destination. The heading and log lines go to the
 * caller's printer callback or to printLines.
 */
#include "levyhall/shell/upkeep/structureupdate.h"

#include "levyhall/shell/upkeep/snapshot.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using lh::db::Connection;
using lh::db::FieldDef;
using lh::db::FieldType;
using lh::db::IndexDef;
using lh::db::TableDef;

namespace upkeep {

namespace {

// Source tag given to every lh::Error thrown here, whether by printLines or by MakeUpdateDatabase.
const QString kSource = QStringLiteral("Upkeep.StructureUpdate");

// A size of 0 or less counts as 255, so a Text(0) column and a Text(255) column compare equal and
// neither is rebuilt.
int textSize(const FieldDef& f) { return f.size > 0 ? f.size : 255; }

// Replaces one column of the table by the template's column, keeping the
// values (cut to a text size, or whole into memo), by rebuilding the table.
void replaceColumn(Connection& db, const QString& table, const FieldDef& dest, const FieldDef& tmpl)
{
    auto def = lh::db::tableDef(db, table);
    // Dereferenced unchecked: the caller only passes a column it has just found in this table.
    FieldDef* f = def->field(dest.name);
    const lh::db::SqlText col = lh::db::quoteName(dest.name);
    lh::db::SqlText expr;
    // Fills the rebuilt column. For memo, Null becomes ''. For text of size 50, substr keeps
    // characters 1 to 50 and cuts the rest.
    if (tmpl.type == FieldType::Memo)
        expr = "coalesce(" + col + ", '')";
    else
        expr = "substr(" + col + ", 1, " + lh::db::wholeNumberSql(textSize(tmpl)) + ")";
    // The template's field overwrites the whole definition, so the destination's name (its case
    // may differ) and its key flag are put back. The name must also match the key of the
    // expression map passed to rebuildTable.
    const QString keepName = f->name;
    const bool primary = f->primaryKey;
    *f = tmpl;
    f->name = keepName;
    f->primaryKey = primary;
    lh::db::rebuildTable(db, *def, QMap<QString, lh::db::SqlText>{{keepName, expr}});
}

void setProperties(Connection& db, const QString& table, const FieldDef& dest, bool azl, bool required,
                   const lh::db::SqlText& defaultValue)
{
    // Nothing is written when all three already match. Defaults are compared trimmed, so a
    // difference in spaces alone changes nothing.
    if (dest.allowZeroLength == azl && dest.required == required &&
        dest.defaultValue.text().trimmed() == defaultValue.text().trimmed())
        return;
    FieldDef p = dest;
    p.allowZeroLength = azl;
    p.required = required;
    p.defaultValue = defaultValue;
    lh::db::setFieldProperties(db, table, p);
}

void addColumn(Connection& db, const QString& table, const FieldDef& tmpl)
{
    // Autonumber and key columns go through a full rebuild; any other column is added in place.
    if (tmpl.isAutoNumber() || tmpl.primaryKey) {
        // A key column cannot be added in place: rebuild with it.
        auto def = lh::db::tableDef(db, table);
        def->fields << tmpl;
        lh::db::rebuildTable(db, *def);
        return;
    }
    lh::db::addField(db, table, tmpl);
}

void updateTable(Connection& db, const TableDef& tmpl, const TableDef& destIn, QStringList& log)
{
    // commit is reached only once every column and index step has returned.
    lh::db::Transaction tx(db);
    const QString table = destIn.name;
    for (const FieldDef& t : tmpl.fields) {
        // Read again for each template column, because an earlier replaceColumn or addColumn may
        // have rebuilt the table.
        const auto current = lh::db::tableDef(db, table);
        const FieldDef* d = current->field(t.name);
        if (!d) {
            addColumn(db, table, t);
            log << QStringLiteral("New Field:") + t.name + QStringLiteral("     In Table:") + table;
            continue;
        }
        // For a Text template column, a non-text destination is only logged. At an equal size,
        // only AllowZeroLength comes from the template. At another size, the column is rebuilt,
        // e.g. Text(50) to Text(20) keeps 20 characters.
        if (t.type == FieldType::Text) {
            if (d->type != FieldType::Text) {
                // Never cut a memo or a number into text.
                log << QStringLiteral("Field left unchanged Field:") + d->name + QStringLiteral("  Type:") +
                           lh::db::fieldTypeName(d->type) + QStringLiteral("  Template Type:Text(") +
                           QString::number(textSize(t)) + QLatin1Char(')');
            } else if (textSize(*d) == textSize(t)) {
                // Required and the default stay the destination's own here.
                setProperties(db, table, *d, t.allowZeroLength, d->required, d->defaultValue);
            } else {
                log << QStringLiteral("Change field size    Field:") + d->name + QStringLiteral("  Old Size:") +
                           QString::number(textSize(*d)) + QStringLiteral("  New Size:") + QString::number(textSize(t));
                replaceColumn(db, table, *d, t);
            }
        } else if (t.type == FieldType::Memo) {
            if (d->type == FieldType::Text) {
                log << QStringLiteral("Change text field to memo Field:") + d->name;
                replaceColumn(db, table, *d, t);
            } else {
                // A memo column, or a number column that the template has as memo, keeps its type
                // and takes all three properties.
                setProperties(db, table, *d, t.allowZeroLength, t.required, t.defaultValue);
            }
        } else {
            // For any other template type the column's type is not compared. AllowZeroLength stays
            // the destination's, while Required and the default come from the template.
            setProperties(db, table, *d, d->allowZeroLength, t.required, t.defaultValue);
        }
    }
    // Read once, after the column steps, because creating an index does not rebuild the table.
    const QList<IndexDef> have = lh::db::indexDefs(db, table);
    for (const IndexDef& ix : tmpl.indexes) {
        // Primary indexes are never created here. Other names are matched regardless of case.
        if (ix.primary)
            continue;
        bool found = false;
        for (const IndexDef& h : have)
            if (h.name.compare(ix.name, Qt::CaseInsensitive) == 0)
                found = true;
        if (found)
            continue;
        lh::db::createIndex(db, table, ix);
        log << QStringLiteral("New Index:") + ix.name;
    }
    tx.commit();
}

void createTable(Connection& db, const TableDef& tmpl, QStringList& log)
{
    TableDef def = tmpl;
    // The new table is created with attributes 0.
    def.attributes = 0;
    log << QStringLiteral("New Table:") + def.name;
    for (const FieldDef& f : def.fields)
        log << QStringLiteral("New Field:") + f.name;
    // Only a primary index named PrimaryKey, in any case, is left out of the log; any other
    // primary index is logged.
    for (const IndexDef& ix : def.indexes)
        if (!ix.primary || ix.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) != 0)
            log << QStringLiteral("New Index:") + ix.name;
    lh::db::createTable(db, def);
}

} // namespace

QStringList structureUpdateHeading(const QString& templatePath, const QString& destinationPath)
{
    return {QStringLiteral("Database Structure Update"),
            lh::Format(lh::appClock().now(), lh::formats::DashedDateTime),
            QStringLiteral("Source:     ") + templatePath, QStringLiteral("Destination:") + destinationPath};
}

void printLines(const QStringList& lines)
{
    // With no default printer, the user is told and nothing is thrown.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        lh::MsgBox(QStringLiteral("No printer is set up: the list of database changes was not printed."), lh::vbExclamation);
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Database Structure Update"));
    QPainter p;
    if (!p.begin(&printer))
        throw lh::Error(482, kSource, QStringLiteral("The printer could not be started."));
    p.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
    // y is the baseline of the next line. A new page starts when one more line would pass the
    // bottom. With a line height of 120 and a page height of 1000, baselines 120 to 840 fit, which
    // is 7 lines per page.
    const int lineHeight = p.fontMetrics().lineSpacing();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = lineHeight;
    for (const QString& line : lines) {
        if (y + lineHeight > page.height()) {
            printer.newPage();
            y = lineHeight;
        }
        p.drawText(0, y, line);
        y += lineHeight;
    }
    p.end();
}

} // namespace upkeep

QStringList UpdateDatabaseStructure(const QString& templatePath, const QString& destinationPath, bool& silent,
                                    const ChangeLogPrinter& printer)
{
    bool print = false;
    // When silent is set, no question is asked and nothing is printed.
    if (!silent)
        print = lh::MsgBox(QStringLiteral("Print Changes to printer?"), lh::vbYesNo | lh::vbDefaultButton2) == lh::vbYes;
    // A missing file gives the same empty list as a run that changed nothing.
    if (!QFileInfo(templatePath).isFile()) {
        lh::MsgBox(QStringLiteral("Source DataBase not found."), lh::vbCritical);
        return {};
    }
    if (!QFileInfo(destinationPath).isFile()) {
        lh::MsgBox(QStringLiteral("Destination DataBase not found."), lh::vbCritical);
        return {};
    }
    // Built before any change, so the heading carries the start time.
    const QStringList heading = upkeep::structureUpdateHeading(templatePath, destinationPath);

    lh::db::OpenOptions ro;
    ro.readOnly = true;
    Connection source = Connection::open(templatePath, ro);
    lh::db::OpenOptions ex;
    ex.mode = lh::db::OpenMode::Exclusive;
    // Exclusive, so the destination is held alone through the updates and the final VACUUM.
    Connection dest = Connection::open(destinationPath, ex);

    QStringList log;
    for (const TableDef& t : lh::db::tableDefs(source)) {
        // Tables with any attribute bit set are skipped.
        if (t.attributes != 0)
            continue;
        if (auto d = lh::db::tableDef(dest, t.name))
            upkeep::updateTable(dest, t, *d, log);
        else
            upkeep::createTable(dest, t, log);
    }
    for (const lh::db::QueryDef& q : lh::db::queryDefs(source)) {
        // Names beginning with '~' are skipped.
        if (q.name.startsWith(QLatin1Char('~')))
            continue;
        const auto have = lh::db::queryDef(dest, q.name);
        // A query is skipped when its trimmed SQL, key field and triggers all match; otherwise
        // createQuery writes it. Queries never add to the log.
        if (have && have->sql.text().trimmed() == q.sql.text().trimmed() && have->keyField == q.keyField && have->triggers == q.triggers)
            continue;
        lh::db::createQuery(dest, q);
    }
    source.close();
    // Compact in place, still holding the file alone.
    dest.execute("VACUUM");
    dest.close();

    if (print) {
        // Only the printed lines carry the heading; the returned log does not.
        const QStringList lines = heading + log;
        if (printer)
            printer(lines);
        else
            upkeep::printLines(lines);
    }
    return log;
}

bool MakeUpdateDatabase(const QString& sourcePath, const QString& destinationPath)
{
    // The declared write scope lasts for the whole function, through every return and throw.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::MakeUpdateDatabase);
    // Asks only when the destination exists; any answer but Yes returns false with nothing
    // touched.
    if (QFileInfo::exists(destinationPath) &&
        lh::MsgBox(QStringLiteral("Destination file exists!\rWould you like to overwrite it?"), lh::vbYesNo | lh::vbQuestion) !=
            lh::vbYes)
        return false;
    if (!QFileInfo(sourcePath).isFile()) {
        lh::MsgBox(QStringLiteral("Source DataBase not found."), lh::vbCritical);
        return false;
    }
    // The copy of the books is emptied in a folder of the clerk's alone.
    const upkeep::PrivateTempFolder work = upkeep::makePrivateTempFolder(QStringLiteral("levyhall-update-"));
    // Removes the private folder on every way out, including throws. Declared after work, so it
    // runs before work is destroyed.
    struct RemovedAtTheEnd {
        const upkeep::PrivateTempFolder& work;
        ~RemovedAtTheEnd() { work.remove(); }
    } removed{work};
    const QString copyPath = QDir(work.path()).filePath(QStringLiteral("UpdateDB-work.db"));
    {
        // A consistent copy, even of the database this program has open.
        Connection src = Connection::open(sourcePath);
        // In its own block, so the source connection is closed before the copy is opened.
        src.vacuumInto(copyPath);
    }
    Connection copy = Connection::open(copyPath);
    // Every table is emptied and the structure stays.
    for (const QString& t : lh::db::tableNames(copy))
        copy.execute("Delete From " + lh::db::quoteName(t));
    // Compacted in the same folder of the clerk's alone (the engine writes
    // by name), then written whole under a new name beside the destination
    // and renamed over it (lh::PlaceFile): a file the clerk agreed to
    // replace stays until then, and a link at its name is replaced, never
    // written through.
    const QString compacted = QDir(work.path()).filePath(QStringLiteral("UpdateDB.db"));
    // A second compaction drops the pages freed by the deletes.
    copy.vacuumInto(compacted);
    copy.close();
    const lh::FolderHandle folder = work.temp.openFolder(work.name);
    const lh::FolderHandle::File finished = folder.openFile(QFileInfo(compacted).fileName());
    lh::Placing how;
    how.replace = true;
    // An unopened file gives an empty Placed. Whenever placed.placed is false, error 75 follows,
    // carrying placed.why or a generic message.
    const lh::Placed placed =
        finished.isOpen() ? lh::PlaceFile(lh::MadeFile::UpdateTemplate, finished.handle(), destinationPath,
                                          lh::fileFactsAt(destinationPath), how)
                          : lh::Placed{};
    if (!placed.placed)
        throw lh::Error(75, upkeep::kSource,
                        placed.why.isEmpty() ? QStringLiteral("Could not write '%1'.").arg(destinationPath) : placed.why);
    // True only once the file stands at the destination's name.
    return true;
}
