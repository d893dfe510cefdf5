#pragma once

#include <string>
#include <vector>

namespace ui {

// Opens URLs outside the app (there is no web view): http(s), mailto, tel, sms and the schemes registered.
// Every opened URL is recorded; a browser is started only when asked to (a person running the app).
class UrlOpener {
 public:
  static UrlOpener& shared();

  bool canOpenURL(const std::string& url) const;
  // False for a URL that cannot be opened; true once recorded (and handed to the desktop when enabled).
  bool openURL(const std::string& url);

  void registerScheme(const std::string& scheme);
  void setOpensExternally(bool opens) { external_ = opens; }
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void clear() { opened_.clear(); }

 private:
  std::vector<std::string> schemes_{"http", "https", "mailto", "tel", "sms"};
  std::vector<std::string> opened_;
  bool external_ = false;
};

}  // namespace ui
