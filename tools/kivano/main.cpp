// kivano: the app program. Opens the window for the chosen device and launches the app shell into it,
// against the embedded back-end stand-in unless a back-end is named. --screenshot grabs the window once
// the app has settled and exits; --script runs steps against the app and exits; --tour runs the built-in
// tour on both devices.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/startup/ShutDown.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "tools/kivano/KivanoApp.h"
#include "tools/kivano/Options.h"
#include "tools/kivano/ScriptJob.h"

namespace {

// The app from its window to its end; the workers stop before the shell and the window go.
int run(const kivano::Options& options, const std::vector<kivano::ScriptFile>& scripts, bool unattended, char** argv) {
  int qtArgc = 1;
  ui::Application application(qtArgc, argv, {options.device, false});
  if (!application.ok()) return 1;
  if (options.noAnimations || !options.tourPass.empty()) ui::Animator::setEnabled(false);

  int status = 0;
  std::string error;
  kivano::KivanoApp shell(options);
  // Made after the shell and the window, so it ends their workers first on every way out.
  app::ShutDown shutDown([] {
    ui::ImageLoader::stopDecoding();
    ui::ImagePicker::stopWork();
  });
  shell.onFatalError = [&application, &status](const std::string& message) {
    std::fprintf(stderr, "kivano: start-up failed: %s\n", message.c_str());
    status = 1;
    application.quit();
  };
  if (!shell.launch(application.window(), error)) {
    std::fprintf(stderr, "kivano: start-up failed: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "kivano: %s\n", shell.backEnd().c_str());
  // Another program taking the focus stands for the phone's resign-active (the insertion form drafts).
  application.setOnDeactivated([&shell] {
    if (auto* delegate = shell.delegate()) delegate->applicationWillResignActive();
  });

  if (unattended) {
    const int ran = kivano::runUnattended(options, scripts, application.window());
    if (status == 0) status = ran;
  } else {
    const int result = application.exec();
    if (status == 0) status = result;
  }
  if (auto* delegate = shell.delegate()) delegate->applicationWillTerminate();
  // The cache's log is copied back before the process goes, not by the next start-up's first read.
  kit::DVDatabaseManager::sharedDatabaseManager().checkpointPendingLog();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = kivano::parseOptions(args, std::getenv("KIVANO_DEVICE"), error);
  if (!options) {
    std::fprintf(stderr, "kivano: %s\n%s%s", error.c_str(), kivano::usage(), ui::testing::ScriptRunner::syntax());
    return 2;
  }
  if (options->help) {
    std::fputs(kivano::usage(), stdout);
    std::fputs(ui::testing::ScriptRunner::syntax(), stdout);
    return 0;
  }
  if (!options->tour.empty()) return kivano::runTour(*options, argv[0]);

  // Scripts and tour passes are read whole before anything starts: a bad line ends the run at once.
  std::vector<kivano::ScriptFile> scripts;
  if (!options->script.empty() || !options->tourPass.empty()) {
    auto read = options->script.empty() ? kivano::readTourScripts(error) : kivano::readScript(options->script, error);
    if (!read) {
      std::fprintf(stderr, "kivano: %s\n", error.c_str());
      return 2;
    }
    scripts = std::move(*read);
  }
  const bool unattended = !options->script.empty() || !options->tourPass.empty() || !options->screenshot.empty();
  if (unattended) kivano::useOffscreenWithoutDisplay();

  platform::MainQueue::shared().bindToCurrentThread();
  // A tour pass waits for the app to settle after each step; the waits for delayed tasks alone (animations'
  // ends, debounces) are skipped rather than slept. Scripts keep real time, as outside checks and the tests
  // that look at the launch's background pings expect; so does a screenshot, which measures the start-up.
  if (!options->tourPass.empty()) platform::MainQueue::shared().setClock(std::make_shared<platform::SkippingClock>());
  // The home screen asks the back-end for its counts before it settles: the network thread loads the HTTP
  // library and its TLS stack while this one brings up Qt and the fonts, instead of after the first frame.
  platform::http::HttpSession::shared().prepare();
  const int status = run(*options, scripts, unattended, argv);
  // After every view that showed a picture: the loader is not left to the statics' teardown.
  ui::ImageLoader::setShared(nullptr);
  return status;
}
