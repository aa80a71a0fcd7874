#include "levyhall/shell/upkeep/reportcatalogue.h"

#include "levyhall/shell/data/filenames.h"
#include "levyhall/shell/data/preferences.h"
#include "platform/db/connection.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    for (const QString& raw : lines) {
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
                out << block;
            }
            open = false;
        } else if (open && line.contains(QLatin1Char('='))) {
            const QStringList parts = line.split(QLatin1Char('='));
            const QString key = parts.at(0).toUpper();
            const QString value = parts.at(1);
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
                block.description = QString(value).replace(QLatin1Char('|'), QLatin1String("\r\n"));
            else if (key == QLatin1String("PRINT"))
                block.allowPrinting = truthValue(value);
        }
    }
    return out;
}

QString storeReportBlock(lh::db::Connection& db, const ReportBlock& block)
{
    lh::db::Transaction tx(db);
    QVariant typeId = db.value(QStringLiteral("Select ID From ReportTypes Where Type=?"), {block.type});
    if (!typeId.isValid())
        typeId = db.insert(QStringLiteral("Insert Into ReportTypes (Type, Description, Treeexpanded) Values (?, ?, ?)"),
                           {block.type, QString(), true});

    QString title = block.name;
    for (int counter = 0;; ) {
        const QVariant existing = db.value(QStringLiteral("Select ID From Reports Where Title=?"), {title});
        if (!existing.isValid()) {
            db.insert(QStringLiteral("Insert Into Reports (ReportTypeID, Title, Description, FileLocation, SecurityLevel, "
                                     "AllowPrinting, ParamFormName, DBLocation) Values (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {typeId, title, block.description, block.fileLocation, block.level, block.allowPrinting,
                       block.paramForm, block.dbLocation});
            break;
        }
        if (block.replace) {
            db.execute(QStringLiteral("Update Reports Set ReportTypeID=?, Title=?, Description=?, FileLocation=?, "
                                      "DBLocation=? Where ID=?"),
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
    // Parse first: a bad PRINT value stops the import before anything is stored.
    const QList<upkeep::ReportBlock> blocks = upkeep::parseReportCatalogue(text);
    lh::db::Connection db = lh::db::Connection::open(databasePath);
    for (const upkeep::ReportBlock& b : blocks)
        upkeep::storeReportBlock(db, b);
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

    // A catalogue that could not be moved aside after its import (a folder
    // this user may not write) stays where it lies: the database remembers
    // it by its contents, so it is neither offered nor imported again.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw lh::Error(75, upkeep::kSource, QStringLiteral("Could not read the report catalogue '%1': %2").arg(path, f.errorString()));
    const QString contents =
        QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    f.close();
    if (GetPreference(upkeep::kImportedCatalogue, QString(), db).toString() == contents)
        return false;

    const bool silent = GetPreference(QStringLiteral("SilentReportUpdate"), false, db).toBool();
    if (!silent &&
        lh::MsgBox(QStringLiteral("NEW REPORTS FOUND\rAdd to Reports Manager?"), lh::vbOKCancel | lh::vbQuestion) != lh::vbOK)
        return false;

    ImportReportDefinitions(path, db.path());

    // Keep the imported file as ReportsDEFOld.txt beside it.
    const QFileInfo fi(path);
    QString keptName = fi.fileName();
    keptName.replace(keptName.indexOf(QLatin1String("ReportsDEF"), 0, Qt::CaseInsensitive), 10, QStringLiteral("ReportsDEFOld"));
    const QString kept = fi.dir().filePath(keptName);
    if (QFileInfo::exists(kept)) {
        QFile::setPermissions(kept, QFile::permissions(kept) | QFileDevice::WriteOwner);
        QFile::remove(kept);
    }
    const bool copied = QFile::copy(path, kept);
    if (copied && QFileInfo::exists(path)) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    if (QFileInfo::exists(path))
        SetPreference(upkeep::kImportedCatalogue, contents, db);
    return true;
}
