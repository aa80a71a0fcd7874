#include "levyhall/shell/upkeep/reportcatalogue.h"

#include "platform/db/declaredwrites.h"
#include "platform/runtime/folderhandle.h"

#include "levyhall/shell/rules/filenames.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace upkeep {

namespace {
const QString kSource = QStringLiteral("Upkeep.ReportCatalogue");
// The preference that remembers a catalogue imported and left where it lies.
const QString kImportedCatalogue = QStringLiteral("ImportedReportCatalogue");

bool truthValue(const QString& value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw lh::Error(13, kSource, QStringLiteral("Type mismatch: PRINT=%1").arg(value));
    return d != 0;
}
} // namespace

namespace {

// The column a key's value goes to, for its width.
struct KeyColumn {
    const char* key;
    const char* table;
    const char* column;
};
const KeyColumn kKeyColumns[] = {
    {"TYPE", "ReportTypes", "Type"},         {"NAME", "Reports", "Title"},
    {"LOCATION", "Reports", "FileLocation"}, {"FILE", "Reports", "FileLocation"},
    {"LEVEL", "Reports", "SecurityLevel"},   {"DB LOCATION", "Reports", "DBLocation"},
    {"PARAMETER FORM", "Reports", "ParamFormName"}, {"DESCRIPTION", "Reports", "Description"},
};

// The declared width of a text column of the schema (0: no bound).
int widthOf(const char* table, const char* column)
{
    const std::optional<lh::db::TableDef> t = SchemaTable(QString::fromLatin1(table));
    if (t)
        for (const lh::db::FieldDef& f : t->fields)
            if (f.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return f.size;
    return 0;
}

// A value its column cannot hold is refused, naming the line: one longer
// than the column, or one holding a NUL (past which a text column compared
// without regard to case tells no two values apart).
void checkFits(const QString& key, const QString& value, int line)
{
    for (const KeyColumn& k : kKeyColumns) {
        if (key != QLatin1String(k.key))
            continue;
        if (value.contains(QChar(u'\0')))
            throw lh::Error(lh::db::ErrFieldTooSmall, kSource,
                            QStringLiteral("Line %1: the value of %2 holds a NUL character, which %3.%4 cannot keep.")
                                .arg(line)
                                .arg(key, QLatin1String(k.table), QLatin1String(k.column)));
        const int width = widthOf(k.table, k.column);
        if (width > 0 && value.size() > width)
            throw lh::Error(lh::db::ErrFieldTooSmall, kSource,
                            QStringLiteral("Line %1: the value of %2 is %3 characters long; %4.%5 takes at most %6.")
                                .arg(line)
                                .arg(key)
                                .arg(value.size())
                                .arg(QLatin1String(k.table), QLatin1String(k.column))
                                .arg(width));
    }
}

} // namespace

QList<ReportBlock> parseReportCatalogue(const QString& text)
{
    static const QStringList replaceOn{QStringLiteral("REPLACE=TRUE"), QStringLiteral("REPLACE=1"),
                                       QStringLiteral("REPLACE=-1"), QStringLiteral("REPLACE=YES"),
                                       QStringLiteral("REPLACE")};
    static const QStringList replaceOff{QStringLiteral("REPLACE=FALSE"), QStringLiteral("REPLACE=0"),
                                        QStringLiteral("REPLACE=NO"), QStringLiteral("NO REPLACE")};
    QList<ReportBlock> out;
    ReportBlock block;
    bool replace = false;
    bool open = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int number = 0;
    for (const QString& raw : lines) {
        ++number;
        QString line = raw.trimmed();
        line.remove(QLatin1Char('\t'));
        if (line.isEmpty() || line.startsWith(QLatin1Char('\'')) || line.startsWith(QLatin1Char('!')))
            continue;
        const QString upper = line.toUpper();
        if (replaceOn.contains(upper)) {
            replace = true;
        } else if (replaceOff.contains(upper)) {
            replace = false;
        } else if (upper == QLatin1String("START")) {
            open = true;
            block.type.clear();
            block.name.clear();
            block.description.clear();
            block.fileLocation.clear();
        } else if (upper == QLatin1String("END")) {
            if (open && !block.type.isEmpty()) {
                block.replace = replace;
                block.line = number;
                out << block;
            }
            open = false;
        } else if (open && line.contains(QLatin1Char('='))) {
            // The key runs to the first '='; the value is all that follows,
            // a further '=' included.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = line.left(eq).toUpper();
            QString value = line.mid(eq + 1);
            if (key == QLatin1String("DESCRIPTION"))
                value.replace(QLatin1Char('|'), QLatin1String("\r\n"));
            checkFits(key, value, number);
            if (key == QLatin1String("TYPE"))
                block.type = value;
            else if (key == QLatin1String("NAME"))
                block.name = value;
            else if (key == QLatin1String("LOCATION") || key == QLatin1String("FILE"))
                block.fileLocation = value;
            else if (key == QLatin1String("LEVEL"))
                block.level = value;
            else if (key == QLatin1String("DB LOCATION"))
                block.dbLocation = value;
            else if (key == QLatin1String("PARAMETER FORM"))
                block.paramForm = value;
            else if (key == QLatin1String("DESCRIPTION"))
                block.description = value;
            else if (key == QLatin1String("PRINT"))
                block.allowPrinting = truthValue(value);
        }
    }
    return out;
}

QString storeReportBlock(lh::db::Connection& db, const ReportBlock& block)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::StoreReportBlock);
    lh::db::Transaction tx(db);
    QVariant typeId = db.value("Select ID From ReportTypes Where Type=?", {block.type});
    if (!typeId.isValid())
        typeId = db.insert("Insert Into ReportTypes (Type, Description, Treeexpanded) Values (?, ?, ?)",
                           {block.type, QString(), true});

    QString title = block.name;
    const int width = widthOf("Reports", "Title");
    for (int counter = 0;; ) {
        // A numbered title the column cannot hold is refused, not cut.
        if (counter > 0 && width > 0 && title.size() > width)
            throw lh::Error(lh::db::ErrFieldTooSmall, kSource,
                            QStringLiteral("Line %1: a report of its title is there already, and the title of a second "
                                           "copy, %2, would be %3 characters long; Reports.Title takes at most %4.")
                                .arg(block.line)
                                .arg(title)
                                .arg(title.size())
                                .arg(width));
        checkFits(QStringLiteral("NAME"), title, block.line);
        const QVariant existing = db.value("Select ID From Reports Where Title=?", {title});
        if (!existing.isValid()) {
            db.insert("Insert Into Reports (ReportTypeID, Title, Description, FileLocation, SecurityLevel, "
                      "AllowPrinting, ParamFormName, DBLocation) Values (?, ?, ?, ?, ?, ?, ?, ?)",
                      {typeId, title, block.description, block.fileLocation, block.level, block.allowPrinting,
                       block.paramForm, block.dbLocation});
            break;
        }
        if (block.replace) {
            db.execute("Update Reports Set ReportTypeID=?, Title=?, Description=?, FileLocation=?, "
                       "DBLocation=? Where ID=?",
                       {typeId, title, block.description, block.fileLocation, block.dbLocation, existing});
            break;
        }
        ++counter;
        title = block.name + QLatin1Char('(') + QString::number(counter) + QLatin1Char(')');
    }
    tx.commit();
    return title;
}

} // namespace upkeep

