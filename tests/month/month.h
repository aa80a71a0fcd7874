#pragma once
// A month at the office, played against one database file through the
// engines the screens use, without windows: the county and school files
// imported (a second import of the same file answered No), payments posted
// in cash and by check with over-payments refunded, a few backed out, money
// taken for services, bank
// deposits made and cleared with one check bounced, and the paid bills
// remitted per tax type.
//
//   lh::month::MonthOptions o;  o.seed = 7;  o.size = 200;
//   lh::month::SetUpDatabase(path, o);              // new file + imports (once)
//   lh::db::Connection db = lh::db::Connection::open(path);
//   lh::month::MonthReport r = lh::month::PlayMonth(db, o);
//
// Every step reads what it works on from the database, so a month stopped
// part way (a power cut) is taken up again by playing it once more on the
// same file; two processes with shares 0/2 and 1/2 split the parcels
// between them and work at the same time.

#include "platform/db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace lh::month {

inline constexpr int kFiscalYear = 2026;

struct MonthOptions {
    quint32 seed = 1;
    int size = 96;      // parcels of the imported files (about one payment each)
    int share = 0;      // this workstation's share of the parcels ...
    int shares = 1;     // ... of so many
    QString samples;    // the folder of the sample files
};

struct MonthReport {
    int posted = 0;
    int refused = 0;     // postings the engine refused (another workstation was first)
    int refunds = 0;
    int services = 0;
    int backouts = 0;
    int deposits = 0;
    int cleared = 0;
    int bounced = 0;
    int remittances = 0;
    QStringList faults;  // what an engine answered that the books cannot accept
    QString summary() const;
};

// Creates the database file (blank schema and the sample lookups, built
// aside and moved in whole) when it is missing, and imports the county and
// school files of `size` parcels when it holds no bill yet. Two processes
// doing this at once on one missing file make it once and import it once.
void SetUpDatabase(const QString& path, const MonthOptions& options);

// Plays this workstation's share of the month.
MonthReport PlayMonth(lh::db::Connection& db, const MonthOptions& options);

} // namespace lh::month
