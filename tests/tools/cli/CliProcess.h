#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ShellText.h"

// kivano-cli run as a child process, as a user runs it: arguments, standard input, both output streams.
namespace clitest {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

using testsupport::quote;
using testsupport::readAll;

// Runs kivano-cli with the arguments; `input` becomes its standard input, `environment` ("NAME=value")
// is added to the inherited one. The streams go through files in `scratch`.
inline CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const std::string& input = {}, const std::vector<std::string>& environment = {},
                     int stopAfterSeconds = 0);

// The same, stopped (status kStoppedStatus) when it is still running after `seconds`: for runs that must
// end by themselves, so that one that does not shows as a failure instead of a hanging test.
constexpr int kStoppedStatus = 124;
inline CliRun runCliWithin(int seconds, const std::vector<std::string>& args, const std::filesystem::path& scratch,
                           const std::string& input = {}) {
  return runCli(args, scratch, input, {}, seconds);
}

// The lines of a command's output, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const std::string& input, const std::vector<std::string>& environment,
                     int stopAfterSeconds) {
  std::string command;
  // timeout(1) exits with 124 when it had to stop the command, and kills it if it ignores the request.
  if (stopAfterSeconds > 0) command = "timeout -k 5 " + std::to_string(stopAfterSeconds) + " ";
  if (!environment.empty()) {
    command += "env";
    for (const auto& assignment : environment) command += " " + quote(assignment);
    command += " ";
  }
  command += quote(KIVANO_CLI_PATH);
  for (const auto& a : args) command += " " + quote(a);
  const auto outFile = scratch / "out.txt";
  const auto errFile = scratch / "err.txt";
  const auto inFile = scratch / "in.txt";
  std::ofstream(inFile) << input;
  command += " >" + quote(outFile.string()) + " 2>" + quote(errFile.string()) + " <" + quote(inFile.string());
  CliRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readAll(outFile);
  run.err = readAll(errFile);
  return run;
}

}  // namespace clitest
