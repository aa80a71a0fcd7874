/*
 * Shows HTML two ways: a modal message box that is built and run for each call and whose answer is
 * returned, and a non-modal text viewer that stays open after the call returns.
 */
#include "toolvane/bf_html.h"

#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

namespace tv {

long BfHtml::HTML_MSGBOX(const QString& Message, long Arguments, const QString& Title)
{
    // A fresh box for every call, gone when the call ends.
    frmHTMLmsgbox box;
    // An Arguments of 0 means no button set was given, so OK alone is used.
    box.Arguments = Arguments == 0 ? long(koOKOnly) : Arguments;
    box.Message = Message;
    box.Title = Title;
    box.Init();
    box.exec();
    return box.SelectedButton + (box.DontDisplayAgain ? long(koDontDisplayAgain) : 0L);
}

void BfHtml::View(const QVariant& Text, const QString& Title, bool FullScreen)
{
    if (lh::IsNull(Text))
        throw lh::Error(94, QStringLiteral("Toolvane"), QStringLiteral("Invalid use of Null"));
    // Made on the heap so the window outlives this call.
    auto* view = new frmView;
    view->setText(lh::GeneralText(Text));
    view->setTitle(Title);
    view->setFullScreen(FullScreen);
    view->show();
}

} // namespace tv
