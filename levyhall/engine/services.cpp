/*
 * Checks a service payment against its rules and, when it breaks none, records it.
 * CheckServicePayment returns the first rule broken. ServiceRefusalText turns that refusal into
 * the clerk's text. For a refused amount it runs the same MoneyEntryProblem check again, so the
 * text names the box. AcceptServicePayment runs the check first and opens a transaction only for a
 * payment that passes. It then inserts the Services row and, for a nonzero check amount, a Checks
 * row tied to the new service ID, and commits once after both inserts.
 */
#include "levyhall/engine/services.h"

#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

namespace lh::engine {

namespace {
// The boxes of the service payment screen the amounts are typed into.
std::optional<QString> cashProblem(const ServicePayment& p)
{
    // An empty cash box is checked as a default Currency; the box name given here is the one the
    // returned text is reported under.
    return lh::MoneyEntryProblem(p.cash.value_or(lh::Currency()), QStringLiteral("Cash Amount"));
}
std::optional<QString> checkProblem(const ServicePayment& p)
{
    return lh::MoneyEntryProblem(p.checkAmount.value_or(lh::Currency()), QStringLiteral("Check Amount"));
}
} // namespace

ServiceRefusal CheckServicePayment(const ServicePayment& p)
{
    const lh::Currency cash = p.cash.value_or(lh::Currency());
    const lh::Currency check = p.checkAmount.value_or(lh::Currency());
    // A check number of only blanks counts as none, matching the trimmed number that is stored.
    const bool numbered = !p.checkNumber.trimmed().isEmpty();
    // In the order of the boxes the rules are about, as the form shows
    // them: From, Posted Date, Cash Amount, Check Number, Check Amount.
    if (p.from.trimmed().isEmpty())
        return ServiceRefusal::NoPayer;
    if (!p.dateReceived || !p.dateReceived->isValid())
        return ServiceRefusal::NoDate;
    if (cash < lh::Currency())
        return ServiceRefusal::NegativeCash;
    // Negative cash is caught just above with its own refusal, so this only sees amounts of zero
    // or more.
    if (cashProblem(p))
        return ServiceRefusal::CashRefused;
    // Example: cash 5.00 with no check passes here, and also passes both check-number rules below
    // because the check is zero and no number was typed.
    if (cash.isZero() && check.isZero())
        return ServiceRefusal::NothingReceived;
    // This comes before the check amount's own tests, so a negative or over-large check typed
    // without a number is reported as CheckWithoutNumber.
    if (!check.isZero() && !numbered)
        return ServiceRefusal::CheckWithoutNumber;
    if (check < lh::Currency())
        return ServiceRefusal::NegativeCheck;
    if (checkProblem(p))
        return ServiceRefusal::CheckRefused;
    if (check.isZero() && numbered)
        return ServiceRefusal::NumberWithoutCheck;
    return ServiceRefusal::None;
}

QString ServiceRefusalText(ServiceRefusal refusal, const ServicePayment& payment)
{
    switch (refusal) {
    case ServiceRefusal::None:
        return QString();
    case ServiceRefusal::NoPayer:
        return QStringLiteral("Please enter who the payment is from.");
    case ServiceRefusal::NegativeCash:
        return QStringLiteral("The cash amount can not be below zero.");
    case ServiceRefusal::NegativeCheck:
        return QStringLiteral("The check amount can not be below zero.");
    case ServiceRefusal::CashRefused:
        // value_or gives empty text when the payment passed in no longer has a cash problem.
        return cashProblem(payment).value_or(QString());
    case ServiceRefusal::CheckRefused:
        return checkProblem(payment).value_or(QString());
    case ServiceRefusal::NothingReceived:
        return QStringLiteral("Please enter the cash or the check received.");
    case ServiceRefusal::CheckWithoutNumber:
        return QStringLiteral("Please enter the check number.");
    case ServiceRefusal::NumberWithoutCheck:
        return QStringLiteral("Please enter the check amount, or clear the check number.");
    case ServiceRefusal::NoDate:
        return QStringLiteral("Please enter the date of the payment.");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

ServiceOutcome AcceptServicePayment(lh::db::Connection& db, const ServicePayment& p)
{
    ServiceOutcome out;
    out.refusal = CheckServicePayment(p);
    // A refused payment returns before any transaction, so nothing is written and both IDs stay 0.
    if (!out.accepted())
        return out;
    const lh::Currency check = p.checkAmount.value_or(lh::Currency());

    lh::db::Transaction tx(db);
    // The date is dereferenced without a test because CheckServicePayment refused a missing or
    // invalid one; empty cash is stored as zero.
    out.serviceId = db.insert(
        "Insert Into Services (CashAmount, [From], Services, DateReceived) Values (?, ?, ?, ?)",
        {QVariant::fromValue(p.cash.value_or(lh::Currency())), p.from.trimmed(), p.services.trimmed(), *p.dateReceived});
    // A zero check amount writes no Checks row and leaves checkId at 0; the check takes the
    // payment's date.
    if (!check.isZero())
        out.checkId = db.insert("Insert Into Checks (DateReceived, [Number], Amount, ServiceID) "
                                "Values (?, ?, ?, ?)",
                                {*p.dateReceived, p.checkNumber.trimmed(), QVariant::fromValue(check), out.serviceId});
    // Committed only after both inserts, so the Checks row is written together with the Services
    // row it points to.
    tx.commit();
    return out;
}

} // namespace lh::engine
