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

#include <QRectF>
#include <QVariant>
class QWidget;

namespace gw {

// Moves the focus as a Tab (or Shift+Tab) typed into the focused control
// would; the key is queued, so the focus moves after the handler returns.
void sendTab(bool back);

// Twips geometry of a row control: kept beside the widget so the layout
// computes in whole twips, and applied to the widget in pixels.
void setTwipGeometry(QWidget* w, const QRectF& twips);
QRectF twipGeometry(const QWidget* w);

// The plain text of a value: numbers with up to 15 significant digits,
// Booleans True/False, dates m/d/yyyy (with the time when it is not
// midnight), Empty "". Null raises "Invalid use of Null" (94).
QString textOf(const QVariant& v);
// Whether a value is a number, a date or a text (what a text box shows).
bool isShowable(const QVariant& v);
// The number at the start of a text (0 when there is none).
double val(const QString& text);
// Nearest 32-bit whole number, halves to even; overflow raises error 6.
int roundLong(double d);
// The value read as a date, when it is one.
bool toDate(const QVariant& v, QDateTime* out);

} // namespace gw

namespace gw {
// Text and background colour of a row's text box (name box, text or number
// box): flat, with a one-pixel line around it.
void setBoxColours(QWidget* box, quint32 fore, quint32 back);
} // namespace gw
