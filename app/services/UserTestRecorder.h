#pragma once

#include <string>

namespace app {

// The user-test recorder as the launch sets it up: its service token, and whether the shortcut that
// stands for shaking the device starts and stops a recording. Main thread.
class UserTestRecorder {
 public:
  virtual ~UserTestRecorder() = default;
  // Without a token the shortcut does nothing.
  virtual void setupWithAppToken(const std::string& token) = 0;
  virtual void setShakeToRecord(bool enabled) = 0;
};

}  // namespace app
