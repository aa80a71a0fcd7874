#include "levyhall/shell/openurl.h"

#include "platform/ui/prompter.h"

#include <QDesktopServices>

namespace lh {

namespace {
UrlOpener& opener()
{
    static UrlOpener o;
    return o;
}
} // namespace

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

QUrl webAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QUrl url(t.contains(QStringLiteral("://")) ? t : QStringLiteral("http://") + t, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

} // namespace lh

void OpenURL(const QString& URL)
{
    const QUrl url = lh::webAddress(URL);
    bool opened = false;
    if (url.isValid())
        opened = lh::opener() ? lh::opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        lh::MsgBox(QStringLiteral("Web Page not Opened"), lh::vbExclamation, QStringLiteral("URL Failed"));
}
