#pragma once
// Keys as the window system delivers them, for offscreen GUI tests.
//
// QTest::keyClicks(widget, ...) hands every key to the one widget named; a
// clerk's keys go to whichever control has the focus when each key's turn
// comes, and keys typed fast (or sent by a bar-code scanner) wait in the
// queue while the program handles the ones before them. queueKeys posts
// each character's press and release to the window itself, where Qt routes
// them to the focus at delivery; the keys arrive when the event loop runs
// next (QCoreApplication::processEvents), all before anything the program
// posts while handling them.

#include <QString>

class QWidget;

namespace lh::test {

// Queues `text` (digits, letters, "-", ".", "/", ..., "\t" for Tab, "\r"
// for Enter and "\x1b" for Escape) for `window`'s top-level window.
void queueKeys(QWidget* window, const QString& text);

// queueKeys, then the event loop runs once, delivering them (and running
// what they start: a button's click, the box it asks).
void typeKeys(QWidget* window, const QString& text);

} // namespace lh::test
