#include "tools/standin/BackendStandin.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <atomic>
#include <cctype>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "platform/Paths.h"
#include "platform/SafeJson.h"
#include "tools/standin/StandinConnectionGuard.h"
#include "tools/standin/StandinCrypto.h"
#include "tools/standin/StandinFiles.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinRequestLog.h"
#include "tools/standin/StandinRequestRing.h"
#include "tools/standin/StandinStore.h"
#include "tools/standin/StandinWorkerPool.h"

namespace standin {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
thread_local bool t_rawReply = false;  // the reply is scripted or deliberately empty: leave it alone
thread_local std::optional<int> t_member;  // the member the request being answered authorized as

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The first value of a header ("" when absent), as httplib's get_header_value gives it: a pass over the
// dozen headers comparing lengths first, where httplib's ordered look-up folds every character of every
// name it passes through the C locale.
std::string_view headerValue(const httplib::Request& req, std::string_view name) {
  for (const auto& [key, value] : req.headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

// A positive id written as plain digits; nullopt for anything else (signs, spaces, overflow).
std::optional<int> parseId(const std::string& text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::stoi(text);
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  if (body.is_null()) {
    t_rawReply = true;  // an empty success body stays empty
    res.set_content("", kJsonType);
  } else {
    res.set_content(platform::dumpJson(body), kJsonType);
  }
}

// As set_content with the JSON type, taking the text over instead of copying it.
void setJsonContent(httplib::Response& res, std::string&& text) {
  static const std::string type = kJsonType;
  res.body = std::move(text);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", type);
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, Json{{"Message", message}});
}

void sendReply(httplib::Response& res, const StoreReply& reply) { sendJson(res, reply.status, reply.body); }

// The reply's Date header, formatted by each worker once a second rather than for every reply.
const std::string& replyDate(std::chrono::system_clock::time_point now) {
  thread_local std::time_t second = -1;
  thread_local std::string text;
  if (const std::time_t t = std::chrono::system_clock::to_time_t(now); t != second) {
    text = detail::httpDate(now);
    second = t;
  }
  return text;
}

// The search reply written straight to text: the same bytes as dumping {"ObjectIds": [...], "TotalCount":
// n}, without first building a JSON value of up to a thousand numbers and walking it for its depth.
std::string searchReplyText(const SearchResult& result) {
  std::string text;
  text.reserve(result.ids.size() * 8 + 40);
  text += "{\"ObjectIds\":[";
  char digits[16];
  for (std::size_t i = 0; i < result.ids.size(); ++i) {
    if (i > 0) text += ',';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, result.ids[i]).ptr);
  }
  text += "],\"TotalCount\":";
  text.append(digits, std::to_chars(digits, digits + sizeof digits, result.totalCount).ptr);
  text += '}';
  return text;
}

