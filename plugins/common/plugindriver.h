#pragma once
// Playing the clerk in a plug-in's own process, for the tests that start
// the real plug-in programs. When the environment variable LH_PLUGIN_DRIVER
// names a JSON file, InstallTestDriver makes the plug-in answer its message
// boxes and press its form's buttons as the file says, and note every box
// it was shown:
//
//   {"click": ["btnImport"], "answers": [6], "log": "/tmp/x/messages.txt"}
//
// "click": the objectNames of buttons pressed, in order, once the form is
// up, after which a form still open is closed; "answers": message-box buttons in order (the box's default button
// when they run out; other dialogs count as cancelled); "log": a file that
// gets one line per box, "title<TAB>text" (line breaks as "\n").
// Without the variable nothing changes.

class QWidget;

namespace lh::plugin {

void InstallTestDriver(QWidget& form);

} // namespace lh::plugin
