#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/testing/ScriptRunner.h"
#include "tools/kivano/Options.h"

namespace ui {
class Window;
}

namespace kivano {

// The unattended jobs of the program: a script, a tour, a screenshot.

struct ScriptFile {
  std::string name;  // the file's stem ("shell" for shell.script; "script" for standard input)
  std::vector<ui::testing::ScriptStep> steps;
};

// The script FILE ("-": standard input), parsed; nullopt with "FILE: line N: why" in error.
std::optional<std::vector<ScriptFile>> readScript(const std::string& file, std::string& error);
// The tour: every "*.script" of the resources' "tour" folder, in the order of their names.
std::optional<std::vector<ScriptFile>> readTourScripts(std::string& error);

// With no display to show a window on, Qt draws offscreen.
void useOffscreenWithoutDisplay();

// After the launch: runs the script, the tour pass or the screenshot of the options against the window.
// The exit status: 0, or 1 with a line (and the window's dump) on standard error.
int runUnattended(const Options& options, const std::vector<ScriptFile>& scripts, ui::Window& window);

// --tour DIR: the tour on the phone, then on the tablet, each run by this program in a child process with
// a fresh data folder of its own; the children print the pictures' paths. The worst exit status.
int runTour(const Options& options, const char* program);

}  // namespace kivano