namespace upkeep {
namespace {

// Stores every block in one transaction, with `remember` (the catalogue's
// key, when given) in the same one: the catalogue lands whole, with the
// note that it did, or not at all. A kill, a failure answered with Retry or
// Ignore, stores nothing twice.
void storeReportBlocks(lh::db::Connection& db, const QList<ReportBlock>& blocks, const QString& remember = QString())
{
    lh::db::Transaction tx(db);
    for (const ReportBlock& b : blocks)
        storeReportBlock(db, b);
    if (!remember.isEmpty())
        SetPreference(kImportedCatalogue, remember, db);
    tx.commit();
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the database remembers of a catalogue it has dealt with, in the one
// preference (64 characters): the hash of the whole file once imported;
// the hash of the file under another name once refused, as a catalogue that
// can never be imported is; for a file this user may not read, the hash of
// what the system tells of it (size, time, identity), which changes with
// the file.
QString importedKey(const QByteArray& contents) { return sha256(contents); }
QString refusedKey(const QByteArray& contents) { return sha256(QByteArrayLiteral("refused\n") + contents); }
QString unreadableKey(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return sha256(QByteArrayLiteral("unreadable\n"));
    return sha256(QStringLiteral("unreadable\n%1\n%2.%3\n%4\n%5")
                      .arg(qint64(st.st_size))
                      .arg(qint64(st.st_mtim.tv_sec))
                      .arg(qint64(st.st_mtim.tv_nsec))
                      .arg(quint64(st.st_dev))
                      .arg(quint64(st.st_ino))
                      .toUtf8());
}

// Tells the clerk, once, why the catalogue cannot be imported, and
// remembers it so that it is neither offered nor told again until the file
// changes.
void refuseCatalogue(const QString& path, const QString& why, const QString& key, lh::db::Connection& db)
{
    SetPreference(kImportedCatalogue, key, db);
    lh::MsgBox(QStringLiteral("The report catalogue '%1' cannot be imported: %2\r"
                              "It is not offered again until the file changes.")
                   .arg(QDir::toNativeSeparators(path), why),
               lh::vbExclamation);
}

} // namespace
} // namespace upkeep

void ImportReportDefinitions(const QString& cataloguePath, const QString& databasePath)
{
    if (!QFileInfo(cataloguePath).isFile() || !QFileInfo(databasePath).isFile())
        return;
    QFile f(cataloguePath);
    if (!f.open(QIODevice::ReadOnly))
        throw lh::Error(75, upkeep::kSource,
                        QStringLiteral("Could not read the report catalogue '%1': %2").arg(cataloguePath, f.errorString()));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Read whole first: a bad PRINT value stops the import before anything is stored.
    const QList<upkeep::ReportBlock> blocks = upkeep::parseReportCatalogue(text);
    lh::db::Connection db = lh::db::Connection::open(databasePath);
    upkeep::storeReportBlocks(db, blocks);
}

bool ImportNewReportCatalogue(const QString& runPath, const QString& programFolder, lh::db::Connection& db)
{
    const QString& name = lh::files::ReportCatalogue;
    QString path;
    if (!runPath.isEmpty() && QFileInfo(QDir(runPath).filePath(name)).isFile())
        path = QDir(runPath).filePath(name);
    else if (!programFolder.isEmpty() && QFileInfo(QDir(programFolder).filePath(name)).isFile())
        path = QDir(programFolder).filePath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;

    // A catalogue dealt with before is known by its contents: one imported
    // and left where it lies (a folder this user may not write), or one that
    // can never be imported, is neither offered nor told again.
    const QString remembered = GetPreference(upkeep::kImportedCatalogue, QString(), db).toString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const QString key = upkeep::unreadableKey(path);
        if (remembered != key)
            upkeep::refuseCatalogue(path, QStringLiteral("it cannot be read (%1).").arg(f.errorString()), key, db);
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    const QString imported = upkeep::importedKey(bytes);
    const QString refused = upkeep::refusedKey(bytes);
    if (remembered == imported || remembered == refused)
        return false;
    QList<upkeep::ReportBlock> blocks;
    try {
        blocks = upkeep::parseReportCatalogue(QString::fromUtf8(bytes));
    } catch (const lh::Error& e) {
        upkeep::refuseCatalogue(path, e.description(), refused, db);
        return false;
    }
    if (blocks.isEmpty()) {
        upkeep::refuseCatalogue(path, QStringLiteral("it holds no report (a block from START to END with a TYPE)."), refused, db);
        return false;
    }

    const bool silent = GetPreference(QStringLiteral("SilentReportUpdate"), false, db).toBool();
    if (!silent &&
        lh::MsgBox(QStringLiteral("NEW REPORTS FOUND\rAdd to Reports Manager?"), lh::vbOKCancel | lh::vbQuestion) != lh::vbOK)
        return false;

    // The reports and the note that this catalogue is in, together: a start
    // killed after them finds it imported, wherever the file lies. One its
    // reports cannot be stored from (a second copy's numbered title too long
    // for its column) is told once, as any catalogue that can never be
    // imported, not at every start.
    try {
        upkeep::storeReportBlocks(db, blocks, imported);
    } catch (const lh::Error& e) {
        if (e.number() != lh::db::ErrFieldTooSmall)
            throw;
        upkeep::refuseCatalogue(path, e.description(), refused, db);
        return false;
    }

    // Keep the imported file as ReportsDEFOld.txt beside it.
    const QFileInfo fi(path);
    QString keptName = fi.fileName();
    keptName.replace(keptName.indexOf(QLatin1String("ReportsDEF"), 0, Qt::CaseInsensitive), 10, QStringLiteral("ReportsDEFOld"));
    // Renamed through the folder's handle over what lies at the kept name
    // (a read-only file, a link: replaced, never followed).
    const lh::FolderHandle folder = lh::FolderHandle::open(fi.absolutePath());
    if (const std::optional<lh::FileFacts> at = folder.factsAt(fi.fileName()); at && at->regular)
        (void)folder.rename(fi.fileName(), *at, keptName);
    return true;
}
