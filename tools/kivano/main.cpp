// kivano: the app program. Opens the window for the chosen device and launches the app shell into it,
// against a back-end stand-in on 127.0.0.1 unless --base-url names a back-end. --screenshot grabs the
// window after start-up and exits.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "platform/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tools/kivano/KivanoApp.h"
#include "tools/kivano/Options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = kivano::parseOptions(args, std::getenv("KIVANO_DEVICE"), error);
  if (!options) {
    std::fprintf(stderr, "kivano: %s\n%s", error.c_str(), kivano::usage());
    return 2;
  }
  if (options->help) {
    std::fputs(kivano::usage(), stdout);
    return 0;
  }

  platform::MainQueue::shared().bindToCurrentThread();
  int qtArgc = 1;
  ui::Application app(qtArgc, argv, {options->device, false});
  if (!app.ok()) return 1;

  int status = 0;
  kivano::KivanoApp shell(*options);
  shell.onFatalError = [&app, &status](const std::string& message) {
    std::fprintf(stderr, "kivano: start-up failed: %s\n", message.c_str());
    status = 1;
    app.quit();
  };
  if (!shell.launch(app.window(), error)) {
    std::fprintf(stderr, "kivano: start-up failed: %s\n", error.c_str());
    return 1;
  }

  if (!options->screenshot.empty()) {
    const std::string file = options->screenshot;
    auto& window = app.window();
    // After the first layout and paint passes of start-up.
    platform::MainQueue::shared().postAfter(0.3, [&app, &window, &status, file] {
      auto image = window.snapshot();
      if (!image || !image->writePng(file)) {
        std::fprintf(stderr, "kivano: cannot write the screenshot to %s\n", file.c_str());
        status = 1;
      }
      app.quit();
    });
  }
  const int result = app.exec();
  if (auto* delegate = shell.delegate()) delegate->applicationWillTerminate();
  return status != 0 ? status : result;
}