// The socket of the connection that carries this request, found by its pair of ports; -1 when gone.
int connectionOf(const httplib::Request& req) {
  int found = -1;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  while (dirent* entry = readdir(dir)) {
    const auto fd = parseId(entry->d_name);
    if (!fd) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(*fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(*fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || local.ss_family != AF_INET ||
        peer.ss_family != AF_INET) {
      continue;
    }
    const auto* l = reinterpret_cast<sockaddr_in*>(&local);
    const auto* p = reinterpret_cast<sockaddr_in*>(&peer);
    if (ntohs(l->sin_port) == req.local_port && ntohs(p->sin_port) == req.remote_port) {
      found = *fd;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Closes the connection without writing a reply: the server's own write fails and the peer sees an
// empty reply.
void abortConnection(const httplib::Request& req) {
  if (const int fd = connectionOf(req); fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Once its reply is written, the connection takes nothing more: what the peer sent meanwhile is dropped
// and httplib, looking for a next request, finds the end instead of reading the rest of a body as one
// (it reads a request line whole, however long). Not before the reply: httplib writes no reply on a
// connection it cannot read from.
void stopReading(const httplib::Request& req) {
  const int fd = connectionOf(req);
  if (fd < 0) return;
  shutdown(fd, SHUT_RD);
  char sink[16 * 1024];
  while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

// httplib listens with a backlog of 5, so a burst of parallel clients sees refused or retried SYNs.
// Calling listen() again on the bound socket widens the queue.
template <class Base>
class WideBacklog : public Base {
 public:
  using Base::Base;
  void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// A certificate or key file is a few kilobytes; a chain of some certificates stays far below this.
constexpr std::size_t kMaxPemBytes = 1024 * 1024;

// The TLS context with the certificate (its chain after it) and the key from the PEM texts the stand-in
// read itself, as httplib sets up a server from files, which OpenSSL would open by name.
bool useCertificateAndKey(SSL_CTX& context, const std::string& certificatePem, const std::string& keyPem) {
  SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
  const auto pemBio = [](const std::string& pem) {
    return std::unique_ptr<BIO, decltype(&BIO_free)>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                     &BIO_free);
  };
  auto certificates = pemBio(certificatePem);
  auto keys = pemBio(keyPem);
  if (!certificates || !keys) return false;
  std::unique_ptr<X509, decltype(&X509_free)> leaf(PEM_read_bio_X509_AUX(certificates.get(), nullptr, nullptr, nullptr),
                                                   &X509_free);
  if (!leaf || SSL_CTX_use_certificate(&context, leaf.get()) != 1) return false;
  while (X509* next = PEM_read_bio_X509(certificates.get(), nullptr, nullptr, nullptr)) {
    if (SSL_CTX_add0_chain_cert(&context, next) != 1) {
      X509_free(next);
      return false;
    }
  }
  ERR_clear_error();  // the end of the chain reads as "no start line"
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> privateKey(
      PEM_read_bio_PrivateKey(keys.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  return privateKey && SSL_CTX_use_PrivateKey(&context, privateKey.get()) == 1 &&
         SSL_CTX_check_private_key(&context) == 1;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::string RecordedPing::line() const {
  return host + " " + method + " " + path + (query.empty() ? std::string() : "?" + query) + " (" +
         std::to_string(body.size()) + " bytes)";
}

namespace {

// The host a request names, without port, lower-cased ("" when it names none).
std::string hostOf(const httplib::Request& req) {
  std::string host(headerValue(req, "Host"));
  if (!host.empty() && host[0] == '[') {
    const auto close = host.find(']');
    host = close == std::string::npos ? host : host.substr(1, close - 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    host.resize(colon);
  }
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

bool isOwnHost(const std::string& host) {
  return host.empty() || host == "127.0.0.1" || host == "localhost" || host == "::1" || host == kPortlessPictureHost;
}

// What the workers worked out for recent requests, by a key of the request's own bytes: a client that
// pages or polls sends the same search and the same signed headers again and again. Bounded: when full
// it starts afresh, which costs one recomputation per entry.
// Longer search bodies are answered afresh every time, so that the kept keys stay small.
constexpr std::size_t kMaxKeptSearchBody = 4096;

// The port is open to any local process, so what it reads and keeps of a body is decided from the
// request's head, before the body is read: a signed request to the API may carry an upload (up to
// options.maxBodyBytes); a ping for another host (a service's hit or batch of hits, tens of kilobytes),
// an unsigned request and a request outside the API only a small body. A larger body is answered (413,
// or 401 for a wrong signature) and kept nowhere, and only the latest pings are kept, so that a flood
// cannot grow the stand-in (and the app it is embedded in) without bound.
constexpr std::size_t kMaxPingBodyBytes = 64u * 1024u;
constexpr std::size_t kMaxUnsignedBodyBytes = 64u * 1024u;
constexpr std::size_t kMaxKeptPingBytes = 8u * 1024u * 1024u;
// Past its limit a body is still read, and dropped, up to this much more, so that a client a little over
// gets its answer on a connection still in step; beyond that the stand-in stops reading and closes.
constexpr std::size_t kLingerBytes = 1024u * 1024u;
// What a multipart part's head counts towards the limit besides its name, file name and type.
constexpr std::size_t kPartHeadBytes = 64;

bool readsBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// What the stand-in decided about the body of the request a worker is answering, from its head.
struct BodyGate {
  bool decided = false;
  bool ping = false;             // for another host
  bool api = false;              // below the API's base path
  std::string signatureProblem;  // for the API: why its signature is wrong ("" when right or not checked)
  std::size_t limit = 0;
  std::optional<std::size_t> refusedBytes;  // a refused body: what it had or announced; kept nowhere
  bool stopReading = false;                 // the rest of the body is not read: no request follows it
};
thread_local BodyGate t_gate;

template <class Value>
class RecentResults {
 public:
  // Workers look up in parallel; only keeping a new result waits for them. Each worker first looks at
  // the last entry it found itself, which takes no lock: even a shared lock is a write to a line all
  // the workers pass from core to core, at every request. A value stays right for its key (a search
  // reply carries the generation it is checked against), so a copy held by one worker is never wrong;
  // one `usable` turns down is looked up again, in case another worker kept a newer one since.
  template <class Usable = bool (*)(const Value&)>
  std::optional<Value> find(const std::string& key, Usable usable = [](const Value&) { return true; }) const {
    auto& last = lastFound();
    if (last.owner == id_ && last.key == key && usable(last.value)) return last.value;
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    last.owner = id_;
    last.key = key;
    last.value = it->second;
    return it->second;
  }
  void keep(const std::string& key, Value value) {
    std::unique_lock lock(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.insert_or_assign(key, std::move(value));
  }

 private:
  struct Last {
    std::uint64_t owner = 0;  // the id_ of the results it was found in
    std::string key;
    Value value{};
  };
  static Last& lastFound() {
    thread_local Last last;
    return last;
  }
  static std::uint64_t nextId() {
    static std::atomic<std::uint64_t> ids{0};
    return ++ids;
  }
  static constexpr std::size_t kMaxEntries = 512;
  // Never reused, unlike an address, so an entry kept for a stand-in stopped since is never taken for
  // another's.
  const std::uint64_t id_ = nextId();
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Value> entries_;
};

// Which request bodies arrived recently, by a hash of their bytes in a fixed table: a search reply is
// kept only for a body seen before, since most searches are sent once (a new text, a new filter) and
// keeping their replies cost more than the rare repeat saves (every kept reply is memory that another
// worker frees later). A slot shared by two bodies only makes one of them look new again. Lock-free.
class RecentSightings {
 public:
  // Whether this body was seen recently; it counts as seen from now on.
  bool sightedBefore(std::string_view body) {
    const std::uint64_t hash = std::hash<std::string_view>{}(body) | 1;  // 0 marks an empty slot
    return slots_[hash % kSlots].exchange(hash, std::memory_order_relaxed) == hash;
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
};

}  // namespace

struct BackendStandin::Impl {
  StandinOptions options;
  std::string apiKey, sharedSecret;
  StandinStore store;
  std::unique_ptr<httplib::Server> server;
  std::unique_ptr<StandinConnectionGuard> guard;
  std::thread thread;
  std::atomic<bool> stopping{false};
  int port = 0;
  // With readDataInBackground: whether the server's thread went on to listen (or stop() came first), and why
  // the data could not be read, if it could not.
  std::mutex listenMutex;
  bool listening = false;
  std::atomic<bool> dataFailed{false};
  std::string dataError;

  std::filesystem::path masterDatabase() const {
    return options.masterDatabase.empty() ? platform::Paths::resourcesDir() / "velmo.sqlite" : options.masterDatabase;
  }

  // The catalogue from the master database (or the built-in one) and the adverts from `file`.
  bool openStore(const std::filesystem::path& file, std::string* why) {
    Catalogue catalogue;
    if (!catalogue.loadFromMasterDatabase(masterDatabase())) catalogue.loadBuiltIn();
    store.setClock(options.today);
    return store.open(file, std::move(catalogue), options.advertCount, options.seed, why,
                      options.readAdvertsAtFirstUse);
  }

  // Search replies by request body, each with the store's generation it was computed under; shared, so
  // that a kept reply is copied once, into the response.
  RecentResults<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> searchReplies;
  RecentSightings searchBodies;  // the search bodies seen lately: only a repeated one's reply is kept
  // Signatures found right, by device id, date and token (the same three give the same HMAC), with the
  // date they carry: its distance from now is checked at every request all the same.
  mutable RecentResults<std::chrono::system_clock::time_point> rightSignatures;

  std::unique_ptr<StandinRequestRing> recorded;  // the latest options.maxRecordedRequests
  mutable std::mutex recordMutex;                 // scripts and pings
  // Whether any route or ping is scripted, so that an unscripted request takes no lock to find out.
  std::atomic<bool> anyScripts{false};
  std::map<std::pair<std::string, std::string>, ScriptedReply> scripts;
  std::deque<RecordedPing> pings;  // the latest options.maxRecordedPings, their bodies within kMaxKeptPingBytes
  std::size_t keptPingBytes = 0;
  std::map<std::pair<std::string, std::string>, ScriptedReply> pingScripts;
  // The rewrites of own replies by method and path prefix (rewriteReplies).
  std::map<std::pair<std::string, std::string>, std::function<std::string(const std::string&)>> rewrites;
  StandinRequestLog requestLog;

  std::chrono::system_clock::time_point now() const {
    return options.clock ? options.clock() : std::chrono::system_clock::now();
  }

  std::optional<ScriptedReply> takeScript(const std::string& method, const std::string& path) {
    return takeScript(scripts, method, path);
  }

  std::optional<ScriptedReply> takeScript(std::map<std::pair<std::string, std::string>, ScriptedReply>& from,
                                          const std::string& method, const std::string& path) {
    if (!anyScripts.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(recordMutex);
    auto& scripts = from;
    auto it = scripts.find({method, path});
    if (it == scripts.end()) return std::nullopt;
    ScriptedReply reply = it->second;
    if (it->second.times > 0 && --it->second.times == 0) {
      scripts.erase(it);
      scriptsChanged();
    }
    return reply;
  }

  // Under recordMutex, after a script was added or removed.
  void scriptsChanged() {
    anyScripts.store(!scripts.empty() || !pingScripts.empty() || !rewrites.empty(), std::memory_order_release);
  }

  // The rewrite of the reply to METHOD and PATH (relative to the base path), if any.
  std::function<std::string(const std::string&)> rewriteFor(const std::string& method, const std::string& path) {
    if (!anyScripts.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(recordMutex);
    for (const auto& [key, rewrite] : rewrites)
      if (key.first == method && path.rfind(key.second, 0) == 0) return rewrite;
    return {};
  }

  void pause(std::chrono::milliseconds duration) const {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
          std::chrono::milliseconds(5),
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()) +
              std::chrono::milliseconds(1)));
    }
  }

  void playScript(const httplib::Request& req, httplib::Response& res, const ScriptedReply& s) {
    t_rawReply = true;
    pause(s.delay);
    res.status = s.status;
    switch (s.fault) {
      case Fault::None:
        res.set_content(s.bodyFor ? s.bodyFor(req.body) : s.body, s.contentType);
        break;
      case Fault::MalformedJson:
        res.set_content(s.body.empty() ? std::string("{\"Id\": 7, \"Title\": ") : s.body, kJsonType);
        break;
      case Fault::WrongContentType:
        res.set_content(s.body.empty() ? std::string("{}") : s.body, "text/html; charset=utf-8");
        break;
      case Fault::TruncatedBody: {
        const std::string body = s.body.empty() ? std::string("[{\"Id\":7,\"Title\":\"truncated reply\"}]") : s.body;
        const std::size_t sent = body.size() / 2;
        res.set_content_provider(body.size() + 16, s.contentType,
                                 [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   if (offset < sent) return sink.write(body.data() + offset, sent - offset);
                                   return false;  // closes the connection short of the announced length
                                 });
        break;
      }
      case Fault::SlowBody: {
        const std::string body = s.body.empty() ? std::string("{\"ObjectIds\":[],\"TotalCount\":0}") : s.body;
        const auto interval = s.chunkInterval;
        res.set_chunked_content_provider(s.contentType, [this, body, interval](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body.size() || stopping) {
            sink.done();
            return true;
          }
          pause(interval);
          const std::size_t n = std::min<std::size_t>(8, body.size() - offset);
          return sink.write(body.data() + offset, n);
        });
        break;
      }
      case Fault::CloseConnection:
        abortConnection(req);
        res.set_content("", "text/plain");
        break;
    }
  }

  // Empty when the five signed headers are right; otherwise the reason.
  std::string signatureProblem(const httplib::Request& req) const {
    const std::string_view key = headerValue(req, "X-Velmo-Api-Key");
    const std::string_view version = headerValue(req, "X-Velmo-Api-Version");
    const std::string_view udid = headerValue(req, "X-Udid");
    const std::string_view date = headerValue(req, "X-Request-Date");
    const std::string_view token = headerValue(req, "X-Token");
    if (key.empty() || version.empty() || udid.empty() || date.empty() || token.empty()) {
      return "a signature header is missing";
    }
    if (!detail::constantTimeEquals(std::string(key), apiKey)) return "unknown API key";
    if (version != options.apiVersion) return "unsupported API version";
    if (udid.size() > 64) return "device id too long";
    // A line break cannot occur in a header value, so the key names the three values unambiguously;
    // only keys of a right token's size are kept (its base64 of 16 bytes is 24 characters).
    std::string seen;
    seen.reserve(udid.size() + date.size() + token.size() + 2);
    seen.append(udid).append(1, '\n').append(date).append(1, '\n').append(token);
    const bool keepable = token.size() <= 64 && seen.size() <= 256;
    const auto known = keepable ? rightSignatures.find(seen) : std::nullopt;
    const auto when = known ? known : detail::parseHttpDate(std::string(date));
    if (!when) return "unreadable request date";
    const auto skew = std::chrono::abs(now() - *when);
    if (skew > options.allowedClockSkew) return "request date too far from now";
    if (known) return {};
    const std::string expected = BackendStandin::token(std::string(udid), apiKey, sharedSecret, std::string(date));
    if (!detail::constantTimeEquals(std::string(token), expected)) return "wrong token";
    if (keepable) rightSignatures.keep(seen, *when);
    return {};
  }

  std::optional<MemberInfo> authorize(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    if (header.size() < 7 || header.compare(0, 6, "Basic ") != 0 || header.size() > 1024) return std::nullopt;
    const auto decoded = detail::base64Decode(header.substr(6));
    if (!decoded) return std::nullopt;
    const auto colon = decoded->find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto who = store.authenticate(decoded->substr(0, colon), decoded->substr(colon + 1));
    if (who) t_member = who->id;
    return who;
  }

  // The request log's line for an API request, once its reply is known.
  void logRequest(const httplib::Request& req, const httplib::Response& res) {
    if (!requestLog.isOpen()) return;
    StandinRequestLog::Entry entry;
    const std::string host = hostOf(req);
    const std::string& base = options.basePath;
    if (!isOwnHost(host)) {
      entry.host = host;
      entry.path = req.path;
    } else {
      const bool api = req.path.compare(0, base.size(), base) == 0;
      entry.path = api ? req.path.substr(base.size()) : req.path;
    }
    entry.method = req.method;
    const auto question = req.target.find('?');
    entry.query = question == std::string::npos ? std::string() : req.target.substr(question + 1);
    if (t_gate.refusedBytes) {
      // What was refused is logged by its size, not kept.
      entry.refusedBodyBytes = *t_gate.refusedBytes;
    } else if (res.status == 413) {
      entry.refusedBodyBytes = req.body.empty() ? announcedBodyBytes(req) : req.body.size();
    } else {
      if (req.body.size() <= StandinRequestLog::kMaxBodyBytes) entry.body = req.body;
      entry.bodyBytes = req.body.size();
      for (const auto& [name, file] : req.files)
        entry.parts.push_back({file.name, file.filename, file.content_type, file.content.size()});
    }
    entry.status = res.status;
    entry.member = t_member;
    requestLog.write(entry);
  }

  static bool readJsonBody(const httplib::Request& req, httplib::Response& res, Json& body) {
    const std::string type = req.get_header_value("Content-Type");
    if (!type.empty() && type.find("json") == std::string::npos) {
      sendError(res, 415, "the body must be JSON");
      return false;
    }
    body = platform::parseJson(req.body);
    if (body.is_discarded()) {
      sendError(res, 400, "the body is not valid JSON");
      return false;
    }
    return true;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    t_rawReply = false;
    // The whole request is here (receive() has read its body): only now is the connection busy. Until
    // then the deadline runs, so a body that trickles is cut like a slow head.
    if (guard) guard->requestStarted(req.remote_addr, req.remote_port);
    decideBody(req);
    if (const std::string host = hostOf(req); !isOwnHost(host)) {
      recorded->record(req);
      servePing(req, res, host);
      return;
    }
    const std::string& base = options.basePath;
    // A request the API refuses for its signature keeps no body, unless a script answers it whatever its
    // signature.
    if (!t_gate.signatureProblem.empty() && !answersUnsigned(req.method, req.path.substr(base.size()))) {
      if (const std::size_t bytes = bodyBytes(req); bytes > 0) t_gate.refusedBytes = bytes;
      dropBody(req);
    }
    recorded->record(req);
    // Adverts left for their first use are read before a request that may need them, so that adverts that
    // cannot be read are reported rather than answered as none. The counts read them when they need them.
    if (!store.advertsRead() && !isCountsPath(req.path) && !store.ensureAdverts()) {
      sendError(res, 503, "the stand-in's data could not be read: cannot read the adverts");
      return;
    }
    if (req.path.compare(0, base.size(), base) != 0) {
      serveOutsideApi(req, res);
      return;
    }
    const std::string path = req.path.substr(base.size());
    if (auto script = takeScript(req.method, path)) {
      if (!script->requireSignature || t_gate.signatureProblem.empty()) {
        if (script->afterOwnHandling) route(req, res, path);
        playScript(req, res, *script);
        return;
      }
    }
    if (!t_gate.signatureProblem.empty()) {
      sendJson(res, 401, Json{{"Message", "Unauthorized"}, {"Reason", t_gate.signatureProblem}});
      return;
    }
    route(req, res, path);
    if (auto rewrite = rewriteFor(req.method, path); rewrite && !res.body.empty()) res.body = rewrite(res.body);
  }

  // Whether a script answers METHOD and PATH (below the base path) whatever the request's signature.
  bool answersUnsigned(const std::string& method, const std::string& path) {
    if (!anyScripts.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(recordMutex);
    const auto it = scripts.find({method, path});
    return it != scripts.end() && !it->second.requireSignature;
  }

  // How much of a body a request may bring, decided from its head once per request: see kMaxPingBodyBytes.
  void decideBody(const httplib::Request& req) {
    if (t_gate.decided) return;
    t_gate.decided = true;
    if (!isOwnHost(hostOf(req))) {
      t_gate.ping = true;
      t_gate.limit = kMaxPingBodyBytes;
      return;
    }
    const std::string& base = options.basePath;
    t_gate.api = req.path.compare(0, base.size(), base) == 0;
    if (t_gate.api && options.checkSignature) t_gate.signatureProblem = signatureProblem(req);
    const bool trusted = t_gate.api && t_gate.signatureProblem.empty();
    t_gate.limit = trusted ? options.maxBodyBytes : std::min(options.maxBodyBytes, kMaxUnsignedBodyBytes);
  }

  static std::size_t bodyBytes(const httplib::Request& req) {
    std::size_t bytes = req.body.size();
    for (const auto& [name, file] : req.files) bytes += file.content.size();
    return bytes;
  }

  // Lets go of what was read of a body; httplib hands a handler its request as const, though the request
  // is its own (a local of the worker), and the body is kept nowhere once refused.
  static void dropBody(const httplib::Request& req) {
    auto& request = const_cast<httplib::Request&>(req);
    std::string().swap(request.body);
    request.files.clear();
  }

  // Answers a body that will not be read, or not kept: 401 for a request to the API with a wrong
  // signature, else 413. `inStep`: the body was read to its end, so the connection may carry another
  // request; otherwise nothing more is read from it.
  void refuseBody(const httplib::Request& req, httplib::Response& res, std::size_t bytes, bool inStep) {
    t_gate.refusedBytes = bytes;
    dropBody(req);
    if (t_gate.api && !t_gate.signatureProblem.empty()) {
      sendJson(res, 401, Json{{"Message", "Unauthorized"}, {"Reason", t_gate.signatureProblem}});
    } else if (t_gate.ping) {
      sendError(res, 413, "a service ping's body is limited to " + std::to_string(t_gate.limit) + " bytes");
    } else {
      sendError(res, 413, "the body is limited to " + std::to_string(t_gate.limit) + " bytes");
    }
    recorded->record(req);
    t_gate.stopReading = !inStep;
  }

  // Before a byte of the body is read: a body announced past what the request may bring is refused at
  // once, as is any body on a method whose body httplib does not read (it would take it for the next
  // request).
  bool refuseAnnouncedBody(const httplib::Request& req, httplib::Response& res) {
    const bool chunked = req.has_header("Transfer-Encoding");
    if (!chunked && !req.has_header("Content-Length")) return false;
    decideBody(req);
    const std::size_t announced = announcedBodyBytes(req);
    const bool reads = readsBody(req.method);
    if (reads ? announced <= t_gate.limit + kLingerBytes : !chunked && announced <= t_gate.limit) return false;
    refuseBody(req, res, announced, false);
    return true;
  }

  // The body of a POST, PUT, PATCH or DELETE, read here rather than by httplib, within the request's limit.
  void receive(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    decideBody(req);
    auto& request = const_cast<httplib::Request&>(req);  // see dropBody
    const std::size_t limit = t_gate.limit;
    std::size_t received = 0;
    bool over = false;
    const auto take = [&](std::size_t n) {
      received += n;
      if (received > limit && !over) {
        over = true;
        dropBody(req);
      }
      return received <= limit + kLingerBytes;
    };
    bool whole = false;
    if (req.is_multipart_form_data()) {
      auto part = request.files.end();
      whole = reader(
          [&](const httplib::MultipartFormData& file) {
            if (!take(kPartHeadBytes + file.name.size() + file.filename.size() + file.content_type.size())) return false;
            if (!over) part = request.files.emplace(file.name, file);
            return true;
          },
          [&](const char* data, std::size_t n) {
            if (!take(n)) return false;
            if (!over && part != request.files.end()) part->second.content.append(data, n);
            return true;
          });
    } else {
      whole = reader([&](const char* data, std::size_t n) {
        if (!take(n)) return false;
        if (!over) request.body.append(data, n);
        return true;
      });
    }
    if (over) return refuseBody(req, res, received, whole);
    if (!whole) {
      // Cut off, badly chunked, or a multipart body that does not parse.
      dropBody(req);
      sendError(res, 400, "the body could not be read");
      t_gate.stopReading = true;
      return;
    }
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      httplib::detail::parse_query_text(request.body, request.params);
    handle(req, res);
  }

  bool isCountsPath(const std::string& path) const {
    const std::string& base = options.basePath;
    return path.size() == base.size() + 12 && path.compare(0, base.size(), base) == 0 &&
           path.compare(base.size(), std::string::npos, "searchcounts") == 0;
  }

  static std::size_t announcedBodyBytes(const httplib::Request& req) {
    const std::string length = req.get_header_value("Content-Length");
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(length.c_str(), &end, 10);
    return length.empty() || *end != '\0' ? 0 : static_cast<std::size_t>(bytes);
  }

  void servePing(const httplib::Request& req, httplib::Response& res, const std::string& host) {
    RecordedPing ping;
    ping.host = host;
    ping.method = req.method;
    ping.path = req.path;
    const auto question = req.target.find('?');
    ping.query = question == std::string::npos ? std::string() : req.target.substr(question + 1);
    for (const auto& [key, value] : req.headers) ping.headers.emplace_back(key, value);
    ping.body = req.body;
    if (options.maxRecordedPings > 0) {
      std::lock_guard lock(recordMutex);
      keptPingBytes += ping.body.size();
      pings.push_back(ping);
      while (pings.size() > options.maxRecordedPings || (keptPingBytes > kMaxKeptPingBytes && pings.size() > 1)) {
        keptPingBytes -= pings.front().body.size();
        pings.pop_front();
      }
    }
    if (options.onPing) options.onPing(ping);
    if (auto script = takeScript(pingScripts, req.method, req.path)) {
      playScript(req, res, *script);
      return;
    }
    if (req.method == "GET" && req.path == "/gtm/container") {
      // The tag-manager container: the app only needs to know it is there.
      const std::string id = req.get_param_value("id");
      if (id.empty() || id.size() > 64) return sendError(res, 404, "no such container");
      return sendJson(res, 200, Json{{"containerId", id}, {"version", "1"}});
    }
    if (req.method == "GET" && req.path == "/ads/request") {
      // One banner, unless the alias asks for no fill.
      if (req.get_param_value("alias").find(".nofill.") != std::string::npos) {
        t_rawReply = true;
        res.status = 204;
        return;
      }
      // The creative is served from where the request came, port included, so a client can fetch it.
      const std::string authority = req.get_header_value("Host").empty() ? host : req.get_header_value("Host");
      return sendJson(res, 200, Json{{"imageUrl", "http://" + authority + "/ads/creative/1.jpg"},
                                     {"width", 320},
                                     {"height", 50},
                                     {"landingUrl", "https://www.kivano.example.test/promo"}});
    }
    if (req.method == "GET" && req.path.rfind("/ads/creative/", 0) == 0) {
      const std::string name = req.path.substr(14);
      const auto seed = name.size() > 4 ? parseId(name.substr(0, name.size() - 4)) : std::nullopt;
      if (!seed) return sendError(res, 404, "no such creative");
      // A banner at twice the size the ad names, for sharp pixels on a scaled window; the app reads the
      // picture by its bytes, whatever its name says.
      res.status = 200;
      res.set_content(makeBannerPng(640, 100), "image/png");
      return;
    }
    t_rawReply = true;
    res.status = 200;
    res.set_content("", "text/plain");
  }

  void serveOutsideApi(const httplib::Request& req, httplib::Response& res) {
    // Pictures "/img/<id>_<size>.jpg" and the web pages of an advert "/<language>/<id>".
    const std::string& p = req.path;
    if (req.method == "GET" && p.size() > 9 && p.compare(0, 5, "/img/") == 0 && p.compare(p.size() - 4, 4, ".jpg") == 0) {
      const std::string name = p.substr(5, p.size() - 9);
      const auto underscore = name.find('_');
      if (underscore != std::string::npos) {
        const auto id = parseId(name.substr(0, underscore));
        const auto size = parseId(name.substr(underscore + 1));
        if (id && size) {
          if (auto picture = store.picture(*id, *size)) {
            res.status = 200;
            res.set_content(picture->second, picture->first);
            return;
          }
        }
      }
      sendError(res, 404, "no such picture");
      return;
    }
    if (req.method == "GET" && p.size() > 4 && p[0] == '/' && p[3] == '/') {
      const std::string language = p.substr(1, 2);
      const auto id = parseId(p.substr(4));
      if (id && (language == "de" || language == "fr" || language == "it" || language == "en")) {
        if (auto advert = store.advert(*id)) {
          res.status = 200;
          res.set_content("<html><body><h1>Advert " + std::to_string(*id) + "</h1></body></html>",
                          "text/html; charset=utf-8");
          return;
        }
      }
    }
    sendError(res, 404, "no such resource");
  }

  void route(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    const std::string& m = req.method;
    std::vector<std::string> segments;
    for (std::size_t start = 0;;) {
      const auto slash = path.find('/', start);
      segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    const std::string& first = segments[0];
    const std::size_t n = segments.size();

    auto member = [&]() -> std::optional<MemberInfo> {
      auto who = authorize(req);
      if (!who) sendError(res, 401, "Authorization has been denied for this request.");
      return who;
    };
    auto queryId = [&](const char* name) -> std::optional<int> {
      if (!req.has_param(name)) return std::nullopt;
      return parseId(req.get_param_value(name));
    };

    if (first == "members" && n == 1) {
      if (m == "GET") {
        if (auto who = member()) sendJson(res, 200, store.memberJson(*who));
        return;
      }
      if (m == "POST") {
        auto who = member();
        if (!who) return;
        Json body;
        if (!req.body.empty() && !readJsonBody(req, res, body)) return;
        const std::string token = store.createToken(who->id);
        if (token.empty()) return sendError(res, 500, "no token");
        sendJson(res, 200, Json{{"token", token}});
        return;
      }
    }
    if (first == "Members" && n == 3 && segments[2] == "Adverts" && m == "GET") {
      const auto id = parseId(segments[1]);
      if (!id) return sendError(res, 400, "bad member id");
      auto who = member();
      if (!who) return;
      if (who->id != *id) return sendError(res, 403, "only the member's own adverts");
      sendJson(res, 200, store.memberAdvertsJson(*id));
      return;
    }
    if (first == "categories" && n == 1 && m == "GET") {
      const std::string language = req.has_param("language") ? req.get_param_value("language") : "de";
      Json out = Json::array();
      for (const auto& [id, c] : store.catalogue().categories()) {
        out.push_back({{"Id", id},
                       {"ParentId", c.parentId > 0 ? Json(c.parentId) : Json(nullptr)},
                       {"Language", language},
                       {"Name", c.name(language)},
                       {"SortNumber", c.sortNumber}});
      }
      sendJson(res, 200, out);
      return;
    }
    if (first == "search" && n == 1 && m == "POST") {
      // Read before the search: a reply is never kept under a generation newer than its data.
      const std::uint64_t generation = store.generation();
      const bool keepable = req.body.size() <= kMaxKeptSearchBody && searchBodies.sightedBefore(req.body);
      const auto current = [generation](const auto& kept) { return kept.first == generation; };
      if (auto kept = keepable ? searchReplies.find(req.body, current) : std::nullopt; kept && current(*kept)) {
        const std::string_view type = headerValue(req, "Content-Type");
        if (type.empty() || type.find("json") != std::string_view::npos) {
          res.status = 200;
          res.set_content(*kept->second, kJsonType);
          return;
        }
      }
      Json body;
      if (!readJsonBody(req, res, body)) return;
      SearchQuery query;
      std::string error;
      if (!StandinStore::parseSearch(body, query, error)) return sendError(res, 400, error);
      std::string reply = searchReplyText(store.search(query));
      res.status = 200;
      if (keepable) {
        auto kept = std::make_shared<const std::string>(std::move(reply));
        searchReplies.keep(req.body, {generation, kept});
        res.set_content(*kept, kJsonType);
      } else {
        setJsonContent(res, std::move(reply));
      }
      return;
    }
    if (first == "searchcounts" && n == 1 && m == "POST") {
      Json body;
      if (!readJsonBody(req, res, body)) return;
      if (!body.is_object()) return sendError(res, 400, "the body must be a JSON object");
      std::map<int, int> counts;
      const bool categoryOnly = std::all_of(body.items().begin(), body.items().end(), [](const auto& item) {
        return item.key() == "CategoryId" || item.key() == "Language";
      });
      if (categoryOnly) {
        const auto it = body.find("CategoryId");
        int categoryId = 0;
        if (it != body.end() && !it->is_null()) {
          if (!it->is_number_integer()) return sendError(res, 400, "\"CategoryId\" must be an integer");
          categoryId = it->get<int>();
        }
        counts = store.countsBelow(categoryId);
      } else {
        SearchQuery query;
        std::string error;
        if (!StandinStore::parseSearch(body, query, error)) return sendError(res, 400, error);
        if (!store.ensureAdverts()) return sendError(res, 503, "the stand-in's data could not be read: cannot read the adverts");
        counts = store.countsFor(query);
      }
      Json out = Json::object();
      for (const auto& [id, count] : counts) out[std::to_string(id)] = count;
      sendJson(res, 200, out);
      return;
    }
    if (first == "geo" && n == 2 && segments[1] == "locations" && m == "GET") {
      Json out = Json::array();
      const std::string country = req.get_param_value("countryCode");
      const std::string zip = req.get_param_value("zip");
      if (zip.size() > 64) return sendError(res, 400, "the place text is too long");
      if (equalsIgnoringCase(country, "ch")) {
        for (const auto& place : placesMatching(zip)) {
          out.push_back({{"Id", place.id},
                         {"CountryCode", "CH"},
                         {"DistrictId", place.districtId},
                         {"StateId", place.stateId},
                         {"ZipCode", place.zip},
                         {"Latitude", std::to_string(place.latitude).substr(0, 7)},
                         {"Longitude", place.longitude},
                         {"IsPreferred", true},
                         {"Name", place.name}});
        }
      }
      sendJson(res, 200, out);
      return;
    }
    if (first == "searchjobs") {
      auto who = member();
      if (!who) return;
      if (n == 1 && m == "GET") return sendJson(res, 200, store.searchJobsJson(who->id));
      if (n == 1 && (m == "POST" || m == "PUT")) {
        Json body;
        if (!readJsonBody(req, res, body)) return;
        return sendReply(res, m == "POST"
                                  ? store.addSearchJob(*who, body, req.get_header_value("Idempotency-Key"))
                                  : store.updateSearchJob(*who, body));
      }
      if (n == 1 && m == "DELETE") return sendReply(res, store.removeAllSearchJobs(who->id));
      if (n == 2 && m == "DELETE") {
        const auto id = parseId(segments[1]);
        if (!id) return sendError(res, 400, "bad search job id");
        return sendReply(res, store.removeSearchJob(who->id, *id));
      }
      return sendError(res, 405, "method not allowed");
    }
    if (first == "advertdetails") {
      if (n == 1 && m == "POST") {
        Json body;
        if (!readJsonBody(req, res, body)) return;
        const auto list = body.is_object() ? body.find("List") : body.end();
        if (!body.is_object() || list == body.end() || !list->is_array()) {
          return sendError(res, 400, "the body must hold \"List\", a list of advert ids");
        }
        if (list->size() > 100) return sendError(res, 400, "at most 100 ids");
        std::vector<int> ids;
        for (const auto& id : *list) {
          if (!id.is_number_integer()) return sendError(res, 400, "\"List\" holds a value that is not an id");
          ids.push_back(id.get<int>());
        }
        return sendJson(res, 200, store.advertsJson(ids, false));
      }
      if (n == 1 && m == "DELETE") {
        auto who = member();
        if (!who) return;
        const auto id = queryId("advertId");
        if (!id) return sendError(res, 400, "advertId is missing");
        return sendReply(res, store.deleteAdvert(who->id, *id));
      }
      if (n == 2 && m == "GET") {
        const auto id = parseId(segments[1]);
        if (!id) return sendError(res, 400, "bad advert id");
        auto advert = store.advertJson(*id, true);
        if (!advert) return sendError(res, 404, "no such advert");
        return sendJson(res, 200, *advert);
      }
      if (n == 2 && m == "POST" && (segments[1] == "insert" || segments[1] == "update")) {
        auto who = member();
        if (!who) return;
        Json body;
        if (!readJsonBody(req, res, body)) return;
        return sendReply(res, store.saveAdvert(who->id, body, segments[1] == "insert",
                                               req.get_header_value("Idempotency-Key")));
      }
      if (n == 2 && m == "POST" && (segments[1] == "activate" || segments[1] == "deactivate")) {
        auto who = member();
        if (!who) return;
        const auto id = queryId("advertId");
        if (!id) return sendError(res, 400, "advertId is missing");
        return sendReply(res, store.setAdvertState(who->id, *id, segments[1] == "activate"));
      }
      return sendError(res, n <= 2 ? 405 : 404, n <= 2 ? "method not allowed" : "no such resource");
    }
    if (first == "adverts" && n == 1 && m == "POST") {
      auto who = member();
      if (!who) return;
      Json body;
      if (!readJsonBody(req, res, body)) return;
      return sendReply(res, store.saveAdvert(who->id, body, true));
    }
    if (first == "favorites") {
      auto who = member();
      if (!who) return;
      if (n == 1 && m == "GET") {
        res.status = 200;
        return setJsonContent(res, store.favoritesText(who->id));
      }
      if (n == 1 && m == "DELETE") return sendReply(res, store.removeAllFavorites(who->id));
      if (n == 2 && (m == "PUT" || m == "DELETE")) {
        const auto id = parseId(segments[1]);
        if (!id) return sendError(res, 400, "bad advert id");
        return sendReply(res, m == "PUT" ? store.addFavorite(who->id, *id) : store.removeFavorite(who->id, *id));
      }
      return sendError(res, 405, "method not allowed");
    }
    if (first == "mails" && n == 2 && m == "POST" &&
        (segments[1] == "contactus" || segments[1] == "contactowner" || segments[1] == "abusewarning")) {
      int memberId = 0;
      if (req.has_header("Authorization")) {
        auto who = member();
        if (!who) return;
        memberId = who->id;
      }
      Json body;
      if (!readJsonBody(req, res, body)) return;
      if (!body.is_object()) return sendError(res, 400, "the mail must be a JSON object");
      for (const char* key : {"Sendername", "SenderEMail", "Message", "Language"}) {
        if (body.contains(key) && !body[key].is_string()) return sendError(res, 400, std::string(key) + " must be a text");
      }
      if (body.contains("AdvertId") && !body["AdvertId"].is_number_integer()) {
        return sendError(res, 400, "AdvertId must be an integer");
      }
      if (body.contains("SelfCopy") && !body["SelfCopy"].is_boolean()) return sendError(res, 400, "SelfCopy must be true or false");
      if (!body.contains("Message") || body["Message"].get<std::string>().empty()) {
        return sendError(res, 400, "the mail has no message");
      }
      if (segments[1] != "contactus") {
        const int advertId = body.value("AdvertId", 0);
        if (!store.advert(advertId)) return sendError(res, 404, "no such advert");
      }
      if (!store.addMail(segments[1], memberId, body)) return sendError(res, 500, "the mail was not stored");
      return sendJson(res, 200, nullptr);
    }
    if (first == "pictures" && n == 1 && m == "POST") {
      auto who = member();
      if (!who) return;
      const auto id = queryId("advertid");
      if (!id) return sendError(res, 400, "advertid is missing");
      if (!req.is_multipart_form_data()) return sendError(res, 415, "the upload must be multipart/form-data");
      if (!req.has_file("model")) return sendError(res, 400, "the \"model\" part is missing");
      const Json model = platform::parseJson(req.get_file_value("model").content);
      if (model.is_discarded()) return sendError(res, 400, "the \"model\" part is not valid JSON");
      std::vector<UploadPart> files;
      for (const auto& [name, file] : req.files) {
        if (name != "model") files.push_back({file.name, file.filename, file.content_type, file.content});
      }
      return sendReply(res, store.storePictures(who->id, *id, files, model));
    }
    if (first == "feedback" && n == 1 && m == "POST") {
      Json body;
      if (!readJsonBody(req, res, body)) return;
      if (!body.is_object()) return sendError(res, 400, "the feedback must be a JSON object");
      for (const char* key : {"Rating", "UserId"}) {
        if (body.contains(key) && !body[key].is_null() && !body[key].is_number_integer()) {
          return sendError(res, 400, std::string(key) + " must be an integer");
        }
      }
      // The app sends the device family as a number (2 phone, 5 tablet); older clients sent a name.
      if (body.contains("Channel") && !body["Channel"].is_null() && !body["Channel"].is_number_integer() &&
          !body["Channel"].is_string()) {
        return sendError(res, 400, "Channel must be a number or a text");
      }
      for (const char* key : {"Message", "EMail", "Language", "ApiVersion", "UserAgent", "DeviceId", "Created"}) {
        if (body.contains(key) && !body[key].is_null() && !body[key].is_string()) {
          return sendError(res, 400, std::string(key) + " must be a text");
        }
      }
      if (!store.addFeedback(body)) return sendError(res, 500, "the feedback was not stored");
      return sendJson(res, 200, nullptr);
    }
    sendError(res, 404, "no such resource");
  }
};

BackendStandin::BackendStandin(StandinOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->recorded = std::make_unique<StandinRequestRing>(
      impl_->options.maxRecordedRequests, impl_->options.maxRecordedBodyBytes, impl_->options.maxRecordedBytes);
}

BackendStandin::~BackendStandin() { stop(); }

bool BackendStandin::start(std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (impl_->server) return fail("already running");
  Impl& d = *impl_;
  d.apiKey = d.options.apiKey;
  d.sharedSecret = d.options.sharedSecret;
  std::string why;
  if (d.apiKey.empty() || d.sharedSecret.empty()) {
    const auto file = d.options.configFile.empty() ? platform::Paths::resourcesDir() / "config.json" : d.options.configFile;
    std::string text;
    if (!d.options.configFile.empty() && !detail::isRegularFileOrAbsent(file, "configuration", true, why))
      return fail(why);
    if (platform::Paths::readFile(file, text, 1024 * 1024)) {
      const Json config = Json::parse(text, nullptr, false);
      if (config.is_object()) {
        if (d.apiKey.empty() && config.contains("apiKey") && config["apiKey"].is_string()) d.apiKey = config["apiKey"];
        if (d.sharedSecret.empty() && config.contains("sharedSecret") && config["sharedSecret"].is_string()) {
          d.sharedSecret = config["sharedSecret"];
        }
      }
    }
  }
  if (d.options.checkSignature && (d.apiKey.empty() || d.sharedSecret.empty())) {
    return fail("no API key or shared secret configured");
  }
  // Every file named to the stand-in is looked at before its data is read: a start refused for one ends at
  // once. SQLite opens its files by name (the database and the log, index and journal beside it, the master
  // database), so they are checked here; the configuration above and the certificate and key below are read
  // by the stand-in. Data read in the background is refused as data that cannot be read (every request
  // answered 503 with the reason), without being opened.
  const bool background = d.options.readDataInBackground;
  std::filesystem::path file;
  std::string dataRefused;
  if (!d.options.dataDir.empty()) {
    if (!platform::Paths::ensurePrivateDirectory(d.options.dataDir))
      return fail("cannot create the data folder " + d.options.dataDir.string());
    file = d.options.dataDir / "standin.sqlite";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      if (dataRefused.empty() && !detail::isRegularFileOrAbsent(file.string() + suffix, "data file", true, why))
        dataRefused = why;
  }
  if (dataRefused.empty() && !detail::isRegularFileOrAbsent(d.masterDatabase(), "master database", true, why))
    dataRefused = why;
  if (!dataRefused.empty() && !background) return fail(dataRefused);
  if (!d.options.requestLog.empty() && !d.requestLog.open(d.options.requestLog, error)) return false;
  const bool https = !d.options.certFile.empty() && !d.options.keyFile.empty();
  std::string certificate, key;
  if (https && (!detail::readRegularFile(d.options.certFile, "certificate", kMaxPemBytes, certificate, why) ||
                !detail::readRegularFile(d.options.keyFile, "key", kMaxPemBytes, key, why)))
    return fail(why);

  d.listening = false;
  d.dataFailed = false;
  d.dataError.clear();
  std::string storeError;
  if (!background && !d.openStore(file, &storeError)) return fail(storeError);

  if (https) {
    auto ssl = std::make_unique<WideBacklog<httplib::SSLServer>>(
        [&](SSL_CTX& context) { return useCertificateAndKey(context, certificate, key); });
    if (!ssl->is_valid()) return fail("cannot load the certificate or key");
    d.server = std::move(ssl);
  } else {
    d.server = std::make_unique<WideBacklog<httplib::Server>>();
  }
  httplib::Server& server = *d.server;
  server.set_tcp_nodelay(true);
  const int threads = std::max(2, d.options.threads);
  if (d.options.startWorkersAsNeeded)
    server.new_task_queue = [threads] { return new StandinWorkerPool(static_cast<std::size_t>(threads)); };
  else
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // The limits are the handlers' own (receive), by request; httplib's would read and drop a whole body.
  server.set_payload_max_length(d.options.maxBodyBytes + kLingerBytes);
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(static_cast<time_t>(d.options.keepAliveTimeout.count()));
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  auto handler = [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res); };
  auto receiver = [&d](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    d.receive(req, res, reader);
  };
  for (const char* pattern : {".*"}) {
    server.Get(pattern, handler);
    server.Post(pattern, receiver);
    server.Put(pattern, receiver);
    server.Delete(pattern, receiver);
    server.Patch(pattern, receiver);
    server.Options(pattern, [](const httplib::Request&, httplib::Response& res) {
      sendError(res, 405, "method not allowed");
    });
  }
  // The raw-reply mark belongs to one request; worker threads serve many, so clear it at both ends.
  // A client that waits for leave to send its body (Expect: 100-continue) learns of a refusal before
  // sending it.
  server.set_expect_100_continue_handler([&d](const httplib::Request& req, httplib::Response& res) {
    t_gate = {};
    return d.refuseAnnouncedBody(req, res) ? res.status : 100;
  });
  server.set_pre_routing_handler([&d](const httplib::Request& req, httplib::Response& res) {
    t_rawReply = false;
    t_member.reset();
    t_gate = {};
    if (d.dataFailed.load()) {
      sendError(res, 503, "the stand-in's data could not be read: " + d.dataError);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (d.refuseAnnouncedBody(req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Every reply tells the server's time, as a web server's does: a client refused for its signature's date
  // learns from it that its own clock is off.
  server.set_post_routing_handler([&d](const httplib::Request&, httplib::Response& res) {
    if (!res.has_header("Date")) res.set_header("Date", replyDate(d.now()));
  });
  server.set_logger([&d](const httplib::Request& req, const httplib::Response& res) {
    d.logRequest(req, res);
    if (t_gate.stopReading) stopReading(req);
    t_rawReply = false;
    t_member.reset();
    t_gate = {};
    if (d.guard) d.guard->requestFinished(req.remote_addr, req.remote_port);
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Failures that httplib itself produces (body too large, bad request line) also get a JSON body.
    if (t_rawReply || !res.body.empty()) return;
    const std::string reason = res.status == 413 ? "the body is too large"
                                                 : "request failed with status " + std::to_string(res.status);
    res.set_content(platform::dumpJson(Json{{"Message", reason}}), kJsonType);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    t_rawReply = false;
    sendError(res, 500, "internal error");
  });
  if (d.options.port != 0) {
    d.port = server.bind_to_port("127.0.0.1", d.options.port) ? d.options.port : -1;
  } else {
    d.port = server.bind_to_any_port("127.0.0.1");
  }
  if (d.port <= 0) {
    d.server.reset();
    return fail("cannot bind 127.0.0.1");
  }
  if (https) {
    static_cast<WideBacklog<httplib::SSLServer>&>(server).widenBacklog();
  } else {
    static_cast<WideBacklog<httplib::Server>&>(server).widenBacklog();
  }
  d.guard = std::make_unique<StandinConnectionGuard>(d.port, d.options.requestHeadDeadline, threads);
  d.stopping = false;
  if (background) {
    d.thread = std::thread([&d, &server, file, dataRefused, origin = origin()] {
      std::string why = dataRefused;
      if (why.empty() && d.openStore(file, &why)) {
        d.store.setOrigin(origin, d.options.pictureOrigin);
      } else {
        d.dataError = why.empty() ? "cannot open the stand-in's database" : why;
        d.dataFailed = true;
      }
      {
        std::lock_guard lock(d.listenMutex);
        if (d.stopping) return;
        d.listening = true;
      }
      server.listen_after_bind();
    });
    return true;
  }
  d.store.setOrigin(origin(), d.options.pictureOrigin);
  d.thread = std::thread([&server] { server.listen_after_bind(); });
  // The listening thread reports itself running within a fraction of a millisecond; looked at in steps of
  // 5 ms, an app with its stand-in embedded waited 5-10 ms for it before its first frame.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  if (!server.is_running()) {
    stop();
    return fail("the server did not start");
  }
  return true;
}

void BackendStandin::stop() {
  Impl& d = *impl_;
  if (!d.server) return;
  bool listens = true;
  {
    std::lock_guard lock(d.listenMutex);
    d.stopping = true;
    if (d.options.readDataInBackground) listens = d.listening;
  }
  // A server stopped before it runs would not stop: one that was still reading its data does not listen
  // at all; one that has just begun to listen is waited for.
  if (listens && d.options.readDataInBackground) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!d.server->is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  d.server->stop();
  // A worker holding a kept-alive connection would otherwise wait out the keep-alive time-out for a
  // next request that never comes before the server can end.
  if (d.guard) d.guard->closeIdleConnections();
  if (d.thread.joinable()) d.thread.join();
  d.guard.reset();
  d.server.reset();
  d.store.close();
}

bool BackendStandin::isRunning() const { return impl_->server && impl_->server->is_running(); }
int BackendStandin::port() const { return impl_->port; }
bool BackendStandin::isHttps() const { return !impl_->options.certFile.empty() && !impl_->options.keyFile.empty(); }
std::string BackendStandin::origin() const {
  return std::string(isHttps() ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}
std::string BackendStandin::baseUrl() const { return origin() + impl_->options.basePath; }

std::vector<RecordedRequest> BackendStandin::requests() const { return impl_->recorded->requests(); }
std::size_t BackendStandin::requestCount() const { return impl_->recorded->count(); }
void BackendStandin::clearRequests() { impl_->recorded->clear(); }

std::vector<RecordedPing> BackendStandin::pings() const {
  std::lock_guard lock(impl_->recordMutex);
  return {impl_->pings.begin(), impl_->pings.end()};
}
void BackendStandin::clearPings() {
  std::lock_guard lock(impl_->recordMutex);
  impl_->pings.clear();
  impl_->keptPingBytes = 0;
}
void BackendStandin::scriptPing(const std::string& method, const std::string& path, ScriptedReply reply) {
  std::lock_guard lock(impl_->recordMutex);
  if (reply.times == 0) {
    impl_->pingScripts.erase({method, path});
  } else {
    impl_->pingScripts[{method, path}] = std::move(reply);
  }
  impl_->scriptsChanged();
}

void BackendStandin::script(const std::string& method, const std::string& path, ScriptedReply reply) {
  std::lock_guard lock(impl_->recordMutex);
  if (reply.times == 0) {
    impl_->scripts.erase({method, path});
  } else {
    impl_->scripts[{method, path}] = std::move(reply);
  }
  impl_->scriptsChanged();
}
void BackendStandin::clearScript(const std::string& method, const std::string& path) {
  std::lock_guard lock(impl_->recordMutex);
  impl_->scripts.erase({method, path});
  impl_->scriptsChanged();
}
void BackendStandin::clearScripts() {
  std::lock_guard lock(impl_->recordMutex);
  impl_->scripts.clear();
  impl_->rewrites.clear();
  impl_->scriptsChanged();
}

void BackendStandin::rewriteReplies(const std::string& method, const std::string& prefix,
                                    std::function<std::string(const std::string& body)> rewrite) {
  std::lock_guard lock(impl_->recordMutex);
  if (rewrite) {
    impl_->rewrites[{method, prefix}] = std::move(rewrite);
  } else {
    impl_->rewrites.erase({method, prefix});
  }
  impl_->scriptsChanged();
}

StandinStore& BackendStandin::store() { return impl_->store; }
const StandinOptions& BackendStandin::options() const { return impl_->options; }
const std::string& BackendStandin::apiKey() const { return impl_->apiKey; }
const std::string& BackendStandin::sharedSecret() const { return impl_->sharedSecret; }

std::string BackendStandin::token(const std::string& udid, const std::string& apiKey, const std::string& secret,
                                  const std::string& requestDate) {
  return detail::base64Encode(detail::hmacMd5(udid + "-" + apiKey + "-" + secret, requestDate));
}

std::string BackendStandin::httpDate(std::chrono::system_clock::time_point time) { return detail::httpDate(time); }

std::vector<std::pair<std::string, std::string>> BackendStandin::signedHeaders(
    const std::string& udid, std::chrono::system_clock::time_point time) const {
  const std::string date = httpDate(time);
  return {{"X-Velmo-Api-Key", impl_->apiKey},
          {"X-Velmo-Api-Version", impl_->options.apiVersion},
          {"X-Udid", udid},
          {"X-Request-Date", date},
          {"X-Token", token(udid, impl_->apiKey, impl_->sharedSecret, date)}};
}

std::string BackendStandin::basicAuthorization(const std::string& username, const std::string& password) {
  return "Basic " + detail::base64Encode(username + ":" + password);
}

}  // namespace standin
