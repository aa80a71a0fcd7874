/*
 * Push appends a new shared entry holding the screen name and record; Pop takes back the most
 * recently pushed one and refuses on an empty stack.
 */
#include "levyhall/shell/screenstack.h"

#include "platform/runtime/error.h"

std::shared_ptr<cScreen> cScreenStack::Push(const QString& ScreenName, const QVariant& SearchID)
{
    auto s = std::make_shared<cScreen>();
    s->ScreenName = ScreenName;
    s->SearchID = SearchID;
    entries_.append(s);
    return s;
}

std::shared_ptr<cScreen> cScreenStack::Pop()
{
    if (entries_.isEmpty())
        throw lh::Error::invalidProcedureCall(QStringLiteral("cScreenStack"));
    return entries_.takeLast();
}
