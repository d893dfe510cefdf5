#include "tools/cli/StandinProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace cli {

namespace {

// The stand-in prints its base URL as soon as it listens; it loads its sample data first.
constexpr int kStartTimeoutMs = 30000;

}  // namespace

StandinProcess::~StandinProcess() { stop(); }

void StandinProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (output_ >= 0) {
    ::close(output_);
    output_ = -1;
  }
}

bool StandinProcess::launch(const std::string& dataDir, const std::optional<std::string>& configFile,
                            std::string& error) {
  const std::string program = KIVANO_STANDIN_PROGRAM;
  // One command makes one connection at a time; every worker thread the stand-in starts and ends costs
  // the command's time.
  // The favourites' and adverts' picture addresses are stored on the data folder, which the app's own
  // stand-in serves later on another port: they name none.
  std::vector<std::string> words{program, "--port", "0", "--data", dataDir, "--threads", "4", "--portless-pictures"};
  if (configFile) {
    words.push_back("--config");
    words.push_back(*configFile);
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the stand-in: ") + std::strerror(errno);
    return false;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child: the stand-in ends with this process, however it ends. Only async-signal-safe calls here.
    // A parent that ended before the request was made sends no signal: the child sees it has another.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(0);
    ::dup2(pipe[1], STDOUT_FILENO);
    ::execve(program.c_str(), argv.data(), environ);
    static constexpr char kFailed[] = "kivano-cli: cannot run the stand-in program " KIVANO_STANDIN_PROGRAM "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kFailed, sizeof kFailed - 1);
    ::_exit(127);
  }
  ::close(pipe[1]);
  output_ = pipe[0];
  if (pid_ < 0) {
    error = std::string("cannot start the stand-in: ") + std::strerror(errno);
    stop();
    return false;
  }
  return true;
}

bool StandinProcess::waitUntilListening(std::string& error) {
  if (pid_ <= 0) {
    error = "the stand-in was not started";
    return false;
  }

  // The first line is the base URL; nothing else is read (the stand-in prints more only for pings).
  std::string line;
  for (;;) {
    pollfd ready{output_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kStartTimeoutMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      error = "the stand-in did not report its address in time";
      break;
    }
    char c = 0;
    const ssize_t got = ::read(output_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = "the stand-in ended before it listened (see its message above)";
      break;
    }
    if (c == '\n') {
      if (line.rfind("http://", 0) == 0 || line.rfind("https://", 0) == 0) {
        baseUrl_ = line;
        return true;
      }
      error = "the stand-in reported no address: " + line;
      break;
    }
    line += c;
  }
  stop();
  return false;
}

}  // namespace cli
