/*
 * Implements the in-memory viewer. Every call takes the one mutex, so loggers on several threads
 * can append while a test or debugger reads. The setters overwrite the stored host, port and
 * options. Each log call appends one entry, and the readers return copies taken under the lock.
 */
#include "kit/logging/DVLogViewer.h"

namespace kit {

void DVMemoryLogViewer::setViewerHost(const std::optional<std::string>& host, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  host_ = host;
  // A cleared host also zeroes the port, so port() reads 0 whenever host() is null.
  port_ = host ? port : 0;
}

void DVMemoryLogViewer::setOptions(const DVLogViewerOptions& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

void DVMemoryLogViewer::logMessage(const std::string& tag, int level, const std::string& text) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{tag, level, text, {}, 0, 0});
}

void DVMemoryLogViewer::logImageData(const std::string& tag, int level, const std::vector<std::uint8_t>& png,
                                     int width, int height) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{tag, level, {}, png, width, height});
}

std::vector<DVMemoryLogViewer::Entry> DVMemoryLogViewer::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<std::string> DVMemoryLogViewer::host() const {
  std::lock_guard lock(mutex_);
  return host_;
}

std::uint16_t DVMemoryLogViewer::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

DVLogViewerOptions DVMemoryLogViewer::options() const {
  std::lock_guard lock(mutex_);
  return options_;
}

void DVMemoryLogViewer::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace kit
