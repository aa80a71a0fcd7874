#pragma once
// A bill's payment state read from its stored row, for the screens: the
// reading in C++ of what the engine's statements ask through BillStates
// (billstates_p.h, whose head comment is a bill's life), so the bills grid
// and a statement never answer apart.
//
//   BillState s = BillStateOf(row["Paid"], row["PaymentPending"]);   // pending wins

#include "platform/db/values.h"

#include <QVariant>

namespace lh::engine {

// Pending while its payment's checks have not all cleared (BillStates::
// pending), paid (BillStates::paid), or open (BillStates::open). An empty
// flag counts as false; pending wins.
enum class BillState { Pending, Paid, UnPaid };
inline BillState BillStateOf(const QVariant& paid, const QVariant& paymentPending)
{
    if (lh::db::asFlag(paymentPending))
        return BillState::Pending;
    return lh::db::asFlag(paid) ? BillState::Paid : BillState::UnPaid;
}

} // namespace lh::engine
