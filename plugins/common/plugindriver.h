#pragma once
// Playing the clerk in a plug-in's own process, for the tests that start
// the real plug-in programs. When the environment variable LH_PLUGIN_DRIVER
// names a JSON file, the plug-in answers its message and input boxes and
// works its form as the file says, and notes every box it was shown:
//
//   {"type": [["txtAmount", "25.50"]], "click": ["btnImport"], "answers": [6],
//    "inputs": ["7", null], "log": "/tmp/x/messages.txt", "printTo": "/tmp/x/bill.pdf"}
//
// "type": texts typed, in order, once the form is up, each into the line
// edit of that objectName (its contents selected first, so the text
// replaces them, and the box losing the focus afterwards); "click": the
// objectNames of buttons pressed, in order, after the typing, after which a
// form still open once its own showing has gone on is noted in the file
// "formLog" names, if any ("form<TAB>open<TAB>box=text;..." for the boxes
// typed into), and closed (the file's first line is "boxes<TAB>above" when
// the plug-in's boxes stand above other windows); "answers": message-box buttons in order (the
// box's default button when they run out); "inputs": input-box answers in
// order, null for Cancel (cancelled when they run out); "waits": the
// answers to the waits shown at a locked file (2 for Cancel; when they run
// out the work is tried once more and the time counts as run out); other
// dialogs count as cancelled; "log": a file that gets one line per box or
// wait, "title<TAB>text"
// (line breaks as "\n"), an input box as "title<TAB>prompt<TAB>default";
// "printTo": the PDF file a printing plug-in prints to in place of the
// printer. Without the variable nothing changes.

#include <QString>

class QWidget;

namespace lh::plugin {

// The boxes answered and noted as the file says; true when a driver file is
// in use. Forms call it through InstallTestDriver.
bool InstallTestPrompts();

// InstallTestPrompts, then the typing and clicks on `form` once it is up.
void InstallTestDriver(QWidget& form);

// A text member of the driver file ("" without a driver or member).
QString TestDriverText(const QString& key);

} // namespace lh::plugin
