// A second workstation for the data layer's tests: opens the database in
// its own process under a machine name of its own.
//
//   db_peer hold PATH MACHINE shared|exclusive   opens, prints "ready", waits for a line on stdin, closes
//   db_peer open PATH MACHINE shared|exclusive   tries to open; prints the error number (0 when it opened)
//   db_peer count PATH MACHINE N                 N increments of Counter.N, one transaction each; prints "done"
//   db_peer read PATH MACHINE shared              reads the first table; prints 0, or the error number and text
//   db_peer crash PATH MACHINE shared             dies part way through a large change, leaving its journal behind
//   db_peer shown PATH MACHINE N                  rows 1..N of Items: Name written as MACHINE where it still holds
//                                                 the "shown" it had, one write each (SaveShown); prints how many landed
//
// An error prints its number and ends with exit code 1 (testsupport/peer.h).

#include "platform/db/shownrow.h"
#include "testsupport/peer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The data layer's files hold no table of the office's: opened as they
// lie, as the workstation `machine`.
lh::db::Connection openAs(const QString& path, const QString& machine, const lh::db::OpenOptions& options = {})
{
    lh::db::setMachineName(machine);
    return lh::db::Connection::open(path, options);
}

} // namespace

int main(int argc, char** argv)
{
    lh::test::Peer peer(argc, argv);
    const QStringList& a = peer.args();
    if (a.size() < 5)
        return 2;
    const QString cmd = a.at(1), path = a.at(2);
    lh::db::OpenOptions o;
    o.mode = a.at(4) == QLatin1String("exclusive") ? lh::db::OpenMode::Exclusive : lh::db::OpenMode::Shared;
    try {
        if (cmd == QLatin1String("hold")) {
            auto db = openAs(path, a.at(3), o);
            peer.say(QStringLiteral("ready"));
            std::string line;
            std::getline(std::cin, line);
            db.close();
            return 0;
        }
        if (cmd == QLatin1String("open")) {
            auto db = openAs(path, a.at(3), o);
            std::printf("0\n");
            return 0;
        }
        if (cmd == QLatin1String("read")) {
            try {
                auto db = openAs(path, a.at(3), o);
                db.value("SELECT count(*) FROM sqlite_master");
                db.value("SELECT count(*) FROM Counter");
            } catch (const lh::Error& e) {
                std::printf("%ld %s\n", e.number(), qPrintable(e.description()));
                return 1;
            }
            std::printf("0\n");
            return 0;
        }
        if (cmd == QLatin1String("crash")) {
            auto db = openAs(path, a.at(3), o);
            // The change spills into the file before its end.
            db.execute("PRAGMA cache_size=5");
            db.execute("PRAGMA cache_spill=5");
            db.execute("BEGIN IMMEDIATE");
            for (int i = 0; i < 2000; ++i)
                db.execute("INSERT INTO Counter VALUES (?)", {QString(500, QLatin1Char('x'))});
            std::_Exit(3); // a power cut: no roll-back, no clean-up
        }
        if (cmd == QLatin1String("count")) {
            auto db = openAs(path, a.at(3));
            // The other counter may hold the lock for long on a busy machine:
            // what counts is that nothing is lost, not how long it takes.
            db.setBusyTimeout(120000);
            const int n = a.at(4).toInt();
            for (int i = 0; i < n; ++i) {
                lh::db::Transaction tx(db);
                const qint64 v = db.value("SELECT N FROM Counter").toLongLong();
                db.execute("UPDATE Counter SET N=?", {v + 1});
                db.execute("INSERT INTO Taken (N, Who) VALUES (?, ?)", {v + 1, a.at(3)});
                tx.commit();
            }
            std::printf("done\n");
            return 0;
        }
        if (cmd == QLatin1String("shown")) {
            auto db = openAs(path, a.at(3));
            db.setBusyTimeout(120000);
            int landed = 0;
            for (qint64 id = 1, n = a.at(4).toInt(); id <= n; ++id) {
                lh::db::ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), id);
                row.change(QStringLiteral("Name"), QStringLiteral("shown"), a.at(3));
                if (lh::db::SaveShown(db, row).same())
                    ++landed;
            }
            std::printf("%d\n", landed);
            return 0;
        }
    } catch (const lh::Error& e) {
        return peer.failed(e);
    }
    return 2;
}
