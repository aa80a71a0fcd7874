/*
 * Keeps the street-light tax type and its group in place and adds a bill under them. Each write
 * runs in a transaction that is committed only at its end. AddStreetLightBill checks the bill's
 * values before any database work. Inside its transaction it calls EnforceTaxStructure, re-checks
 * the one-bill-per-year rule, and reuses or creates the payment-period row.
 */
#include "plugins/lampwick/streetlight.h"

#include "platform/db/declaredwrites.h"
#include "plugins/common/importengine.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/moneyentry.h"

#include <QVariantList>

namespace lampwick {

namespace {

// Matches tax types by name only, so bills under a "Street Lights" type of any group count.
const lh::db::SqlText kCountTypeBills =
    "Select Count(*) From AssessedValues Where PARID=? and FiscalYear=? "
    "and TaxTypeID In (Select ID From TaxTypes Where [Type]=?)";

} // namespace

// Text is declared before what_, so it is already built when its UTF-8 copy is taken; what() then
// points into the exception's own bytes.
StreetLightRefusal::StreetLightRefusal(QString text, QString title, Value about)
    : Text(std::move(text)), Title(std::move(title)), About(about), what_(Text.toUtf8())
{
}

// Takes the lowest such identifier in any group. EnforceTaxStructure looks only within its own
// group.
qint64 StreetLightTaxTypeID(lh::db::Connection& db)
{
    return db.value("Select ID From TaxTypes Where [Type]=? Order By ID", {kStreetLights}).toLongLong();
}

qint64 StreetLightBillCount(lh::db::Connection& db, const QString& PARID, int FiscalYear)
{
    return db.value(kCountTypeBills, {PARID, FiscalYear, kStreetLights}).toLongLong();
}

qint64 EnforceTaxStructure(lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::EnforceStreetLightStructure);
    lh::db::Transaction tx(db);
    // "Like 'CNTY%'" also matches both names written below, so later runs find the same group. A
    // "CNTY & STLGHT" group added on a blank file is renamed on the next run.
    qint64 group = db.value("Select ID From TaxGroups Where GroupName Like 'CNTY%' Order By ID").toLongLong();
    if (group != 0)
        db.execute("Update TaxGroups Set GroupName=? Where ID=?", {kRenamedCountyGroup, group});
    else
        group = db.insert("Insert Into TaxGroups (GroupName) Values (?)", {kNewGroup});
    lh::imports::EnsureReceiptCounter(db, group);

    // A "Street Lights" type of another group does not count; one is added for this group.
    qint64 type = db.value("Select ID From TaxTypes Where [Type]=? and TaxGroupID=? Order By ID",
                           {kStreetLights, group})
                      .toLongLong();
    // Never an imported tax type's identifier: its bills stay removable.
    if (type == 0)
        type = lh::imports::AddTaxType(db, false, kStreetLights, group, 0, 10,
                                       QStringLiteral("Kestrel Township Street Light Tax Remittance Report"));
    tx.commit();
    return type;
}

// The checks that need no database come first and throw before the transaction begins.
AddedBill AddStreetLightBill(lh::db::Connection& db, const StreetLightBill& bill, int FiscalYear)
{
    const QString& title = kAddTitle;
    // Zero and negative amounts are refused here. MoneyEntryProblem then refuses amounts past the
    // books' limit and a third decimal (for example 12.345).
    if (bill.Amount <= lh::Currency())
        throw StreetLightRefusal(QStringLiteral("The Tax Amount must be more than $0.00."), title, StreetLightRefusal::Amount);
    if (auto why = lh::MoneyEntryProblem(bill.Amount, QStringLiteral("Tax Amount")))
        throw StreetLightRefusal(*why, title, StreetLightRefusal::Amount);
    if (!bill.EffectiveDate.isValid())
        throw StreetLightRefusal(QStringLiteral("Enter the Effective Date of the bill."), title, StreetLightRefusal::EffectiveDate);
    // This refusal carries no box, so the form can focus none.
    for (const QDate& d : bill.Periods)
        if (!d.isValid())
            throw StreetLightRefusal(QStringLiteral("Every date of the payment periods must be entered."), title);

    AddedBill added;
    lh::db::Transaction tx(db);
    // Checked inside the transaction; throwing before commit leaves nothing written.
    if (db.value("Select Count(*) From Parcels Where PARID=?", {bill.PARID}).toLongLong() <= 0)
        throw StreetLightRefusal(QStringLiteral("No Parcel Found: ") + bill.PARID, title);
    // Runs inside this transaction, so it renames the county group on every bill as well.
    added.TaxTypeID = EnforceTaxStructure(db);
    // Catches a bill added on another connection after the form opened.
    if (StreetLightBillCount(db, bill.PARID, FiscalYear) > 0)
        throw StreetLightRefusal(kRefusalText, kRefusalTitle);

    // The dates keep Periods' order, which matches the placeholder order of both statements below.
    QVariantList dates;
    for (const QDate& d : bill.Periods)
        dates << d;
    // The newest matching row wins: with two identical rows, ID 2 is taken.
    added.PaymentPeriodID =
        db.value("Select ID From PaymentPeriods Where DiscountStart=? and DiscountEnd=? and FaceStart=? "
                 "and FaceEnd=? and PenaltyStart=? and PenaltyEnd=? Order By ID Desc",
                 dates)
            .toLongLong();
    if (added.PaymentPeriodID == 0)
        added.PaymentPeriodID =
            db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
                      "Values (?, ?, ?, ?, ?, ?)",
                      dates);

    added.OwnerID = db.value("Select ID From qCurrentOwners Where PARID=?",
                             {bill.PARID})
                        .toLongLong();
    // The bill's identifier is the new row's, returned by insert.
    added.BillID = db.insert(
        "Insert Into AssessedValues (PARID, TaxTypeID, EffectiveDate, [Tax Amount], PaymentPeriodID, OwnerID, FiscalYear) "
        "Values (?, ?, ?, ?, ?, ?, ?)",
        {bill.PARID, added.TaxTypeID, bill.EffectiveDate, QVariant::fromValue(bill.Amount), added.PaymentPeriodID,
         added.OwnerID, FiscalYear});
    tx.commit();
    return added;
}

} // namespace lampwick
