#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace cli {

// The demo's back-end: the stand-in program (kivano-standin) run as a child process on a free 127.0.0.1
// port. A child rather than a server inside this process, so that kivano-cli links no HTTP server and
// every other command starts without loading one.
class DemoStandin {
 public:
  DemoStandin() = default;
  ~DemoStandin();  // stops the child and waits for it
  DemoStandin(const DemoStandin&) = delete;
  DemoStandin& operator=(const DemoStandin&) = delete;

  // Starts the child with the configuration file, if one is named, and reads its base URL. False with
  // a one-line reason when the program is missing or does not report its URL.
  bool start(const std::optional<std::string>& configFile, std::string& error);
  const std::string& baseUrl() const { return baseUrl_; }

 private:
  void stop();

  pid_t pid_ = -1;
  int output_ = -1;
  std::string baseUrl_;
};

}  // namespace cli
