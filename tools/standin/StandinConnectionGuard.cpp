#include "tools/standin/StandinConnectionGuard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_set>
#include <vector>

namespace standin {

namespace {

struct Socket {
  int fd;
  std::uint32_t address;  // the peer's, in host order
  std::uint64_t key;      // the peer's address and port (StandinConnectionGuard::keyOf)
};

// The accepted connections of the server on `port` (the listening socket has no peer; the process's
// own client sockets have another local port).
std::vector<Socket> serverConnections(int port) {
  std::vector<Socket> found;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (!end || *end != '\0' || fd < 0) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        peer.sin_family != AF_INET) {
      continue;
    }
    const std::uint32_t address = ntohl(peer.sin_addr.s_addr);
    found.push_back({static_cast<int>(fd), address, StandinConnectionGuard::keyOf(address, ntohs(peer.sin_port))});
  }
  closedir(dir);
  return found;
}

}  // namespace

StandinConnectionGuard::StandinConnectionGuard(int port, std::chrono::milliseconds headDeadline, int workers)
    : port_(port), headDeadline_(headDeadline), workers_(workers) {
  thread_ = std::thread([this] { run(); });
}

StandinConnectionGuard::~StandinConnectionGuard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool StandinConnectionGuard::keyOf(const std::string& peerAddress, int peerPort, Key& key) {
  in_addr address{};
  if (inet_pton(AF_INET, peerAddress.c_str(), &address) != 1) return false;  // the server listens on IPv4 only
  key = keyOf(ntohl(address.s_addr), peerPort);
  return true;
}

void StandinConnectionGuard::requestStarted(const std::string& peerAddress, int peerPort) {
  mark(peerAddress, peerPort, true);
}

void StandinConnectionGuard::requestFinished(const std::string& peerAddress, int peerPort) {
  mark(peerAddress, peerPort, false);
}

void StandinConnectionGuard::mark(const std::string& peerAddress, int peerPort, bool busy) {
  Key key = 0;
  if (!keyOf(peerAddress, peerPort, key)) return;
  const auto now = Clock::now();
  Shard& shard = shardOf(key);
  std::lock_guard lock(shard.mutex);
  auto& connection = shard.connections[key];
  if (connection.opened == Clock::time_point{}) connection.opened = now;
  connection.busy = busy;
  if (!busy) connection.idleSince = now;
}

std::vector<std::unique_lock<std::mutex>> StandinConnectionGuard::lockAll() {
  std::vector<std::unique_lock<std::mutex>> locks;
  locks.reserve(kShards);
  for (auto& shard : shards_) locks.emplace_back(shard.mutex);
  return locks;
}

void StandinConnectionGuard::closeIdleConnections() {
  const auto locks = lockAll();
  // Listed and shut down in one pass under the lock, so no request can start on one in between; the
  // pair of ports is what makes a descriptor ours (the process's own client sockets have other ones).
  for (const auto& socket : serverConnections(port_)) {
    const auto& connections = shardOf(socket.key).connections;
    const auto it = connections.find(socket.key);
    if (it == connections.end() || !it->second.busy) ::shutdown(socket.fd, SHUT_RDWR);
  }
}

void StandinConnectionGuard::run() {
  const auto interval = std::clamp(headDeadline_ / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, interval, [this] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    scan();
    lock.lock();
  }
}

void StandinConnectionGuard::scan() {
  const auto sockets = serverConnections(port_);
  const auto now = Clock::now();
  std::vector<int> cut;
  {
    const auto locks = lockAll();
    std::unordered_set<Key> present;
    for (const auto& socket : sockets) {
      present.insert(socket.key);
      auto& opened = connection(socket.key).opened;
      if (opened == Clock::time_point{}) opened = now;
    }
    for (auto& shard : shards_) {
      std::erase_if(shard.connections, [&](const auto& entry) { return !present.count(entry.first); });
    }

    std::map<std::uint32_t, std::vector<const Socket*>> idleByClient;
    for (const auto& socket : sockets) {
      const auto& state = connection(socket.key);
      if (state.busy) continue;
      const auto since = std::max(state.opened, state.idleSince);
      if (now - since > headDeadline_) {
        cut.push_back(socket.fd);
      } else {
        idleByClient[socket.address].push_back(&socket);
      }
    }
    if (static_cast<int>(sockets.size()) >= workers_) {
      std::map<std::uint32_t, int> perClient;
      for (const auto& socket : sockets) ++perClient[socket.address];
      const int cap = std::max(1, workers_ / 2);
      for (auto& [address, idle] : idleByClient) {
        int excess = perClient[address] - cap;
        std::sort(idle.begin(), idle.end(), [&](const Socket* a, const Socket* b) {
          return connection(a->key).opened > connection(b->key).opened;
        });
        for (const Socket* socket : idle) {
          if (excess-- <= 0) break;
          cut.push_back(socket->fd);
        }
      }
    }
  }
  // The peer sees the connection end; the worker blocked on it reads end-of-file and is free again.
  // Each descriptor is checked once more first, in case its connection closed and the number was reused.
  const auto again = serverConnections(port_);
  for (int fd : cut) {
    const auto before = std::find_if(sockets.begin(), sockets.end(), [fd](const Socket& s) { return s.fd == fd; });
    const auto now = std::find_if(again.begin(), again.end(), [fd](const Socket& s) { return s.fd == fd; });
    if (before != sockets.end() && now != again.end() && before->key == now->key) ::shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace standin
