/*
 * Runs a recording as a chain of frame captures on the main queue's timer. Each chain is tied to a
 * session number that stop() and every start advance, so a callback left from an earlier chain
 * finds a different number and ends there.
 */
#include "app/services/LocalUserTestRecorder.h"

#include <cstdio>

#include "platform/MainQueue.h"
#include "platform/Paths.h"

namespace app {

LocalUserTestRecorder::LocalUserTestRecorder(Dependencies dependencies) : d_(std::move(dependencies)) {}

void LocalUserTestRecorder::handleShortcut() {
  if (recording_) return stop();
  if (!shortcutEnabled_ || token_.empty() || d_.folder.empty() || !d_.captureFramePng) return;
  const std::uint64_t session = ++session_;
  // A folder per recording, numbered after those already there.
  int number = 1;
  std::error_code ec;
  while (std::filesystem::exists(d_.folder / ("recording-" + std::to_string(number)), ec)) ++number;
  current_ = d_.folder / ("recording-" + std::to_string(number));
  if (!platform::Paths::ensurePrivateDirectory(current_)) return;
  recording_ = true;
  frames_ = 0;
  started_ = d_.clock ? d_.clock->now() : 0;
  takeFrame(session);
}

void LocalUserTestRecorder::stop() {
  recording_ = false;
  ++session_;
}

void LocalUserTestRecorder::takeFrame(std::uint64_t session) {
  if (!recording_ || session != session_) return;
  const double now = d_.clock ? d_.clock->now() : 0;
  // Limits are checked before each capture: with maxFrames 300, the call after the 300th saved
  // frame stops. Without a clock now stays 0, so only the frame limit applies.
  if (frames_ >= d_.limits.maxFrames || now - started_ > d_.limits.maxSeconds) return stop();
  if (const auto png = d_.captureFramePng()) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frames_ + 1);
    // A frame counts only once it is written, so a failed write reuses its name on the next tick.
    if (platform::Paths::writeFileAtomically(current_ / name, *png)) ++frames_;
  }
  std::weak_ptr<LocalUserTestRecorder> weak = weak_from_this();
  platform::MainQueue::shared().postAfter(d_.limits.frameInterval, [weak, session] {
    if (auto self = weak.lock()) self->takeFrame(session);
  });
}

}  // namespace app
