#pragma once

// A cpp-httplib server on 127.0.0.1 and a free port for network tests, recording every request.

#include <httplib.h>
#include <zlib.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/Patience.h"

namespace testsupport {

class LoopbackServer {
 public:
  struct Recorded {
    std::string method;
    std::string target;  // path and query as sent
    httplib::Headers headers;
    std::string body;
    std::string header(const std::string& name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  };

  // Each kept-alive connection holds a worker thread, so the pool must cover the transfers a test
  // runs at once.
  // Stopping waits up to a second for kept-alive connections, so suites share one server.
  explicit LoopbackServer(std::size_t threads = 64) {
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_timeout(1);
    // Runs once the body was read and before the reply is written, so a client that has its reply
    // finds its request recorded.
    server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mutex_);
      recorded_.push_back({request.method, request.target, request.headers, request.body});
    });
  }

  ~LoopbackServer() { stop(); }

  httplib::Server& server() { return server_; }

  // Binds to a free port on 127.0.0.1 and serves on a thread of its own.
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void stop() {
    release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string base() const { return origin() + "/v1/"; }

  std::vector<Recorded> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorded_;
  }

  // A handler blocks here until the test releases it (bounded, so a failing test cannot hang).
  void waitForRelease(double maxSeconds = testsupport::kPatienceSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    waitCv_.notify_all();
    gateCv_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [this] { return released_; });
  }
  // Closes the gate again for the next test.
  void rearm() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = false;
    waiting_ = 0;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    gateCv_.notify_all();
  }
  // Waits until `count` handlers are blocked in waitForRelease().
  bool waitForBlockedHandlers(int count, double maxSeconds = testsupport::kPatienceSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return waitCv_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return waiting_ >= count; });
  }

  // Shuts down the connection that carries `request`, from its handler, before any reply byte: the
  // client sees its kept-alive connection close as if the server had dropped it just then. The socket is
  // found among the process's descriptors by the request's pair of ports.
  static void dropConnection(const httplib::Request& request) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
      int fd = -1;
      const char* name = entry->d_name;
      if (std::from_chars(name, name + std::char_traits<char>::length(name), fd).ec != std::errc{}) continue;
      sockaddr_in local{}, peer{};
      socklen_t localLength = sizeof local, peerLength = sizeof peer;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
          ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
          local.sin_family != AF_INET || peer.sin_family != AF_INET) {
        continue;
      }
      if (ntohs(local.sin_port) == request.local_port && ntohs(peer.sin_port) == request.remote_port) {
        ::shutdown(fd, SHUT_RDWR);
        break;
      }
    }
    ::closedir(dir);
  }

  static std::string compress(const std::string& data, bool gzip) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable gateCv_;
  std::condition_variable waitCv_;
  bool released_ = false;
  int waiting_ = 0;
  std::vector<Recorded> recorded_;
};

// A port on 127.0.0.1 where nothing listens: a socket is bound to a free port and closed again.
inline int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace testsupport
