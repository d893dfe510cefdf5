#include "tools/standin/StandinConnectionGuard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace standin {

namespace {

struct Socket {
  int fd;
  std::string address;
  std::string key;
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
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    found.push_back({static_cast<int>(fd), text, std::string(text) + ":" + std::to_string(ntohs(peer.sin_port))});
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

void StandinConnectionGuard::requestStarted(const std::string& peerAddress, int peerPort) {
  std::lock_guard lock(mutex_);
  auto& connection = connections_[peerAddress + ":" + std::to_string(peerPort)];
  if (connection.opened == Clock::time_point{}) connection.opened = Clock::now();
  connection.busy = true;
}

void StandinConnectionGuard::requestFinished(const std::string& peerAddress, int peerPort) {
  std::lock_guard lock(mutex_);
  auto& connection = connections_[peerAddress + ":" + std::to_string(peerPort)];
  if (connection.opened == Clock::time_point{}) connection.opened = Clock::now();
  connection.busy = false;
  connection.idleSince = Clock::now();
}

void StandinConnectionGuard::closeIdleConnections() {
  std::lock_guard lock(mutex_);
  // Listed and shut down in one pass under the lock, so no request can start on one in between; the
  // pair of ports is what makes a descriptor ours (the process's own client sockets have other ones).
  for (const auto& socket : serverConnections(port_)) {
    const auto it = connections_.find(socket.key);
    if (it == connections_.end() || !it->second.busy) ::shutdown(socket.fd, SHUT_RDWR);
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
    std::lock_guard lock(mutex_);
    std::set<std::string> present;
    for (const auto& socket : sockets) {
      present.insert(socket.key);
      auto& connection = connections_[socket.key];
      if (connection.opened == Clock::time_point{}) connection.opened = now;
    }
    std::erase_if(connections_, [&](const auto& entry) { return !present.count(entry.first); });

    std::map<std::string, std::vector<const Socket*>> idleByClient;
    for (const auto& socket : sockets) {
      const auto& connection = connections_[socket.key];
      if (connection.busy) continue;
      const auto since = std::max(connection.opened, connection.idleSince);
      if (now - since > headDeadline_) {
        cut.push_back(socket.fd);
      } else {
        idleByClient[socket.address].push_back(&socket);
      }
    }
    if (static_cast<int>(sockets.size()) >= workers_) {
      std::map<std::string, int> perClient;
      for (const auto& socket : sockets) ++perClient[socket.address];
      const int cap = std::max(1, workers_ / 2);
      for (auto& [address, idle] : idleByClient) {
        int excess = perClient[address] - cap;
        std::sort(idle.begin(), idle.end(), [&](const Socket* a, const Socket* b) {
          return connections_[a->key].opened > connections_[b->key].opened;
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
