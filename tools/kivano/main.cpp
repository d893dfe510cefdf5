// kivano: the app program. Opens the window for the chosen device; until the shell exists it shows a sample
// navigation stack. --screenshot grabs the window after start-up and exits.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tools/kivano/Options.h"
#include "tools/kivano/SampleScreens.h"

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
  if (!options->dataDir.empty()) platform::paths::setDataDir(options->dataDir);
  if (!options->language.empty()) platform::DeviceInfo::setPreferredLanguages({options->language});

  platform::MainQueue::shared().bindToCurrentThread();
  int qtArgc = 1;
  ui::Application app(qtArgc, argv, {options->device, false});
  if (!app.ok()) return 1;

  auto& window = app.window();
  window.setRootViewController(kivano::makeSampleRoot(options->device, {options->baseUrl, options->language}));
  window.show();

  if (!options->screenshot.empty()) {
    const std::string file = options->screenshot;
    // After the first layout and paint passes of start-up.
    platform::MainQueue::shared().postAfter(0.3, [&app, &window, file] {
      auto image = window.snapshot();
      if (!image || !image->writePng(file)) {
        platform::log("kivano: cannot write the screenshot to " + file);
        app.quit();
        std::exit(1);
      }
      app.quit();
    });
  }
  return app.exec();
}
