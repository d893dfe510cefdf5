/*
 * Reads test scripts into parsed steps and runs them unattended against the app window through
 * ScriptRunner. readScript reads one file or standard input, and readTourScripts reads every
 * script in the resources' tour folder. runUnattended picks one job from the options: a
 * screenshot, a single script, or a tour pass that saves a numbered picture after each acting
 * step. runTour is the parent side: it starts this same program once for the phone and once for
 * the pad, each with a fresh temporary data folder, and returns the worst exit status. The runner
 * resolves "@" keys through textResolver to localized texts, catalogue names or formatted prices.
 */
#include "tools/kivano/ScriptJob.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/toolbox/Helper.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/DeviceInfo.h"
#include "platform/Paths.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"

// The process environment, handed unchanged to each tour child, including any KIVANO_PHOTO_LIBRARY
// set just before.
extern char** environ;

namespace kivano {

namespace {

namespace fs = std::filesystem;

// name becomes the ScriptFile's name, and label prefixes the parser's reason in error, as in
// "tour/shell.script: why".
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

// The languages a tour runs in: the ones the app offers.
bool isTourLanguage(const std::string& code) { return code == "de" || code == "fr" || code == "it"; }

// "@category:ID", "@attribute:ID", "@entry:ID": the catalogue's name of it in the app's language.
std::optional<std::string> catalogueName(const std::string& key) {
  // The key arrives without its "@". "category:12" yields kind "category" and id 12, and the id
  // must be the whole rest of the key and lie in 1..INT32_MAX. "category:12x" stops at "x" and is
  // refused. "category:" parses no digits, gives id 0, and is refused too.
  const auto colon = key.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string kind = key.substr(0, colon);
  char* end = nullptr;
  const long id = std::strtol(key.c_str() + colon + 1, &end, 10);
  if (!end || *end != '\0' || id <= 0 || id > INT32_MAX) return std::nullopt;
  const auto value = static_cast<std::int32_t>(id);
  if (kind == "category") {
    if (auto category = velmo::VLCategory::getById(value)) return category->name();
  } else if (kind == "attribute") {
    if (auto attribute = velmo::VLAttribute::getById(value)) return attribute->name();
  } else if (kind == "entry") {
    if (auto entry = velmo::VLAttributeEntry::getById(value)) return entry->name();
  }
  // An unknown kind or an id the catalogue does not hold both give nullopt.
  return std::nullopt;
}

// "@KEY" in a script: the key's text in the tour pass's language (so that the language choice itself can
// be named), else in the app's current language; catalogue names as catalogueName says.
std::function<std::optional<std::string>(const std::string&)> textResolver(const Options& options) {
  // The holder is shared by every copy of the returned function. The read-only localization is
  // therefore made once, at the first plain key looked up in a tour language, and reused by later
  // lookups.
  auto own = std::make_shared<std::shared_ptr<kit::DVLocalization>>();
  return [own, language = options.tourLanguage](const std::string& key) -> std::optional<std::string> {
    if (key.starts_with("category:") || key.starts_with("attribute:") || key.starts_with("entry:"))
      return catalogueName(key);
    // "@price:1250": a price as the app writes it in its language ("CHF 1’250.-", "CHF 1 250.-").
    if (key.starts_with("price:")) {
      char* end = nullptr;
      // The number starts after the six characters of "price:": "price:1250" gives 1250.0, while
      // "price:12abc" is refused.
      const double value = std::strtod(key.c_str() + 6, &end);
      if (!end || *end != '\0') return std::nullopt;
      return app::Helper::formattedPrice(value);
    }
    // Without a tour language, keys are looked up in the app's shared localization, in whatever
    // language it currently has.
    kit::DVLocalization* texts = &kit::DVLocalization::sharedLocalization();
    if (!language.empty()) {
      // The built text database, read-only: the language choice comes before the app opens its own copy.
      if (!*own) {
        *own = std::make_shared<kit::DVLocalization>([] {
          return kit::DVDatabaseQueue::databaseQueueWithPath(platform::Paths::resourcesDir() / "textresources.sqlite",
                                                             kit::DVDatabaseQueue::OpenMode::ReadOnly);
        });
        (*own)->setCurrentLanguage(language == "fr" ? kit::Language::French
                                   : language == "it" ? kit::Language::Italian
                                                      : kit::Language::German);
      }
      texts = own->get();
    }
    // A key missing from the dictionary gives nullopt rather than whatever the localization
    // returns for unknown keys.
    if (!texts->textsDictionary().count(key)) return std::nullopt;
    return texts->localizedTextForKey(key);
  };
}

// Every call builds a new resolver, so a localization the resolver makes lives only as long as
// that runner's options.
ui::testing::ScriptRunner::Options runnerOptions(const Options& options) {
  ui::testing::ScriptRunner::Options o;
  o.resolveText = textResolver(options);
  o.timeoutSeconds = options.scriptTimeoutSeconds;
  // Replies are read on the models' reply queue before their outcome reaches the main queue: a wait
  // lets the ones under way finish.
  o.drainOutsideWork = [] { kit::DVJsonRequestOperation::responseQueue().sync([] {}); };
  o.out = &std::cout;
  return o;
}

void reportFailure(const std::string& what, const ui::testing::ScriptRunner& runner) {
  // what comes before the runner's failure text on one line, and the window dump follows it.
  std::fprintf(stderr, "kivano: %s%s\n", what.c_str(), runner.failure().c_str());
  std::fputs(runner.failureDump().c_str(), stderr);
}

// %g drops trailing zeros: 30 gives "30", 2.5 gives "2.5". The result is used in messages and as
// the children's arguments.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// "-" reads all of standard input and names the script "script"; a file "/x/shell.script" is named
// "shell". A single file is still returned as a one-element list, the same shape as the tour.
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
  // A missing or unreadable folder only sets ec, so the loop finds nothing and the call fails with
  // "no tour scripts".
  const fs::path folder = platform::Paths::resourcesDir() / "tour";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".script") files.push_back(entry.path());
  if (files.empty()) {
    error = "no tour scripts in " + folder.string();
    return std::nullopt;
  }
  // Sorting the full paths of one folder orders the scripts by file name. The first file that
  // cannot be read or parsed fails the whole read.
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

// QT_QPA_PLATFORM is set only when it and both display variables are unset or empty, so a platform
// given by the user is kept. main calls this before the application is made.
void useOffscreenWithoutDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!x || !*x) && (!wayland || !*wayland))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A screenshot takes precedence over a script, and a script over a tour pass. The script job runs
// only the first ScriptFile, which main has read whenever a script is named.
int runUnattended(const Options& options, const std::vector<ScriptFile>& scripts, ui::Window& window) {
  if (!options.screenshot.empty()) {
    ui::testing::ScriptRunner runner(window, runnerOptions(options));
    // A timeout is only reported; the picture is still taken, and only a failed write returns 1.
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
  // An existing folder is fine; only a path that still is not a directory afterwards fails.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "kivano: cannot make the folder %s\n", folder.c_str());
    return 1;
  }
  const std::string device = window.device().isPad() ? "pad" : "phone";
  // The counter runs across all scripts, so picture names sort in the order the steps ran.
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
    // The first failing script ends the pass with 1, and the scripts after it do not run.
    if (!runner.run(script.steps)) {
      reportFailure("tour " + script.name + ".script on the " + device + ": ", runner);
      return 1;
    }
  }
  return 0;
}

