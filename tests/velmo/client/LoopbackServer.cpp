#include "tests/velmo/client/LoopbackServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace clienttest {

namespace {

// Goes through unsigned char so std::tolower never gets a negative value for high bytes; header
// keys are both stored and looked up in this form.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The value of `key="..."` in a header value; found reports whether the key was there.
std::string quotedParameter(const std::string& value, const std::string& key, bool* found = nullptr) {
  const std::string marker = key + "=\"";
  size_t pos = 0;
  while ((pos = value.find(marker, pos)) != std::string::npos) {
    // A match counts only at the start or after a space or ';', so for key "name" the "name="
    // inside `filename="a.txt"` (preceded by 'e') is skipped and the search resumes one byte
    // later.
    if (pos == 0 || value[pos - 1] == ' ' || value[pos - 1] == ';') break;
    ++pos;
  }
  // If no match survives, pos is npos, which gives both found == false and the empty result.
  if (found) *found = pos != std::string::npos;
  if (pos == std::string::npos) return {};
  size_t start = pos + marker.size();
  size_t end = value.find('"', start);
  // Without a closing quote the rest of the value is taken.
  return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  // Names are lowercased on store and lookup, so "X-Token" and "x-token" reach the same entry; a
  // missing header reads as an empty string.
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const { return headers.count(lower(name)) > 0; }

std::string expectedToken(const std::string& udid, const std::string& apiKey, const std::string& secret,
                          const std::string& date) {
  // The HMAC key joins udid, API key and secret with '-' and the request date is the message; udid
  // "u", key "k" and secret "s" give the key "u-k-s".
  const std::string key = udid + "-" + apiKey + "-" + secret;
  unsigned char mac[16];
  size_t length = 0;
  EVP_Q_mac(nullptr, "HMAC", nullptr, "MD5", nullptr, key.data(), key.size(),
            reinterpret_cast<const unsigned char*>(date.data()), date.size(), mac, sizeof mac, &length);
  // MD5 yields 16 bytes, base64 of 16 bytes is 24 characters, and EVP_EncodeBlock adds a
  // terminating NUL, hence 25.
  unsigned char text[25];
  EVP_EncodeBlock(text, mac, 16);
  return reinterpret_cast<const char*>(text);
}

std::vector<RecordedPart> parseMultipart(const std::string& contentType, const std::string& body) {
  std::vector<RecordedPart> parts;
  const std::string marker = "boundary=";
  size_t at = contentType.find(marker);
  if (at == std::string::npos) return parts;
  std::string boundary = contentType.substr(at + marker.size());
  // The boundary runs to the end of the header; a quoted one such as `boundary="abc"` is cut to
  // abc between the quotes.
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  const std::string delimiter = "--" + boundary;
  size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;  // closing delimiter
    pos += 2;                                    // CRLF after the delimiter
    // Part headers end at the first blank line; a part without one ends the parse.
    size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string::npos) break;
    RecordedPart part;
    size_t line = pos;
    while (line < headersEnd) {
      size_t lineEnd = body.find("\r\n", line);
      // The last header line ends at headersEnd itself rather than at a CRLF of its own, so
      // lineEnd is clamped there.
      if (lineEnd == std::string::npos || lineEnd > headersEnd) lineEnd = headersEnd;
      std::string text = body.substr(line, lineEnd - line);
      size_t colon = text.find(':');
      if (colon != std::string::npos) {
        std::string name = lower(text.substr(0, colon));
        std::string value = text.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-disposition") {
          part.disposition = value;
          part.name = quotedParameter(value, "name");
          part.fileName = quotedParameter(value, "filename", &part.hasFileName);
        } else if (name == "content-type") {
          part.contentType = value;
        }
      }
      line = lineEnd + 2;
    }
    size_t contentStart = headersEnd + 4;
    // Content stops before the CRLF that precedes the next delimiter, so that CRLF is not part of
    // it; a part with no following delimiter is dropped.
    size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string::npos) break;
    part.content = body.substr(contentStart, next - contentStart);
    parts.push_back(std::move(part));
    // Skipping the CRLF makes the loop's delimiter step land just past the next delimiter.
    pos = next + 2;
  }
  return parts;
}

LoopbackServer::LoopbackServer(std::string sharedSecret) : secret_(std::move(sharedSecret)) {
  server_.set_tcp_nodelay(true);
  // One request per connection: a kept-alive connection would hold up stop() for its idle time-out.
  server_.set_keep_alive_max_count(1);
  // Every route answers through this: record first, then a 401 JSON error only for
  // /v1/unauthorized, otherwise 200 with "[]" for /v1/categories and "{}" for any other path.
  auto answer = [this](const httplib::Request& req, httplib::Response& res, const std::string& body) {
    record(req, body);
    if (req.path == "/v1/unauthorized") {
      res.status = 401;
      res.set_content(R"({"Message":"Authorization has been denied"})", "application/json; charset=utf-8");
      return;
    }
    res.set_content(req.path == "/v1/categories" ? "[]" : "{}", "application/json; charset=utf-8");
  };
  auto plain = [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, req.body); };
  // Bodies are read raw so that multipart uploads can be checked byte for byte, in part order.
  auto raw = [answer](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    // Chunks are appended in arrival order; returning true keeps the reader going until the body
    // ends.
    reader([&](const char* data, size_t length) {
      body.append(data, length);
      return true;
    });
    answer(req, res, body);
  };
  server_.Get(".*", plain);
  server_.Delete(".*", plain);
  server_.Post(".*", raw);
  server_.Put(".*", raw);
  // The OS picks the port. Listening starts on a separate thread after the bind, so port_ and
  // baseUrl() are usable as soon as the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

LoopbackServer::~LoopbackServer() {
  // stop() comes before join because listen_after_bind blocks until the server is stopped.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

// Every base URL ends in /v1/, matching the paths the handlers compare against.
std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/"; }

void LoopbackServer::record(const httplib::Request& req, const std::string& body) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& [k, v] : req.params) r.params.emplace(k, v);
  for (const auto& [k, v] : req.headers) r.headers.emplace(lower(k), v);
  r.body = body;
  // The token is compared only when all four signed headers are present; otherwise tokenValid
  // keeps its default.
  r.signedHeadersPresent = r.hasHeader("X-Velmo-Api-Key") && r.hasHeader("X-Udid") &&
                           r.hasHeader("X-Request-Date") && r.hasHeader("X-Token");
  if (r.signedHeadersPresent)
    r.tokenValid = r.header("X-Token") == expectedToken(r.header("X-Udid"), r.header("X-Velmo-Api-Key"), secret_,
                                                        r.header("X-Request-Date"));
  // Copying and the HMAC run outside the lock; only the append is guarded, since handlers may run
  // on server threads while a test reads.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can iterate while new requests arrive.
  return requests_;
}

RecordedRequest LoopbackServer::last() const {
  std::lock_guard lock(mutex_);
  // An empty log yields a default RecordedRequest rather than an error.
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

size_t LoopbackServer::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

}  // namespace clienttest
