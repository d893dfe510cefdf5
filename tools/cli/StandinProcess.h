#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace cli {

// The embedded back-end of a command that names none: the stand-in program (kivano-standin) run as a
// child process on a free 127.0.0.1 port for the length of the command, keeping its data in a folder
// (the data folder's "standin"), so that commands run one after another see one another's effects. A
// child rather than a server inside this process, so that kivano-cli links no HTTP server and the
// commands that need no back-end start without one.
class StandinProcess {
 public:
  StandinProcess() = default;
  ~StandinProcess();  // stops the child and waits for it
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // Starts the child with its data folder and the configuration file, if one is named; it gets ready
  // while this process goes on. False with a one-line reason when it cannot be started.
  bool launch(const std::string& dataDir, const std::optional<std::string>& configFile, std::string& error);
  // Waits for the base URL the child reports once it listens. False with a one-line reason when the
  // program is missing, ends early or does not report its URL.
  bool waitUntilListening(std::string& error);
  const std::string& baseUrl() const { return baseUrl_; }

 private:
  void stop();

  pid_t pid_ = -1;
  int output_ = -1;
  std::string baseUrl_;
};

}  // namespace cli
