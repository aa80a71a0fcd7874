#include "levyhall/engine/choicelists.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"

namespace lh::engine {

QList<TaxTypeChoice> ReadTaxTypeChoices(lh::db::Connection& db)
{
    QList<TaxTypeChoice> out;
    for (const lh::db::Row& r : db.rows(QStringLiteral("Select ID, Type From TaxTypes Where coalesce(Disabled,0)=0 Order By Type, ID")))
        out.append({detail::whole(r.value(0)), detail::text(r.value(1)).trimmed()});
    return out;
}

QList<int> ReadUnremittedFiscalYears(lh::db::Connection& db)
{
    QList<int> out;
    for (const lh::db::Row& r : db.rows(QStringLiteral("Select FiscalYear From AssessedValues Where ") + detail::BillStates().notRemitted() +
                                        QStringLiteral(" And FiscalYear Is Not Null Group By FiscalYear Order By FiscalYear")))
        out.append(int(detail::whole(r.value(0))));
    return out;
}

bool AnyBillPaid(lh::db::Connection& db)
{
    return detail::flag(db.value(QStringLiteral("Select Exists(Select 1 From AssessedValues Where ") + detail::BillStates().paid() +
                                 QStringLiteral(")")));
}

} // namespace lh::engine
