#pragma once

#include <string>

namespace app {

// The rate-this-app prompt as the launch and the life cycle call it. Main thread.
class RatePrompt {
 public:
  virtual ~RatePrompt() = default;
  // The app's id at the store.
  virtual void setAppStoreID(const std::string& id) = 0;
  // In debug mode the prompt shows whenever it may.
  virtual void setDebug(bool debug) = 0;
  // Count a launch or a return to the foreground; the prompt may then appear.
  virtual void appLaunched(bool canPromptForRating) = 0;
  virtual void appEnteredForeground(bool canPromptForRating) = 0;
};

}  // namespace app
