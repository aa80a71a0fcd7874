/*
 * Turns a caller's text into an http or https address and hands it to the installed opener, or
 * else to xdg-open, reporting refusal or failure in a message box.
 */
#include "levyhall/shell/openurl.h"

#include "platform/mail/mail.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

namespace lh {

namespace {
UrlOpener& opener()
{
    // Holds an empty function until setUrlOpener installs one; OpenURL then uses
    // desktopUrlOpener().
    static UrlOpener o;
    return o;
}
} // namespace

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

UrlOpener desktopUrlOpener(const QString& helper)
{
    return [helper](const QUrl& url) {
        try {
            mail::startDesktopHelper(helper, {url.toString(QUrl::FullyEncoded)});
            return true;
        } catch (const lh::Error&) {
            return false;
        }
    };
}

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
    if (!url.isValid()) {
        lh::MsgBox(QStringLiteral("Web Page not Opened"), lh::vbExclamation, QStringLiteral("URL Failed"));
        return;
    }
    const bool opened = lh::opener() ? lh::opener()(url) : lh::desktopUrlOpener()(url);
    if (!opened)
        lh::MsgBox(QStringLiteral("Could not find associated Browser"), lh::vbExclamation, QStringLiteral("Browser Not Found"));
}
