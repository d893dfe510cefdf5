#pragma once

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A plain TCP relay on 127.0.0.1 (free port) in front of a server on 127.0.0.1 that lets every client
// connection carry one request: the first request of a connection is relayed with its reply, and the
// connection ends as the next request arrives on it. That is a server's, a load balancer's or a NAT's idle
// limit crossing the client's reuse of a kept-alive connection at every request, where the client cannot
// tell beforehand: the connection is open and quiet until it sends.
class ConnectionRelay {
 public:
  // How a reused connection ends: a plain close (FIN), or a reset (RST).
  enum class Ending { Fin, Reset };
  // Whether the request that reused a connection reaches the server: `Unseen` ends the connection as the
  // request arrives (the server closed it just before); `Acted` relays the request, waits for the
  // server's first reply byte (the server acted on it), and ends the connection without relaying any of
  // the reply (only the reply was lost); `PartReply` relays the request, then the head of the server's
  // reply and half its body (half its head when it has no body to halve), and ends the connection there
  // (the reply broke mid-way).
  enum class Reach { Unseen, Acted, PartReply };

  ConnectionRelay(int upstreamPort, Ending ending, Reach reach = Reach::Unseen);
  // Ends, instead of reused connections, each connection as a request whose request line starts with
  // `cutPrefix` ("POST /v1/mails/") comes on it, first on its connection or not; every other request is
  // relayed with its reply. A write that goes out on a new connection of its own meets its cut this way.
  ConnectionRelay(int upstreamPort, Ending ending, Reach reach, std::string cutPrefix);
  ~ConnectionRelay();
  ConnectionRelay(const ConnectionRelay&) = delete;
  ConnectionRelay& operator=(const ConnectionRelay&) = delete;

  int port() const { return port_; }
  // `url` ("http://127.0.0.1:UPSTREAM/v1/...") with the relay's port in place of the server's.
  std::string through(const std::string& url) const;

  // Reused connections ended so far.
  std::size_t endedConnections() const { return ended_.load(); }
  // The request lines relayed to the server ("POST /v1/search HTTP/1.1"), in the order relayed.
  std::vector<std::string> relayedRequestLines() const;

 private:
  void acceptLoop();
  void serve(int client);
  bool endWhenReused(int client, int upstream, std::string& pending);
  void passPartOfReply(int client, int upstream);
  void endClient(int client);
  void noteRelayed(const std::string& request);

  const int upstreamPort_;
  const Ending ending_;
  const Reach reach_;
  const std::string cutPrefix_;  // empty: reused connections are ended
  int listenFd_ = -1;
  int wakeFd_ = -1;  // readable once the relay stops: wakes every wait
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> ended_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::list<std::thread> connections_;
  std::vector<std::string> relayed_;
};

}  // namespace testsupport
