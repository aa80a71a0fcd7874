#pragma once
// The entry every plug-in program runs: it reads the one call the main
// program sends on standard input (platform/automation/protocol.h), hands it
// to the member the plug-in registered, and writes the Boolean answer, or
// the error, back on standard output.
//
//   int main(int argc, char** argv)
//   {
//       lh::plugin::PluginApplication app(argc, argv);
//       lh::plugin::PluginEntry entry(QStringLiteral("Shirefile"));
//       entry.addStandardImport([](const QString& DBLocation, const QString& Districts) -> long {
//           ... open the database, show the import form ...
//           return recordsImported;
//       });
//       return entry.exec();
//   }
//
// The call is read as it arrives, in time linear in its size, and refused
// once it outgrows automation::kMaxMessageBytes. Class and member names are
// matched without regard to case, as late-bound calls are. An unknown class answers error 429, an unknown member 438, a
// wrong number of arguments 450. An lh::Error thrown by a member goes back
// as it is; any other exception as error 440 with its text.
//
// While a member runs, whatever the plug-in or a library prints on standard
// output goes to standard error instead, so it cannot spoil the answer.

#include "platform/automation/protocol.h"
#include "platform/ui/guardedapplication.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lh::plugin {

using Member = std::function<bool(const QStringList& args)>;
using DoImportFn = std::function<bool(const QString& DBLocation, const QString& Districts)>;
// The Parameters document, and the site configuration document when the
// caller passed one.
using MethodFn = std::function<bool(const QString& XML, const std::optional<QString>& SiteConfig)>;

// The work of an import plug-in once its database is known to exist: open
// its connection, hand the district list to its import form, show the form
// and return the number of records imported.
using ImportRun = std::function<long(const QString& DBLocation, const QString& Districts)>;

// DoImport's contract with the import launcher, shared by the import
// plug-ins: when no file exists at DBLocation it says so ("Database Could
// not be Fould") and answers False; otherwise it answers True when the run
// imported at least one record. An error of the run is reported in the
// plug-in through the error report (location "Sub 'DoImport' of Class
// Module 'Import'") and answers False.
bool StandardDoImport(const QString& DBLocation, const QString& Districts, const ImportRun& run);

// The application object of a plug-in program: an exception that escapes a
// slot or event handler of its windows is reported through the utility's
// error report (DisplayError) and the plug-in goes on, as the main program
// does; its boxes stand above the caller's screen, which waits for it
// (lh::KeepBoxesAbove).
class PluginApplication : public lh::GuardedApplication {
public:
    PluginApplication(int& argc, char** argv);
};

class PluginEntry {
public:
    // `programName` is the program part of the plug-in's class names
    // ("Shirefile"); it becomes the source of the entry's own errors.
    explicit PluginEntry(QString programName);

    // Registers `className.member`, taking between minArgs and maxArgs texts.
    void addMember(const QString& className, const QString& member, int minArgs, int maxArgs, Member fn);

    // Import.DoImport(DBLocation, Districts), answered by `doImport` as it is.
    void addImport(DoImportFn doImport);
    // Import.DoImport as every import plug-in answers it (see ImportRun).
    void addStandardImport(ImportRun run, const QString& className = QStringLiteral("Import"));
    // PF.Method1 / PF.Method2 (methodNumber 1 or 2): (XML [, SiteConfig]).
    void addMethod(int methodNumber, MethodFn method);

    // Answers one call: decodes the request bytes, runs the member, and
    // returns the encoded answer.
    QByteArray handle(const QByteArray& request) const;
    automation::CallReply dispatch(const automation::CallRequest& request) const;

    // The whole run of a plug-in program: checks it was started by a caller
    // ("--automation"), reads the call from standard input, answers on
    // standard output. Returns the process exit code (0 when answered).
    int exec() const;

private:
    // The answer to a call read as `read` says: the member's, or the error
    // of a call that could not be read.
    QByteArray answer(automation::Decode read, const QList<automation::Record>& records, QString problem) const;
    struct Entry {
        QString className;
        QString member;
        int minArgs;
        int maxArgs;
        Member fn;
    };
    QString programName_;
    QList<Entry> entries_;
};

} // namespace lh::plugin
