#pragma once
// What the peers share: the second workstation of a two-process test is a
// small program the test starts with QProcess (db_peer, engine_peer,
// posting_peer, remittance_peer, reviews_peer). Each keeps its own commands,
// listed at the top of its source; this is their common frame:
//
//   int main(int argc, char** argv)
//   {
//       lh::test::Peer peer(argc, argv);
//       const QStringList& a = peer.args();   // a.at(0) is the program
//       try {
//           auto db = peer.open(a.at(2));
//           ...                                // print the answer, return 0
//       } catch (const lh::Error& e) {
//           return peer.failed(e);
//       }
//   }
//
// An error prints its number alone on a line of standard output (the line
// a test reads, e.g. "3045" when the database is held exclusively) and its
// description on standard error, and ends with exit code 1. Header only:
// the peers link what they test and nothing of testsupport. A peer stands
// in for another workstation of this release, so it opens the office's
// file through the program's door (levyhall/shell/rules/officefile.h: a
// file not yet in this release's forms is refused); the data layer's own
// peer, whose files hold no table of the office's, opens them as they lie.

#include "levyhall/shell/rules/officefile.h"
#include "platform/db/connection.h"
#include "platform/db/sessions.h"
#include "platform/runtime/error.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace lh::test {

class Peer {
public:
    Peer(int& argc, char** argv) : app_(argc, argv), args_(QCoreApplication::arguments()) {}

    const QStringList& args() const { return args_; }

    // The office's file at `path`, opened through the door as the
    // workstation `machine` when one is named (otherwise under this
    // computer's name).
    lh::db::Connection open(const QString& path, const QString& machine = QString(),
                            const lh::db::OpenOptions& options = lh::db::OpenOptions())
    {
        if (!machine.isEmpty())
            lh::db::setMachineName(machine);
        return OpenOfficeFile(path, options);
    }

    // A line of its own on standard output, at once (the test may be
    // waiting for it while this process goes on).
    static void say(const QString& line)
    {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    // Reports an error that ended the peer's work; returns the exit code.
    static int failed(const lh::Error& e)
    {
        say(QString::number(e.number()));
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }

private:
    QCoreApplication app_;
    QStringList args_;
};

} // namespace lh::test
