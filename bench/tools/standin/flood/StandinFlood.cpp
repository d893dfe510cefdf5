// standin_flood: what any local process can send to a stand-in's loopback port, and what it costs the
// process that serves it. Sends unsigned POSTs that announce their length (to the API, answered 401) and
// service pings sent in chunks (to another host's path), each of the given size on a connection of its
// own, one after another; prints the serving process's resident memory (now and its peak) before and
// after, and the size of its request log.
//
//   standin_flood --port PORT --pid PID [--log FILE] [--posts 100] [--pings 30] [--bytes 20000000]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Memory {
  long rssKb = -1;
  long peakKb = -1;
};

Memory memoryOf(int pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::atol(line.c_str() + 6);
  }
  return m;
}

long long sizeOf(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? -1 : static_cast<long long>(size);
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Outcome {
  std::size_t sent = 0;  // body bytes the connection took before it ended or the body was whole
  int status = 0;        // 0: no reply
};

// One request on a connection of its own: the head, then `bytes` of body (in 1 MiB chunks when
// `chunked`), then the status line of whatever reply came.
Outcome request(int port, const std::string& head, std::size_t bytes, bool chunked) {
  Outcome outcome;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return outcome;
  timeval patience{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return outcome;
  }
  static const std::string block(1u << 20, 'x');
  bool open = sendAll(fd, head.data(), head.size());
  while (open && outcome.sent < bytes) {
    const std::size_t n = std::min(block.size(), bytes - outcome.sent);
    if (chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      open = sendAll(fd, size, std::strlen(size)) && sendAll(fd, block.data(), n) && sendAll(fd, "\r\n", 2);
    } else {
      open = sendAll(fd, block.data(), n);
    }
    if (open) outcome.sent += n;
  }
  if (open && chunked) sendAll(fd, "0\r\n\r\n", 5);
  std::string reply;
  char buffer[4096];
  while (reply.find("\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  if (reply.rfind("HTTP/1.", 0) == 0 && reply.size() > 12) outcome.status = std::atoi(reply.c_str() + 9);
  ::close(fd);
  return outcome;
}

void report(const char* when, int pid, const std::string& log) {
  const Memory m = memoryOf(pid);
  std::printf("%-7s resident %7.1f MB, peak %7.1f MB", when, m.rssKb / 1024.0, m.peakKb / 1024.0);
  if (!log.empty()) std::printf(", request log %.1f kB", static_cast<double>(sizeOf(log)) / 1024.0);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, pid = 0, posts = 100, pings = 30;
  std::size_t bytes = 20000000;
  std::string log;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const char* value = argv[i + 1];
    if (arg == "--port") port = std::atoi(value);
    else if (arg == "--pid") pid = std::atoi(value);
    else if (arg == "--log") log = value;
    else if (arg == "--posts") posts = std::atoi(value);
    else if (arg == "--pings") pings = std::atoi(value);
    else if (arg == "--bytes") bytes = std::strtoull(value, nullptr, 10);
  }
  if (port <= 0 || pid <= 0) {
    std::fprintf(stderr, "usage: standin_flood --port PORT --pid PID [--log FILE] [--posts N] [--pings N] [--bytes N]\n");
    return 2;
  }
  report("before", pid, log);
  std::size_t taken = 0;
  int answered = 0;
  for (int i = 0; i < posts; ++i) {
    const std::string head = "POST /v1/feedback HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(bytes) +
                             "\r\n\r\n";
    const Outcome o = request(port, head, bytes, false);
    taken += o.sent;
    answered += o.status != 0;
  }
  std::printf("%d unsigned POSTs of %zu bytes: %.1f MB taken by the connections, %d answered\n", posts, bytes,
              static_cast<double>(taken) / 1048576.0, answered);
  report("after", pid, log);
  taken = 0;
  answered = 0;
  for (int i = 0; i < pings; ++i) {
    const std::string head =
        "POST /collect HTTP/1.1\r\nHost: stats.example.test\r\nContent-Type: text/plain\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    const Outcome o = request(port, head, bytes, true);
    taken += o.sent;
    answered += o.status != 0;
  }
  std::printf("%d chunked pings of %zu bytes: %.1f MB taken by the connections, %d answered\n", pings, bytes,
              static_cast<double>(taken) / 1048576.0, answered);
  report("after", pid, log);
  return 0;
}
