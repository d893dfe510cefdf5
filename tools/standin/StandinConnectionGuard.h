#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace standin {

// Keeps slow or greedy clients from starving the stand-in's worker threads. The server's connections
// are found as the process's sockets bound to its port, scanned a few times a second:
// - a connection that has not completed a request (head and body) within the deadline (since it was
//   opened or since its last reply) is shut down: one byte every few seconds passes any per-read time-out;
// - while the connections fill every worker, a client (peer address) holding more than half of them
//   loses its newest idle ones.
// A connection whose request is being handled is never touched.
class StandinConnectionGuard {
 public:
  StandinConnectionGuard(int port, std::chrono::milliseconds headDeadline, int workers);
  ~StandinConnectionGuard();
  StandinConnectionGuard(const StandinConnectionGuard&) = delete;
  StandinConnectionGuard& operator=(const StandinConnectionGuard&) = delete;

  // From the server's hooks, on its worker threads: a whole request arrived / its reply was written.
  void requestStarted(const std::string& peerAddress, int peerPort);
  void requestFinished(const std::string& peerAddress, int peerPort);
  // Shuts down every connection that is not being answered now (the server is stopping).
  void closeIdleConnections();

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    Clock::time_point opened;
    Clock::time_point idleSince;
    bool busy = false;
  };
  void run();
  void scan();

  const int port_;
  const std::chrono::milliseconds headDeadline_;
  const int workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Connection> connections_;  // by "address:port" of the peer
  std::thread thread_;
};

}  // namespace standin
