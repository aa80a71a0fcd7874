#pragma once
// Reading and writing a text file whole, in Qt Core alone (toolvane_core):
// the utility object's ReadFile and WriteFile, and the programs without
// windows that read the county's files (levyhall-import, month_run).
//
// Text files are read and written as they stand: no byte-order mark, no
// line-ending translation, nothing added at the end. Text is written as
// UTF-8 (the system's code page); a file that is not valid UTF-8 is read as
// Windows-1252, so files made by the older Windows programs still read.

#include <QString>

namespace tv {

// The whole content of a file ("" for an empty name or an empty file). With
// `binary` every byte becomes one character (Windows-1252), so the text has
// exactly as many characters as the file has bytes. Raises file not found
// (53) for a missing file or a folder, permission denied (70) when the file
// cannot be read.
QString ReadTextFile(const QString& fileName, bool binary = false);
// Replaces the file with exactly `text`: written to a temporary file in the
// same folder and renamed over the target, so the old content stays whole
// until the new one is complete (a read-only file of that name is replaced
// too). Raises path not found (76) for a missing folder, permission denied
// (70) when the folder cannot be written.
void WriteTextFile(const QString& text, const QString& fileName);

} // namespace tv
