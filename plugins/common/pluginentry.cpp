/*
 * Runs one call per plug-in process. exec checks for "--automation", moves standard output aside
 * and feeds standard input to a MessageReader until the message is complete. answer then turns
 * that decoding into dispatch's reply, or into a read error, and the encoded reply is written on
 * the saved descriptor. Members are Entry records added through addMember, and addImport,
 * addMethod and addStandardImport wrap it with fixed class names, member names and argument
 * counts. dispatch searches the entries in the order they were added and turns anything a member
 * throws into an error reply.
 */
#include "plugins/common/pluginentry.h"

#include "platform/automation/automation.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qtprompter.h"
#include "toolvane/brennafunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace lh::plugin {

using automation::CallReply;
using automation::CallRequest;
using automation::Decode;

PluginApplication::PluginApplication(int& argc, char** argv) : lh::GuardedApplication(argc, argv)
{
    // Each error report builds its own BrennaFunctions to show the error.
    setErrorReport([](const lh::Error& e, const QString& where) { BrennaFunctions().DisplayError(e, where); });
    // The caller's screen waits for the answer and takes no input: a box of
    // the plug-in's that fell behind it would leave the clerk before a
    // screen that seems not to answer.
    lh::KeepBoxesAbove(true);
}

PluginEntry::PluginEntry(QString programName) : programName_(std::move(programName)) {}

void PluginEntry::addMember(const QString& className, const QString& member, int minArgs, int maxArgs, Member fn)
{
    // Duplicates are not checked. A second entry with the same class and member is never reached,
    // because dispatch returns at the first match.
    entries_.append(Entry{className, member, minArgs, maxArgs, std::move(fn)});
}

void PluginEntry::addImport(DoImportFn doImport)
{
    // Two to two arguments, so a.at(0) and a.at(1) are in range: dispatch checks the count before
    // it calls fn.
    addMember(QStringLiteral("Import"), QStringLiteral("DoImport"), 2, 2,
              [doImport = std::move(doImport)](const QStringList& a) { return doImport(a.at(0), a.at(1)); });
}

void PluginEntry::addMethod(int methodNumber, MethodFn method)
{
    // methodNumber 1 gives "Method1". The member takes one or two arguments, and the second is
    // passed as a value only when the call supplied it.
    addMember(QStringLiteral("PF"), QStringLiteral("Method%1").arg(methodNumber), 1, 2,
              [method = std::move(method)](const QStringList& a) {
                  return method(a.at(0), a.size() > 1 ? std::optional<QString>(a.at(1)) : std::nullopt);
              });
}

void PluginEntry::addStandardImport(ImportRun run, const QString& className)
{
    addMember(className, QStringLiteral("DoImport"), 2, 2, [run = std::move(run)](const QStringList& a) {
        return StandardDoImport(a.at(0), a.at(1), run);
    });
}

// An empty path or one that is not a regular file shows a box and returns false without calling
// run. A count of zero or less from run also gives false. Errors are shown here and not rethrown,
// so the caller gets False rather than an error reply.
bool StandardDoImport(const QString& DBLocation, const QString& Districts, const ImportRun& run)
{
    BrennaFunctions BF;
    try {
        if (DBLocation.isEmpty() || !QFileInfo(DBLocation).isFile()) {
            lh::MsgBox(QStringLiteral("the Database '%1' was not found.\n\nCan not run the import module").arg(DBLocation),
                       lh::vbCritical, QStringLiteral("Database Could not be Fould"));
            return false;
        }
        return run(DBLocation, Districts) > 0;
    } catch (const Error& e) {
        BF.DisplayError(e, QStringLiteral("Sub 'DoImport' of Class Module 'Import'"));
    } catch (const std::exception& e) {
        BF.DisplayError(Error(automation::ErrAutomation, QStringLiteral("Import"), QString::fromLocal8Bit(e.what())),
                        QStringLiteral("Sub 'DoImport' of Class Module 'Import'"));
    }
    return false;
}

