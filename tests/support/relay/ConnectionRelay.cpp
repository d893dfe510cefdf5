#include "tests/support/relay/ConnectionRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "tests/support/LoopbackListener.h"

namespace testsupport {

namespace {

void noDelay(int fd) {
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// The length of the first request in `bytes` once its head and its body (by Content-Length) are whole.
std::optional<std::size_t> requestLength(const std::string& bytes) {
  const auto headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::nullopt;
  std::string head = bytes.substr(0, headEnd + 2);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t body = 0;
  if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
    body = static_cast<std::size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
  const std::size_t length = headEnd + 4 + body;
  if (bytes.size() < length) return std::nullopt;
  return length;
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  noDelay(fd);
  return fd;
}

}  // namespace

ConnectionRelay::ConnectionRelay(int upstreamPort, Ending ending, Reach reach)
    : ConnectionRelay(upstreamPort, ending, reach, std::string()) {}

ConnectionRelay::ConnectionRelay(int upstreamPort, Ending ending, Reach reach, std::string cutPrefix)
    : upstreamPort_(upstreamPort), ending_(ending), reach_(reach), cutPrefix_(std::move(cutPrefix)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  listenFd_ = testsupport::listenOnLoopback(128, port_);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

ConnectionRelay::~ConnectionRelay() {
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
  ::close(listenFd_);
  ::close(wakeFd_);
}

std::string ConnectionRelay::through(const std::string& url) const {
  const std::string upstream = "127.0.0.1:" + std::to_string(upstreamPort_);
  std::string relayed = url;
  if (const auto at = relayed.find(upstream); at != std::string::npos)
    relayed.replace(at, upstream.size(), "127.0.0.1:" + std::to_string(port_));
  return relayed;
}

std::vector<std::string> ConnectionRelay::relayedRequestLines() const {
  std::lock_guard lock(mutex_);
  return relayed_;
}

void ConnectionRelay::noteRelayed(const std::string& request) {
  std::lock_guard lock(mutex_);
  relayed_.push_back(request.substr(0, request.find("\r\n")));
}

void ConnectionRelay::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    noDelay(client);
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] { serve(client); });
  }
}

// Relays the connection's first request and the server's bytes back; ends the connection as the next
// request arrives (or, with a cut prefix, as a request of that prefix arrives), or when either side closes.
void ConnectionRelay::serve(int client) {
  const int upstream = connectTo(upstreamPort_);
  if (upstream < 0) {
    ::close(client);
    return;
  }
  const bool cutsReused = cutPrefix_.empty();
  std::string pending;  // the client's bytes not relayed yet
  bool served = false;  // the connection's first request went to the server
  char buffer[64 * 1024];
  for (;;) {
    pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents) break;
    if (fds[1].revents) {
      const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
      if (n <= 0 || !sendAll(client, std::string_view(buffer, static_cast<std::size_t>(n)))) break;
    }
    if (fds[0].revents) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      if (served && cutsReused) {
        if (endWhenReused(client, upstream, pending)) return;
        continue;
      }
      bool relayFailed = false;
      while (const auto length = requestLength(pending)) {
        if (!cutsReused && pending.starts_with(cutPrefix_)) {
          if (endWhenReused(client, upstream, pending)) return;
        }
        const std::string request = pending.substr(0, *length);
        pending.erase(0, *length);
        noteRelayed(request);
        if (!sendAll(upstream, request)) {
          relayFailed = true;
          break;
        }
        served = true;
        if (cutsReused) {
          if (!pending.empty() && endWhenReused(client, upstream, pending)) return;
          break;
        }
      }
      if (relayFailed) break;
    }
  }
  ::close(upstream);
  ::close(client);
}

// A request to end its connection at: ended as it comes, once the server began its reply (Reach::Acted), or
// once half the reply went to the client (Reach::PartReply). True once the connection ended; false while the
// request is not whole yet.
bool ConnectionRelay::endWhenReused(int client, int upstream, std::string& pending) {
  if (reach_ != Reach::Unseen) {
    const auto length = requestLength(pending);
    if (!length) return false;
    const std::string request = pending.substr(0, *length);
    noteRelayed(request);
    if (sendAll(upstream, request)) {
      if (reach_ == Reach::PartReply) {
        passPartOfReply(client, upstream);
      } else {
        char byte;
        pollfd fds[2] = {{upstream, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        if (fds[0].revents) (void)::recv(upstream, &byte, 1, 0);
      }
    }
  }
  ::close(upstream);
  // Counted before the client can see the end, so that a count read once its request ended is whole.
  ++ended_;
  endClient(client);
  return true;
}

// Reads the server's whole reply (by its Content-Length, or to the last chunk, or until the server closes)
// and hands the client the first half of its body after the head, never all of it.
void ConnectionRelay::passPartOfReply(int client, int upstream) {
  std::string reply;
  char buffer[64 * 1024];
  auto whole = [&reply] {
    const auto headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    std::string head = reply.substr(0, headEnd + 2);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
      return reply.size() >= headEnd + 4 + std::strtoull(head.c_str() + at + 17, nullptr, 10);
    if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) return reply.ends_with("0\r\n\r\n");
    return false;
  };
  while (!whole()) {
    pollfd fds[2] = {{upstream, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  // Half the body; half the head when the body is too short to halve.
  const auto headEnd = reply.find("\r\n\r\n");
  std::size_t part = reply.size() / 2;
  if (headEnd != std::string::npos) {
    const std::size_t body = reply.size() - (headEnd + 4);
    part = body >= 2 ? headEnd + 4 + body / 2 : (headEnd + 4) / 2;
  }
  sendAll(client, std::string_view(reply).substr(0, part));
}

void ConnectionRelay::endClient(int client) {
  if (ending_ == Ending::Reset) {
    // No lingering: close() sends a reset instead of a FIN.
    linger abort{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(client);
    return;
  }
  // A FIN, then the client's remaining bytes are read and dropped until it closes too: closing with unread
  // bytes would send a reset instead.
  ::shutdown(client, SHUT_WR);
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents || ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
  }
  ::close(client);
}

}  // namespace testsupport
