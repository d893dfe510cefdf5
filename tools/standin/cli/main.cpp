// kivano-standin: runs the back-end stand-in on 127.0.0.1 until SIGINT or SIGTERM.
// The first line of output is the base URL, e.g. "http://127.0.0.1:40123/v1/".

#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tools/standin/BackendStandin.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: kivano-standin [--port N] [--data DIR] [--config FILE] [--master PATH]\n"
               "                      [--cert C --key K] [--skew SECONDS] [--no-signature]\n"
               "                      [--log-requests FILE] [--threads N] [--adverts N]\n"
               "                      [--portless-pictures]\n"
               "--log-requests FILE writes each API request answered as one JSON line (no secrets)\n"
               "--portless-pictures names the pictures under a host without port, which the app routes\n"
               "                    to the stand-in it runs against (addresses a client stores stay valid)\n"
               "--adverts N generates N sample adverts into a new data folder (default 300)\n");
}

// Whether the server serves yet, and whether a stop signal came since (see main).
struct StopRequest {
  std::mutex mutex;
  std::condition_variable changed;
  bool serving = false;
  bool asked = false;
};

bool parsePort(const char* text, int& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinOptions options;
  // Nothing in this process reads the recorded requests: any local process could fill them.
  options.maxRecordedRequests = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      if (!parsePort(argv[++i], options.port)) {
        usage();
        return 2;
      }
    } else if (arg == "--data" && hasValue) {
      options.dataDir = argv[++i];
    } else if (arg == "--config" && hasValue) {
      options.configFile = argv[++i];
    } else if (arg == "--master" && hasValue) {
      options.masterDatabase = argv[++i];
    } else if (arg == "--cert" && hasValue) {
      options.certFile = argv[++i];
    } else if (arg == "--key" && hasValue) {
      options.keyFile = argv[++i];
    } else if (arg == "--skew" && hasValue) {
      options.allowedClockSkew = std::chrono::seconds(std::atoi(argv[++i]));
    } else if (arg == "--threads" && hasValue) {
      int threads = 0;
      if (!parsePort(argv[++i], threads) || threads < 2 || threads > 256) {
        usage();
        return 2;
      }
      options.threads = threads;
    } else if (arg == "--adverts" && hasValue) {
      int adverts = 0;
      if (!parsePort(argv[++i], adverts) || adverts < 1) {
        usage();
        return 2;
      }
      options.advertCount = adverts;
    } else if (arg == "--log-requests" && hasValue) {
      options.requestLog = argv[++i];
    } else if (arg == "--portless-pictures") {
      options.pictureOrigin = std::string("http://") + standin::kPortlessPictureHost;
    } else if (arg == "--no-signature") {
      options.checkSignature = false;
    } else {
      usage();
      return 2;
    }
  }
  if (options.certFile.empty() != options.keyFile.empty()) {
    std::fprintf(stderr, "kivano-standin: --cert and --key go together\n");
    return 2;
  }

  // Block the stop signals before any thread starts so only the waiter below receives them. It waits from
  // now on: a stop asked for while the data is still being read (a parent that ended meanwhile, whose
  // death signal this is) ends the program at once instead of waiting for a start that may never come.
  static sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  static StopRequest stop;
  std::thread([] {
    int received = 0;
    sigwait(&signals, &received);
    std::unique_lock lock(stop.mutex);
    if (!stop.serving) ::_exit(128 + received);
    stop.asked = true;
    stop.changed.notify_all();
  }).detach();

  // One line per ping, so a person running the app against the stand-in sees what it reports.
  options.onPing = [](const standin::RecordedPing& ping) {
    std::printf("ping %s\n", ping.line().c_str());
    std::fflush(stdout);
  };
  standin::BackendStandin server(options);
  std::string error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "kivano-standin: %s\n", error.c_str());
    return 1;
  }
  {
    std::unique_lock lock(stop.mutex);
    stop.serving = true;
  }
  std::printf("%s\n", server.baseUrl().c_str());
  std::fflush(stdout);
  {
    std::unique_lock lock(stop.mutex);
    stop.changed.wait(lock, [] { return stop.asked; });
  }
  server.stop();
  return 0;
}
