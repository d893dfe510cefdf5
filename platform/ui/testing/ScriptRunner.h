#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Window;
}

namespace ui::testing {

// One line of a script: "tap Suche", "wait-for Treffer 5", "alert 1".
struct ScriptStep {
  int line = 0;         // 1-based line in the script
  std::string word;     // the step's name ("tap", "wait", ...)
  std::string text;     // TEXT, FILE or the direction of a scroll
  int ordinal = 0;      // "tap TEXT #N": N (1-based); 0 when not given
  double x = 0, y = 0;  // tap-at X Y; tab N / alert N / key count in x; scroll N in x; wait-for SECONDS in x
  bool hasNumber = false;
};

// Runs a script of steps against the window through the Driver: taps by visible text or accessibility
// name, typing, keys, wheel scrolling, waiting until the app has settled, expectations, dumps of the view
// tree and screenshots. It uses only what a person does (mouse, keys, wheel) and what a person sees.
// Main thread only.
class ScriptRunner {
 public:
  // Parses the whole script; nullopt with "line N: why" in error for an unknown step or bad arguments.
  static std::optional<std::vector<ScriptStep>> parse(std::string_view script, std::string& error);
  // The steps and their arguments, for a usage text.
  static const char* syntax();

  struct Options {
    // Bound of every wait (wait, wait-for without its own, scroll-to's settling).
    double timeoutSeconds = 20;
    // Work the app knows of that the toolkit cannot see, such as replies still being read on a queue of
    // the models: finish what is under way now and return (called only when everything else is idle).
    std::function<void()> drainOutsideWork;
    // Where "dump" without a file writes.
    std::ostream* out = nullptr;
    // Called after each step that acts (not after expect, expect-not, dump, screenshot) with the step;
    // a non-empty result fails the run with it (the tour writes a picture here).
    std::function<std::string(const ScriptStep& step)> afterStep;
    // The text of a text key, for a TEXT written "@KEY" or holding "{@KEY}" (see syntax()): one script then
    // serves every language. Null, or null for a key: the step fails.
    std::function<std::optional<std::string>(const std::string& key)> resolveText;
  };

  ScriptRunner(Window& window, Options options);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // True when every step held; otherwise false, with failure() and failureDump() set.
  bool run(const std::vector<ScriptStep>& steps);
  // "line N: STEP: what went wrong; showing: ..." (one line).
  const std::string& failure() const { return failure_; }
  // The dump of the window when the step failed.
  const std::string& failureDump() const { return failureDump_; }

  // Pumps until the main queue (no task ready or due within a second), layout, animations, network
  // transfers (not background ones: analytics pings change nothing on screen) and picture loads are
  // idle; false after timeoutSeconds.
  bool waitUntilSettled(double timeoutSeconds);

 private:
  // The step with its "@KEY" and "{@KEY}" texts looked up; null (why set) when a key has no text.
  std::optional<ScriptStep> resolveText(const ScriptStep& step);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string failure_, failureDump_;
};

}  // namespace ui::testing
