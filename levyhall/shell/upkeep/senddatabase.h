#pragma once
// Sending the database by e-mail: a zipped snapshot attached to a new
// message for the vendor's support mailbox.
//
// SendDatabase, OpenNewEmail and RemoveSentDatabaseCopies are declared in
// upkeep.h.

#include "levyhall/shell/upkeep/upkeep.h"

namespace upkeep {

// The prefix of the private temporary folders that hold e-mailed archives.
QString sentCopyFolderPrefix();

// The support mailbox: setting "SupportEmail", section "Settings" of the
// main program, or the vendor's default address.
QString supportEmail();
QString defaultSupportEmail();

} // namespace upkeep
