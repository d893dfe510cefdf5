/*
 * Writes one JSON line per answered request to a file, with values under secret-looking names
 * masked. open checks the path, opens it without blocking, confirms it is a regular file and
 * truncates it; until that succeeds, write quietly drops every entry. line builds each object,
 * passing the query through redactQuery and a JSON body through redact, both of which rest on
 * namesSecret's test. A mutex guards the FILE pointer shared by open and write, while line takes
 * no lock.
 */
#include "tools/standin/StandinRequestLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"
#include "tools/standin/StandinFiles.h"

namespace standin {

namespace {

using Json = nlohmann::json;

constexpr const char* kRedacted = "<redacted>";

// Takes the name by value so it can lowercase its own copy; a word anywhere in the name matches,
// so "X-Api-Key" and "userToken" both count.
bool namesSecret(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word :
       {"password", "passwort", "token", "secret", "apikey", "api_key", "api-key", "signature"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// Walks nested objects and arrays; a key naming a secret has its whole value replaced, whatever
// its type, so nothing below it is visited.
void redact(Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (namesSecret(it.key()))
        *it = kRedacted;
      else
        redact(*it);
    }
  } else if (value.is_array()) {
    for (auto& element : value) redact(element);
  }
}

// Keeps each '&'-separated pair as sent except a pair with '=' whose name matches, e.g.
// "q=a&token=x" gives "q=a&token=<redacted>"; an empty query gives an empty string.
std::string redactQuery(const std::string& query) {
  std::string out;
  std::size_t start = 0;
  while (start <= query.size() && !query.empty()) {
    const auto amp = query.find('&', start);
    const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const auto equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    if (!out.empty()) out += '&';
    out += equals != std::string::npos && namesSecret(name) ? name + "=" + kRedacted : pair;
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

}  // namespace

StandinRequestLog::~StandinRequestLog() {
  if (file_) std::fclose(file_);
}

bool StandinRequestLog::open(const std::filesystem::path& file, std::string* error) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A regular file (a link to one too) or a new one: a FIFO named here would hold the start until a reader
  // came, and a device would take the lines nowhere a person reads them.
  std::string why;
  if (!detail::isRegularFileOrAbsent(file, "request log", true, why)) return fail(why);
  // Opened without waiting and checked again by its descriptor (something else may have taken the name since);
  // only then started afresh.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return fail("cannot write the request log " + file.string() + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return fail("the request log " + file.string() + " is not a regular file");
  }
  // O_NONBLOCK is only wanted for the open itself, so it is cleared after truncating and later
  // writes block as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !(file_ = ::fdopen(fd, "w"))) {
    // errno is read before close, which could change it.
    const std::string reason = std::strerror(errno);
    ::close(fd);
    return fail("cannot write the request log " + file.string() + ": " + reason);
  }
  return true;
}

std::string StandinRequestLog::line(const Entry& e) {
  Json out = Json::object();
  out["method"] = e.method;
  out["path"] = e.path;
  if (!e.host.empty()) out["host"] = e.host;
  out["query"] = redactQuery(e.query);
  out["status"] = e.status;
  // The key is always present, as null when no member was authorized.
  out["member"] = e.member ? Json(*e.member) : Json(nullptr);
  if (e.refusedBodyBytes) out["refusedBodyBytes"] = *e.refusedBodyBytes;
  if (!e.parts.empty()) {
    Json parts = Json::array();
    for (const auto& p : e.parts)
      parts.push_back(Json{{"name", p.name}, {"filename", p.filename}, {"type", p.type}, {"bytes", p.bytes}});
    out["parts"] = std::move(parts);
  } else if (e.body.size() > kMaxBodyBytes || (e.body.empty() && e.bodyBytes > 0)) {
    out["bodyBytes"] = std::max(e.body.size(), e.bodyBytes);
  } else if (!e.body.empty()) {
    Json body = platform::parseJson(e.body);
    if (body.is_discarded()) {
      // Not JSON: as text, unless it looks like a form holding a secret.
      out["body"] = namesSecret(e.body) ? Json(kRedacted) : Json(e.body);
    } else {
      redact(body);
      out["body"] = std::move(body);
    }
  }
  // Invalid UTF-8 in any value is replaced rather than making dump throw.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void StandinRequestLog::write(const Entry& entry) {
  // The line is built before taking the lock, so formatting one request does not hold up other
  // threads.
  const std::string text = line(entry) + "\n";
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace standin
