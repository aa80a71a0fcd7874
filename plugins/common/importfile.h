#pragma once
// Reading a tax file for the import engine: ReadImportFile takes the file
// apart by the comma-separated reader's rules (csvscan.h) into an
// ImportTable, each record with the line it came from. The file is read a
// piece at a time and only its records' values are kept, in UTF-8 (a file
// of UTF-8 as its bytes lie), so reading a county's file takes the memory
// of its values, not several times the file.
//
// A header that names a column twice, a file whose lines end in a
// carriage return alone, and a line longer than any line of a tax file
// (csvscan.h: refused as soon as it outgrows it) are refused as the engine
// refuses a file (ImportRefusal, saying why); a file that cannot be read
// raises the reader's lh::Error.

#include "plugins/common/importengine.h"

namespace lh::imports {

ImportTable ReadImportFile(const QString& path);

// The choices an import form starts with on `today`: its fiscal year, the
// effective date 01/25 of that year (a school file: today) and the payment
// periods of the payment-period control's preset for the kind (county and
// interim: 03/01-04/30, 05/01-06/30, 07/01-12/31; school: 07/01-08/31,
// 09/01-10/31, 11/01-12/31). No districts and no Fiscal Sub Year.
ImportChoices StartingChoices(ImportKind kind, const QDate& today);

} // namespace lh::imports
