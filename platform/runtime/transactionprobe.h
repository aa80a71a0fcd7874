#pragma once
// Whether the calling thread holds a database transaction open. The data
// layer installs the probe when it opens its first connection; the prompter
// asks it before every question, because no question is ever put to the
// clerk while a transaction holds the database (other workstations would
// wait on the clerk).

namespace lh {

using TransactionProbe = bool (*)();

// Installs the probe (the data layer does); nullptr removes it.
void setTransactionProbe(TransactionProbe probe);
// True when a probe is installed and reports an open transaction.
bool transactionOpen();

} // namespace lh
