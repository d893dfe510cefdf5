#pragma once

// A loopback stand-in for the Velmo back-end: an HTTP(S) server on 127.0.0.1 that speaks the back-end's
// JSON API over its own generated SQLite catalogue of adverts. Tests start it in-process on a free port:
//
//   standin::StandinOptions options;
//   options.apiKey = "test-key";
//   options.sharedSecret = "test-secret";
//   standin::BackendStandin server(options);
//   ASSERT_TRUE(server.start());
//   // base URL for the client: server.baseUrl()  ->  "http://127.0.0.1:<port>/v1/"
//   server.script("GET", "favorites", {.status = 500});   // a scripted fault for one route
//   ... server.requests() ... server.store().mails() ...
//   server.stop();   // also done by the destructor

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

class StandinStore;

// One multipart part as the server received it.
struct RecordedPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string content;  // at most what the options keep of a request (maxRecordedBodyBytes)
  std::size_t bytes = 0;  // the whole content's size
};

// One request as it arrived, before any check.
struct RecordedRequest {
  std::string method;
  std::string path;    // decoded path, base path included ("/v1/favorites")
  std::string query;   // raw query text after "?" ("" when none)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;    // raw body (empty for multipart; see parts), at most maxRecordedBodyBytes of it
  std::size_t bodyBytes = 0;  // the whole body's size
  std::vector<RecordedPart> parts;

  // First value of a header, compared case-insensitively; nullopt when absent.
  std::optional<std::string> header(const std::string& name) const;
  bool hasHeader(const std::string& name) const { return header(name).has_value(); }
};

// A request for another host that reached the stand-in through the client's connect-to routing: a
// tracking ping, a tag-manager dispatch, an ad request, a crash report. Its Host header names the service.
struct RecordedPing : RecordedRequest {
  std::string host;  // the Host header without its port, lower-cased
  // "HOST METHOD PATH[?QUERY] (N bytes)", the line the command-line stand-in prints.
  std::string line() const;
};

enum class Fault {
  None,
  MalformedJson,     // the status with a JSON content type and a body that does not parse
  WrongContentType,  // the body (or "{}") labelled "text/html"
  TruncatedBody,     // Content-Length announces more than is sent, then the connection closes
  SlowBody,          // the body trickles out in small chunks, `chunkInterval` apart
  CloseConnection,   // the connection is closed without any reply
};

// A reply that replaces the stand-in's own handling for one route.
struct ScriptedReply {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::chrono::milliseconds delay{0};           // waited before anything is sent
  Fault fault = Fault::None;
  std::chrono::milliseconds chunkInterval{20};  // SlowBody: pause between chunks
  int times = -1;                               // how many requests it answers; -1 = until cleared
  bool requireSignature = false;                // true: a bad signature still gets the stand-in's 401
  // The stand-in first handles the request as usual (an insert is stored), then this reply replaces its
  // reply: the back-end acted and the client hears something else (a lost reply with CloseConnection).
  bool afterOwnHandling = false;
  // When set, the body is made from the request's body (a reply that depends on what was asked).
  std::function<std::string(const std::string& requestBody)> bodyFor{};
};

// The host of the picture addresses of a stand-in whose clients store them and later meet another run of
// it, on another port (each program's embedded stand-in on one data folder): it names no port and
// resolves nowhere, and a client routes it to the stand-in it runs against.
inline constexpr const char* kPortlessPictureHost = "pictures.standin.invalid";

struct StandinOptions {
  // Folder of the stand-in's own database "standin.sqlite"; empty keeps the data in memory.
  std::filesystem::path dataDir;
  // Master database to take categories, attributes and entries from. Empty: resourcesDir()/velmo.sqlite.
  // When that file is missing or unreadable, a built-in catalogue with the same ids is used.
  std::filesystem::path masterDatabase;
  // Configuration with "apiKey" and "sharedSecret". Empty: resourcesDir()/config.json.
  std::filesystem::path configFile;
  // Take precedence over the configuration file when non-empty.
  std::string apiKey;
  std::string sharedSecret;
  std::string apiVersion = "1.0";
  bool checkSignature = true;
  std::chrono::seconds allowedClockSkew{300};
  // "Now" for the date check; system clock when empty.
  std::function<std::chrono::system_clock::time_point()> clock;
  // "Now" for the adverts' dates: the sample adverts are counted from its day (posted in the weeks before,
  // online until days after it, the expired ones ended before it), a new advert is posted and an
  // activation runs its fresh period from it. System clock when empty; tests give a fixed day so that no
  // result depends on the day they run.
  std::function<std::chrono::system_clock::time_point()> today;
  // Both set: serve HTTPS with this certificate and key (PEM files).
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
  int port = 0;                              // 0 = a free port chosen by the system
  // The origin of the picture addresses ("http://" + kPortlessPictureHost, say); empty: the stand-in's own
  // ("http://127.0.0.1:<port>"). Requests for its host are served as the stand-in's own.
  std::string pictureOrigin;
  std::string basePath = "/v1/";
  // The largest body of a signed request to the API (an upload). Pings for other hosts, unsigned requests
  // and requests outside the API bring 64 KiB at most; a larger body is refused unread, or as soon as it
  // passes its limit when sent in chunks, and kept nowhere.
  std::size_t maxBodyBytes = 24u * 1024u * 1024u;
  int advertCount = 300;                     // adverts generated into an empty database
  std::uint64_t seed = 20150301;             // the generated data depends only on this, the catalogue and
                                             // the day of `today`
  int threads = 64;                          // worker threads (parallel connections served)
  bool startWorkersAsNeeded = false;         // a worker starts when a connection finds none idle (embedded)
  // A connection must deliver a whole request, head and body, within this time (since it opened or
  // since its last reply); while the connections fill every worker, one client keeps at most half of them.
  std::chrono::milliseconds requestHeadDeadline{10000};
  // How long a kept-alive connection may wait for its next request.
  std::chrono::seconds keepAliveTimeout{2};
  // The requests kept for requests(): the latest this many (a long-running stand-in stays flat), each
  // with at most maxRecordedBodyBytes of its body and parts, all of them within maxRecordedBytes (the
  // oldest go first). 0 keeps none: a program whose requests() nobody reads.
  std::size_t maxRecordedRequests = 4096;
  std::size_t maxRecordedBodyBytes = 1024u * 1024u;
  std::size_t maxRecordedBytes = 64u * 1024u * 1024u;
  // The pings kept for pings(): the latest this many (their bodies within 8 MiB in all). 0 keeps none.
  std::size_t maxRecordedPings = 1024;
  // Called on a worker thread for every ping as it arrives (the command-line stand-in prints it).
  std::function<void(const RecordedPing&)> onPing;
  // When set, every request answered is written to this file as one JSON line (StandinRequestLog);
  // the file is started afresh by start().
  std::filesystem::path requestLog;
  // Reads the catalogue and the adverts on the server's own thread once start() has returned, instead of
  // before: requests wait in the listening socket's queue until they are read. For a program that has other
  // work meanwhile (the app, whose stand-in is embedded); if they cannot be read, every request is answered
  // 503 with the reason.
  bool readDataInBackground = false;
  // Reads the adverts when a request first needs them instead of at the start: the counts below a category
  // (the home screen's) are answered from each category's number of active adverts until then, the same
  // numbers. For a program that may end before it searches (the app's embedded stand-in).
  bool readAdvertsAtFirstUse = false;
};

