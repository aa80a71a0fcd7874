/*
 * Copies a per-process template database for each ScratchDatabase and opens the copy after
 * installing a write watch that fails a test when a press writes outside the runner. It also
 * rewrites a database's stored table definitions to drop their CHECK constraints. A test can then
 * plant an earlier release's values and convert them to the stored forms. makeProgramDatabase
 * registers the connection as the program's, and the destructor undoes that before closing.
 */
#include "testsupport/scratchdb.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/storedforms.h"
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
    // The file's existence marks a template as built, so only the first caller per kind builds it;
    // the mutex serialises that check and build.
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
    // Writes outside a press always pass; inside one, only while InWriteAction() holds.
    if (InPress() && !InWriteAction()) {
        ADD_FAILURE() << "A press wrote the shared file outside RunDataStep: " << sql.toStdString();
        if (qEnvironmentVariableIsSet("LH_WATCH_TRACE")) { // where it came from, for the one who mends it
            void* frames[40];
            const int n = backtrace(frames, 40);
            char** names = backtrace_symbols(frames, n);
            for (int i = 0; i < n; ++i) {
                QByteArray line(names[i]);
                // A symbol line reads like "binary(_ZN2lh3fooEv+0x1c)": the mangled name lies
                // between '(' and '+'. Frames with no such name or no demangled form are not
                // printed.
                const int a = line.indexOf('('), b = line.indexOf('+', a);
                if (a >= 0 && b > a) {
                    int status = 0;
                    char* d = abi::__cxa_demangle(line.mid(a + 1, b - a - 1).constData(), nullptr, nullptr, &status);
                    if (d) { fprintf(stderr, "TRACE %s\n", d); free(d); continue; }
                }
            }
            // backtrace_symbols returns one allocated block, so this single free releases every
            // string.
            free(names);
            fprintf(stderr, "TRACE ----\n");
        }
    }
}

// The definition without the checks of the stored forms: every
// ` CONSTRAINT "<table>.<column>: <rule>" CHECK (...)` of a column, and
// every `, CONSTRAINT ...` after the columns, taken out.
QString withoutChecks(const QString& sql)
{
    static const QString opening = QStringLiteral(" CONSTRAINT \"");
    QString out;
    qsizetype from = 0, at;
    while ((at = sql.indexOf(opening, from)) >= 0) {
        // A constraint after the columns is preceded by a comma, which is removed with it. For
        // example, "(x INT CONSTRAINT "T.x: r" CHECK (x > 0), y INT)" becomes "(x INT, y INT)".
        const qsizetype start = at > 0 && sql.at(at - 1) == QLatin1Char(',') ? at - 1 : at;
        qsizetype i = at + opening.size();
        // This skips the quoted constraint name, stepping over doubled quotes as escaped ones, and
        // stops at the lone closing quote.
        while (i < sql.size() && !(sql.at(i) == QLatin1Char('"') && (i + 1 >= sql.size() || sql.at(i + 1) != QLatin1Char('"'))))
            i += sql.at(i) == QLatin1Char('"') ? 2 : 1;
        i = sql.indexOf(QLatin1Char('('), i);
        int depth = 0;
        QChar quote;
        // This counts parentheses outside quotes from CHECK's opening one and stops on its
        // matching close, so the copy resumes just after it.
        for (; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (!quote.isNull())
                quote = c == quote ? QChar() : quote;
            else if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quote = c;
            else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0)
                break;
        }
        out += sql.mid(from, start - from);
        from = i + 1;
    }
    return out + sql.mid(from);
}

} // namespace

void WithoutStoredForms(lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    // The schema version must rise after sqlite_schema is edited so that SQLite rereads the
    // changed definitions.
    const qint64 version = db.value("PRAGMA schema_version").toLongLong();
    db.execute("PRAGMA writable_schema=ON");
    for (const lh::db::Row& t : db.rows("SELECT name, sql FROM main.sqlite_schema WHERE type='table'"))
        db.execute("UPDATE main.sqlite_schema SET sql=? WHERE type='table' AND name=?",
                   {withoutChecks(t.value(1).toString()), t.value(0)});
    db.execute("PRAGMA schema_version=" + lh::db::wholeNumberSql(version + 1));
    db.execute("PRAGMA writable_schema=OFF");
    tx.commit();
}

void WrittenByAnEarlierRelease(lh::db::Connection& db, const std::function<void()>& write)
{
    lh::db::Transaction tx(db);
    WithoutStoredForms(db);
    write();
    // Runs in the same transaction as the write, so nothing is committed until every listed table
    // has been converted.
    for (const QString& t : lh::db::tablesWithoutStoredForms(db, SchemaTableNames()))
        lh::db::bringToStoredForms(db, t);
    tx.commit();
}

ScratchDatabase::ScratchDatabase(Contents contents)
{
    lh::db::setWriteWatch(&pressWritesOnlyThroughTheRunner);
    path_ = dir_.filePath(QStringLiteral("Levyhall.db"));
    QFile::copy(templateFile(contents), path_);
    // The permissions are set outright: owner read and write only.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    db_ = lh::db::Connection::open(path_);
}

ScratchDatabase::~ScratchDatabase()
{
    // The program database is detached only when this object set it, by replacing it with an empty
    // connection.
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
