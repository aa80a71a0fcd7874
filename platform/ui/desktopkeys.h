#pragma once
// The keyboard and the focus as the clerk's desktop has them, on every window
// of a program (screens, dialogs and the prompter's boxes alike):
//
// - Enter (Return or the keypad's Enter) on a focused command button presses
//   it, whether or not the button is a dialog's default; a held Enter presses
//   it once. Check boxes and option buttons keep Enter for their window.
// - A focused command button shows its focus however it got it: by Tab, by a
//   click, or because the screen moved the focus there.
// - A multi-line box passes Tab and Shift+Tab on to the next control. A box
//   that keeps Tab for its text (the memo editor) says so by its own
//   focusNextPrevChild and keeps it.
//
// lh::GuardedApplication (so the main program and the plug-ins) installs it;
// the GUI test main() does too, so the screens are tested as they run.

namespace lh {

// Installs the behaviour on the application object (once; later calls do
// nothing). Call after the QApplication exists.
void installDesktopKeys();

} // namespace lh
