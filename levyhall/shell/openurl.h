#pragma once
// Opening a web page in the workstation's browser.

#include <QString>
#include <QUrl>
#include <functional>

// Opens the address in the desktop's web browser. An address without a
// scheme is taken as http. Only http and https addresses are opened; any
// other is refused with "Web Page not Opened" ("URL Failed"). When no
// program on the desktop takes the address: "Could not find associated
// Browser" ("Browser Not Found"). Nothing is returned.
void OpenURL(const QString& URL);

namespace lh {
// Hands the address to the desktop; returns whether a program took it.
// The default is desktopUrlOpener(); tests install another.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
// The desktop's opener: runs `helper` (xdg-open) with the address and
// checks its answer (lh::mail::startDesktopHelper).
UrlOpener desktopUrlOpener(const QString& helper = QStringLiteral("xdg-open"));
// The address OpenURL hands over for a caller's text; invalid when refused.
QUrl webAddress(const QString& text);
} // namespace lh
