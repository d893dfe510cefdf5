#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The stand-in's log of the requests it answered, one JSON object a line, for checks made from outside
// the process: "method", "path" (for the API the path below its base path, e.g. "search" or
// "favorites/7"; anything else, such as a picture or a service ping, keeps its whole path, "/gtm/container"),
// "host" (only for a ping that names another host), "query", "status" (as answered), "member" (the
// authorized member's id, or null), and "body" (the JSON body; a body that is not JSON as text; past
// kMaxBodyBytes only its size, as "bodyBytes") or "parts" (per multipart part: "name", "filename",
// "type", "bytes"); a refused body is never written, only its size ("refusedBodyBytes"). So a line holds
// at most some 64 KiB of a request, whatever it sent. Signatures, the API key, passwords and tokens
// are never written: the headers are left out, and body keys and query parameters naming a password,
// token, secret or key read "<redacted>".
// Safe from any thread.
class StandinRequestLog {
 public:
  struct Part {
    std::string name, filename, type;
    std::size_t bytes = 0;
  };
  // The most of a body a line writes.
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

  struct Entry {
    std::string method, path, host, query, body;
    std::size_t bodyBytes = 0;  // the body's size (the body itself may be left out past kMaxBodyBytes)
    std::vector<Part> parts;
    int status = 0;
    std::optional<int> member;
    // A refused body (its size or its signature): its size, while the body itself is not logged.
    std::optional<std::size_t> refusedBodyBytes;
  };

  StandinRequestLog() = default;
  ~StandinRequestLog();
  StandinRequestLog(const StandinRequestLog&) = delete;
  StandinRequestLog& operator=(const StandinRequestLog&) = delete;

  // Starts the file afresh; false with the reason when it cannot be written.
  bool open(const std::filesystem::path& file, std::string* error);
  bool isOpen() const { return file_ != nullptr; }
  // Appends the entry's line and flushes it, so a reader sees each request as soon as it was answered.
  void write(const Entry& entry);

  static std::string line(const Entry& entry);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace standin
