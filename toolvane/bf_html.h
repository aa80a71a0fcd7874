#pragma once
// HTML message box and text viewer members of BrennaFunctions
// (the windows themselves: htmlmsgbox.h).

#include "toolvane/bf_core.h"
#include "toolvane/htmlmsgbox.h"

#include <QString>
#include <QVariant>

namespace tv {

class BfHtml : public virtual BfCore {
public:
    // Shows the message (HTML text, or the path of an HTML file) modally with
    // the button set of `Arguments` and returns the answer (HTML_MSG_Results:
    // the button's value, plus koDontDisplayAgain when the check box was
    // ticked). Raises lh::Error when a named file cannot be read.
    long HTML_MSGBOX(const QString& Message, long Arguments = koOKOnly, const QString& Title = QString());

    // Opens a new, non-modal viewer window with the text form of `Text` in
    // a fixed-width font, and returns at once; the window lives until the
    // user closes it. Null raises lh::Error 94 (invalid use of Null).
    void View(const QVariant& Text, const QString& Title = QStringLiteral("View"), bool FullScreen = false);
};

} // namespace tv
