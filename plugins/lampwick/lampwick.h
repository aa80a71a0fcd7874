#pragma once
// Lampwick (class Lampwick.PF): the parcel function that adds a street-light
// bill to the parcel shown on the parcel screen.
//
// Method1(XML [, SiteConfig]) reads the Parameters document, opens its own
// connection, and refuses ("Can't Add Street Light Bill to this Parcel",
// False) when the parcel has a street-light bill of this fiscal year
// already. Otherwise it shows the bill form with the parcel and the default
// district and, once the form has closed, closes its connection: True (after
// a five-second wait with the window events running) when a bill was added,
// False when the clerk cancelled. Errors go back to the caller.

#include "plugins/common/frmabout.h"

#include <QString>
#include <optional>

namespace lampwick {

bool Method1(const QString& XML, const std::optional<QString>& SiteConfig);

// The default district of the Parameters as the parcel entry takes it: a
// whole number from 0 to 255 ("" is 0). Other numbers raise overflow (6),
// text that is no number type mismatch (13).
int DefaultDistrictOf(const QString& text);

lh::plugin::AboutInfo About();

} // namespace lampwick
