#pragma once
// The structure update from a template database, and making such a
// template from a database.
//
// UpdateDatabaseStructure and MakeUpdateDatabase are declared in upkeep.h.
// How the update treats the destination:
//   - a template table the destination lacks is created with its columns
//     and indexes;
//   - in a table both have, a missing column is added, a missing index is
//     created, a text column of another size is rebuilt to the template's
//     size (values cut to it), a text column the template has as memo
//     becomes memo (Null becomes an empty text), and the column properties
//     (AllowZeroLength, Required, default) are copied; a memo or number
//     column that the template has as text is left as it is and logged;
//   - saved queries are created or given the template's SQL.
// Tables and columns are matched without regard to case, as the engine
// matches them. Every change to one table is one transaction: when a step
// fails, that table stays as it was and the error reaches the caller.

#include "levyhall/shell/upkeep/upkeep.h"

namespace upkeep {

// The lines "Database Structure Update", the date, "Source:     <template>"
// and "Destination:<destination>" that head the printed change log.
QStringList structureUpdateHeading(const QString& templatePath, const QString& destinationPath);

// Prints lines on the default printer, one line each.
void printLines(const QStringList& lines);

} // namespace upkeep
