#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kit {

struct DVLogViewerOptions {
  bool bufferUntilConnected = false;
  bool useSsl = false;
  bool browseBonjour = false;
  bool browseOnlyLocalDomain = false;
  bool operator==(const DVLogViewerOptions&) const = default;
};

// The client of a remote log viewer: what the loggers need of it. Implementations must be callable from
// several threads at once. There is no network discovery: a viewer only ever talks to the host it was
// given.
class DVLogViewer {
 public:
  virtual ~DVLogViewer() = default;
  // A null host clears the fixed viewer.
  virtual void setViewerHost(const std::optional<std::string>& host, std::uint16_t port) = 0;
  virtual void setOptions(const DVLogViewerOptions& options) = 0;
  virtual void logMessage(const std::string& tag, int level, const std::string& text) = 0;
  virtual void logImageData(const std::string& tag, int level, const std::vector<std::uint8_t>& png, int width,
                            int height) = 0;
};

// Keeps everything in memory (tests, and a place to look at from a debugger).
class DVMemoryLogViewer final : public DVLogViewer {
 public:
  struct Entry {
    std::string tag;
    int level = 0;
    std::string text;                 // empty for an image
    std::vector<std::uint8_t> image;  // empty for a text message
    int width = 0;
    int height = 0;
  };

  void setViewerHost(const std::optional<std::string>& host, std::uint16_t port) override;
  void setOptions(const DVLogViewerOptions& options) override;
  void logMessage(const std::string& tag, int level, const std::string& text) override;
  void logImageData(const std::string& tag, int level, const std::vector<std::uint8_t>& png, int width,
                    int height) override;

  std::vector<Entry> entries() const;
  std::optional<std::string> host() const;
  std::uint16_t port() const;
  DVLogViewerOptions options() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::optional<std::string> host_;
  std::uint16_t port_ = 0;
  DVLogViewerOptions options_;
};

}  // namespace kit
