#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/ServiceConfiguration.h"
#include "app/services/UserTestRecorder.h"

namespace platform {
class Clock;
}

namespace app {

// The user-test recorder: a shortcut (standing for shaking the device) starts and stops a recording;
// while it runs, frames of the window are saved as PNG files into a folder of their own, bounded in
// count and in time. Main thread; frames are taken on the main queue's timer.
class LocalUserTestRecorder final : public UserTestRecorder,
                                    public std::enable_shared_from_this<LocalUserTestRecorder> {
 public:
  struct Dependencies {
    ServiceConfiguration::Recorder limits;
    std::filesystem::path folder;                                // recordings go below it
    std::function<std::optional<std::string>()> captureFramePng;  // the window as PNG bytes
    std::shared_ptr<platform::Clock> clock;                       // the main queue's clock
  };

  explicit LocalUserTestRecorder(Dependencies dependencies);

  // The service token: without one the shortcut does nothing.
  void setupWithAppToken(const std::string& token) override { token_ = token; }
  void setShakeToRecord(bool enabled) override { shortcutEnabled_ = enabled; }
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
