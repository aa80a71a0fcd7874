#pragma once
// cParameters: what the parcel screen tells a parcel-function plug-in about
// the call it serves, read from the Parameters document the screen builds
// (levyhall/shell/parameters.h):
//
//   <Parameters><DBLocation>/data/Tax.db</DBLocation><PARID>01-001-004.0-012.00</PARID>
//   <DISTRICTS>1,5</DISTRICTS><DefaultDistrict>99</DefaultDistrict><AppTitle>Levyhall</AppTitle></Parameters>
//
//   cParameters p;
//   lh::plugin::ReadParameters(XML, p, /*withAppTitle=*/true);
//
// The root element's own name does not matter. Its child elements are
// matched by name without regard to case (DBLOCATION, DISTRICTS, PARID,
// DEFAULTDISTRICT and, when asked for, APPTITLE); a name met twice keeps the
// later value; any other child, text or comment is passed over. Members
// whose element is absent keep their value.
//
// AppTitle names the main program's settings the plug-in reads, so it is
// taken only when it is a plain title: no "/", "\", ".." and no control
// characters. Any other value leaves AppTitle empty, and nothing is read
// under it.

#include <QString>

class cParameters {
public:
    QString DBLocation;      // full path of the database file
    QString Districts;       // the configured district numbers joined by ","
    QString PARID;           // the parcel of the parcel screen's current record
    QString DefaultDistrict; // the user's default district number
    QString AppTitle;        // the main program's application title
};

namespace lh::plugin {

// Fills `p` from the document text. Text that is not well-formed XML, or a
// document without a root element, raises lh::Error 91 saying what is
// wrong, and `p` stays as it was.
void ReadParameters(const QString& XML, cParameters& p, bool withAppTitle);

// True for a title that may name a settings application: not empty, no
// "/", "\", "..", and no control characters.
bool IsPlainTitle(const QString& title);

} // namespace lh::plugin
