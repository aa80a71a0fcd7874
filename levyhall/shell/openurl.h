#pragma once
// Opening a web page in the workstation's browser.

#include <QString>
#include <QUrl>
#include <functional>

// Opens the address in the desktop's web browser. An address without a
// scheme is taken as http. Only http and https addresses are opened; any
// other is refused with "Web Page not Opened". Failures are told in a
// message box; nothing is returned.
void OpenURL(const QString& URL);

namespace lh {
// The desktop's URL handler (QDesktopServices::openUrl) unless a test
// installs another; returns whether the page was handed over.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
// The address OpenURL hands over for a caller's text; invalid when refused.
QUrl webAddress(const QString& text);
} // namespace lh
