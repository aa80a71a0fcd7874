#pragma once
// The report catalogue file "ReportsDef.txt": its blocks of reports, read
// into ReportTypes and Reports.
//
//   ' comment          ! comment          (blank lines are ignored too)
//   REPLACE            from here on an existing title is updated
//   NO REPLACE         from here on an existing title is added again as Title(1), Title(2), ...
//   START
//   TYPE=Monthly       the report's group (required)
//   NAME=Totals
//   FILE=totals.rpt    (or LOCATION=)
//   LEVEL=2            LEVEL, DB LOCATION, PARAMETER FORM and PRINT carry
//   DB LOCATION=...    over into the next block until it sets them again
//   PARAMETER FORM=...
//   DESCRIPTION=First line|Second line
//   PRINT=True         True/False or a number (not 0 is True)
//   END
//
// ImportReportDefinitions and ImportNewReportCatalogue are declared in upkeep.h.

#include "levyhall/shell/upkeep/upkeep.h"

#include <QList>
#include <QString>

namespace upkeep {

struct ReportBlock {
    QString type;
    QString name;
    QString fileLocation;
    QString level;
    QString dbLocation;
    QString paramForm;
    QString description;
    bool allowPrinting = false;
    bool replace = false; // the replace mode in force at the block's END
    int line = 0;         // the line of its END, for messages
};

// The blocks the catalogue text stores, in order (blocks without TYPE or
// without END are left out). A value is all that follows its key's first
// '=' (a further '=' included). A PRINT value that is neither a truth value
// nor a number raises lh::Error 13 (type mismatch); a value its column
// cannot hold (longer than the column, or holding a NUL) lh::Error 3163,
// naming the line: the catalogue is refused whole, never stored cut.
QList<ReportBlock> parseReportCatalogue(const QString& text);

// Stores one block: finds or adds its report type, then adds the report or,
// when the title exists, updates it (replace mode) or adds it under the
// next free numbered title (3163 when that title is too long for its
// column). Returns the title stored.
QString storeReportBlock(lh::db::Connection& db, const ReportBlock& block);

} // namespace upkeep
