/*
 * Checks that the office file's books tie out, returning one line of text for each broken rule.
 * CheckLedger reads every payment, check, refund, bill, bank deposit and remittance inside one
 * transaction. It first builds per-payment, per-deposit and per-remittance sums from the rows,
 * then walks the bills, adding to those sums and checking each bill's own flags. Last, it compares
 * the sums with each other, with the deposit rows, and with what GetCashOnHand and ReadRemittance
 * report. The maps filled early must be complete before the bill loop and the tie-out loops read
 * them, so the steps cannot be reordered.
 */
#include "tests/month/ledger.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/remittance.h"
#include "platform/runtime/currency.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace lh::month {

namespace {

using lh::Currency;

// Formats an amount with Currency::toString, only for fault text.
QString money(Currency c) { return c.toString(); }

// A column counts as set only when it is present, not NULL and nonzero as an integer, so NULL
// reads as false and "1" reads as true.
bool flag(const QVariant& v) { return v.isValid() && !v.isNull() && v.toLongLong() != 0; }

} // namespace

QStringList CheckLedger(lh::db::Connection& db)
{
    QStringList faults;
    // One state of the file, while other workstations go on writing: the
    // reads below run under the write lock and change nothing.
    lh::db::Transaction snapshot(db);

    // The file itself.
    const QList<lh::db::Row> integrity = db.rows("PRAGMA integrity_check");
    // SQLite's integrity_check returns a single "ok" row when the file is sound; otherwise each
    // row it returns describes a problem, and all of them are copied.
    if (integrity.size() != 1 || integrity.first().value(0).toString() != QLatin1String("ok")) {
        for (const lh::db::Row& r : integrity)
            faults << QStringLiteral("integrity_check: %1").arg(r.value(0).toString());
    }

    // Payments with what came in (cash, checks) and what it went to (bills, refunds).
    struct PaymentSums {
        // Each sum starts from a default Currency and is only added to; the tie-out below compares
        // these exact amounts.
        Currency cash, checks, bills, refunds;
        QList<qint64> checkIds;
        // Stays true until any check of the payment lacks ClearedBank, so a payment with no checks
        // counts as cleared.
        bool allCleared = true;
    };
    // Entries come only from Payments rows; later code checks contains before indexing, so a check
    // or refund naming a missing payment never adds an entry.
    QMap<qint64, PaymentSums> payments;
    for (const lh::db::Row& r : db.rows("Select ID, CashAmount From Payments"))
        payments[r.value(0).toLongLong()].cash = r.currency(1);

    // Service IDs, for checks that belong to a service instead of a payment.
    QSet<qint64> services;
    for (const lh::db::Row& r : db.rows("Select ID From Services"))
        services.insert(r.value(0).toLongLong());

    // depositOfCheck lets each deposit a check names be checked for existence later;
    // checksOfDeposit sums check amounts per deposit, for comparison with the deposit's
    // CheckAmount.
    QHash<qint64, qint64> depositOfCheck;
    QMap<qint64, Currency> checksOfDeposit;
    for (const lh::db::Row& r : db.rows("Select ID, PaymentID, ServiceID, BankDepositID, Amount, ClearedBank From Checks Order By ID")) {
        const qint64 id = r.value(0).toLongLong();
        const qint64 paymentId = r.value(1).toLongLong();
        const qint64 serviceId = r.value(2).toLongLong();
        const qint64 depositId = r.value(3).toLongLong();
        // A positive PaymentID wins: a check that also names a service is summed under its payment
        // and is reported separately below.
        if (paymentId > 0) {
            if (!payments.contains(paymentId)) {
                faults << QStringLiteral("check %1 belongs to payment %2, which does not exist").arg(id).arg(paymentId);
            } else {
                PaymentSums& p = payments[paymentId];
                p.checks += r.currency(4);
                p.checkIds << id;
                if (!flag(r.value(5)))
                    p.allCleared = false;
            }
        } else if (serviceId <= 0) {
            faults << QStringLiteral("check %1 belongs to no payment and no service").arg(id);
        } else if (!services.contains(serviceId)) {
            faults << QStringLiteral("check %1 belongs to service %2, which does not exist").arg(id).arg(serviceId);
        }
        if (paymentId > 0 && serviceId > 0)
            faults << QStringLiteral("check %1 belongs to payment %2 and service %3").arg(id).arg(paymentId).arg(serviceId);
        // Zero means not deposited; any other value, even a negative one, is recorded and must
        // match a BankDeposits row.
        if (depositId != 0) {
            depositOfCheck.insert(id, depositId);
            checksOfDeposit[depositId] += r.currency(4);
        }
    }

    for (const lh::db::Row& r : db.rows("Select ID, PaymentID, Amount From Refunds")) {
        const qint64 paymentId = r.value(1).toLongLong();
        if (!payments.contains(paymentId))
            faults << QStringLiteral("refund %1 belongs to payment %2, which does not exist").arg(r.value(0).toLongLong()).arg(paymentId);
        else
            payments[paymentId].refunds += r.currency(2);
    }

    // Bills.
    struct Receipt {
        qint64 paymentId;
        qint64 billId;
    };
    // Keys look like "counter 7/105" or "interim 2024/17"; the value keeps the first bill seen so
    // a clash can name both sides.
    QHash<QString, Receipt> receipts; // counter and number -> the first bill holding it
    // Per RemittalID, the AmountPaid total and the set of tax types of the bills that name it.
    QMap<qint64, Currency> billsOfRemittal;
    QMap<qint64, QSet<qint64>> typesOfRemittal;
    QSet<qint64> remittals;
    // Tax type of each accepted remittance, checked against its bills.
    QHash<qint64, qint64> remittalType;
    for (const lh::db::Row& r : db.rows("Select ID, TaxTypeID From Remittals")) {
        remittals.insert(r.value(0).toLongLong());
        remittalType.insert(r.value(0).toLongLong(), r.value(1).toLongLong());
    }

    // The left joins keep bills whose tax type or group is missing; their ReceiptCounterID is NULL
    // and reads as 0, so all such bills share "counter 0".
    const QList<lh::db::Row> bills = db.rows("Select a.ID, a.PaymentID, a.Paid, a.PaymentPending, a.AmountPaid, a.ReceiptNumber, a.Remitted, a.RemittalID, "
        "a.Interim, a.FiscalYear, a.TaxTypeID, g.ReceiptCounterID "
        "From AssessedValues a Left Join TaxTypes t On t.ID = a.TaxTypeID Left Join TaxGroups g On g.ID = t.TaxGroupID "
        "Order By a.ID");
    for (const lh::db::Row& r : bills) {
        const qint64 id = r.value(0).toLongLong();
        const qint64 paymentId = r.value(1).toLongLong();
        const bool paid = flag(r.value(2));
        const bool pending = flag(r.value(3));
        const Currency amountPaid = r.currency(4);
        const qint64 receipt = r.value(5).toLongLong();
        const bool remitted = flag(r.value(6));
        const qint64 remittalId = r.value(7).toLongLong();
        // A bill naming a nonexistent payment is reported once, just below, and from then on is
        // treated as having no payment.
        const bool hasPayment = paymentId > 0 && payments.contains(paymentId);

        if (paymentId > 0 && !hasPayment)
            faults << QStringLiteral("bill %1 names payment %2, which does not exist").arg(id).arg(paymentId);
        if ((paid || pending) && !hasPayment)
            faults << QStringLiteral("bill %1 is %2 without a payment").arg(id).arg(paid ? QStringLiteral("paid") : QStringLiteral("pending"));
        if (paid && pending)
            faults << QStringLiteral("bill %1 is both paid and pending").arg(id);
        if (hasPayment && !paid && !pending)
            faults << QStringLiteral("bill %1 has payment %2 but is neither paid nor pending").arg(id).arg(paymentId);
        if (!hasPayment && !amountPaid.isZero())
            faults << QStringLiteral("bill %1 shows %2 paid without a payment").arg(id).arg(money(amountPaid));
        if (hasPayment) {
            PaymentSums& p = payments[paymentId];
            p.bills += amountPaid;
            // allCleared was settled in the checks loop, so this holds whatever order the bills
            // come in.
            if (paid && !p.allCleared)
                faults << QStringLiteral("bill %1 is paid but a check of payment %2 has not cleared").arg(id).arg(paymentId);
            if (receipt <= 0)
                faults << QStringLiteral("bill %1 of payment %2 has no receipt number").arg(id).arg(paymentId);
        }

        // One receipt number of a counter goes to one payment only.
        if (hasPayment && receipt > 0) {
            // Interim bills are keyed by fiscal year, all others by their tax group's receipt
            // counter, so one number may recur under different counters.
            const QString counter = flag(r.value(8)) ? QStringLiteral("interim %1").arg(r.value(9).toLongLong())
                                                     : QStringLiteral("counter %1").arg(r.value(11).toLongLong());
            const QString key = counter + QLatin1Char('/') + QString::number(receipt);
            auto it = receipts.constFind(key);
            // Several bills of one payment may share a receipt number; only the same key on a
            // different payment is a fault.
            if (it == receipts.constEnd())
                receipts.insert(key, {paymentId, id});
            else if (it->paymentId != paymentId)
                faults << QStringLiteral("receipt number %1 of %2 is on payment %3 (bill %4) and payment %5 (bill %6)")
                              .arg(receipt).arg(counter).arg(it->paymentId).arg(it->billId).arg(paymentId).arg(id);
        }

        // Remittances.
        if (remitted) {
            if (!paid)
                faults << QStringLiteral("bill %1 is remitted but not paid").arg(id);
            if (remittalId <= 0 || !remittals.contains(remittalId))
                faults << QStringLiteral("bill %1 is remitted but on no accepted remittance (RemittalID %2)").arg(id).arg(remittalId);
        } else if (remittalId > 0) {
            faults << QStringLiteral("bill %1 is on remittance %2 but not marked remitted").arg(id).arg(remittalId);
        }
        // Any bill naming a remittance counts toward its sum, even one flagged above, so the total
        // matches what the remittance covers.
        if (remittalId > 0) {
            billsOfRemittal[remittalId] += amountPaid;
            typesOfRemittal[remittalId].insert(r.value(10).toLongLong());
        }
    }

    // Every payment ties out.
    for (auto it = payments.cbegin(); it != payments.cend(); ++it) {
        const PaymentSums& p = it.value();
        if (p.cash < Currency())
            faults << QStringLiteral("payment %1 has negative cash %2").arg(it.key()).arg(money(p.cash));
        // For example, cash 100.00 + checks 250.00 must equal bills 330.00 + refunds 20.00.
        if (p.cash + p.checks != p.bills + p.refunds)
            faults << QStringLiteral("payment %1: cash %2 + checks %3 is not bills %4 + refund %5")
                          .arg(it.key()).arg(money(p.cash), money(p.checks), money(p.bills), money(p.refunds));
    }

    // Bank deposits.
    Currency depositedCash;
    QSet<qint64> deposits;
    for (const lh::db::Row& r : db.rows("Select ID, CashAmount, CheckAmount From BankDeposits")) {
        const qint64 id = r.value(0).toLongLong();
        deposits.insert(id);
        // All deposits' cash, negative amounts included, goes into the cash-on-hand figure.
        depositedCash += r.currency(1);
        if (r.currency(1) < Currency())
            faults << QStringLiteral("deposit %1 has negative cash %2").arg(id).arg(money(r.currency(1)));
        // A deposit with no checks is compared against a default Currency, since QMap::value
        // returns a default-constructed value for a missing key.
        if (r.currency(2) != checksOfDeposit.value(id))
            faults << QStringLiteral("deposit %1: CheckAmount %2 is not the sum of its checks %3")
                          .arg(id).arg(money(r.currency(2)), money(checksOfDeposit.value(id)));
    }
    for (auto it = depositOfCheck.cbegin(); it != depositOfCheck.cend(); ++it) {
        if (!deposits.contains(it.value()))
            faults << QStringLiteral("check %1 is on deposit %2, which does not exist").arg(it.key()).arg(it.value());
    }

    // The cash drawer, added up here row by row (the engine sums it in SQL).
    Currency cashIn;
    // Cash taken in is service cash plus payment cash. For example, 50.00 + 400.00 in with 300.00
    // deposited leaves 150.00 on hand.
    for (const lh::db::Row& r : db.rows("Select CashAmount From Services"))
        cashIn += r.currency(0);
    for (const PaymentSums& p : payments)
        cashIn += p.cash;
    const Currency onHand = cashIn - depositedCash;
    if (onHand < Currency())
        faults << QStringLiteral("cash on hand is negative: %1 in, %2 deposited").arg(money(cashIn), money(depositedCash));
    // This independent row-by-row sum catches any difference in the engine's own figure.
    const Currency engineOnHand = GetCashOnHand(db);
    if (engineOnHand != onHand)
        faults << QStringLiteral("cash on hand is %1 by GetCashOnHand but %2 by the books").arg(money(engineOnHand), money(onHand));

    // Accepted remittances: a tax type each, at least one bill, its total the sum of its bills.
    for (qint64 id : std::as_const(remittals)) {
        // A remittance with no bills gets only this fault; its type and total checks are skipped.
        if (!billsOfRemittal.contains(id)) {
            faults << QStringLiteral("remittance %1 has no bills").arg(id);
            continue;
        }
        const QSet<qint64> types = typesOfRemittal.value(id);
        // The size test short-circuits before the dereference; in any case the set is non-empty
        // here, because the remittance has bills.
        if (types.size() != 1 || *types.cbegin() != remittalType.value(id))
            faults << QStringLiteral("remittance %1 of tax type %2 holds bills of other tax types").arg(id).arg(remittalType.value(id));
        const auto summary = lh::engine::ReadRemittance(db, id);
        // An empty result from ReadRemittance counts as a mismatch and is reported as "nothing".
        if (!summary || summary->total != billsOfRemittal.value(id))
            faults << QStringLiteral("remittance %1 totals %2 but its bills sum to %3")
                          .arg(id).arg(summary ? money(summary->total) : QStringLiteral("nothing"), money(billsOfRemittal.value(id)));
    }
    // The reverse direction: bills naming a remittance that has no row.
    for (auto it = billsOfRemittal.cbegin(); it != billsOfRemittal.cend(); ++it) {
        if (!remittals.contains(it.key()))
            faults << QStringLiteral("bills are on remittance %1, which does not exist").arg(it.key());
    }
    // The transaction only read, so rolling it back ends the snapshot and releases the lock
    // without writing.
    snapshot.rollback();
    return faults;
}

} // namespace lh::month
