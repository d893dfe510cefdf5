#pragma once

// Shared fixture: a stand-in on a free loopback port with known keys and a fixed clock, and a plain
// cpp-httplib client that signs requests itself (independently of the app's client code).

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/Patience.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace standin::testing {

using Json = nlohmann::json;

inline const std::string kUdid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
inline const std::string kApiKey = "test-key";
inline const std::string kSecret = "test-secret";
// 2015-03-01 09:05:00 GMT
inline std::chrono::system_clock::time_point fixedNow() { return std::chrono::system_clock::from_time_t(1425200700); }
// The day the sample adverts' dates count from: 2026-03-02 10:00:00 GMT.
inline std::chrono::system_clock::time_point fixedToday() { return std::chrono::system_clock::from_time_t(1772445600); }

struct Reply {
  int status = 0;  // 0: no reply at all
  std::string body;
  std::string contentType;
  // Parses without exceptions: an empty or non-JSON body gives a discarded value rather than
  // throwing.
  Json json() const { return Json::parse(body, nullptr, false); }
};

struct Credentials {
  std::string username;
  std::string password;
};

// The clock is fixedNow, so signatures dated fixedNow pass, and sample dates count from
// fixedToday. With 300 s of skew, a date 299 s off passes and one 301 s off is refused.
inline StandinOptions testOptions() {
  StandinOptions options;
  options.apiKey = kApiKey;
  options.sharedSecret = kSecret;
  options.clock = fixedNow;
  options.today = fixedToday;
  options.allowedClockSkew = std::chrono::seconds(300);
  options.masterDatabase = "/nonexistent/velmo.sqlite";  // the built-in catalogue: same ids, no build dependency
  return options;
}

// A plain client's time-outs as guards against a hang, not limits: a reply ends the wait, and under a
// sanitizer on a loaded machine one request can take seconds (httplib reads for 5 s by default).
inline void bePatient(httplib::Client& client) {
  const auto patience = std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
  client.set_connection_timeout(patience);
  client.set_read_timeout(patience);
  client.set_write_timeout(patience);
}

// A test-side client on one loopback port. Its headers are rebuilt on each request from its
// settings, so a setter affects the next request onward.
class Client {
 public:
  explicit Client(int port) : client_("127.0.0.1", port) {
    client_.set_tcp_nodelay(true);
    bePatient(client_);
  }

  void setSigned(bool on) { signed_ = on; }
  void setDate(std::chrono::system_clock::time_point date) { date_ = date; }
  void setSecret(const std::string& secret) { secret_ = secret; }
  void setCredentials(std::optional<Credentials> credentials) { credentials_ = std::move(credentials); }
  httplib::Client& raw() { return client_; }

  httplib::Headers headers() const {
    httplib::Headers h;
    h.emplace("Accept", "application/json; charset=utf-8");
    if (signed_) {
      const std::string date = BackendStandin::httpDate(date_);
      h.emplace("X-Velmo-Api-Key", kApiKey);
      h.emplace("X-Velmo-Api-Version", "1.0");
      h.emplace("X-Udid", kUdid);
      h.emplace("X-Request-Date", date);
      h.emplace("X-Token", BackendStandin::token(kUdid, kApiKey, secret_, date));
    }
    // Credentials are added as a Basic Authorization header whether or not signing is on, so an
    // unsigned client can still send them.
    if (credentials_) h.emplace("Authorization", BackendStandin::basicAuthorization(credentials_->username, credentials_->password));
    return h;
  }

  Reply send(const std::string& method, const std::string& path, const std::string& body = {},
             const std::string& contentType = "application/json; charset=utf-8") {
    // Starts as a failed result, so a method not listed below leaves it failed and the reply keeps
    // status 0.
    httplib::Result result(nullptr, httplib::Error::Unknown);
    const auto h = headers();
    if (method == "GET") result = client_.Get(path.c_str(), h);
    else if (method == "POST") result = client_.Post(path.c_str(), h, body, contentType.c_str());
    else if (method == "PUT") result = client_.Put(path.c_str(), h, body, contentType.c_str());
    else if (method == "DELETE") result = body.empty() ? client_.Delete(path.c_str(), h)
                                                       : client_.Delete(path.c_str(), h, body, contentType.c_str());
    else if (method == "PATCH") result = client_.Patch(path.c_str(), h, body, contentType.c_str());
    Reply reply;
    // No reply at all: status stays 0, and body and content type stay empty.
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    return reply;
  }
  Reply get(const std::string& path) { return send("GET", path); }
  // The body is serialised compactly and sent with the default JSON content type.
  Reply post(const std::string& path, const Json& body) { return send("POST", path, body.dump()); }

 private:
  httplib::Client client_;
  bool signed_ = true;
  std::chrono::system_clock::time_point date_ = fixedNow();
  std::string secret_ = kSecret;
  std::optional<Credentials> credentials_;
};

class StandinTest : public ::testing::Test {
 protected:
  // Every test starts with a server on the default options and a client for it.
  void SetUp() override { startWith(testOptions()); }
  void TearDown() override {
    // The client is dropped before the server stops, here and in startWith alike.
    client_.reset();
    if (server_) server_->stop();
  }

  void startWith(StandinOptions options) {
    client_.reset();
    if (server_) server_->stop();
    server_ = std::make_unique<BackendStandin>(std::move(options));
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    client_ = std::make_unique<Client>(server_->port());
  }

  Client& client() { return *client_; }
  // Returns a signed client that also sends the login's username and password as Basic
  // credentials.
  Client memberClient(const StandinMemberLogin& login) {
    Client c(server_->port());
    c.setCredentials(Credentials{login.username, login.password});
    return c;
  }
  BackendStandin& server() { return *server_; }
  StandinStore& store() { return server_->store(); }

  std::unique_ptr<BackendStandin> server_;
  std::unique_ptr<Client> client_;
};

}  // namespace standin::testing
