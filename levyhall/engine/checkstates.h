#pragma once
// A check's state read from its stored row, for the screens: the reading in
// C++ of what the engine's statements ask through CheckStates
// (checkstates_p.h, whose head comment is a check's life), so a grid and a
// statement never answer apart.
//
//   CheckState s = CheckStateOf(row["BankDepositID"], row["Deposited"], row["ClearedBank"]);
//   std::optional<qint64> d = HoldingDeposit(row["BankDepositID"]);   // the deposit to show

#include "platform/db/values.h"

#include <QVariant>
#include <optional>

namespace lh::engine {

// The state of a check on its way to the bank.
enum class CheckState {
    NotDeposited, // on hand: neither on a deposit nor flagged deposited
    Deposited,    // deposited (by either column), ClearedBank not set
    Cleared,      // deposited and cleared by the bank
};
// Empty and Null count as 0; a check is deposited when its BankDepositID or
// its Deposited flag says so, and cleared only once deposited.
inline CheckState CheckStateOf(const QVariant& bankDepositId, const QVariant& deposited, const QVariant& clearedBank)
{
    const bool onDeposit = lh::db::asFlag(bankDepositId) || lh::db::asFlag(deposited);
    if (!onDeposit)
        return CheckState::NotDeposited;
    return lh::db::asFlag(clearedBank) ? CheckState::Cleared : CheckState::Deposited;
}

// The accepted deposit that holds the check (its BankDepositID above 0);
// nothing for a check on hand, or one only flagged deposited.
inline std::optional<qint64> HoldingDeposit(const QVariant& bankDepositId)
{
    bool ok = false;
    const qint64 id = bankDepositId.toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace lh::engine
