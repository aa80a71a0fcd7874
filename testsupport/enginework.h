#pragma once
// The engine's work on a connection while a call runs. A test that
// compares two sizes of the same work sees whether it grows with the list,
// the number of tax types or its square; a test of a screen sees which
// statements one change of it runs, and how often.
//
//   qint64 n = lh::test::EngineInstructions(db, [&] { builder.Build(criteria); });
//   QStringList run = lh::test::StatementsRun(db, [&] { screen.show(); });
//   qint64 pages = lh::test::PagesRead(db, [&] { builder.Print(today); });
//   EXPECT_EQ(run.filter("RemittalID>0").size(), 1);

#include "platform/db/connection.h"

#include <QStringList>
#include <functional>

namespace lh::test {

// The engine's virtual-machine instructions run on the connection while
// `fn` runs.
qint64 EngineInstructions(lh::db::Connection& db, const std::function<void()>& fn);

// The pages of the file the connection read while `fn` runs (its page
// cache's misses), its cache first emptied of every page it may give back:
// what a step costs where each page read is a trip to the file server.
qint64 PagesRead(lh::db::Connection& db, const std::function<void()>& fn);

// The statements started on the connection while `fn` runs, in order, by
// their SQL text as prepared (parameters unexpanded). A statement stepped
// again after a reset counts again.
QStringList StatementsRun(lh::db::Connection& db, const std::function<void()>& fn);

} // namespace lh::test
