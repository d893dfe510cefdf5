/*
 * Serves scripted raw bytes on loopback: an accept thread starts one thread per connection, each
 * thread reads one whole request, hands a Connection to the current reply function, then shuts the
 * socket. The shared stop flag, rechecked after every 100 ms poll, ends every loop, so no thread
 * blocks for good. The reply function is copied under the mutex, so setReply may change it while
 * connections run. The destructor stops accepting before it joins the connection threads, so the
 * list it joins cannot grow.
 */
#include "tests/support/backend/HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tests/support/Patience.h"
#include "tests/support/LoopbackListener.h"

namespace clienttest {

namespace {

// Waits up to 100 ms for the socket to be ready; the loops around it re-check the stop flag.
bool ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 100) > 0;
}

std::size_t contentLength(const std::string& head) {
  std::string lower(head.size(), '\0');
  std::transform(head.begin(), head.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of "\r\ncontent-length:"; strtoul skips the spaces after the colon, and a
  // request without the header counts as having no body.
  return static_cast<std::size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

// Loops over partial sends; MSG_NOSIGNAL turns a write to a hung-up client into an error instead
// of a SIGPIPE that would end the test binary.
bool HostileServer::Connection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    if (!ready(fd_, POLLOUT)) continue;
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HostileServer::Connection::trickle(std::string_view bytes, std::chrono::milliseconds interval,
                                        std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (char c : bytes) {
    // The deadline is checked before each byte, so a trickle stops within about one interval after
    // `limit`.
    if (std::chrono::steady_clock::now() > end || !write(std::string_view(&c, 1))) return false;
    // A client that hung up shows as a readable socket at end of file.
    pollfd p{fd_, POLLIN, 0};
    // This poll also serves as the pause between bytes; bytes the client sends are only peeked,
    // never consumed, and count as still connected.
    if (::poll(&p, 1, static_cast<int>(interval.count())) > 0) {
      char probe;
      if (::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
    }
  }
  return true;
}

void HostileServer::Connection::endless(std::size_t maxBytes) {
  // Counted in whole blocks, so the total can pass `maxBytes`: a bound of 100000 sends two blocks,
  // 131072 bytes.
  const std::string filler(64 * 1024, ' ');
  for (std::size_t sent = 0; sent < maxBytes && write(filler); sent += filler.size()) {
  }
}

HostileServer::HostileServer() {
  listenFd_ = testsupport::listenOnLoopback(64, port_);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer() {
  // The flag comes first so the accept loop ends within one poll; joining it before the list swap
  // means no connection thread is added afterwards.
  stopping_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  // Joined without the lock: a connection that has read its whole request takes it to read the reply, and
  // waiting for that connection while holding it never ended.
  std::list<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

void HostileServer::setReply(Reply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

std::string HostileServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string HostileServer::baseUrl() const { return origin() + "/v1/"; }

void HostileServer::acceptLoop() {
  while (!stopping_) {
    if (!ready(listenFd_, POLLIN)) continue;
    // SOCK_CLOEXEC keeps accepted sockets out of programs the tests start.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void HostileServer::serve(int fd) {
  Connection connection(fd, stopping_);
  std::string received;
  char buffer[4096];
  bool complete = false;
  // Each connection has its own bound, so a client that never finishes its request does not hold a
  // thread past it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  while (!stopping_ && !complete && std::chrono::steady_clock::now() < end) {
    if (!ready(fd, POLLIN)) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero or an error means the client closed or failed before the request was whole; no reply is
    // run then.
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    const auto headEnd = received.find("\r\n\r\n");
    if (headEnd != std::string::npos)
      complete = received.size() >= headEnd + 4 + contentLength(received.substr(0, headEnd + 2));
  }
  if (complete) {
    // Only the head is kept, without the blank line; the body and any later bytes are dropped.
    connection.head_ = received.substr(0, received.find("\r\n\r\n"));
    ++requests_;
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // Run outside the lock so a slow or endless reply blocks neither setReply nor other
      // connections; an empty reply closes the connection without a byte.
      reply = reply_;
    }
    if (reply) reply(connection);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

std::string HostileServer::response(int status, const std::string& contentType, const std::string& body,
                                    const std::string& extraHeaders) {
  // Every status carries the reason text "Status"; each header in `extraHeaders` must end with
  // "\r\n", since it goes straight before the blank line.
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
         "\r\n" + body;
}

std::string HostileServer::gzip(const std::string& data) {
  z_stream stream{};
  // Window bits 31 are zlib's 15 plus 16 for a gzip wrapper instead of a zlib one.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer is sized so one Z_FINISH call writes everything, then trimmed to what deflate
  // produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace clienttest
