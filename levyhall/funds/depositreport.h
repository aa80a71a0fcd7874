#pragma once
// The BankDeposit report of a deposit: the deposit being made (printed
// before Accept) or an accepted one (reprinted), with the bank's name and
// account from the settings BankName and BankAccount (application
// "Levyhall", section "Settings").

#include "levyhall/engine/deposits.h"
#include "platform/report/layouts.h"

// The deposit being made: the selected checks that no deposit holds.
lh::report::BankDepositJob DepositReportJob(const lh::engine::DepositDraft& draft, qint64 depositNumber);
// An accepted deposit: the checks it holds, and its stored check amount.
lh::report::BankDepositJob DepositReportJob(const lh::engine::AcceptedDeposit& deposit);
