/*
 * Holds one process-wide probe in an atomic pointer; asking with none installed reports no open
 * transaction.
 */
#include "platform/runtime/transactionprobe.h"

#include <atomic>

namespace lh {

namespace {
std::atomic<TransactionProbe> g_probe{nullptr};
} // namespace

void setTransactionProbe(TransactionProbe probe) { g_probe.store(probe); }

bool transactionOpen()
{
    const TransactionProbe p = g_probe.load();
    return p && p();
}

} // namespace lh
