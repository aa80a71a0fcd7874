/*
 * Decides how the running program file and the master copy in the database folder are brought into
 * step by comparing their modification times to the whole second. It also supplies the two actions
 * a plan can call for: starting the helper detached, and copying the program file over the master
 * copy. PlanSelfUpdate only inspects files, and the caller acts on the plan it returns.
 */
#include "levyhall/shell/selfupdate.h"

#include "levyhall/patchling/update.h"
#include "levyhall/shell/rules/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool IsNewerDateTime(const QDateTime& first, const QDateTime& second)
{
    // Both times are cut to whole seconds, so 10:00:00.900 is not newer than 10:00:00.100.
    return first.toSecsSinceEpoch() > second.toSecsSinceEpoch();
}

namespace {
QDateTime modified(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// The same file: equal paths without regard to case, or one file on disk.
bool samePath(const QString& a, const QString& b)
{
    if (QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so two missing files never count
    // as one file.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
} // namespace

SelfUpdatePlan PlanSelfUpdate(const QString& dbLocation, const QString& programPath,
                              const QString& programFolder, bool updateExeOnServer,
                              const QString& caption)
{
    SelfUpdatePlan plan;
    if (dbLocation.isEmpty())
        return plan;
    const QString masterFolder = QFileInfo(dbLocation).absolutePath();
    // The paths are filled in even when the plan stays None. For example, database
    // /srv/levy/data.db and program /opt/lh/levyhall give the master path /srv/levy/levyhall.
    plan.masterPath = QDir(masterFolder).filePath(QFileInfo(programPath).fileName());
    plan.helperPath = QDir(programFolder).filePath(lh::files::UpdateHelper);
    // The program was started from the master copy itself, so there is nothing to compare.
    if (samePath(plan.masterPath, programPath))
        return plan;
    if (!QFileInfo(masterFolder).isDir() || !QFileInfo(plan.masterPath).isFile())
        return plan;

    const QDateTime masterTime = modified(plan.masterPath);
    const QDateTime programTime = modified(programPath);
    if (IsNewerDateTime(masterTime, programTime)) {
        // Without the helper, a newer master copy is ignored rather than refused.
        if (!QFileInfo(plan.helperPath).isFile())
            return plan;
        QString why;
        if (!patchling::isTrustedMaster(plan.masterPath, &why)) {
            plan.action = SelfUpdatePlan::Refused;
            plan.message = QStringLiteral("A newer copy of the program was found, but it is not used:\r") + why;
            return plan;
        }
        plan.action = SelfUpdatePlan::Pull;
        // This is one argument, not three: the helper receives "caption|master|program" as a
        // single string.
        plan.helperArguments = {caption + u'|' + plan.masterPath + u'|' + programPath};
        return plan;
    }
    // Equal times, or the setting turned off, leave the action at None.
    if (updateExeOnServer && IsNewerDateTime(programTime, masterTime))
        plan.action = SelfUpdatePlan::Push;
    return plan;
}

ProcessStarter DefaultProcessStarter()
{
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

bool CopyProgramFile(const QString& source, const QString& destination, QString* why)
{
    return patchling::replaceProgram(source, destination, why);
}