// Members the stand-in knows (passwords are stored only as salted hashes).
struct StandinMemberLogin {
  int id;
  const char* username;
  const char* password;
};
inline constexpr StandinMemberLogin kMemberMax{42, "max", "max-secret"};
inline constexpr StandinMemberLogin kMemberAnna{55, "anna", "anna-secret"};
inline constexpr StandinMemberLogin kMemberAlice{5, "alice", "s3cret"};
inline constexpr StandinMemberLogin kMemberBruno{6, "bruno", "bruno-secret"};

class BackendStandin {
 public:
  explicit BackendStandin(StandinOptions options = {});
  ~BackendStandin();
  BackendStandin(const BackendStandin&) = delete;
  BackendStandin& operator=(const BackendStandin&) = delete;

  // Opens (or generates) the data and starts listening on 127.0.0.1; false with a reason on failure.
  bool start(std::string* error = nullptr);
  // Stops listening, closes the connections that wait idle for a next request (a client's kept-alive
  // ones) at once, and waits for the requests being answered. Safe to call twice.
  void stop();
  bool isRunning() const;

  int port() const;
  bool isHttps() const;
  std::string origin() const;   // "http://127.0.0.1:<port>"
  std::string baseUrl() const;  // origin() + basePath

  // The latest requests (at most options.maxRecordedRequests) in arrival order.
  std::vector<RecordedRequest> requests() const;
  // Every request since the start or the last clearRequests(), also those no longer kept.
  std::size_t requestCount() const;
  void clearRequests();

  // Scripts a reply for METHOD and PATH relative to the base path, without query ("search",
  // "favorites/7", "Members/42/Adverts"). A later script for the same route replaces the earlier one.
  void script(const std::string& method, const std::string& path, ScriptedReply reply);
  void clearScript(const std::string& method, const std::string& path);
  // Clears the rewrites below too.
  void clearScripts();
  // The stand-in answers METHOD and every path that starts with PREFIX (relative to the base path, without
  // query: "advertdetails" takes "advertdetails/4001" too) as usual, and `rewrite` turns the body of its
  // reply into the one sent: a back-end that answers with fields of its own choosing. A later rewrite for
  // the same method and prefix replaces the earlier one; a null one removes it.
  void rewriteReplies(const std::string& method, const std::string& prefix,
                      std::function<std::string(const std::string& body)> rewrite);

  // Requests for other hosts (see RecordedPing), in arrival order; they also appear in requests().
  // Each is answered 200 with an empty body unless scripted or served by a service route below.
  std::vector<RecordedPing> pings() const;
  void clearPings();
  // Scripts the reply to pings with METHOD and absolute PATH ("/track"), whatever their host.
  void scriptPing(const std::string& method, const std::string& path, ScriptedReply reply);

  // The data behind the API, for assertions (mails, feedback, favourites, adverts).
  StandinStore& store();

  const StandinOptions& options() const;
  const std::string& apiKey() const;
  const std::string& sharedSecret() const;

  // Signing helpers, the same computation the client does: base64(HMAC-MD5(udid-apiKey-secret, date)).
  static std::string token(const std::string& udid, const std::string& apiKey, const std::string& secret,
                           const std::string& requestDate);
  static std::string httpDate(std::chrono::system_clock::time_point time);
  // The five signed headers for a request dated `time`.
  std::vector<std::pair<std::string, std::string>> signedHeaders(
      const std::string& udid, std::chrono::system_clock::time_point time) const;
  // "Basic base64(user:password)".
  static std::string basicAuthorization(const std::string& username, const std::string& password);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
