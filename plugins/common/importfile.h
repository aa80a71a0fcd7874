#pragma once
// Reading a tax file for the import engine: ReadImportFile takes the file
// apart by the comma-separated reader's rules (csvscan.h) into an
// ImportTable, each record with the line it came from. The file is read a
// piece at a time and only its records' values are kept, in UTF-8 (a file
// of UTF-8 as its bytes lie), so reading a county's file takes the memory
// of its values, not several times the file.
//
// The file is read from one open descriptor, and refused when it changed
// while it was read, when its lines are not in one encoding (csvscan.h:
// naming the line where it changes), when its header names a column twice,
// when its lines end in a carriage return alone, and at a line longer than
// any line of a tax file (refused as soon as it outgrows it): as the engine
// refuses a file (ImportRefusal, saying why). A file that cannot be read
// raises the reader's lh::Error. `afterEachPiece`, when given, is called
// after each piece of the file is read (a test changes the file there).
//
// Nothing is written before the file is read whole: the form, levyhall-import
// and the month's play check and write what this returns.

#include "plugins/common/importengine.h"

#include <functional>

namespace lh::imports {

ImportTable ReadImportFile(const QString& path, std::function<void()> afterEachPiece = {});

// The choices an import form starts with on `today`: its fiscal year, the
// effective date 01/25 of that year (a school file: today) and the payment
// periods of the payment-period control's preset for the kind (county and
// interim: 03/01-04/30, 05/01-06/30, 07/01-12/31; school: 07/01-08/31,
// 09/01-10/31, 11/01-12/31). No districts and no Fiscal Sub Year.
ImportChoices StartingChoices(ImportKind kind, const QDate& today);

} // namespace lh::imports
