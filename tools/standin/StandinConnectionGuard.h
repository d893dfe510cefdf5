#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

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

  // A connection by its peer: the IPv4 address (host order) and port in one number, which a worker makes
  // from the request's peer at each request without building or comparing any text.
  using Key = std::uint64_t;
  static Key keyOf(std::uint32_t address, int port) {
    return (static_cast<Key>(address) << 16) | static_cast<std::uint16_t>(port);
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    Clock::time_point opened;
    Clock::time_point idleSince;
    bool busy = false;
  };
  static bool keyOf(const std::string& peerAddress, int peerPort, Key& key);
  // A request of the connection of this peer started (busy) or its reply was written (idle).
  void mark(const std::string& peerAddress, int peerPort, bool busy);
  void run();
  void scan();

  // The connections, spread by peer port over locks of their own: the workers mark theirs twice a
  // request, and under one lock that lock's line and the map's were passed from core to core each time.
  // The scan and the stop take every shard's lock, in order.
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<Key, Connection> connections;
  };
  static constexpr std::size_t kShards = 16;
  Shard& shardOf(Key key) { return shards_[key % kShards]; }
  Connection& connection(Key key) { return shardOf(key).connections[key]; }  // every shard's lock held
  std::vector<std::unique_lock<std::mutex>> lockAll();

  const int port_;
  const std::chrono::milliseconds headDeadline_;
  const int workers_;
  std::array<Shard, kShards> shards_;
  std::mutex mutex_;  // stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace standin