// Returns 2 for unusable options or language, 1 when no temporary folder can be made, and
// otherwise the worst status of the two children.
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
  // The tour's language: the one asked for, else the device's when the app offers it, else German.
  std::string language = options.language;
  // Only the first two letters of the first preferred language count: "fr-CH" gives "fr", while
  // "en-US" gives "en", which is not offered, so the tour falls back to "de".
  if (language.empty()) {
    const auto preferred = platform::DeviceInfo::preferredLanguages();
    const std::string device = preferred.empty() ? "" : preferred.front().substr(0, 2);
    language = isTourLanguage(device) ? device : "de";
  }
  // A language given explicitly is checked too: "--language en" ends with 2.
  if (!isTourLanguage(language)) {
    std::fprintf(stderr, "kivano: the tour runs in de, fr or it, the languages the app offers, not %s\n",
                 language.c_str());
    return 2;
  }
  // The picker's photo library is the resources folder, which holds the build's demo photo, unless one is
  // given: the tour shows a picture in the insertion form's strip.
  if (const char* library = std::getenv("KIVANO_PHOTO_LIBRARY"); !library || !*library)
    ::setenv("KIVANO_PHOTO_LIBRARY", platform::Paths::resourcesDir().c_str(), 1);
  // The child is this very program.
  std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  if (self.empty()) self = program;
  int worst = 0;
  // The two passes run one after the other, and each child is waited for before the next starts.
  for (const char* device : {"phone", "pad"}) {
    // mkdtemp rewrites the XXXXXX in place, so the pattern is a fresh array on every pass.
    char pattern[] = "/tmp/kivano-tour-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::fprintf(stderr, "kivano: no temporary folder for the tour: %s\n", std::strerror(errno));
      return 1;
    }
    const std::string data = pattern;
    // The device language stands for one the app does not offer, so every pass begins with the
    // language choice, whatever this machine's language is; the pass chooses the tour's language there.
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
                                   "--tour-language",
                                   language,
                                   "--script-timeout",
                                   seconds(options.scriptTimeoutSeconds)};
    if (!options.configFile.empty()) words.insert(words.end(), {"--config", options.configFile});
    if (!options.baseUrl.empty()) words.insert(words.end(), {"--base-url", options.baseUrl});
    // The pointers point into words, which stays alive until the spawn returns; posix_spawn needs
    // the list to end with a null pointer.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Flushing first keeps this process's buffered output from appearing after the child's.
    std::fflush(stdout);
    pid_t pid = -1;
    int status = 1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "kivano: cannot run %s for the tour\n", self.c_str());
    } else {
      int raw = 0;
      // A wait interrupted by a signal is retried until it returns the child's status.
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      // A child ended by a signal counts as 1, as does a child that could not be started.
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
    }
    // The temporary data folder is removed after every child, whatever its status.
    fs::remove_all(data, ec);
    // The largest status wins: phone 0 and pad 1 give 1.
    worst = std::max(worst, status);
  }
  std::fprintf(stderr, "kivano: the tour's pictures (%s) are in %s\n", language.c_str(), options.tour.c_str());
  return worst;
}

}  // namespace kivano
