#pragma once

// Running the app program from a test: shell quoting, the run itself with its input and outputs in
// files, and reading those files back.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ShellText.h"

namespace kivanotest {

using testsupport::quote;
using testsupport::readAll;

// Runs `program` offscreen with `input` on its standard input; its outputs land in scratch/NAME.out and
// scratch/NAME.err. `environment` is a list of VAR=value words put before it. Returns the exit status.
inline int run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
               const std::filesystem::path& scratch, const std::string& name, const std::string& environment = {}) {
  std::string command = "env QT_QPA_PLATFORM=offscreen " + environment + " " + quote(program);
  for (const auto& a : args) command += " " + quote(a);
  std::ofstream(scratch / (name + ".in")) << input;
  command += " <" + quote((scratch / (name + ".in")).string()) + " >" +
             quote((scratch / (name + ".out")).string()) + " 2>" + quote((scratch / (name + ".err")).string());
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace kivanotest
