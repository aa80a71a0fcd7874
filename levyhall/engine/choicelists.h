#pragma once
// The lists the remittance builder and the paid and unpaid parcel reports
// offer the clerk to choose from: one reader of each for every screen.

#include "platform/db/connection.h"

#include <QList>
#include <QString>

namespace lh::engine {

struct TaxTypeChoice {
    qint64 id = 0;
    QString type; // the name, without blanks around it
    bool operator==(const TaxTypeChoice&) const = default;
};

// The tax types that are not disabled, by name (then identifier).
QList<TaxTypeChoice> ReadTaxTypeChoices(lh::db::Connection& db);
// The fiscal years that have at least one bill not remitted, ascending.
QList<int> ReadUnremittedFiscalYears(lh::db::Connection& db);
// Whether any bill is paid (closed and remitted ones too): the main window
// offers the remittance builder then.
bool AnyBillPaid(lh::db::Connection& db);

} // namespace lh::engine
