/*
 * Holds the process-wide logger's viewer and the channel functions that feed it. configLogger
 * picks the viewer under the mutex and then configures it outside the lock. The channel functions
 * read their user-defaults switch on each call and fetch the active viewer. When there is one,
 * they send it redacted text or image data.
 */
#include "kit/logging/DVLogger.h"

#include <algorithm>

#include "kit/logging/HTTPLog.h"
#include "platform/UserDefaults.h"

namespace kit {

DVLogger& DVLogger::sharedLogger() {
  // Allocated once and never deleted, so loggers that run during static teardown still find it.
  static DVLogger* const shared = new DVLogger();
  return *shared;
}

void DVLogger::setDefaultViewer(std::shared_ptr<DVLogViewer> viewer) {
  std::lock_guard lock(mutex_);
  // Setting the default also makes it the active viewer, so messages flow before configLogger is
  // ever called.
  default_ = viewer;
  active_ = std::move(viewer);
}

std::shared_ptr<DVLogViewer> DVLogger::viewer() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void DVLogger::configLogger(std::shared_ptr<DVLogViewer> viewer, const std::optional<std::string>& host,
                            std::int32_t port, bool useBonjour, bool onlyLocalDomain) {
  {
    std::lock_guard lock(mutex_);
    if (!viewer) viewer = default_;
    active_ = viewer;
  }
  if (!viewer) return;
  // Example: port 70000 with host "h" sets port 65535. Port 0, a null host or an empty host clears
  // the host instead.
  if (port > 0 && host && !host->empty()) {
    viewer->setViewerHost(host, static_cast<std::uint16_t>(std::min<std::int32_t>(port, 65535)));
  } else {
    viewer->setViewerHost(std::nullopt, 0);
  }
  DVLogViewerOptions options;
  options.bufferUntilConnected = true;
  options.useSsl = true;
  options.browseBonjour = useBonjour;
  options.browseOnlyLocalDomain = onlyLocalDomain;
  viewer->setOptions(options);
}

namespace {
bool switchOn(const char* key) { return platform::UserDefaults::standard().boolForKey(key); }
}  // namespace

bool isLogRequestsEnabled() { return switchOn("logRequestsSwitch"); }
bool isLogTrackingEnabled() { return switchOn("logTrackingSwitch"); }
bool isLogImagesEnabled() { return switchOn("logImagesSwitch"); }
bool isLogPixelTrackingEnabled() { return switchOn("logPixelTrackingSwitch"); }
bool isQuelogEnabled() {
  return isLogRequestsEnabled() || isLogTrackingEnabled() || isLogImagesEnabled() || isLogPixelTrackingEnabled();
}

void detail::send(std::string_view tag, std::string text) {
  // The viewer is copied out as a shared_ptr, so a concurrent configLogger cannot destroy it
  // during this call.
  const auto viewer = DVLogger::sharedLogger().viewer();
  if (!viewer) return;
  viewer->logMessage(std::string(tag), 0, HTTPLog::redactText(text));
}

void LogImage(std::string_view tag, const std::optional<std::string>& url, const DVLogImage* image) {
  if (!isLogImagesEnabled()) return;
  const auto viewer = DVLogger::sharedLogger().viewer();
  if (!viewer) return;
  if (url) viewer->logMessage("Image URL", 0, HTTPLog::redactUrl(*url));
  if (image) viewer->logImageData(std::string(tag), 0, image->png, image->width, image->height);
}

}  // namespace kit
