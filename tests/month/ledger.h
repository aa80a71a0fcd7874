#pragma once
// The books of the office after a stretch of work: every rule that must hold
// between payments, their checks and refunds, the bills, bank deposits, the
// cash drawer, remittances and receipt numbers, whatever screens, peers or
// power cuts came before. Reads only.
//
//   QStringList faults = lh::month::CheckLedger(db);   // empty: the books tie out
//
// Each fault is one line naming the rows concerned. The books are read
// as one state of the file, under its write lock for the moment it takes.

#include "platform/db/connection.h"

#include <QStringList>

namespace lh::month {

QStringList CheckLedger(lh::db::Connection& db);

} // namespace lh::month
