#pragma once
// State and helpers shared by every class of the property-sheet library on
// one thread: its utility object, the row counter that numbers the row
// controls, and the error report its handlers call.

#include <QString>

class BrennaFunctions;

namespace gw {

// The library's own application title: the settings application of the memo
// window and, once that window has loaded, the title of its error boxes.
inline constexpr const char* kLibraryTitle = "Gridwell";
// Title of the library's own message boxes.
inline constexpr const char* kControlTitle = "koPropertyControl";

// The library's utility object, created on first use (one per thread).
BrennaFunctions& bf();

// Adds 1 to the row counter and returns the new number (the first is 1).
// Never reset, so control names stay unique on the thread.
int nextRowNumber();
int currentRowNumber();

// Reports the exception being handled (call it from a catch block) through
// the utility object's error report under the given location text, such as
// "Property 'Value' of Class Module 'Field'". Never throws.
void reportError(const QString& location);

// Location texts in the system's fixed form.
QString location(const char* kind, const char* procedure, const char* objectKind, const char* object);

} // namespace gw
