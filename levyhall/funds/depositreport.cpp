/*
 * Builds BankDeposit report jobs, either for a deposit still being drafted or for an accepted one.
 * Both start from withBank, which fills the bank name and account from the settings and stamps the
 * printing date from the application clock. Then addChecks copies each check's id, number, owner,
 * date received and amount, in the order given.
 */
#include "levyhall/funds/depositreport.h"

#include "levyhall/shell/program.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"

namespace {

lh::report::BankDepositJob withBank()
{
    lh::report::BankDepositJob job;
    auto setting = [](const lh::Setting& s) { return lh::GetSetting(LevyhallTitle(), s); };
    job.bankName = setting(lh::stored::BankName);
    job.bankAccount = setting(lh::stored::BankAccount);
    job.printingDate = lh::appClock().now().date();
    return job;
}

void addChecks(lh::report::BankDepositJob& job, const QList<lh::engine::DepositCheck>& checks)
{
    for (const lh::engine::DepositCheck& c : checks)
        job.checks.append({c.id, c.number, c.owner, c.dateReceived, c.amount});
}

} // namespace

lh::report::BankDepositJob DepositReportJob(const lh::engine::DepositDraft& draft, qint64 depositNumber)
{
    lh::report::BankDepositJob job = withBank();
    job.depositNumber = depositNumber;
    job.depositDate = draft.date();
    // A draft prints as not accepted, and a draft with no cash entered prints a default Currency.
    job.accepted = false;
    addChecks(job, draft.selectedChecks());
    job.cash = draft.cash().value_or(lh::Currency());
    return job;
}

lh::report::BankDepositJob DepositReportJob(const lh::engine::AcceptedDeposit& deposit)
{
    lh::report::BankDepositJob job = withBank();
    job.depositNumber = deposit.depositNumber;
    job.depositDate = deposit.date;
    job.accepted = true;
    addChecks(job, deposit.checks);
    job.cash = deposit.cash;
    // Only an accepted deposit carries a stored check amount; a draft's job leaves it at its
    // default.
    job.storedCheckAmount = deposit.storedCheckAmount;
    return job;
}
