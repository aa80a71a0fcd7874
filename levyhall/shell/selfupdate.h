#pragma once
// Keeping the workstation's program file in step with the master copy that
// lies in the database folder, in both directions:
//   pull: the master copy is newer (to the second) and the update helper
//         "patchling" lies in the program folder: start the helper with
//         "caption|master copy|program file" and end;
//   push: the program file is newer and the setting UpdateEXEonServer
//         (default on) allows it: copy it over the master copy.
// The master copy has the program's own file name. A master copy that is
// a link, or that anyone could change but root, this user and (in the
// database folder alone) the folder's group, it or any folder on its way
// (lh::OpenTrusted), is never pulled: that would run whatever such a user
// put there. The helper lies in the program's own installation, beside the
// program, and is not judged (HACKING: the trust rule). The push writes a new file
// in the database folder and renames it over the master's name, so a link
// lying there is replaced, never written through.
//
// Whoever may write the database folder can change the program every
// workstation runs (README: "Files and who may read them").


#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// True when `first` is later than `second`, both taken to the whole second.
bool IsNewerDateTime(const QDateTime& first, const QDateTime& second);

struct SelfUpdatePlan {
    enum Action {
        None,    // nothing to do
        Pull,    // start helperPath with helperArguments, then end
        Push,    // copy the program file over masterPath
        Refused, // a newer master copy that cannot be trusted; message says why
    };
    Action action = None;
    QString masterPath;
    QString helperPath;
    QStringList helperArguments;
    QString message;
};

// Decides what to do. `dbLocation` is the setting DataBaseLocation (empty:
// nothing to do), `programPath` the running program file, `programFolder`
// the folder the helper is looked for in.
SelfUpdatePlan PlanSelfUpdate(const QString& dbLocation, const QString& programPath,
                              const QString& programFolder, bool updateExeOnServer,
                              const QString& caption);

// Starts a program with an argument list (no shell), not waiting for it.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
ProcessStarter DefaultProcessStarter();

// Copies `source` over `destination` through a new file in the
// destination's folder that is renamed over the name (a link there is
// replaced, not followed), keeping the source's modification time and
// permission bits. False with a reason when it could not.
bool CopyProgramFile(const QString& source, const QString& destination, QString* why);
