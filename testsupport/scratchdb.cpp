#include "testsupport/scratchdb.h"

#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "testsupport/scratch.h"

#include <QFile>
#include <QMutex>

namespace lh::test {

namespace {

// The schema built once per process, copied for each scratch database.
QString templateFile(ScratchDatabase::Contents contents)
{
    static QMutex mutex;
    static QTemporaryDir dir;
    QMutexLocker lock(&mutex);
    const QString name = contents == ScratchDatabase::Blank ? QStringLiteral("blank.db") : QStringLiteral("sample.db");
    const QString path = dir.filePath(name);
    if (!QFile::exists(path)) {
        lh::db::Connection db = CreateBlankDatabase(path);
        if (contents == ScratchDatabase::WithSampleLookups)
            LoadSampleLookups(db, sourceDir() + QStringLiteral("/samples"));
        db.close();
    }
    return path;
}

} // namespace

ScratchDatabase::ScratchDatabase(Contents contents)
{
    path_ = dir_.filePath(QStringLiteral("Levyhall.db"));
    QFile::copy(templateFile(contents), path_);
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    db_ = lh::db::Connection::open(path_);
}

ScratchDatabase::~ScratchDatabase()
{
    if (madeProgram_)
        SetProgramDatabase(lh::db::Connection());
    db_.close();
}

void ScratchDatabase::makeProgramDatabase()
{
    SetProgramDatabase(db_);
    madeProgram_ = true;
}

} // namespace lh::test
