#pragma once
// The object's own state, shared by every group of BrennaFunctions members:
// its application title and path, the host's application object, and the
// error report DisplayError with its log file "Error.Log".

#include "platform/runtime/error.h"
#include "platform/settings/settings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tv {

class BfCore {
public:
    BfCore() = default;
    virtual ~BfCore() = default;

    // The application name: the title of the error box.
    QString AppTitle;
    // The application the persistence members keep their settings under,
    // one of the declared names (lh::kept::Gridwell, lh::stored::Program),
    // never text; setting it gives AppTitle its name too. While none is
    // set, a window's place is neither saved nor read (the members say
    // AppTitle must be set), a tab, check box or option is left as it is,
    // and their saves raise lh::Error 5.
    void setSettingsApp(const lh::SettingsApp& app)
    {
        settingsApp_ = app;
        AppTitle = app.name();
    }
    const std::optional<lh::SettingsApp>& settingsApp() const { return settingsApp_; }

    // The folder of the error log.
    QString AppPath() const { return appPath_; }
    void setAppPath(const QString& path) { appPath_ = path; }

    // The host's application object. Setting a QCoreApplication keeps it and
    // takes its title (application name) and folder (the program folder) as
    // AppTitle and AppPath; any other object is ignored.
    QObject* ParentApplication() const { return parent_.data(); }
    void setParentApplication(QObject* application);

    // True when the host program's file name is that of the development
    // environment: "VB", one digit, ".EXE", in any letter case.
    bool RunningAsVBP() const;
    static bool IsDevEnvironmentName(const QString& programPath);

    // Reports an unexpected error: appends its entry to "Error.Log" and shows
    // it in a box titled "[" + AppTitle + "] Program Error" (the program's
    // title, lh::defaultTitle(), when AppTitle is empty). Without
    // AbortRetry the answer is always OK (1); with it Abort (3), Retry (4) or
    // Ignore (5). Never throws: when the log cannot be written the box says so.
    int DisplayError(const lh::Error& oError, const QString& Location, bool AbortRetry = false);
    int DisplayError(long Number, const QString& Description, const QString& Source,
                     const QString& Location, bool AbortRetry = false);

    // The six-line entry of one report (CR LF between lines, none at the end).
    static QString ErrorEntry(long Number, const QString& Description, const QString& Source,
                              const QString& Location);
    // The folder "Error.Log" goes to: AppPath when set, else the per-user
    // data folder that all of the system's programs share.
    QString ErrorLogFolder() const;
    QString ErrorLogPath() const;

private:
    std::optional<lh::SettingsApp> settingsApp_;
    QString appPath_;
    QPointer<QObject> parent_;
};

} // namespace tv
