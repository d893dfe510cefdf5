/*
 * Runs an httplib server on its own thread that records each request, body or multipart parts
 * included, and answers 401 for "/v1/unauthorized", "[]" for "/v1/categories" and "{}" for
 * anything else. Recording recomputes the signature token independently of the client and stores
 * the verdict with the request. Handler threads append under the mutex while test code reads
 * copies. The constructor returns only once the listener runs, so the destructor's stop() always
 * reaches it.
 */
#include "tests/support/backend/LoopbackServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <nlohmann/json.hpp>

#include "tests/support/Patience.h"

namespace clienttest {

namespace {

// Header names are stored lower-cased, and lookups lower-case the asked name too, so matching
// ignores case.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const { return headers.count(lower(name)) > 0; }

std::string expectedToken(const std::string& udid, const std::string& apiKey, const std::string& secret,
                          const std::string& date) {
  // The HMAC key joins device id, API key and secret with dashes; the message is the request date,
  // and the digest is MD5.
  const std::string key = udid + "-" + apiKey + "-" + secret;
  unsigned char mac[16];
  size_t length = 0;
  EVP_Q_mac(nullptr, "HMAC", nullptr, "MD5", nullptr, key.data(), key.size(),
            reinterpret_cast<const unsigned char*>(date.data()), date.size(), mac, sizeof mac, &length);
  // A 16-byte MAC encodes to 24 base64 characters, plus the terminating NUL EVP_EncodeBlock
  // writes.
  unsigned char text[25];
  EVP_EncodeBlock(text, mac, 16);
  return reinterpret_cast<const char*>(text);
}

LoopbackServer::LoopbackServer(std::string sharedSecret) : secret_(std::move(sharedSecret)) {
  // No Nagle delay, so small replies go out at once.
  server_.set_tcp_nodelay(true);
  // One request per connection: a kept-alive connection would hold up stop() for its idle time-out.
  server_.set_keep_alive_max_count(1);
  auto answer = [this](const httplib::Request& req, httplib::Response& res, const std::string& body,
                       std::vector<RecordedPart> parts) {
    record(req, body, std::move(parts));
    if (req.path == "/v1/unauthorized") {
      res.status = 401;
      res.set_content(R"({"Message":"Authorization has been denied"})", "application/json; charset=utf-8");
      return;
    }
    res.set_content(req.path == "/v1/categories" ? "[]" : "{}", "application/json; charset=utf-8");
  };
  // GET and DELETE take the body httplib already read; POST and PUT go through the reader below.
  auto plain = [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, req.body, {}); };
  // Bodies are read through a content reader so that multipart parts keep their order.
  auto raw = [answer](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    std::vector<RecordedPart> parts;
    if (req.is_multipart_form_data()) {
      // The header callback opens a new part and the data callback appends to the most recent one,
      // so each part gets only its own bytes.
      reader(
          [&](const httplib::MultipartFormData& header) {
            parts.push_back({header.name, header.filename, header.content_type, {}});
            return true;
          },
          [&](const char* data, size_t length) {
            parts.back().content.append(data, length);
            return true;
          });
    } else {
      reader([&](const char* data, size_t length) {
        body.append(data, length);
        return true;
      });
    }
    answer(req, res, body, std::move(parts));
  };
  server_.Get(".*", plain);
  server_.Delete(".*", plain);
  server_.Post(".*", raw);
  server_.Put(".*", raw);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the listener runs would be lost and leave the thread in accept() for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  // Checked every millisecond for up to kPatienceSeconds.
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/"; }

void LoopbackServer::record(const httplib::Request& req, const std::string& body, std::vector<RecordedPart> parts) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& [k, v] : req.params) r.params.emplace(k, v);
  for (const auto& [k, v] : req.headers) r.headers.emplace(lower(k), v);
  r.body = body;
  r.parts = std::move(parts);
  // The token is compared only when all four headers arrived; otherwise tokenValid stays false.
  r.signedHeadersPresent = r.hasHeader("X-Velmo-Api-Key") && r.hasHeader("X-Udid") &&
                           r.hasHeader("X-Request-Date") && r.hasHeader("X-Token");
  if (r.signedHeadersPresent)
    r.tokenValid = r.header("X-Token") == expectedToken(r.header("X-Udid"), r.header("X-Velmo-Api-Key"), secret_,
                                                        r.header("X-Request-Date"));
  // Only the append is locked; parsing and the HMAC run outside it.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  // A copy, so a test can walk it while handler threads keep appending.
  return requests_;
}

RecordedRequest LoopbackServer::last() const {
  std::lock_guard lock(mutex_);
  // On no request yet, an empty RecordedRequest with empty method and path.
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

size_t LoopbackServer::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

}  // namespace clienttest
