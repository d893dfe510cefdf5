#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kit/logging/DVLogViewer.h"

namespace kit {

// Holds the remote log viewer, if one was configured. By default there is none and every channel
// function drops its message after reading its switch.
class DVLogger {
 public:
  static DVLogger& sharedLogger();

  // The viewer used when configLogger() is given none; null (the default) means no viewer at all.
  void setDefaultViewer(std::shared_ptr<DVLogViewer> viewer);
  std::shared_ptr<DVLogViewer> viewer() const;

  // Sets (port > 0 and a non-empty host; ports above 65535 become 65535) or clears the viewer host,
  // then the options: buffer until connected, encrypted, and the two browsing flags as given. A null
  // viewer means the default one; with none configured nothing happens.
  void configLogger(std::shared_ptr<DVLogViewer> viewer, const std::optional<std::string>& host, std::int32_t port,
                    bool useBonjour, bool onlyLocalDomain);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<DVLogViewer> default_;
  std::shared_ptr<DVLogViewer> active_;
};

// The channel switches ("logRequestsSwitch", "logTrackingSwitch", "logImagesSwitch",
// "logPixelTrackingSwitch" in the standard user defaults), read at every call.
bool isLogRequestsEnabled();
bool isLogTrackingEnabled();
bool isLogImagesEnabled();
bool isLogPixelTrackingEnabled();
bool isQuelogEnabled();  // any of the four

// An image handed to the image channel: PNG bytes and the picture's size.
struct DVLogImage {
  std::vector<std::uint8_t> png;
  int width = 0;
  int height = 0;
};

namespace detail {
// Sends one level-0 text message to the viewer with secrets redacted.
void send(std::string_view tag, std::string text);
}  // namespace detail

// Channel functions: with the switch on, one message of the tag and the formatted text (fmt syntax, the
// format is compile-time checked) goes to the viewer; with it off nothing is formatted or sent.
template <typename... Args>
void LogRequest(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  if (isLogRequestsEnabled()) detail::send(tag, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogTracking(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  if (isLogTrackingEnabled()) detail::send(tag, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogPixelTracking(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  if (isLogPixelTrackingEnabled()) detail::send(tag, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogRedirectURL(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  if (isQuelogEnabled()) detail::send(tag, fmt::format(format, std::forward<Args>(args)...));
}
// With "logImagesSwitch" on: the URL (when given) as a text message tagged "Image URL", then the image
// (when given) under the caller's tag.
void LogImage(std::string_view tag, const std::optional<std::string>& url, const DVLogImage* image);

}  // namespace kit
