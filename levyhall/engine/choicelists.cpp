#include "levyhall/engine/choicelists.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"

namespace lh::engine {

QList<TaxTypeChoice> ReadTaxTypeChoices(lh::db::Connection& db)
{
    QList<TaxTypeChoice> out;
    for (const lh::db::Row& r : db.rows("Select ID, Type From TaxTypes Where coalesce(Disabled,0)=0 Order By Type, ID"))
        out.append({detail::whole(r.value(0)), detail::text(r.value(1)).trimmed()});
    return out;
}

QList<int> ReadUnremittedFiscalYears(lh::db::Connection& db)
{
    // From one year to the next through the bills' fiscal-year index, each
    // year asked whether a bill of it is not remitted, its bills read in the
    // order they were written until one is: a year's unpaid bills lie all
    // through it, so the work grows with the years, not with the bills (a
    // year remitted whole, or all but its last bills, reads its bills). The
    // years are sorted as asked: the few found, not the bills.
    QList<int> out;
    for (const lh::db::Row& r :
         db.rows("With Recursive y(FiscalYear) As (Select Min(FiscalYear) From AssessedValues Union All "
                 "Select (Select Min(a.FiscalYear) From AssessedValues a Where a.FiscalYear>y.FiscalYear) From y "
                 "Where y.FiscalYear Is Not Null) "
                 "Select FiscalYear From y Where FiscalYear Is Not Null And Exists (Select 1 From AssessedValues a "
                 "Where a.FiscalYear=y.FiscalYear And " +
                 detail::BillStates("a").notRemitted() + ") Order By FiscalYear"))
        out.append(int(detail::whole(r.value(0))));
    return out;
}

bool AnyBillPaid(lh::db::Connection& db)
{
    return detail::flag(db.value("Select Exists(Select 1 From AssessedValues Where " + detail::BillStates().paid() +
                                 ")"));
}

} // namespace lh::engine