CallReply PluginEntry::dispatch(const CallRequest& request) const
{
    // Takes the text after the first dot: "Shirefile.Import" gives "Import". A name with no dot
    // gives an empty text, which matches only a class registered as empty.
    const QString cls = request.className.section(QLatin1Char('.'), 1);
    const QString source = request.className.isEmpty() ? programName_ : request.className;
    // Tells an unknown class (429) apart from a known class without the member (438).
    bool classKnown = false;
    for (const Entry& e : entries_) {
        if (e.className.compare(cls, Qt::CaseInsensitive) != 0)
            continue;
        classKnown = true;
        if (e.member.compare(request.member, Qt::CaseInsensitive) != 0)
            continue;
        const int n = int(request.args.size());
        // A wrong count ends the search at once. For PF.Method1 called with 3 arguments the text
        // reads "Method1 takes 1 to 2, the call passed 3."
        if (n < e.minArgs || n > e.maxArgs)
            return CallReply::ofError(automation::ErrWrongArgumentCount, source,
                                      QStringLiteral("Wrong number of arguments: %1 takes %2, the call passed %3.")
                                          .arg(e.member,
                                               e.minArgs == e.maxArgs ? QString::number(e.minArgs)
                                                                      : QStringLiteral("%1 to %2").arg(e.minArgs).arg(e.maxArgs))
                                          .arg(n));
        try {
            return CallReply::ofValue(e.fn(request.args));
        } catch (const Error& err) {
            // An error that has no source of its own takes the call's class name, or the program
            // name when the call gave none.
            return CallReply::ofError(err.number(), err.source().isEmpty() ? source : err.source(), err.description());
        } catch (const std::exception& ex) {
            return CallReply::ofError(automation::ErrAutomation, source, QString::fromLocal8Bit(ex.what()));
        } catch (...) {
            return CallReply::ofError(automation::ErrAutomation, source,
                                      QStringLiteral("The plug-in failed with an unknown error."));
        }
    }
    if (!classKnown)
        return CallReply::ofError(automation::ErrCannotCreate, source,
                                  QStringLiteral("The plug-in program %1 does not serve the class '%2'.")
                                      .arg(programName_, request.className));
    return CallReply::ofError(automation::ErrNoSuchMember, source,
                              QStringLiteral("Object doesn't support this property or method: '%1' of class '%2'.")
                                  .arg(request.member, request.className));
}

// Decodes a whole buffer in a single feed and uses the same answer path as exec.
QByteArray PluginEntry::handle(const QByteArray& requestBytes) const
{
    automation::MessageReader reader;
    QString problem;
    const Decode d = reader.feed(requestBytes, &problem);
    return answer(d, reader.records(), problem);
}

// problem is taken by value so each case can set it. If the records do not form a request,
// fromRecords' problem is used. Incomplete replaces it with its own text, and Malformed keeps the
// reader's.
QByteArray PluginEntry::answer(Decode read, const QList<automation::Record>& records, QString problem) const
{
    CallRequest request;
    switch (read) {
    case Decode::Complete:
        if (CallRequest::fromRecords(records, &request, &problem) == Decode::Complete)
            return dispatch(request).encode();
        break;
    case Decode::Incomplete:
        problem = QStringLiteral("the call ended early");
        break;
    case Decode::Malformed:
        break;
    }
    return CallReply::ofError(automation::ErrAutomation, programName_,
                              QStringLiteral("The call could not be read: %1.").arg(problem))
        .encode();
}

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Writes again from where a partial write stopped. An interrupted write is retried, and
        // any other failure returns false.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

int PluginEntry::exec() const
{
    if (!QCoreApplication::arguments().contains(QStringLiteral("--automation"))) {
        std::fprintf(stderr, "%s is a plug-in of Levyhall; the main program starts it.\n",
                     qPrintable(programName_));
        // Exit code 2 means it was not started by a caller; standard input is never read.
        return 2;
    }

    // The answer gets its own copy of standard output; from here on what
    // anything prints on standard output lands on standard error.
    std::fflush(stdout);
    // Not inherited by programs the plug-in starts.
    const int answerFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    // After dup2, standard output is standard error. If either step fails, the exit code is 3 and
    // nothing is read.
    if (answerFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 3;

    // Read until the call is complete (or the caller closed its end, or it
    // outgrew the bound), each piece read once as it comes.
    automation::MessageReader reader;
    QString problem;
    Decode read = Decode::Incomplete;
    char buf[65536];
    while (read == Decode::Incomplete) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input or a read error stops the loop with the decoding still Incomplete, which
        // answer reports as "the call ended early".
        if (n <= 0)
            break;
        // fromRawData does not copy, so feed has to take what it needs before the next read
        // overwrites buf.
        read = reader.feed(QByteArray::fromRawData(buf, n), &problem);
    }

    // The answer starts on a line of its own: whatever a library printed on
    // standard output before this entry took it over cannot hide it.
    const QByteArray reply = QByteArrayLiteral("\n") + answer(read, reader.records(), problem);
    // Pushes out anything stdio still holds for standard output, which now goes to standard error,
    // before the reply is written.
    std::fflush(stdout);
    const bool ok = writeAll(answerFd, reply);
    ::close(answerFd);
    // Exit code 3 also covers a reply that could not be written in full.
    return ok ? 0 : 3;
}

} // namespace lh::plugin
