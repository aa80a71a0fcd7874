#pragma once
// Money taken for services: it pays no bill, but its cash counts in the
// cash on hand and its check goes to the bank with the tax money.
//
//   lh::engine::ServicePayment p;
//   p.from = "Pat O'Brien"; p.services = "Copy of deed";
//   p.cash = lh::Currency::fromWhole(5);
//   p.checkAmount = lh::Currency::fromWhole(20); p.checkNumber = "1042";
//   p.dateReceived = lh::appClock().now();
//   if (CheckServicePayment(p) != ServiceRefusal::None) ...       // Accept Payment stays disabled
//   ServiceOutcome out = AcceptServicePayment(db, p);               // Services row and its check
//
// A service payment is a Services row (cash, payer, service, date) and, when
// a check was given, one Checks row with ServiceID = the service's ID, no
// payment, not deposited: an ordinary check that the deposit screen offers
// (ReadUndepositedChecks) and deposits and clears like any other. Clearing
// it changes no bill.
//
// Rules: the cash and the check amount are 0 or more, dollars and cents up
// to 99,999,999,999.99 each, and together above 0; a check amount needs a
// check number, a check number needs a check amount; the payer is given;
// the payment is dated. Refusals come back as values for the screen to
// show; nothing is asked.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lh::engine {

struct ServicePayment {
    QString from;                          // the payer
    QString services;                      // the service performed
    std::optional<lh::Currency> cash;      // empty counts 0
    std::optional<lh::Currency> checkAmount; // empty counts 0: no check
    QString checkNumber;                   // stored as typed, without leading and trailing blanks
    std::optional<QDateTime> dateReceived; // the date of the payment (also the check's date)
};

enum class ServiceRefusal {
    None,
    NoPayer,            // From is blank
    NegativeCash,
    NegativeCheck,
    CashRefused,        // above 99,999,999,999.99 or a third decimal
    CheckRefused,       // the same for the check amount
    NothingReceived,    // cash and check together are 0
    CheckWithoutNumber, // a check amount but no check number
    NumberWithoutCheck, // a check number but no check amount
    NoDate,
};

// The first rule the payment breaks, None when it may be accepted; the rules
// are taken in the order of the boxes they are about on the service payment
// form (From, Posted Date, Cash Amount, Check Number, Check Amount), so the
// clerk is sent to the first box that is wrong.
ServiceRefusal CheckServicePayment(const ServicePayment& payment);
// The clerk's text for the payment's refusal (empty for None); a refused
// amount's text names its box.
QString ServiceRefusalText(ServiceRefusal refusal, const ServicePayment& payment);

struct ServiceOutcome {
    ServiceRefusal refusal = ServiceRefusal::None;
    qint64 serviceId = 0; // the Services row this connection inserted
    qint64 checkId = 0;   // its Checks row; 0 without a check
    bool accepted() const { return refusal == ServiceRefusal::None; }
};

// Records the service payment: the Services row and, with a check, its
// Checks row, in one BEGIN IMMEDIATE transaction with bound values, so both
// land or neither. The identifiers are the ones this connection inserted. A
// payment that breaks a rule writes nothing and comes back refused; a
// database error reaches the caller as lh::Error, with nothing written.
ServiceOutcome AcceptServicePayment(lh::db::Connection& db, const ServicePayment& payment);

} // namespace lh::engine
