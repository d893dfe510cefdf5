#include "tools/kivano/ScriptJob.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/Paths.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScriptRunner.h"

extern char** environ;

namespace kivano {

namespace {

namespace fs = std::filesystem;

std::optional<ScriptFile> parseFile(const std::string& name, const std::string& label,
                                    const std::string& text, std::string& error) {
  std::string why;
  auto steps = ui::testing::ScriptRunner::parse(text, why);
  if (!steps) {
    error = label + ": " + why;
    return std::nullopt;
  }
  return ScriptFile{name, std::move(*steps)};
}

ui::testing::ScriptRunner::Options runnerOptions(const Options& options) {
  ui::testing::ScriptRunner::Options o;
  o.timeoutSeconds = options.scriptTimeoutSeconds;
  // Replies are read on the models' reply queue before their outcome reaches the main queue: a wait
  // lets the ones under way finish.
  o.drainOutsideWork = [] { kit::DVJsonRequestOperation::responseQueue().sync([] {}); };
  o.out = &std::cout;
  return o;
}

void reportFailure(const std::string& what, const ui::testing::ScriptRunner& runner) {
  std::fprintf(stderr, "kivano: %s%s\n", what.c_str(), runner.failure().c_str());
  std::fputs(runner.failureDump().c_str(), stderr);
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::optional<std::vector<ScriptFile>> readScript(const std::string& file, std::string& error) {
  std::string text;
  if (file == "-") {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
  } else if (!platform::Paths::readFile(file, text)) {
    error = "cannot read the script " + file;
    return std::nullopt;
  }
  const std::string name = file == "-" ? "script" : fs::path(file).stem().string();
  auto parsed = parseFile(name, file == "-" ? "standard input" : file, text, error);
  if (!parsed) return std::nullopt;
  return std::vector<ScriptFile>{std::move(*parsed)};
}

std::optional<std::vector<ScriptFile>> readTourScripts(std::string& error) {
  const fs::path folder = platform::Paths::resourcesDir() / "tour";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".script") files.push_back(entry.path());
  if (files.empty()) {
    error = "no tour scripts in " + folder.string();
    return std::nullopt;
  }
  std::sort(files.begin(), files.end());
  std::vector<ScriptFile> scripts;
  for (const auto& file : files) {
    std::string text;
    if (!platform::Paths::readFile(file, text)) {
      error = "cannot read " + file.string();
      return std::nullopt;
    }
    auto parsed = parseFile(file.stem().string(), file.string(), text, error);
    if (!parsed) return std::nullopt;
    scripts.push_back(std::move(*parsed));
  }
  return scripts;
}

void useOffscreenWithoutDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!x || !*x) && (!wayland || !*wayland))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

int runUnattended(const Options& options, const std::vector<ScriptFile>& scripts, ui::Window& window) {
  if (!options.screenshot.empty()) {
    ui::testing::ScriptRunner runner(window, runnerOptions(options));
    if (!runner.waitUntilSettled(options.scriptTimeoutSeconds))
      std::fprintf(stderr, "kivano: the app did not settle within %s s; the picture shows it as it was\n",
                   seconds(options.scriptTimeoutSeconds).c_str());
    auto image = window.snapshot();
    if (!image || !image->writePng(options.screenshot)) {
      std::fprintf(stderr, "kivano: cannot write the screenshot to %s\n", options.screenshot.c_str());
      return 1;
    }
    return 0;
  }
  if (!options.script.empty()) {
    ui::testing::ScriptRunner runner(window, runnerOptions(options));
    if (runner.run(scripts.front().steps)) return 0;
    reportFailure("", runner);
    return 1;
  }
  // A tour pass: a numbered picture after every step that acts, on this device.
  const fs::path folder = options.tourPass;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "kivano: cannot make the folder %s\n", folder.c_str());
    return 1;
  }
  const std::string device = window.device().isPad() ? "pad" : "phone";
  int number = 0;
  for (const auto& script : scripts) {
    auto o = runnerOptions(options);
    o.afterStep = [&](const ui::testing::ScriptStep& step) -> std::string {
      char name[256];
      std::snprintf(name, sizeof name, "%s-%03d-%s-%d-%s.png", device.c_str(), ++number, script.name.c_str(),
                    step.line, step.word.c_str());
      const fs::path file = folder / name;
      auto image = window.snapshot();
      if (!image || !image->writePng(file.string())) return "cannot write " + file.string();
      std::printf("%s\n", file.c_str());
      std::fflush(stdout);
      return {};
    };
    ui::testing::ScriptRunner runner(window, std::move(o));
    if (!runner.run(script.steps)) {
      reportFailure("tour " + script.name + ".script on the " + device + ": ", runner);
      return 1;
    }
  }
  return 0;
}

int runTour(const Options& options, const char* program) {
  if (!options.dataDir.empty() || !options.standinLog.empty()) {
    std::fprintf(
        stderr, "kivano: the tour runs in fresh data folders of its own (no --data-dir, no --standin-log)\n");
    return 2;
  }
  std::error_code ec;
  fs::create_directories(options.tour, ec);
  if (!fs::is_directory(options.tour, ec)) {
    std::fprintf(stderr, "kivano: cannot make the folder %s\n", options.tour.c_str());
    return 2;
  }
  // The child is this very program.
  std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  if (self.empty()) self = program;
  int worst = 0;
  for (const char* device : {"phone", "pad"}) {
    char pattern[] = "/tmp/kivano-tour-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::fprintf(stderr, "kivano: no temporary folder for the tour: %s\n", std::strerror(errno));
      return 1;
    }
    const std::string data = pattern;
    // The device language stands for one the app does not offer, so every pass begins with the
    // language choice, whatever this machine's language is.
    std::vector<std::string> words{self,
                                   "--device",
                                   device,
                                   "--scale",
                                   seconds(options.device.scale),
                                   "--tour-pass",
                                   options.tour,
                                   "--data-dir",
                                   data,
                                   "--language",
                                   "en",
                                   "--script-timeout",
                                   seconds(options.scriptTimeoutSeconds)};
    if (!options.configFile.empty()) words.insert(words.end(), {"--config", options.configFile});
    if (!options.baseUrl.empty()) words.insert(words.end(), {"--base-url", options.baseUrl});
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = -1;
    int status = 1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "kivano: cannot run %s for the tour\n", self.c_str());
    } else {
      int raw = 0;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
    }
    fs::remove_all(data, ec);
    worst = std::max(worst, status);
  }
  std::fprintf(stderr, "kivano: the tour's pictures are in %s\n", options.tour.c_str());
  return worst;
}

}  // namespace kivano
