#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/kivano/Options.h"

namespace app {
class AppDelegate;
class Services;
}  // namespace app

namespace standin {
class BackendStandin;
}

namespace ui {
class Window;
}

namespace kivano {

// The app as the program runs it: the embedded back-end stand-in on 127.0.0.1 with its data in the data
// folder (unless a base URL is given, or was chosen before for the data folder), the local outside
// services, and the application delegate launched into the window.
class KivanoApp {
 public:
  explicit KivanoApp(Options options);
  ~KivanoApp();

  // Starts the stand-in and launches; false with a message when either cannot start. A failure of the
  // data initialisation that comes later (after the language choice) is told to onFatalError.
  bool launch(ui::Window& window, std::string& error);
  std::function<void(const std::string&)> onFatalError;

  app::AppDelegate* delegate() const { return delegate_.get(); }
  // The local services the shell runs on (null before the launch).
  const std::shared_ptr<app::Services>& services() const { return services_; }
  // The embedded stand-in (null with a given base URL).
  standin::BackendStandin* standin() const { return standin_.get(); }
  // The stand-in's base URL, or the one given.
  const std::string& baseUrl() const { return baseUrl_; }
  // One line naming the back-end the app talks to (after the launch).
  const std::string& backEnd() const { return backEnd_; }

 private:
  Options options_;
  std::unique_ptr<standin::BackendStandin> standin_;
  std::shared_ptr<app::Services> services_;
  std::unique_ptr<app::AppDelegate> delegate_;
  std::string baseUrl_;
  std::string backEnd_;
  bool launched_ = false;
  bool launching_ = false;  // launch() was called: the user defaults write on the background queue
};

}  // namespace kivano
