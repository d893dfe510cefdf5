#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/ServiceConfiguration.h"

namespace platform {
class Clock;
}

namespace app {

// The user-test recorder: a shortcut (standing for shaking the device) starts and stops a recording;
// while it runs, frames of the window are saved as PNG files into a folder of their own, bounded in
// count and in time. Main thread; frames are taken on the main queue's timer.
class UserTestRecorder : public std::enable_shared_from_this<UserTestRecorder> {
 public:
  struct Dependencies {
    ServiceConfiguration::Recorder limits;
    std::filesystem::path folder;                                // recordings go below it
    std::function<std::optional<std::string>()> captureFramePng;  // the window as PNG bytes
    std::shared_ptr<platform::Clock> clock;                       // the main queue's clock
  };

  explicit UserTestRecorder(Dependencies dependencies);

  // The service token: without one the shortcut does nothing.
  void setupWithToken(const std::string& token) { token_ = token; }
  void setEnabledByShortcut(bool enabled) { shortcutEnabled_ = enabled; }
  // Starts a recording, or stops the one running.
  void handleShortcut();
  void stop();

  bool isRecording() const { return recording_; }
  int framesSaved() const { return frames_; }
  const std::filesystem::path& currentFolder() const { return current_; }

 private:
  void takeFrame(std::uint64_t session);

  Dependencies d_;
  std::string token_;
  bool shortcutEnabled_ = false;
  bool recording_ = false;
  int frames_ = 0;
  double started_ = 0;
  std::uint64_t session_ = 0;
  std::filesystem::path current_;
};

}  // namespace app
