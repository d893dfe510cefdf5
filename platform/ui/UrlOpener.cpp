/*
 * Decides whether a URL's scheme is one it knows and the URL parses strictly, records each URL it
 * accepts, and hands that URL to the desktop only when external opening is on.
 */
#include "platform/ui/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "platform/Log.h"

namespace ui {

UrlOpener& UrlOpener::shared() {
  static UrlOpener opener;
  return opener;
}

void UrlOpener::registerScheme(const std::string& scheme) {
  if (std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end()) schemes_.push_back(scheme);
}

bool UrlOpener::canOpenURL(const std::string& url) const {
  const auto colon = url.find(':');
  // A URL with no colon, or one that begins with a colon such as ":x", has no scheme and is
  // refused.
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  // Schemes are compared in lower case, so "HTTPS:" matches the registered "https".
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end()) return false;
  return QUrl(QString::fromStdString(url), QUrl::StrictMode).isValid();
}

bool UrlOpener::openURL(const std::string& url) {
  if (!canOpenURL(url)) {
    platform::log("UrlOpener: cannot open \"" + url + "\"");
    return false;
  }
  // The URL is recorded even when it is not handed to the desktop.
  opened_.push_back(url);
  if (external_) QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  return true;
}

}  // namespace ui
