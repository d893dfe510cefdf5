#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BoxedJson.h"

namespace platform::http {

// Header names compare without regard to case, as HTTP wants.
struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};
using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// The error domain of every failure made by the HTTP layer.
inline constexpr const char* kHttpErrorDomain = "platform.http";

// Error codes of the HTTP layer; the values are the customary URL-system codes so that callers
// can map them (for example -1001 is the time-out that becomes status 504).
enum HttpErrorCode : int {
  kHttpErrorUnknown = -1,
  kHttpErrorCancelled = -999,
  kHttpErrorBadURL = -1000,
  kHttpErrorTimedOut = -1001,
  kHttpErrorUnsupportedURL = -1002,
  kHttpErrorCannotFindHost = -1003,
  kHttpErrorCannotConnectToHost = -1004,
  kHttpErrorNetworkConnectionLost = -1005,
  kHttpErrorBadServerResponse = -1011,
  kHttpErrorCannotDecodeContentData = -1016,
  kHttpErrorCannotParseResponse = -1017,
  kHttpErrorDataLengthExceedsMaximum = -1103,
  kHttpErrorSecureConnectionFailed = -1200,
  kHttpErrorServerCertificateUntrusted = -1202,
};

// A failure as a value: domain, code, a human-readable description and a JSON object of extras.
struct HttpError {
  std::string domain = kHttpErrorDomain;
  int code = kHttpErrorUnknown;
  std::string localizedDescription;
  platform::BoxedJson userInfo;

  static HttpError make(int code, std::string description);
};

enum class CachePolicy {
  UseProtocolDefault,
  // No locally cached reply may answer the request. The layer keeps no reply cache, so this
  // only documents the caller's intent.
  ReloadIgnoringLocalCache,
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute
  HeaderMap headers;
  std::string body;  // sent when not empty

  // Idle time-out: the request fails with kHttpErrorTimedOut when no byte was sent or received for
  // this many seconds (also while connecting or waiting for the first byte). 0 disables it.
  double timeoutInterval = 60;
  // Overall limit: the request fails with kHttpErrorTimedOut when it has not ended this many seconds
  // after the session took it, however steadily bytes come (a reply trickled a byte at a time never
  // trips the idle time-out). 0 disables it.
  double deadline = 0;
  // Upper bound for establishing the connection (TCP and TLS); 0 leaves it to the idle time-out.
  double connectTimeout = 0;
  CachePolicy cachePolicy = CachePolicy::UseProtocolDefault;
  // Extra CA bundle (PEM) to trust besides the system's, e.g. a test CA. Peers are always verified.
  std::string caInfoPath;
  // "host:port" to connect to instead of the URL's host and port, while the URL, the Host header and
  // the TLS name check stay the URL's (libcurl's CONNECT_TO). Pings keep their real URLs this way and
  // still reach a local stand-in. Empty: the URL's own host.
  std::string connectTo;
  // The most bytes of reply body accepted, counted after decoding: a larger (or endless) body stops the
  // transfer with kHttpErrorDataLengthExceedsMaximum. Far above the largest real reply.
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
  static constexpr std::size_t kDefaultMaxResponseBytes = 32u * 1024u * 1024u;
  // Nothing on screen waits for it (an analytics ping): HttpSession::foregroundCount() leaves it out.
  bool background = false;
  // The server ends in the same state whether this request reaches it once or twice: a read, whatever its
  // method (a search is a POST for its body), or a write the server acts on once however often it comes
  // (an insert carrying an "Idempotency-Key"). Set where the request is described, never guessed from the
  // method. Only such a request may go out on a kept-alive connection, and when that connection ends under
  // it (the server idled it out just as the request went, or cut it in the middle of the reply), it is sent
  // once more on a new one. Any other request goes out on a new connection of its own, which no idle limit has closed, and
  // is sent once: when its reply is lost the server may have acted on it, so the failure
  // (kHttpErrorNetworkConnectionLost) reaches the caller, who decides.
  bool repeatable = false;
};

struct HttpResponse {
  int status = 0;  // 0 when no reply arrived
  HeaderMap headers;
  std::string body;                // decoded (gzip and deflate are undone)
  std::string url;                 // the URL that answered (redirects are never followed: a 3xx is the reply)
  std::optional<HttpError> error;  // transport-level failure (time-out, cancelled, no connection...)

  // The "Content-Type" without parameters, lower-cased ("application/json").
  std::string mimeType() const;
};

// "GET" -> "OK" etc.; an empty text for unknown codes.
std::string localizedStringForStatusCode(int status);

// What a log line says after the reply's status: the status's text for a transfer that ended well, else
// how it ended and why ("timed out: ...", "failed: ...", "cancelled"), whatever part of a reply came first.
std::string outcomeText(const HttpResponse& response);

}  // namespace platform::http
