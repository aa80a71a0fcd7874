// upkeep_probe backup DATABASE PROGRAM_FOLDER [--hold]
// upkeep_probe catalogue DATABASE PROGRAM_FOLDER [--kill-at N]
// upkeep_probe upgrade DATABASE PROGRAM_FOLDER [--hold-after N]
// Runs one upkeep step of start-up in a process of its own, as a second
// workstation, or with other rights than the test's own.
//
// backup: the timed backup as start-up makes it (PrepareBackup takes the
// snapshot, WriteBackupArchive and FinishBackup follow). With --hold it
// writes "SNAPSHOT <path>" once the copy of the books is taken and waits
// for a line on standard input before the archive is written, so a test can
// kill it there as a power cut would. Ends with "DONE <archive>" (or "DONE"
// when no backup was due).
//
// catalogue: the report catalogue step (ImportNewReportCatalogue); every
// question gets its default answer, and is written as "MESSAGE <text>"
// (its line breaks as " | "). Ends with "IMPORTED 1" or "IMPORTED 0". With
// --kill-at N the process kills itself (SIGKILL, as a power cut ends it) as
// the N-th statement of the import that writes or begins or ends a
// transaction (BEGIN, SAVEPOINT, RELEASE, COMMIT) begins, as the engine
// reports each statement run on the connection, after writing
// "KILLED AT <statement>"; an import of fewer such statements ends as
// without it. (A kill at a statement that only reads leaves the file as a
// kill at the next one of these does.)
//
// upgrade: the upgrade of start-up (UpgradeDatabase), each progress
// message written as "PROGRESS <text>"; with --hold-after N it writes
// "HOLDING" after the N-th, inside the upgrade's transaction, and waits for
// a line on standard input, so a test can kill it there part way. Ends
// with "UPGRADED".
//
// An error is written as "ERROR <number> <description>" (exit code 1).

#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/connection_p.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class DefaultAnswers : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest& r) override
    {
        say(QStringLiteral("MESSAGE ") + QString(r.text).replace(u'\r', QStringLiteral(" | ")));
        return lh::defaultButtonOf(r.style);
    }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    DefaultAnswers prompts;
    lh::setPrompter(&prompts);
    try {
        lh::db::Connection db = lh::db::Connection::open(a.at(2));
        if (a.at(1) == QLatin1String("backup")) {
            const std::optional<PendingBackup> pending = PrepareBackup(QStringLiteral("Levyhall"), db, a.at(3));
            if (!pending) {
                say(QStringLiteral("DONE"));
                return 0;
            }
            if (a.contains(QStringLiteral("--hold"))) {
                say(QStringLiteral("SNAPSHOT ") + pending->snapshotPath);
                char line[64];
                if (!std::fgets(line, sizeof line, stdin))
                    return 3;
            }
            WriteBackupArchive(*pending);
            FinishBackup(*pending, db);
            say(QStringLiteral("DONE ") + pending->archivePath);
        } else if (a.at(1) == QLatin1String("catalogue")) {
            static int killAt = 0;
            static int statements = 0;
            if (const qsizetype at = a.indexOf(QStringLiteral("--kill-at")); at > 0)
                killAt = a.value(at + 1).toInt();
            if (killAt > 0)
                sqlite3_trace_v2(
                    lh::db::handleOf(db), SQLITE_TRACE_STMT,
                    [](unsigned, void*, void* statement, void* text) {
                        const QString sql = QString::fromUtf8(static_cast<const char*>(text)).trimmed();
                        static const QRegularExpression transaction(QStringLiteral("^(?:begin|savepoint|release|commit|end)\\b"),
                                                                    QRegularExpression::CaseInsensitiveOption);
                        const bool changes = !sql.startsWith(QLatin1String("--")) &&
                                             (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement)) ||
                                              transaction.match(sql).hasMatch());
                        if (changes && ++statements == killAt) {
                            say(QStringLiteral("KILLED AT ") + sql);
                            ::raise(SIGKILL);
                        }
                        return 0;
                    },
                    nullptr);
            const bool imported = ImportNewReportCatalogue(QString(), a.at(3), db);
            say(QStringLiteral("IMPORTED ") + (imported ? QLatin1Char('1') : QLatin1Char('0')));
        } else if (a.at(1) == QLatin1String("upgrade")) {
            const qsizetype at = a.indexOf(QStringLiteral("--hold-after"));
            const int holdAfter = at > 0 ? a.value(at + 1).toInt() : 0;
            int messages = 0;
            UpgradeSteps steps;
            steps.progress = [&](const QString& text) {
                say(QStringLiteral("PROGRESS ") + text);
                if (++messages != holdAfter)
                    return;
                say(QStringLiteral("HOLDING"));
                char line[64];
                if (!std::fgets(line, sizeof line, stdin))
                    std::exit(3);
            };
            UpgradeDatabase(db, steps);
            say(QStringLiteral("UPGRADED"));
        } else {
            return 2;
        }
    } catch (const lh::Error& e) {
        say(QStringLiteral("ERROR %1 %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    lh::setPrompter(nullptr);
    return 0;
}
