#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace clienttest {

// A server on 127.0.0.1 (free port) that answers every request with a scripted raw reply: the bytes as
// written, so also replies no well-behaved server sends (cut off, trickled, endless, no reply at all).
// Every reply ends by itself: writes stop when the client hangs up, the server stops, or a bound passes.
class HostileServer {
 public:
  // One accepted connection whose request head (and body, by its Content-Length) was read.
  class Connection {
   public:
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // False once the client hung up or the server stops.
    bool write(std::string_view bytes);
    // Writes `bytes` one byte per `interval` for at most `limit`; false when cut short by the client.
    bool trickle(std::string_view bytes, std::chrono::milliseconds interval, std::chrono::milliseconds limit);
    // Writes filler until the client hangs up or `maxBytes` went out.
    void endless(std::size_t maxBytes);
    const std::string& requestHead() const { return head_; }

   private:
    friend class HostileServer;
    int fd_;
    const std::atomic<bool>& stopping_;
    std::string head_;
  };
  using Reply = std::function<void(Connection&)>;

  HostileServer();
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  void setReply(Reply reply);
  std::string origin() const;   // "http://127.0.0.1:PORT"
  std::string baseUrl() const;  // origin() + "/v1/"
  std::size_t requestCount() const { return requests_.load(); }

  // A whole HTTP/1.1 reply with Content-Length and "Connection: close".
  static std::string response(int status, const std::string& contentType, const std::string& body,
                              const std::string& extraHeaders = {});
  static std::string gzip(const std::string& data);

 private:
  void acceptLoop();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> requests_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  Reply reply_;
  std::list<std::thread> connections_;
};

}  // namespace clienttest
