#pragma once
// Creating a plug-in by class name and calling one of its members.
//
// A plug-in is a program of its own in the program folder's "plugins"
// subfolder, named after the program part of the class name in lower case:
// class "Shirefile.Import" is served by plugins/shirefile. That folder is
// part of the program's own installation, trusted as the program is by
// being started from it (HACKING: the trust rule does not judge it); a
// program there reached through a link leading out of it is refused. A
// call starts that program with the argument "--automation", writes the
// class, the member and the text arguments to its standard input
// (protocol.h) and reads back one Boolean, or an error with number, source
// and description, from its standard output. Paths and documents never go
// on the command line.
//
// While a call runs the caller's event loop keeps going, so windows repaint
// and timers fire, but the clerk's input (keys, clicks, the close box) to
// every window that was open when the call started is discarded until the
// plug-in answers: the main program waits for the plug-in the way it waits
// for a modal dialog. A window opened during the call (a message box shown
// from a timer) takes input as usual.
//
// Every failure is an lh::Error:
//   429  the class name is not well formed, no program serves it, or the
//        program could not be started;
//   438  the plug-in has no such member (its own answer);
//   450  wrong number of arguments (its own answer);
//   462  the plug-in stopped without answering: it crashed, ended silently,
//        gave an answer that could not be read, or ran out of time;
//   -2147418111  another call is still running (calls never nest: one
//        started from a timer or a new window during a call is refused);
//   any other number: an error the plug-in raised, passed on as it came.

#include "platform/runtime/error.h"

#include <QString>
#include <QStringList>

namespace lh::automation {

inline constexpr long ErrCannotCreate = 429;
inline constexpr long ErrAutomation = 440;
inline constexpr long ErrNoSuchMember = 438;
inline constexpr long ErrWrongArgumentCount = 450;
inline constexpr long ErrServerGone = 462;
inline constexpr long ErrCallRunning = -2147418111;

// True when the text has the form Program.Class: letters, digits and
// underscores, each part starting with a letter, nothing else.
bool isValidClassName(const QString& className);

// The folder the plug-in programs lie in: the program folder's "plugins"
// subfolder unless set here (tests). An empty text restores the default.
QString pluginFolder();
void setPluginFolder(const QString& folder);

// The program that serves a class, as a canonical path. Raises 429 naming
// the class when the name is not well formed, no such program exists, or
// the program (through a link) lies outside the plug-in folder.
QString resolveClass(const QString& className);

struct CallOptions {
    // How long to wait for the answer, in milliseconds; below 0 waits as long
    // as it takes (a plug-in's form may stay open for a long time).
    int timeoutMs = -1;
    // After answering, the plug-in program has this long to end before it
    // is stopped (milliseconds; below 0, no limit).
    int graceMs = 3000;
};

// A plug-in object: created by class name, its members called late-bound by
// name. Each call runs the plug-in program once.
class PluginObject {
public:
    // Raises 429 (see resolveClass).
    explicit PluginObject(const QString& className);

    const QString& className() const { return className_; }
    const QString& program() const { return program_; }

    // Calls one member with text arguments and returns its Boolean answer.
    bool call(const QString& member, const QStringList& args, const CallOptions& options = {}) const;

private:
    QString className_;
    QString program_;
};

// CreateObject, the name the callers use: same as constructing a PluginObject.
inline PluginObject CreateObject(const QString& className) { return PluginObject(className); }

// True while a plug-in call is waiting for its answer.
bool callRunning();

} // namespace lh::automation
