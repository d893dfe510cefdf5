#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Device.h"

namespace platform {
class ManualClock;
}

namespace ui {

class MainQueueBridge;
class Window;

struct ApplicationOptions {
  Device device = Device::phone();
  // Tests: animations off (final values at once) and a manual clock on the main queue.
  bool testMode = false;
};

// The Qt application, the main queue joined to its loop, the fonts, a fixed style and palette, and the one
// window. Construct once, on the main thread, before any view. When the fonts cannot be loaded, ok() is
// false and the program must not continue.
class Application {
 public:
  // The life-cycle notifications the app delegate posts (no sender) through platform::NotificationCenter.
  struct WillResignActiveNotification {
    static constexpr const char* kName = "UIApplicationWillResignActiveNotification";
  };
  struct WillTerminateNotification {
    static constexpr const char* kName = "UIApplicationWillTerminateNotification";
  };

  Application(int& argc, char** argv, ApplicationOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* shared();

  bool ok() const { return ok_; }
  const Device& device() const { return options_.device; }
  bool isTestMode() const { return options_.testMode; }
  Window& window() { return *window_; }
  // Replaces the window with one for another device (tests).
  void setDevice(const Device& device);
  // The main queue's clock in test mode (null otherwise).
  const std::shared_ptr<platform::ManualClock>& manualClock() const { return clock_; }
  MainQueueBridge& bridge() { return *bridge_; }

  // Called each time the application stops being the active one (its window loses the focus to another
  // program); null: nobody listens.
  void setOnDeactivated(std::function<void()> callback);
  // What the window losing the focus to another program does: the callback above (scripts, tests).
  void resignActive();

  // The texts of the platform's own screens (photo browser, image picker, share sheets, search bar). A
  // device's system screens speak the device's language; here they speak the app's: the app hands in a
  // lookup of its text keys. Without one, or for a key it has no text for, they read in English.
  using SystemTextLookup = std::function<std::optional<std::string>(const std::string& key)>;
  void setSystemTextLookup(SystemTextLookup lookup) { systemTexts_ = std::move(lookup); }
  // The text of `key` from the shared application's lookup, else `english`.
  static std::string systemText(const std::string& key, const char* english);

  // Runs Qt's loop until quit().
  int exec();
  void quit();

  // Applies the options' scale to Qt; must run before the Application is made (sets QT_SCALE_FACTOR).
  static void prepareScale(double scale);

 private:
  ApplicationOptions options_;
  struct Qt;
  std::unique_ptr<Qt> qt_;
  std::unique_ptr<MainQueueBridge> bridge_;
  std::unique_ptr<Window> window_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::function<void()> onDeactivated_;
  SystemTextLookup systemTexts_;
  bool deactivationConnected_ = false;
  bool ok_ = false;
};

}  // namespace ui
