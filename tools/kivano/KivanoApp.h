#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/kivano/Options.h"

namespace app {
class AppDelegate;
struct RecordingServices;
}  // namespace app

namespace standin {
class BackendStandin;
}

namespace ui {
class Window;
}

namespace kivano {

// The app as the program runs it: the back-end stand-in on 127.0.0.1 (unless a base URL is given), the
// outside services, and the application delegate launched into the window.
class KivanoApp {
 public:
  explicit KivanoApp(Options options);
  ~KivanoApp();

  // Starts the stand-in and launches; false with a message when either cannot start. A failure of the
  // data initialisation that comes later (after the language choice) is told to onFatalError.
  bool launch(ui::Window& window, std::string& error);
  std::function<void(const std::string&)> onFatalError;

  app::AppDelegate* delegate() const { return delegate_.get(); }
  app::RecordingServices& services() const { return *services_; }
  // The stand-in's base URL, or the one given.
  const std::string& baseUrl() const { return baseUrl_; }

 private:
  Options options_;
  std::unique_ptr<standin::BackendStandin> standin_;
  std::unique_ptr<app::RecordingServices> services_;
  std::unique_ptr<app::AppDelegate> delegate_;
  std::string baseUrl_;
  bool launched_ = false;
};

}  // namespace kivano
