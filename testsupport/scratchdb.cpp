#include "testsupport/scratchdb.h"

#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "testsupport/presses.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cxxabi.h>
#include <execinfo.h>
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

// Every write of the shared file a press begins runs under the one runner,
// which offers Retry at a locked file: one begun outside it fails the test.
void pressWritesOnlyThroughTheRunner(const QString& sql)
{
    if (InPress() && !InWriteAction()) {
        ADD_FAILURE() << "A press wrote the shared file outside RunDataStep: " << sql.toStdString();
        if (qEnvironmentVariableIsSet("LH_WATCH_TRACE")) { // where it came from, for the one who mends it
            void* frames[40];
            const int n = backtrace(frames, 40);
            char** names = backtrace_symbols(frames, n);
            for (int i = 0; i < n; ++i) {
                QByteArray line(names[i]);
                const int a = line.indexOf('('), b = line.indexOf('+', a);
                if (a >= 0 && b > a) {
                    int status = 0;
                    char* d = abi::__cxa_demangle(line.mid(a + 1, b - a - 1).constData(), nullptr, nullptr, &status);
                    if (d) { fprintf(stderr, "TRACE %s\n", d); free(d); continue; }
                }
            }
            free(names);
            fprintf(stderr, "TRACE ----\n");
        }
    }
}

} // namespace

ScratchDatabase::ScratchDatabase(Contents contents)
{
    lh::db::setWriteWatch(&pressWritesOnlyThroughTheRunner);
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
