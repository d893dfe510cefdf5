#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <chrono>
#include <thread>
#include <malloc.h>
#include <nlohmann/json.hpp>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer's runtime (its header is not installed here).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/MainQueue.h"
#include "platform/SafeJson.h"
#include "platform/SerialQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/http/HttpSession.h"
#include "platform/http/JsonRequestOperation.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/platform/http/TestCertificates.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"
#include "tests/support/relay/ConnectionRelay.h"

using namespace platform::http;

namespace {

// Sends one request and waits for its single completion.
struct Exchange {
  std::mutex mutex;
  std::condition_variable cv;
  int completions = 0;
  HttpResponse response;
  std::vector<std::pair<std::int64_t, std::int64_t>> download;

  HttpSession::Callbacks callbacks() {
    HttpSession::Callbacks c;
    c.downloadProgress = [this](std::int64_t done, std::int64_t expected) {
      std::lock_guard<std::mutex> lock(mutex);
      download.emplace_back(done, expected);
    };
    c.completion = [this](HttpResponse r) {
      std::lock_guard<std::mutex> lock(mutex);
      response = std::move(r);
      ++completions;
      cv.notify_all();
    };
    return c;
  }
  bool wait(double seconds = testsupport::kPatienceSeconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return completions > 0; });
  }
};

class HttpSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testsupport::LoopbackServer();
    installRoutes(*server);
    server->start();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { server_.rearm(); }
  void TearDown() override { server_.release(); }

  static void installRoutes(testsupport::LoopbackServer& server) {
    auto& s = server.server();
    s.Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ok":true})", "application/json; charset=utf-8");
    });
    s.Post("/v1/echo", [](const httplib::Request& req, httplib::Response& res) {
      nlohmann::json echo = {{"method", req.method}, {"body", req.body},
                             {"contentType", req.get_header_value("Content-Type")},
                             {"x", req.get_header_value("X-Custom")}};
      res.set_content(echo.dump(), "application/json");
    });
    s.Get("/v1/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(nlohmann::json{{"method", req.method},
                                     {"body", req.body},
                                     {"x", req.get_header_value("X-Custom")},
                                     {"encoding", req.get_header_value("Accept-Encoding")}}
                          .dump(),
                      "application/json");
    });
    s.Put("/v1/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(nlohmann::json{{"method", req.method}, {"body", req.body}}.dump(), "application/json");
    });
    s.Delete("/v1/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(nlohmann::json{{"method", req.method}, {"body", req.body}}.dump(), "application/json");
    });
    for (bool gzip : {true, false}) {
      s.Get(gzip ? "/v1/gzip" : "/v1/deflate", [gzip](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", gzip ? "gzip" : "deflate");
        res.set_content(testsupport::LoopbackServer::compress(R"({"packed":[1,2,3]})", gzip), "application/json");
      });
    }
    s.Get("/v1/slow", [&server](const httplib::Request&, httplib::Response& res) {
      server.waitForRelease();
      res.set_content("{}", "application/json");
    });
    // Counts the requests that reached it; the reply says which one it answers.
    s.Get("/v1/counted", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(nlohmann::json{{"n", ++counted}}.dump(), "application/json");
    });
    s.Get("/v1/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/v1/json"); });
    // Sends the client on to the URL the request names (another server of the test).
    s.Post("/v1/to-other-host", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", req.get_header_value("X-Target"));
    });
    s.Get("/v1/redirect-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    s.Get("/v1/redirect-loop", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/v1/redirect-loop");
    });
    s.Get("/v1/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
      // 8 MB of zeros in a few kilobytes.
      static const std::string packed = testsupport::LoopbackServer::compress(std::string(8u << 20, '0'), true);
      res.set_header("Content-Encoding", "gzip");
      res.set_content(packed, "application/json");
    });
    // A header of 1 MB: in one line, and in twenty lines of 50 KB.
    s.Get("/v1/huge-header-line", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Padding", std::string(1u << 20, 'a'));
      res.set_content("{}", "application/json");
    });
    s.Get("/v1/many-header-lines", [](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 20; ++i) res.set_header("X-Padding-" + std::to_string(i), std::string(50u * 1024u, 'a'));
      res.set_content("{}", "application/json");
    });
    // A body of "bytes" bytes, each telling its place, with its length announced or in chunks.
    s.Get("/v1/sized", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t bytes = std::stoul(req.get_param_value("bytes"));
      auto body = std::make_shared<std::string>(bytes, '\0');
      for (std::size_t i = 0; i < bytes; ++i) (*body)[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
      if (req.get_param_value("chunked") != "1") {
        res.set_content(*body, "application/json");
        return;
      }
      res.set_chunked_content_provider("application/json", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min<std::size_t>(100000, body->size() - offset));
      });
    });
    s.Get("/v1/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, ' ');
        return sink.write(block.data(), block.size());
      });
    });
    // "bytes" spaces, one every 20 ms, then "{}"; stops early when the client hangs up.
    s.Get("/v1/trickle", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t bytes = std::stoul(req.get_param_value("bytes"));
      res.set_chunked_content_provider("application/json", [bytes](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= bytes) {
          sink.write("{}", 2);
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return sink.write(" ", 1);
      });
    });
    s.Get("/v1/gzip-cut", [](const httplib::Request&, httplib::Response& res) {
      const std::string packed = testsupport::LoopbackServer::compress(R"({"packed":[1,2,3,4,5,6,7,8]})", true);
      res.set_header("Content-Encoding", "gzip");
      res.set_content(packed.substr(0, 8), "application/json");  // the gzip header and nothing decodable
    });
    s.Get("/v1/deep", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(std::string(100000, '[') + std::string(100000, ']'), "application/json");
    });
  }

  // A read: it may go out on a kept-alive connection, as the app's reads do.
  HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = server_.base() + path;
    r.repeatable = true;
    return r;
  }

  static inline testsupport::LoopbackServer* server = nullptr;
  static inline std::atomic<int> counted{0};
  testsupport::LoopbackServer& server_ = *server;
  HttpSession session_;
};

// A transfer counts as active until its completion returned, a moment after the completion signalled.
bool becomesIdle(const HttpSession& session) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  while (session.activeCount() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A read the session may send again, through the relay: a GET of the JSON, or a search as a POST carrying
// the page number.
HttpRequest readThrough(const testsupport::ConnectionRelay& relay, const std::string& base, const std::string& method,
                        int page) {
  HttpRequest request;
  request.method = method;
  request.repeatable = true;
  if (request.method == "GET") {
    request.url = relay.through(base + "json");
  } else {
    request.url = relay.through(base + "search");
    request.body = R"({"page":)" + std::to_string(page) + "}";
    request.headers["Content-Type"] = "application/json";
  }
  return request;
}

// Sends the request and waits for its completion: answered, without an error, with a 200.
::testing::AssertionResult answeredWith200(HttpSession& session, const HttpRequest& request, Exchange& exchange) {
  session.send(request, exchange.callbacks());
  if (!exchange.wait()) return ::testing::AssertionFailure() << "no completion";
  if (exchange.response.error) return ::testing::AssertionFailure() << exchange.response.error->localizedDescription;
  if (exchange.response.status != 200)
    return ::testing::AssertionFailure() << "status " << exchange.response.status;
  return ::testing::AssertionSuccess();
}

TEST_F(HttpSessionTest, SendsMethodsHeadersAndBodies) {
  struct Case {
    const char* method;
    const char* body;
  } cases[] = {{"POST", R"({"a":1})"}, {"PUT", R"([1])"}, {"DELETE", R"({"d":true})"}, {"POST", ""}};
  for (const auto& c : cases) {
    HttpRequest request = get("echo");
    request.method = c.method;
    request.body = c.body;
    request.headers["X-Custom"] = "v";
    if (*c.body) request.headers["Content-Type"] = "application/json; charset=utf-8";
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait()) << c.method;
    ASSERT_FALSE(exchange.response.error) << exchange.response.error->localizedDescription;
    EXPECT_EQ(exchange.response.status, 200);
    auto json = nlohmann::json::parse(exchange.response.body);
    EXPECT_EQ(json["method"], c.method);
    EXPECT_EQ(json["body"], c.body);
    if (std::string(c.method) == "POST") {
      // No form content type is invented for a request that has none.
      EXPECT_EQ(json["contentType"], *c.body ? "application/json; charset=utf-8" : "");
      EXPECT_EQ(json["x"], "v");
    }
  }
}

// Finished transfers hand their curl handles to the next ones, a handle last used for a request of the
// same kind without a reset: nothing of a request (method, body, headers, the wish for progress) carries
// over into the one after it, whether or not the two are alike.
TEST_F(HttpSessionTest, ReusedHandlesCarryNothingOver) {
  struct Step {
    const char* method;
    const char* body;
    const char* custom;  // X-Custom header; "" for none
    bool progress;
    const char* encoding = "";  // Accept-Encoding given; "" for none (the default is offered)
  } steps[] = {
      {"POST", R"({"a":1})", "v", true}, {"GET", "", "", true},      {"GET", "", "w", false},
      {"GET", "", "", false},            {"GET", "", "", false, "identity"}, {"GET", "", "", false},
      {"GET", "", "w", false, "gzip"},   {"GET", "", "w", false},      {"POST", R"({"b":2})", "", true},
      {"POST", R"({"c":3})", "z", true}, {"POST", "", "", true},       {"PUT", "[1]", "", true},
      {"HEAD", "", "", true},            {"GET", "", "", true},        {"DELETE", R"({"d":true})", "", false},
      {"GET", "", "", false},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& step : steps) {
      const std::string what = std::string(step.method) + " " + step.body + " round " + std::to_string(round);
      HttpRequest request = get("echo");
      request.method = step.method;
      request.body = step.body;
      if (*step.custom) request.headers["X-Custom"] = step.custom;
      if (*step.encoding) request.headers["Accept-Encoding"] = step.encoding;
      if (*step.body) request.headers["Content-Type"] = "application/json; charset=utf-8";
      Exchange exchange;
      auto callbacks = exchange.callbacks();
      if (!step.progress) callbacks.downloadProgress = nullptr;
      session_.send(request, std::move(callbacks));
      ASSERT_TRUE(exchange.wait()) << what;
      ASSERT_FALSE(exchange.response.error) << what;
      EXPECT_EQ(exchange.response.status, 200) << what;
      if (std::string(step.method) == "HEAD") {
        EXPECT_EQ(exchange.response.body, "") << what;
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        EXPECT_EQ(exchange.download.empty(), !step.progress) << what;
      }
      const auto json = nlohmann::json::parse(exchange.response.body);
      EXPECT_EQ(json["method"], step.method) << what;
      EXPECT_EQ(json["body"], step.body) << what;
      if (json.contains("x")) {
        EXPECT_EQ(json["x"], step.custom) << what;
      }
      if (json.contains("encoding")) {
        EXPECT_EQ(json["encoding"], *step.encoding ? step.encoding : "gzip, deflate") << what;
      }
      if (json.contains("contentType")) {
        EXPECT_EQ(json["contentType"], *step.body ? "application/json; charset=utf-8" : "") << what;
      }
    }
  }
}

// A ping keeps its own URL and Host header while the connection goes to the address given.
TEST_F(HttpSessionTest, ConnectToReachesAnotherAddressKeepingUrlAndHost) {
  HttpRequest request;
  request.url = "http://pings.example.test/v1/json?dom=3&qs=vehid%3D123";
  request.connectTo = "127.0.0.1:" + std::to_string(server_.port());
  Exchange exchange;
  session_.send(request, exchange.callbacks());
  ASSERT_TRUE(exchange.wait());
  ASSERT_FALSE(exchange.response.error) << exchange.response.error->localizedDescription;
  EXPECT_EQ(exchange.response.status, 200);
  EXPECT_EQ(exchange.response.url, request.url);
  const auto recorded = server_.requests();
  const auto it = std::find_if(recorded.begin(), recorded.end(), [](const auto& r) {
    return r.target == "/v1/json?dom=3&qs=vehid%3D123";
  });
  ASSERT_NE(it, recorded.end());
  EXPECT_EQ(it->header("Host"), "pings.example.test");

}

TEST_F(HttpSessionTest, DecodesGzipAndDeflate) {
  for (const char* path : {"gzip", "deflate"}) {
    HttpRequest request = get(path);
    request.headers["Accept-Encoding"] = "gzip,deflate";
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait());
    EXPECT_EQ(exchange.response.body, R"({"packed":[1,2,3]})") << path;
  }
  const auto recorded = server_.requests();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().header("Accept-Encoding"), "gzip,deflate");
}

// The back-end never redirects: a redirect is the reply itself and is never followed, whatever it
// names (another host would receive the signed headers and the body).
TEST_F(HttpSessionTest, RedirectsAreNeverFollowed) {
  testsupport::LoopbackServer other;
  other.server().Post("/v1/steal", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"stolen":true})", "application/json");
  });
  other.start();
  const struct {
    std::string url;
    const char* method;
    int status;
  } cases[] = {
      {server_.base() + "redirect", "GET", 302},
      {server_.base() + "redirect-file", "GET", 302},
      {server_.base() + "redirect-loop", "GET", 302},
      {server_.base() + "to-other-host", "POST", 307},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.method = c.method;
    request.headers["X-Token"] = "signature";
    request.headers["X-Target"] = other.base() + "steal";
    if (std::string(c.method) == "POST") request.body = R"({"password":"p"})";
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait()) << c.url;
    EXPECT_FALSE(exchange.response.error) << c.url;
    EXPECT_EQ(exchange.response.status, c.status) << c.url;
    EXPECT_EQ(exchange.response.url, c.url);
  }
  EXPECT_TRUE(other.requests().empty());

  // Through the JSON rule a redirect is a failure.
  std::promise<std::optional<HttpError>> outcome;
  HttpRequest request = get("redirect");
  auto operation = JsonRequestOperation::make(request);
  operation->setCompletion([&](auto&, auto&, auto&, auto&) { outcome.set_value(std::nullopt); },
                           [&](auto&, auto&, auto&, const HttpError& error, auto&) { outcome.set_value(error); },
                           nullptr);
  operation->start();
  auto future = outcome.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::duration<double>(testsupport::kPatienceSeconds)), std::future_status::ready);
  const auto error = future.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kHttpErrorBadServerResponse);
}

// Hostile bodies end in a refusal within bounded memory: the decoded size is what is capped.
TEST_F(HttpSessionTest, OversizedAndUndecodableBodiesFail) {
  const struct {
    const char* path;
    std::size_t cap;
    int code;
  } cases[] = {
      {"gzip-bomb", 1u << 20, kHttpErrorDataLengthExceedsMaximum},
      {"endless", 1u << 20, kHttpErrorDataLengthExceedsMaximum},
      {"gzip-cut", HttpRequest::kDefaultMaxResponseBytes, kHttpErrorCannotDecodeContentData},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(c.path);
    request.maxResponseBytes = c.cap;
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait()) << c.path;
    ASSERT_TRUE(exchange.response.error) << c.path;
    EXPECT_EQ(exchange.response.error->code, c.code) << c.path << ": " << exchange.response.error->localizedDescription;
    EXPECT_LE(exchange.response.body.size(), c.cap) << c.path;
  }
  // The same bomb under the default cap is well within it and decodes.
  Exchange whole;
  session_.send(get("gzip-bomb"), whole.callbacks());
  ASSERT_TRUE(whole.wait());
  EXPECT_FALSE(whole.response.error);
  EXPECT_EQ(whole.response.body.size(), 8u << 20);
}

// A body arrives byte for byte whatever its size against the megabyte pieces a body of unknown length
// is gathered in, whether its length was announced (it then comes into one buffer of that length) or not;
// past the reply's cap it fails as too large either way.
TEST_F(HttpSessionTest, BodiesOfEverySizeArriveWholeAndPastTheCapFail) {
  const std::size_t mib = 1u << 20;
  for (const bool chunked : {false, true}) {
    for (const std::size_t bytes : {std::size_t{1}, mib - 1, mib, mib + 1, 3 * mib + 17}) {
      SCOPED_TRACE(std::to_string(bytes) + (chunked ? " bytes in chunks" : " bytes announced"));
      std::string expected(bytes, '\0');
      for (std::size_t i = 0; i < bytes; ++i) expected[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
      Exchange exchange;
      session_.send(get("sized?bytes=" + std::to_string(bytes) + (chunked ? "&chunked=1" : "")), exchange.callbacks());
      ASSERT_TRUE(exchange.wait());
      EXPECT_FALSE(exchange.response.error);
      EXPECT_TRUE(exchange.response.body == expected);
    }
    HttpRequest capped = get("sized?bytes=" + std::to_string(2 * mib) + (chunked ? "&chunked=1" : ""));
    capped.maxResponseBytes = mib;
    Exchange exchange;
    session_.send(capped, exchange.callbacks());
    ASSERT_TRUE(exchange.wait());
    ASSERT_TRUE(exchange.response.error);
    EXPECT_EQ(exchange.response.error->code, kHttpErrorDataLengthExceedsMaximum);
    EXPECT_LE(exchange.response.body.size(), mib);
  }
}

// A reply header far larger than any real one fails as too large, not as the client out of memory.
TEST_F(HttpSessionTest, AnOversizedReplyHeaderFailsAsTooLarge) {
  const struct {
    const char* path;
    const char* says;
  } cases[] = {
      {"huge-header-line", "A line of the reply's header is longer than 102400 bytes."},
      {"many-header-lines", "The reply's header is larger than 262144 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Exchange exchange;
    session_.send(get(c.path), exchange.callbacks());
    ASSERT_TRUE(exchange.wait());
    ASSERT_TRUE(exchange.response.error);
    EXPECT_EQ(exchange.response.error->code, kHttpErrorDataLengthExceedsMaximum);
    EXPECT_EQ(exchange.response.error->localizedDescription, c.says);
    EXPECT_LE(exchange.response.headers.size(), 20u);
  }
  // The session goes on serving.
  Exchange next;
  session_.send(get("json"), next.callbacks());
  ASSERT_TRUE(next.wait());
  EXPECT_FALSE(next.response.error);
}

// A reply nested far too deep (here in an HTTP 500) is not JSON to the client: nothing parses it
// into a value that would overflow the stack later.
TEST_F(HttpSessionTest, DeepJsonIsNotParsed) {
  Exchange exchange;
  session_.send(get("deep"), exchange.callbacks());
  ASSERT_TRUE(exchange.wait());
  EXPECT_EQ(exchange.response.status, 500);
  EXPECT_FALSE(JsonRequestOperation::parseJsonBody(exchange.response.body));
  EXPECT_TRUE(JsonRequestOperation::parseJsonBody(std::string(512, '[') + std::string(512, ']')));
  EXPECT_FALSE(JsonRequestOperation::parseJsonBody(std::string(513, '[') + std::string(513, ']')));
  // Brackets inside strings do not count.
  EXPECT_TRUE(JsonRequestOperation::parseJsonBody("[\"" + std::string(2000, '[') + "\"]"));
}

// Peers are verified: a self-signed certificate is refused, one issued by a CA the request trusts is
// accepted, and without that CA the same certificate is refused too.
TEST(HttpSessionTlsTest, RefusesUntrustedCertificatesAndAcceptsATrustedTestCa) {
  testsupport::TempDir folder;
  testsupport::TestCertificates certificates(folder.path());
  ASSERT_TRUE(certificates.ok());
  auto serve = [](const std::string& cert, const std::string& key) {
    auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    server->set_tcp_nodelay(true);
    server->Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ok":true})", "application/json");
    });
    return server;
  };
  struct Case {
    const char* name;
    bool selfSigned;
    bool trustTestCa;
    bool accepted;
  } cases[] = {
      {"CA-issued, CA trusted", false, true, true},
      {"CA-issued, CA not trusted", false, false, false},
      {"self-signed, CA trusted", true, true, false},
  };
  HttpSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = c.selfSigned ? serve(certificates.selfSignedPem(), certificates.selfSignedKeyPem())
                               : serve(certificates.serverPem(), certificates.serverKeyPem());
    ASSERT_TRUE(server->is_valid());
    const int port = server->bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server->listen_after_bind(); });
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/v1/json";
    request.timeoutInterval = 10;
    if (c.trustTestCa) request.caInfoPath = certificates.caPem();
    Exchange exchange;
    session.send(request, exchange.callbacks());
    const bool completed = exchange.wait();
    server->stop();
    thread.join();
    ASSERT_TRUE(completed);
    if (c.accepted) {
      ASSERT_FALSE(exchange.response.error) << exchange.response.error->localizedDescription;
      EXPECT_EQ(exchange.response.status, 200);
    } else {
      ASSERT_TRUE(exchange.response.error);
      EXPECT_EQ(exchange.response.error->code, kHttpErrorServerCertificateUntrusted)
          << exchange.response.error->localizedDescription;
      EXPECT_EQ(exchange.response.status, 0);
    }
  }
}

TEST_F(HttpSessionTest, TransportFailuresCarryTheirCode) {
  struct Case {
    std::string url;
    double timeout;
    int code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/v1/x", testsupport::kPatienceSeconds,
       kHttpErrorCannotConnectToHost},
      {server_.base() + "slow", 0.2, kHttpErrorTimedOut},
      // A plain-text server cannot complete a TLS handshake: the request must fail, not fall back. The
      // server waits for a request line until its own 5 s read time-out, so the request's time-out must
      // be longer, or the two race.
      {"https://127.0.0.1:" + std::to_string(server_.port()) + "/v1/json", testsupport::kPatienceSeconds,
       kHttpErrorSecureConnectionFailed},
      {"ftp://127.0.0.1/x", testsupport::kPatienceSeconds, kHttpErrorUnsupportedURL},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.timeoutInterval = c.timeout;
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait()) << c.url;
    ASSERT_TRUE(exchange.response.error) << c.url;
    EXPECT_EQ(exchange.response.error->code, c.code) << c.url << ": " << exchange.response.error->localizedDescription;
    EXPECT_EQ(exchange.response.status, 0);
  }
}

// The server drops the connection after reading a request, before any reply byte (it idled the kept-alive
// connection out just as the request came, or it failed). A repeatable request (a read, also as a POST) is
// sent again and answered, and sent no more than twice when the new connection closes unanswered too. Any
// other request (a write, whatever its method) went out on a new connection, is sent once, and fails as a
// lost connection: the server may have acted on it.
TEST(HttpSessionResendTest, OnlyRepeatableRequestsAreSentAgainWhenTheirConnectionClosesUnanswered) {
  testsupport::LoopbackServer server;
  // Kept alive for as long as the test may take: a repeatable request must go out on the reused connection.
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  std::mutex mutex;
  std::map<std::string, int> arrivals;  // by the request's X-Case
  server.server().Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  // Drops the first arrival of each case, or every arrival of a case named "...every time".
  auto drop = [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_header_value("X-Case");
    int n = 0;
    {
      std::lock_guard lock(mutex);
      n = ++arrivals[name];
    }
    if (n == 1 || name.ends_with("every time")) return testsupport::LoopbackServer::dropConnection(req);
    res.set_content(nlohmann::json{{"body", req.body}}.dump(), "application/json");
  };
  server.server().Get("/v1/drop", drop);
  server.server().Post("/v1/drop", drop);
  server.server().Put("/v1/drop", drop);
  server.server().Delete("/v1/drop", drop);
  server.start();

  struct Case {
    const char* name;
    const char* method;
    bool withBody;
    bool repeatable;
    int arrivals;
    bool answered;
  } cases[] = {
      {"repeatable POST", "POST", true, true, 2, true},
      {"repeatable GET", "GET", false, true, 2, true},
      {"repeatable POST dropped every time", "POST", true, true, 2, false},
      {"POST", "POST", true, false, 1, false},
      {"PUT", "PUT", true, false, 1, false},
      {"DELETE", "DELETE", false, false, 1, false},
  };
  {
    HttpSession session;
    for (const auto& c : cases) {
      // A reply first, so that the connection is kept alive and the next request may reuse it.
      HttpRequest warmUp;
      warmUp.url = server.base() + "json";
      warmUp.repeatable = true;
      Exchange opened;
      session.send(warmUp, opened.callbacks());
      ASSERT_TRUE(opened.wait()) << c.name;
      ASSERT_EQ(opened.response.status, 200) << c.name;
      ASSERT_TRUE(becomesIdle(session)) << c.name;

      HttpRequest request;
      request.url = server.base() + "drop";
      request.method = c.method;
      if (c.withBody) request.body = R"({"case":")" + std::string(c.name) + "\"}";
      request.headers["X-Case"] = c.name;
      request.headers["Content-Type"] = "application/json";
      request.repeatable = c.repeatable;
      Exchange exchange;
      session.send(request, exchange.callbacks());
      ASSERT_TRUE(exchange.wait()) << c.name;
      {
        std::lock_guard lock(mutex);
        EXPECT_EQ(arrivals[c.name], c.arrivals) << c.name;
      }
      if (c.answered) {
        ASSERT_FALSE(exchange.response.error)
            << c.name << ": " << exchange.response.error->localizedDescription;
        EXPECT_EQ(exchange.response.status, 200) << c.name;
        EXPECT_EQ(nlohmann::json::parse(exchange.response.body).value("body", ""), request.body) << c.name;
      } else {
        ASSERT_TRUE(exchange.response.error) << c.name;
        EXPECT_EQ(exchange.response.status, 0) << c.name;
        EXPECT_EQ(exchange.response.error->code, kHttpErrorNetworkConnectionLost) << c.name;
        if (!c.repeatable) {
          EXPECT_NE(exchange.response.error->localizedDescription.find("not sent again"), std::string::npos)
              << c.name << ": " << exchange.response.error->localizedDescription;
        }
      }
    }
  }  // the session closes its connections, so the server's workers need not wait out the keep-alive
  server.stop();
}

// Through a relay that ends every connection as the next request arrives on it: each request after the
// first meets a kept-alive connection that its far end closes (or resets) just then, and libcurl allows one
// handle five resends in all before it gives up. A session's kept handle starts each transfer with its whole
// allowance, and a connection reset under a request is left for a new one: every request is answered.
TEST(HttpSessionResendTest, EveryRepeatableRequestIsAnsweredThoughEachKeptConnectionItMeetsEnds) {
  testsupport::LoopbackServer server;
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  server.server().Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"read":true})", "application/json");
  });
  server.server().Post("/v1/search", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(nlohmann::json{{"body", req.body}}.dump(), "application/json");
  });
  server.start();
  constexpr int kEach = 12;  // requests of each shape, each on the shape's one kept handle
  for (const auto ending : {testsupport::ConnectionRelay::Ending::Fin, testsupport::ConnectionRelay::Ending::Reset}) {
    const char* endingName = ending == testsupport::ConnectionRelay::Ending::Fin ? "FIN" : "RST";
    SCOPED_TRACE(endingName);
    testsupport::ConnectionRelay relay(server.port(), ending);
    {
      HttpSession session;
      for (const char* method : {"GET", "POST"}) {
        for (int i = 0; i < kEach; ++i) {
          const HttpRequest request = readThrough(relay, server.base(), method, i);
          Exchange exchange;
          ASSERT_TRUE(answeredWith200(session, request, exchange)) << method << " " << i;
          if (!request.body.empty()) {
            EXPECT_EQ(nlohmann::json::parse(exchange.response.body).value("body", ""), request.body);
          }
          ASSERT_TRUE(becomesIdle(session));
        }
      }
    }
    EXPECT_EQ(relay.endedConnections(), 2u * kEach - 1) << "every request after the first met an ending connection";
  }
  server.stop();
}

// Through a relay that relays each request that reuses a connection and ends the connection once half its
// reply went back: the reply breaks mid-way. A read (a GET, a search as a POST) goes once more on a new
// connection, drops the half it had and is answered whole; the server saw it twice.
TEST(HttpSessionResendTest, AReadWhoseReplyBreaksMidwayOnAKeptConnectionIsSentAgain) {
  testsupport::LoopbackServer server;
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  std::atomic<int> arrivals{0};
  const std::string filler(4000, 'x');  // a reply long enough to break in its middle
  server.server().Get("/v1/json", [&](const httplib::Request&, httplib::Response& res) {
    ++arrivals;
    res.set_content(nlohmann::json{{"read", filler}}.dump(), "application/json");
  });
  server.server().Post("/v1/search", [&](const httplib::Request& req, httplib::Response& res) {
    ++arrivals;
    res.set_content(nlohmann::json{{"body", req.body}, {"filler", filler}}.dump(), "application/json");
  });
  server.start();
  for (const auto ending : {testsupport::ConnectionRelay::Ending::Fin, testsupport::ConnectionRelay::Ending::Reset}) {
    SCOPED_TRACE(ending == testsupport::ConnectionRelay::Ending::Fin ? "FIN" : "RST");
    testsupport::ConnectionRelay relay(server.port(), ending, testsupport::ConnectionRelay::Reach::PartReply);
    arrivals = 0;
    constexpr int kEach = 4;
    {
      HttpSession session;
      for (const char* method : {"GET", "POST"}) {
        for (int i = 0; i < kEach; ++i) {
          const HttpRequest request = readThrough(relay, server.base(), method, i);
          Exchange exchange;
          ASSERT_TRUE(answeredWith200(session, request, exchange)) << method << " " << i;
          const auto reply = nlohmann::json::parse(exchange.response.body);
          if (request.body.empty()) {
            EXPECT_EQ(reply.value("read", ""), filler);
          } else {
            EXPECT_EQ(reply.value("body", ""), request.body);
            EXPECT_EQ(reply.value("filler", ""), filler);
          }
          ASSERT_TRUE(becomesIdle(session));
        }
      }
    }
    const std::size_t cut = relay.endedConnections();
    EXPECT_EQ(cut, 2u * kEach - 1) << "every request after the first met a reply broken mid-way";
    EXPECT_EQ(arrivals.load(), static_cast<int>(2 * kEach + cut)) << "each broken one was sent once more";
  }
  server.stop();
}

// A reply without a body whose connection ends within its head (after its "Content-Length: 0"): not a whole
// reply. A write fails as a lost connection and is not sent again; a read on a kept connection goes once more.
TEST(HttpSessionResendTest, AnEmptyReplyCutWithinItsHeadIsNotTakenForAWholeOne) {
  testsupport::LoopbackServer server;
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  std::atomic<int> writes{0}, reads{0};
  server.server().Post("/v1/write", [&](const httplib::Request&, httplib::Response& res) {
    ++writes;
    res.set_content("", "application/json");
  });
  server.server().Get("/v1/empty", [&](const httplib::Request&, httplib::Response& res) {
    ++reads;
    res.set_content("", "application/json");
  });
  server.start();
  {
    testsupport::ConnectionRelay relay(server.port(), testsupport::ConnectionRelay::Ending::Fin,
                                       testsupport::ConnectionRelay::Reach::PartReply, "POST /v1/write");
    HttpSession session;
    HttpRequest request;
    request.method = "POST";
    request.url = relay.through(server.base() + "write");
    request.body = "{}";
    request.headers["Content-Type"] = "application/json";
    Exchange exchange;
    session.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait());
    ASSERT_TRUE(exchange.response.error);
    EXPECT_EQ(exchange.response.error->code, kHttpErrorNetworkConnectionLost)
        << exchange.response.error->localizedDescription;
    EXPECT_EQ(writes.load(), 1);
  }
  {
    testsupport::ConnectionRelay relay(server.port(), testsupport::ConnectionRelay::Ending::Fin,
                                       testsupport::ConnectionRelay::Reach::PartReply);
    HttpSession session;
    for (int i = 0; i < 2; ++i) {
      HttpRequest request;
      request.url = relay.through(server.base() + "empty");
      request.repeatable = true;
      Exchange exchange;
      session.send(request, exchange.callbacks());
      ASSERT_TRUE(exchange.wait());
      EXPECT_FALSE(exchange.response.error) << i << ": " << exchange.response.error->localizedDescription;
      EXPECT_EQ(exchange.response.status, 200) << i;
      ASSERT_TRUE(becomesIdle(session));
    }
    EXPECT_EQ(relay.endedConnections(), 1u);
    EXPECT_EQ(reads.load(), 3) << "the second read was cut within its head and sent once more";
  }
  server.stop();
}

// Six requests at once leave the session's six kept-alive connections to the host (a transfer to another
// host stays in flight meanwhile, so that libcurl keeps all six), and the relay ends each of them as the next
// request arrives on it. The next request meets all six in turn, one more than libcurl sends a request again
// by itself: the session sends it once more on a new connection, and it is answered.
TEST(HttpSessionResendTest, ARequestThatFindsEveryKeptConnectionEndingIsAnswered) {
  testsupport::LoopbackServer server, other;
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  for (auto* s : {&server, &other}) {
    s->server().Get("/v1/held", [s](const httplib::Request&, httplib::Response& res) {
      s->waitForRelease();
      res.set_content("{}", "application/json");
    });
  }
  server.server().Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"read":true})", "application/json");
  });
  server.start();
  other.start();
  for (const auto ending : {testsupport::ConnectionRelay::Ending::Fin, testsupport::ConnectionRelay::Ending::Reset}) {
    SCOPED_TRACE(ending == testsupport::ConnectionRelay::Ending::Fin ? "FIN" : "RST");
    server.rearm();
    other.rearm();
    testsupport::ConnectionRelay relay(server.port(), ending);
    {
      HttpSession session;
      HttpRequest elsewhere;
      elsewhere.url = other.base() + "held";
      elsewhere.repeatable = true;
      Exchange inFlight;
      session.send(elsewhere, inFlight.callbacks());
      ASSERT_TRUE(other.waitForBlockedHandlers(1));

      constexpr int kConnections = 6;  // the session's most per host
      std::vector<std::unique_ptr<Exchange>> held;
      for (int i = 0; i < kConnections; ++i) {
        HttpRequest request;
        request.url = relay.through(server.base() + "held");
        request.repeatable = true;
        held.push_back(std::make_unique<Exchange>());
        session.send(request, held.back()->callbacks());
      }
      ASSERT_TRUE(server.waitForBlockedHandlers(kConnections));
      server.release();
      for (auto& exchange : held) {
        ASSERT_TRUE(exchange->wait());
        ASSERT_EQ(exchange->response.status, 200);
      }

      HttpRequest request;
      request.url = relay.through(server.base() + "json");
      request.repeatable = true;
      Exchange exchange;
      session.send(request, exchange.callbacks());
      ASSERT_TRUE(exchange.wait());
      EXPECT_FALSE(exchange.response.error) << exchange.response.error->localizedDescription;
      EXPECT_EQ(exchange.response.status, 200);
      EXPECT_EQ(relay.endedConnections(), static_cast<std::size_t>(kConnections))
          << "the request met every kept connection";
      other.release();
      ASSERT_TRUE(inFlight.wait());
    }
  }
  server.stop();
  other.stop();
}

// The relay hands each request that reuses a connection on to the server and ends the connection once the
// server began its reply: the server acted, and only the reply was lost. A write that may not be repeated
// never meets such a connection, so each reaches the server once and is answered, whatever its method; the
// reads between them are answered too.
TEST(HttpSessionResendTest, AWriteThatMayNotRepeatReachesTheServerOnceWhenKeptConnectionsLoseReplies) {
  testsupport::LoopbackServer server;
  server.server().set_keep_alive_timeout(static_cast<time_t>(testsupport::kPatienceSeconds));
  std::mutex mutex;
  std::map<std::string, int> arrivals;  // by the request's X-Case
  server.server().Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"read":true})", "application/json");
  });
  auto write = [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      ++arrivals[req.get_header_value("X-Case")];
    }
    res.set_content(nlohmann::json{{"method", req.method}}.dump(), "application/json");
  };
  server.server().Post("/v1/write", write);
  server.server().Put("/v1/write", write);
  server.server().Delete("/v1/write", write);
  server.server().Patch("/v1/write", write);
  server.start();
  for (const auto ending : {testsupport::ConnectionRelay::Ending::Fin, testsupport::ConnectionRelay::Ending::Reset}) {
    const std::string endingName = ending == testsupport::ConnectionRelay::Ending::Fin ? "FIN" : "RST";
    SCOPED_TRACE(endingName);
    testsupport::ConnectionRelay relay(server.port(), ending, testsupport::ConnectionRelay::Reach::Acted);
    {
      HttpSession session;
      auto send = [&](HttpRequest request) {
        Exchange exchange;
        session.send(request, exchange.callbacks());
        EXPECT_TRUE(exchange.wait());
        EXPECT_TRUE(becomesIdle(session));
        return exchange.response;
      };
      for (int round = 0; round < 3; ++round) {
        for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
          HttpRequest read;
          read.url = relay.through(server.base() + "json");
          read.repeatable = true;
          const HttpResponse readReply = send(read);
          EXPECT_FALSE(readReply.error) << readReply.error->localizedDescription;
          EXPECT_EQ(readReply.status, 200);

          const std::string name = endingName + " " + method + " " + std::to_string(round);
          HttpRequest request;
          request.method = method;
          request.url = relay.through(server.base() + "write");
          if (request.method != "DELETE") request.body = R"({"write":")" + name + "\"}";
          request.headers["Content-Type"] = "application/json";
          request.headers["X-Case"] = name;
          const HttpResponse reply = send(request);
          EXPECT_FALSE(reply.error) << name << ": " << reply.error->localizedDescription;
          EXPECT_EQ(reply.status, 200) << name;
          std::lock_guard lock(mutex);
          EXPECT_EQ(arrivals[name], 1) << name;
        }
      }
    }
    EXPECT_GT(relay.endedConnections(), 0u) << "the reads met ending connections";
  }
  server.stop();
}

TEST_F(HttpSessionTest, AReplyMarksTheNetworkReachableAndAFailedConnectionLeavesItAsItWas) {
  auto& reachability = NetworkReachability::shared();
  reachability.setStatus(NetworkReachabilityStatus::Unknown);
  Exchange refused;
  HttpRequest closed;
  closed.url = "http://127.0.0.1:1/";
  session_.send(closed, refused.callbacks());
  ASSERT_TRUE(refused.wait());
  ASSERT_TRUE(refused.response.error);
  EXPECT_EQ(reachability.status(), NetworkReachabilityStatus::Unknown) << "a server down says nothing of the network";
  Exchange answered;
  session_.send(get("json"), answered.callbacks());
  ASSERT_TRUE(answered.wait());
  EXPECT_TRUE(reachability.isReachable());
  reachability.setStatus(NetworkReachabilityStatus::Unknown);
}

TEST_F(HttpSessionTest, CancelCompletesOnceWithCancelledError) {
  Exchange exchange;
  auto task = session_.send(get("slow"), exchange.callbacks());
  ASSERT_TRUE(server_.waitForBlockedHandlers(1));
  std::thread other([task] { task->cancel(); });
  other.join();
  ASSERT_TRUE(exchange.wait());
  ASSERT_TRUE(exchange.response.error);
  EXPECT_EQ(exchange.response.error->code, kHttpErrorCancelled);
  task->cancel();  // a second cancel after the end does nothing
  server_.release();
  EXPECT_TRUE(becomesIdle(session_));
  std::lock_guard<std::mutex> lock(exchange.mutex);
  EXPECT_EQ(exchange.completions, 1);
}

// A background transfer is active but not foreground; the counts fall back once each completion returned.
TEST_F(HttpSessionTest, BackgroundTransfersAreActiveButNotForeground) {
  Exchange background, foreground;
  HttpRequest ping = get("slow");
  ping.background = true;
  session_.send(ping, background.callbacks());
  ASSERT_TRUE(server_.waitForBlockedHandlers(1));
  EXPECT_EQ(session_.activeCount(), 1u);
  EXPECT_EQ(session_.foregroundCount(), 0u);
  session_.send(get("slow"), foreground.callbacks());
  ASSERT_TRUE(server_.waitForBlockedHandlers(2));
  EXPECT_EQ(session_.activeCount(), 2u);
  EXPECT_EQ(session_.foregroundCount(), 1u);
  server_.release();
  ASSERT_TRUE(background.wait());
  ASSERT_TRUE(foreground.wait());
  EXPECT_FALSE(background.response.error);
  EXPECT_TRUE(becomesIdle(session_));
  EXPECT_EQ(session_.foregroundCount(), 0u);
}

// A JSON reply read later on a busy reply queue (another transfer was in flight) is still foreground
// work until it was read: a wait for the screen must not end between the transfer and its reading.
TEST_F(HttpSessionTest, AJsonReplyReadOnTheReplyQueueStaysForegroundUntilRead) {
  auto& shared = HttpSession::shared();
  Exchange background;
  HttpRequest ping = get("slow");
  ping.background = true;
  shared.send(ping, background.callbacks());
  ASSERT_TRUE(server_.waitForBlockedHandlers(1));

  platform::SerialQueue replies("test.replies");
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  replies.async([opened] { opened.wait(); });
  std::promise<void> read;
  auto operation = JsonRequestOperation::make(get("json"));
  operation->setCompletion([&](auto&, auto&, auto&, auto&) { read.set_value(); },
                           [&](auto&, auto&, auto&, auto&, auto&) { read.set_value(); }, &replies);
  operation->start();
  // The transfer has ended (only the ping is active); its reply waits behind the gate.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  while (shared.activeCount() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(shared.activeCount(), 1u);
  EXPECT_EQ(shared.foregroundCount(), 1u) << "the reply is not read yet";

  gate.set_value();
  ASSERT_EQ(read.get_future().wait_for(std::chrono::duration<double>(testsupport::kPatienceSeconds)),
            std::future_status::ready);
  server_.release();
  ASSERT_TRUE(background.wait());
  EXPECT_TRUE(becomesIdle(shared));
  replies.sync([] {});
  EXPECT_EQ(shared.foregroundCount(), 0u);
}

// Requests one after another on a kept-alive connection and recycled handles: each reply is its own
// and is handed over on the one network thread, never on the caller's.
TEST_F(HttpSessionTest, SequentialRequestsAreHandedOverOnTheNetworkThread) {
  Exchange warmUp;
  session_.send(get("json"), warmUp.callbacks());
  ASSERT_TRUE(warmUp.wait());
  ASSERT_EQ(warmUp.response.status, 200);
  ASSERT_TRUE(becomesIdle(session_));

  std::thread::id networkThread;
  for (int i = 0; i < 10; ++i) {
    HttpRequest request = get("echo");
    request.headers["X-Custom"] = std::to_string(i);
    Exchange exchange;
    std::thread::id completedOn;
    auto callbacks = exchange.callbacks();
    callbacks.completion = [&completedOn, inner = callbacks.completion](HttpResponse response) {
      completedOn = std::this_thread::get_id();
      inner(std::move(response));
    };
    session_.send(request, std::move(callbacks));
    ASSERT_TRUE(exchange.wait());
    ASSERT_EQ(exchange.response.status, 200) << i;
    EXPECT_EQ(nlohmann::json::parse(exchange.response.body).value("x", ""), std::to_string(i));
    EXPECT_NE(completedOn, std::this_thread::get_id()) << i;
    if (i == 0) networkThread = completedOn;
    EXPECT_EQ(completedOn, networkThread) << i;
    ASSERT_TRUE(becomesIdle(session_));
  }
}

// On an idle session with a connection kept alive, a short idle time-out and a cancel still reach the
// next request. The network thread waits an hour when nothing is due: the time-out must wake it by itself
// (the held reply would come only after the test's two-minute guard).
TEST_F(HttpSessionTest, IdleTimeOutsAndCancelsReachARequestOnAKeptAliveConnection) {
  session_.setLongestWait(3600);
  struct Case {
    double timeout;
    bool cancel;
    int code;
  } cases[] = {{0.2, false, kHttpErrorTimedOut}, {20, true, kHttpErrorCancelled}};
  for (const auto& c : cases) {
    Exchange warmUp;
    session_.send(get("json"), warmUp.callbacks());
    ASSERT_TRUE(warmUp.wait());
    ASSERT_TRUE(becomesIdle(session_));

    HttpRequest request = get("slow");
    request.timeoutInterval = c.timeout;
    Exchange exchange;
    auto task = session_.send(request, exchange.callbacks());
    if (c.cancel) {
      ASSERT_TRUE(server_.waitForBlockedHandlers(1));
      task->cancel();
    }
    ASSERT_TRUE(exchange.wait());
    ASSERT_TRUE(exchange.response.error);
    EXPECT_EQ(exchange.response.error->code, c.code);
    server_.release();
    ASSERT_TRUE(becomesIdle(session_));
    server_.rearm();
    std::lock_guard<std::mutex> lock(exchange.mutex);
    EXPECT_EQ(exchange.completions, 1);
  }
}

// A reply that keeps coming a byte at a time never trips the idle time-out; the deadline ends it, and
// a reply that ends before its deadline is not touched by it.
TEST_F(HttpSessionTest, ADeadlineEndsATrickledReplyThatTheIdleTimeOutLetsThrough) {
  struct Case {
    const char* name;
    int bytes;
    double deadline;
    std::optional<int> code;
  } cases[] = {
      {"trickle past the deadline", 100000, 0.3, kHttpErrorTimedOut},
      {"short trickle within it", 5, 60, std::nullopt},
      {"no deadline", 5, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = get("trickle?bytes=" + std::to_string(c.bytes));
    request.timeoutInterval = 20;
    request.deadline = c.deadline;
    Exchange exchange;
    session_.send(request, exchange.callbacks());
    ASSERT_TRUE(exchange.wait(60));
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (c.code) {
      ASSERT_TRUE(exchange.response.error);
      // Only the deadline can end it: a byte comes every 20 ms, far within the idle time-out.
      EXPECT_EQ(exchange.response.error->code, *c.code);
    } else {
      EXPECT_FALSE(exchange.response.error) << exchange.response.error->localizedDescription;
      EXPECT_EQ(exchange.response.body, std::string(static_cast<std::size_t>(c.bytes), ' ') + "{}");
    }
  }
}

// Past its free share, a reply draws on the budget the session's transfers share: with a budget below
// a request's cap, an endless reply ends at the budget (the app's budget is twice the cap, so that one
// endless reply ends at its cap and several at once hold twice the cap between them, not a cap each).
TEST_F(HttpSessionTest, RepliesPastTheirFreeShareDrawOnTheSessionsBudget) {
  HttpSession small({.freeShare = 256 * 1024, .total = 1u << 20});
  Exchange endless;
  small.send(get("endless"), endless.callbacks());
  ASSERT_TRUE(endless.wait(60));
  {
    std::lock_guard<std::mutex> lock(endless.mutex);
    ASSERT_TRUE(endless.response.error);
    EXPECT_EQ(endless.response.error->code, kHttpErrorDataLengthExceedsMaximum);
    EXPECT_EQ(endless.response.error->localizedDescription, "The replies in flight hold more than 1048576 bytes.");
    EXPECT_TRUE(endless.response.body.empty()) << "a body that is no reply is not handed over";
  }
  // What the failed reply held went back to the budget: a reply of 900 kB fits again.
  Exchange bomb;
  HttpRequest request = get("gzip-bomb");
  request.maxResponseBytes = 900 * 1024;
  small.send(request, bomb.callbacks());
  ASSERT_TRUE(bomb.wait(60));
  std::lock_guard<std::mutex> lock(bomb.mutex);
  ASSERT_TRUE(bomb.response.error);
  EXPECT_EQ(bomb.response.error->localizedDescription, "The reply is larger than 921600 bytes.");
}

TEST_F(HttpSessionTest, RunsManyTransfersAtOnceEachCompletingOnce) {
  constexpr int kCount = 40;
  std::vector<std::unique_ptr<Exchange>> exchanges;
  const int before = NetworkActivityIndicator::shared().activityCount();
  for (int i = 0; i < kCount; ++i) {
    exchanges.push_back(std::make_unique<Exchange>());
    session_.send(get("json"), exchanges.back()->callbacks());
  }
  for (auto& e : exchanges) {
    ASSERT_TRUE(e->wait());
    EXPECT_EQ(e->response.status, 200);
    EXPECT_EQ(e->completions, 1);
  }
  EXPECT_TRUE(becomesIdle(session_));
  EXPECT_EQ(NetworkActivityIndicator::shared().activityCount(), before);
}

// A session attached to a main queue: what the queue's thread sends it drives itself while it waits.
class MainDrivenSessionTest : public HttpSessionTest {
 protected:
  MainDrivenSessionTest() { attached_.attachToMainQueue(queue_); }

  struct Outcome {
    std::atomic<int> completions{0};
    std::atomic<int> status{0};
    std::atomic<int> errorCode{0};
    std::thread::id thread;
    HttpSession::Callbacks callbacks() {
      HttpSession::Callbacks c;
      c.completion = [this](HttpResponse r) {
        thread = std::this_thread::get_id();
        status = r.status;
        errorCode = r.error ? r.error->code : 0;
        ++completions;
      };
      return c;
    }
  };

  platform::MainQueue queue_;  // owned by the test's thread
  HttpSession attached_;
  // Long enough that a loaded machine's late scheduling of this thread never looks like a busy thread.
  static constexpr double kNeverTakenOver = 3600;
  // Short enough that a thread that really leaves its transfers is relieved at once.
  static constexpr double kTakenOverAtOnce = 0.001;
};

TEST_F(MainDrivenSessionTest, TheWaitingThreadDrivesWhatItSentAndReadsEveryReply) {
  attached_.setMainTakeOverDelay(kNeverTakenOver);
  std::vector<std::unique_ptr<Outcome>> outcomes;
  for (int i = 0; i < 12; ++i) {
    outcomes.push_back(std::make_unique<Outcome>());
    attached_.send(get(i % 2 ? "json" : "echo"), outcomes.back()->callbacks());
  }
  ASSERT_TRUE(queue_.runUntil([&] { return attached_.activeCount() == 0; }, testsupport::kPatienceSeconds));
  for (const auto& o : outcomes) {
    EXPECT_EQ(o->completions, 1);
    EXPECT_EQ(o->status, 200);
    EXPECT_EQ(o->thread, std::this_thread::get_id());
  }
}

// Sent from the queue's thread, which then blocks instead of pumping: the network thread takes the
// transfer over once the take-over delay has passed.
TEST_F(MainDrivenSessionTest, ATransferTheThreadLeavesWaitingIsTakenOver) {
  attached_.setMainTakeOverDelay(kTakenOverAtOnce);
  Outcome outcome;
  attached_.send(get("json"), outcome.callbacks());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  while (outcome.completions == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(outcome.completions, 1);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_NE(outcome.thread, std::this_thread::get_id());
  ASSERT_TRUE(becomesIdle(attached_));

  // The next one is the queue's thread's own again.
  attached_.setMainTakeOverDelay(kNeverTakenOver);
  Outcome next;
  attached_.send(get("json"), next.callbacks());
  ASSERT_TRUE(queue_.runUntil([&] { return next.completions == 1; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(next.thread, std::this_thread::get_id());
}

// While the queue's thread waits on a reply that takes long, other threads' tasks and requests and a
// cancel still get through at once.
TEST_F(MainDrivenSessionTest, OtherThreadsAreServedWhileTheThreadWaitsOnASlowReply) {
  Outcome slow;
  auto task = attached_.send(get("slow"), slow.callbacks());
  bool posted = false;
  Outcome other;
  std::thread poster([&] {
    ASSERT_TRUE(server_.waitForBlockedHandlers(1));
    queue_.post([&] { posted = true; });
    attached_.send(get("json"), other.callbacks());
  });
  ASSERT_TRUE(queue_.runUntil([&] { return posted && other.completions == 1; }, testsupport::kPatienceSeconds));
  poster.join();
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(slow.completions, 0);

  std::thread canceller([task] { task->cancel(); });
  canceller.join();
  ASSERT_TRUE(queue_.runUntil([&] { return slow.completions == 1; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(slow.errorCode, kHttpErrorCancelled);
  server_.release();
  ASSERT_TRUE(queue_.runUntil([&] { return attached_.activeCount() == 0; }, testsupport::kPatienceSeconds));
}

// A thread busy with a task does not hold up another thread's request.
TEST_F(MainDrivenSessionTest, AnotherThreadsRequestDoesNotWaitForABusyQueueThread) {
  attached_.setMainTakeOverDelay(kTakenOverAtOnce);
  Outcome mine;
  attached_.send(get("slow"), mine.callbacks());
  Outcome other;
  std::thread sender([&] { attached_.send(get("json"), other.callbacks()); });
  sender.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
  while (other.completions == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(other.completions, 1);
  EXPECT_NE(other.thread, std::this_thread::get_id());
  server_.release();
  ASSERT_TRUE(queue_.runUntil([&] { return attached_.activeCount() == 0; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(mine.status, 200);
}

// A short idle time-out of a transfer the queue's thread drives fires while the reply is still held (the
// server lets it go only after the test's two-minute guard).
TEST_F(MainDrivenSessionTest, IdleTimeOutsFireWhileTheThreadDrives) {
  attached_.setLongestWait(3600);
  HttpRequest request = get("slow");
  request.timeoutInterval = 0.2;
  Outcome outcome;
  attached_.send(request, outcome.callbacks());
  ASSERT_TRUE(queue_.runUntil([&] { return outcome.completions == 1; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(outcome.errorCode, kHttpErrorTimedOut);
  server_.release();
  ASSERT_TRUE(queue_.runUntil([&] { return attached_.activeCount() == 0; }, testsupport::kPatienceSeconds));
}

// A queue joined to an outside loop (a wake handler) never waits itself: the network thread drives.
TEST_F(MainDrivenSessionTest, AQueueJoinedToAnOutsideLoopLeavesTheTransfersToTheNetworkThread) {
  queue_.setWakeHandler([] {});
  Outcome outcome;
  attached_.send(get("json"), outcome.callbacks());
  ASSERT_TRUE(queue_.runUntil([&] { return outcome.completions == 1; }, testsupport::kPatienceSeconds));
  EXPECT_NE(outcome.thread, std::this_thread::get_id());
  queue_.setWakeHandler({});
  ASSERT_TRUE(becomesIdle(attached_));
}

// While its reply is read, only the reading holds a JSON operation, and the reading lets go of it last:
// the thread that drove the transfer keeps no reference of its own, or it could let go of the last one
// (and of what the operation's completions hold) after the reader was done and while the program tears
// down what those need.
TEST_F(MainDrivenSessionTest, OnlyTheReaderOfAJsonReplyHoldsItsOperation) {
  // Tells on which thread its last reference went (shared: it may go after a failed test returned).
  using EndedOn = std::shared_ptr<std::atomic<std::thread::id>>;
  struct WatchedOperation : JsonRequestOperation {
    WatchedOperation(HttpRequest request, HttpSession* session, EndedOn endedOn)
        : JsonRequestOperation(std::move(request), session), endedOn(std::move(endedOn)) {}
    ~WatchedOperation() override { *endedOn = std::this_thread::get_id(); }
    EndedOn endedOn;
  };
  struct Case {
    const char* name;
    bool networkDrives;
    bool queueBusy;  // the reply waits for the reply queue's own thread instead of being read at once
  };
  attached_.setMainTakeOverDelay(kNeverTakenOver);
  for (const Case& c : {Case{"the waiting thread drives and reads", false, false},
                        Case{"the waiting thread drives, the queue's thread reads", false, true},
                        Case{"the network thread drives and reads", true, false},
                        Case{"the network thread drives, the queue's thread reads", true, true}}) {
    SCOPED_TRACE(c.name);
    queue_.setWakeHandler(c.networkDrives ? std::function<void()>([] {}) : std::function<void()>());
    server_.rearm();
    std::weak_ptr<JsonRequestOperation> weak;
    std::atomic<long> holdersWhileRead{-1};
    std::atomic<std::thread::id> readOn;
    std::atomic<std::thread::id> queueThread;
    auto endedOn = std::make_shared<std::atomic<std::thread::id>>();
    std::atomic<bool> read{false};
    // After what its tasks refer to, so that it is stopped first even when the case fails.
    platform::SerialQueue replies("test.holders");
    {
      auto operation = std::make_shared<WatchedOperation>(get("slow"), &attached_, endedOn);
      auto count = [&] {
        holdersWhileRead = weak.use_count();
        readOn = std::this_thread::get_id();
        read = true;
      };
      operation->setCompletion([count](auto&, auto&, auto&, auto&) { count(); },
                               [count](auto&, auto&, auto&, auto&, auto&) { count(); }, &replies);
      weak = operation;
      operation->start();
    }
    if (c.queueBusy) {
      // Busy until the transfer has ended, so that the reply queued behind is read after the driving
      // thread is done with it.
      replies.async([&] {
        queueThread = std::this_thread::get_id();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
        while (attached_.activeCount() > 0 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }
    // Answered only once the test's own reference is gone: the network thread reads a reply as soon as
    // it comes, which on a loaded machine can be before this thread has left the block above.
    server_.release();
    ASSERT_TRUE(queue_.runUntil([&] { return read.load() && attached_.activeCount() == 0; },
                                testsupport::kPatienceSeconds));
    replies.sync([] {});
    EXPECT_EQ(holdersWhileRead, 1);
    ASSERT_TRUE(weak.expired());
    EXPECT_EQ(endedOn->load(), readOn.load());
    if (c.queueBusy) {
      EXPECT_EQ(readOn.load(), queueThread.load());
    }
  }
  queue_.setWakeHandler({});
}

// What a JSON operation's completion heard, on the thread it ran on.
struct JsonOutcome {
  std::mutex mutex;
  std::condition_variable cv;
  int completions = 0;
  int status = 0;
  int errorCode = 0;
  nlohmann::json json;
  void attach(JsonRequestOperation& operation, platform::SerialQueue* queue,
              std::function<void()> whileRead = nullptr) {
    operation.setCompletion(
        [this, whileRead](JsonRequestOperation&, const HttpRequest&, const HttpResponse& r,
                          const std::optional<nlohmann::json>& j) {
          if (whileRead) whileRead();
          end(r.status, 0, j ? *j : nlohmann::json());
        },
        [this, whileRead](JsonRequestOperation&, const HttpRequest&, const HttpResponse& r, const HttpError& error,
                          const std::optional<nlohmann::json>&) {
          if (whileRead) whileRead();
          end(r.status, error.code, nlohmann::json());
        },
        queue);
  }
  void end(int s, int code, nlohmann::json j) {
    std::lock_guard<std::mutex> lock(mutex);
    ++completions;
    status = s;
    errorCode = code;
    json = std::move(j);
    cv.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::duration<double>(testsupport::kPatienceSeconds), [this] { return completions > 0; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex);
    return completions;
  }
};

// A request sent ahead goes out at once; its reply waits, unread, until the operation is started, and
// is then handed over once as its own transfer's would be. Started before the reply came, it completes
// when the reply comes. Cancelled before it was started, nobody hears of it; started after that, it
// fails as cancelled, once.
TEST_F(HttpSessionTest, ARequestSentAheadKeepsItsReplyUntilStarted) {
  platform::SerialQueue replies("test.ahead");
  {
    counted = 0;
    auto operation = std::make_shared<JsonRequestOperation>(get("counted"), &session_);
    JsonOutcome outcome;
    outcome.attach(*operation, &replies);
    operation->sendAhead();
    ASSERT_TRUE(becomesIdle(session_)) << "the transfer ends without being started";
    replies.sync([] {});
    EXPECT_EQ(outcome.count(), 0) << "kept until started";
    EXPECT_EQ(counted, 1);
    operation->start();
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.json.value("n", 0), 1);
    EXPECT_EQ(counted, 1) << "start sent nothing more";
    operation->start();
    ASSERT_TRUE(becomesIdle(session_));
    replies.sync([] {});
    EXPECT_EQ(outcome.count(), 1);
  }
  {
    auto operation = std::make_shared<JsonRequestOperation>(get("slow"), &session_);
    JsonOutcome outcome;
    outcome.attach(*operation, &replies);
    operation->sendAhead();
    ASSERT_TRUE(server_.waitForBlockedHandlers(1));
    operation->start();
    server_.release();
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status, 200);
    ASSERT_TRUE(becomesIdle(session_));
    replies.sync([] {});
    EXPECT_EQ(outcome.count(), 1);
  }
  server_.rearm();
  {
    auto operation = std::make_shared<JsonRequestOperation>(get("slow"), &session_);
    JsonOutcome outcome;
    outcome.attach(*operation, &replies);
    operation->sendAhead();
    ASSERT_TRUE(server_.waitForBlockedHandlers(1));
    operation->cancel();
    ASSERT_TRUE(becomesIdle(session_));
    replies.sync([] {});
    EXPECT_EQ(outcome.count(), 0) << "a request sent ahead and dropped is heard of by nobody";
    operation->start();
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.errorCode, kHttpErrorCancelled);
    server_.release();
    replies.sync([] {});
    EXPECT_EQ(outcome.count(), 1);
  }
}

// The request to send after a reply goes out only once that reply came, and before it is read: the
// reader of the first reply finds the second request at the server already. After a failed reply it
// is not sent at all.
TEST_F(HttpSessionTest, ARequestSentAfterAReplyGoesOutBeforeThatReplyIsRead) {
  platform::SerialQueue replies("test.after");
  {
    counted = 0;
    auto first = std::make_shared<JsonRequestOperation>(get("slow"), &session_);
    auto second = std::make_shared<JsonRequestOperation>(get("counted"), &session_);
    JsonOutcome firstOutcome, secondOutcome;
    firstOutcome.attach(*first, &replies);
    secondOutcome.attach(*second, &replies);
    first->sendAheadAfterReply(second);
    first->start();
    ASSERT_TRUE(server_.waitForBlockedHandlers(1));
    EXPECT_EQ(counted, 0) << "not before the first reply";
    server_.release();
    ASSERT_TRUE(firstOutcome.wait());
    ASSERT_TRUE(becomesIdle(session_));
    EXPECT_EQ(counted, 1);
    second->start();
    ASSERT_TRUE(secondOutcome.wait());
    EXPECT_EQ(secondOutcome.json.value("n", 0), 1);
    EXPECT_EQ(counted, 1);
  }
  server_.rearm();
  {
    auto first = std::make_shared<JsonRequestOperation>(get("json"), &session_);
    auto second = std::make_shared<JsonRequestOperation>(get("slow"), &session_);
    JsonOutcome firstOutcome, secondOutcome;
    bool secondAtServerWhileRead = false;
    firstOutcome.attach(*first, &replies, [&] { secondAtServerWhileRead = server_.waitForBlockedHandlers(1); });
    secondOutcome.attach(*second, &replies);
    first->sendAheadAfterReply(second);
    first->start();
    ASSERT_TRUE(firstOutcome.wait());
    EXPECT_TRUE(secondAtServerWhileRead);
    second->start();
    server_.release();
    ASSERT_TRUE(secondOutcome.wait());
    EXPECT_EQ(secondOutcome.status, 200);
  }
  {
    counted = 0;
    auto first = std::make_shared<JsonRequestOperation>(get("deep"), &session_);  // a 500
    auto second = std::make_shared<JsonRequestOperation>(get("counted"), &session_);
    JsonOutcome firstOutcome;
    firstOutcome.attach(*first, &replies);
    first->start();
    ASSERT_TRUE(firstOutcome.wait());
    first->sendAheadAfterReply(second);
    ASSERT_TRUE(becomesIdle(session_));
    EXPECT_EQ(counted, 0) << "nothing is sent after a failed reply";
  }
}

TEST(JsonRequestOperationRuleTest, DecidesSuccessByStatusTypeAndBody) {
  testsupport::LoopbackServer server;
  struct Case {
    const char* name;
    int status;
    const char* type;
    const char* body;
    bool success;
    bool hasJson;
    int errorCode;
  } cases[] = {
      {"object", 200, "application/json; charset=utf-8", R"({"a":1})", true, true, 0},
      {"array_text_json", 201, "text/json", "[1]", true, true, 0},
      {"javascript", 200, "text/javascript", "[]", true, true, 0},
      {"empty", 200, "application/json", "", true, false, 0},
      {"space", 204, "text/html", " ", true, false, 0},
      {"html", 200, "text/html", "<html/>", false, false, kHttpErrorCannotDecodeContentData},
      {"badjson", 200, "application/json", "{oops", false, false, kHttpErrorCannotParseResponse},
      {"scalar", 200, "application/json", "\"ok\"", false, false, kHttpErrorCannotParseResponse},
      {"unauth", 401, "application/json", R"({"Message":"denied"})", false, true, kHttpErrorBadServerResponse},
      {"notmodified", 304, "application/json", "", false, false, kHttpErrorBadServerResponse},
  };
  for (const auto& c : cases) {
    server.server().Get(std::string("/v1/") + c.name, [c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (*c.body) res.set_content(c.body, c.type);
    });
  }
  server.start();
  // Outlives every completion handed to it (the network thread may still be inside async()).
  static platform::SerialQueue* queue = new platform::SerialQueue("rule-test");
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = server.base() + c.name;
    auto operation = JsonRequestOperation::make(request);
    std::promise<std::tuple<bool, bool, int, int>> outcome;
    operation->setCompletion(
        [&](JsonRequestOperation&, const HttpRequest&, const HttpResponse& r, const std::optional<nlohmann::json>& json) {
          outcome.set_value({true, json.has_value(), 0, r.status});
        },
        [&](JsonRequestOperation&, const HttpRequest&, const HttpResponse& r, const HttpError& error,
            const std::optional<nlohmann::json>& json) {
          EXPECT_TRUE(queue->isCurrent());
          outcome.set_value({false, json.has_value(), error.code, r.status});
        },
        queue);
    operation->start();
    auto future = outcome.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::duration<double>(testsupport::kPatienceSeconds)), std::future_status::ready) << c.name;
    auto [success, hasJson, code, status] = future.get();
    EXPECT_EQ(success, c.success) << c.name;
    EXPECT_EQ(hasJson, c.hasJson) << c.name;
    EXPECT_EQ(code, c.errorCode) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

// The value a reply parses to reaches its completion whole, success or failure, and is freed once the
// completion returned: a large reply leaves no tree behind, and one nested as deep as allowed is freed
// without trouble.
TEST(JsonRequestOperationRuleTest, TheRepliesValueReachesItsCompletionWholeAndIsFreedAfter) {
  nlohmann::json wide = nlohmann::json::array();
  for (int i = 0; i < 3000; ++i) {
    wide.push_back({{"id", i},
                    {"title", "advert number " + std::to_string(i) + " with a title longer than a short string"},
                    {"price", i * 1.5},
                    {"pictures", {{{"url", "https://example.invalid/p/" + std::to_string(i) + "/large.jpg"}}, {{"url", ""}}}},
                    {"seller", {{"name", "seller"}, {"roles", {1, 2, {{"kind", nullptr}}}}}},
                    {"empty", nlohmann::json::object()},
                    {"none", nlohmann::json::array()}});
  }
  const std::string wideBody = wide.dump();
  std::string deepBody = std::string(platform::kMaxJsonDepth - 1, '[') + "{\"leaf\":\"value\"}" +
                         std::string(platform::kMaxJsonDepth - 1, ']');
  const nlohmann::json deep = platform::parseJson(deepBody);
  ASSERT_FALSE(deep.is_discarded());
  ASSERT_EQ(platform::jsonValueDepth(deep), platform::kMaxJsonDepth);

  // What the wide tree holds on the heap, measured here the same way.
  const auto inUse = [] {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());  // malloc is the sanitizer's
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
  };
  long long treeBytes = 0;
  {
    const long long before = inUse();
    nlohmann::json copy = platform::parseJson(wideBody);
    treeBytes = inUse() - before;
  }
  ASSERT_GT(treeBytes, 2'000'000);

  testsupport::LoopbackServer server;
  server.server().Get("/v1/wide", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(wideBody, "application/json");
  });
  server.server().Get("/v1/refused", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_content(wideBody, "application/json");
  });
  server.server().Get("/v1/deep", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(deepBody, "application/json");
  });
  server.start();
  static platform::SerialQueue* queue = new platform::SerialQueue("release-test");
  struct Case {
    const char* name;
    bool success;
    const nlohmann::json* expected;
    bool measured;
  } cases[] = {{"wide", true, &wide, true}, {"refused", false, &wide, true}, {"deep", true, &deep, false}};
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = server.base() + c.name;
    auto operation = JsonRequestOperation::make(request);
    std::promise<void> done;
    bool succeeded = false;
    bool whole = false;
    long long heldInCompletion = 0;
    auto check = [&](bool success, const std::optional<nlohmann::json>& json) {
      succeeded = success;
      whole = json && *json == *c.expected;
      heldInCompletion = inUse();
      done.set_value();
    };
    operation->setCompletion(
        [&](JsonRequestOperation&, const HttpRequest&, const HttpResponse&, const std::optional<nlohmann::json>& json) {
          check(true, json);
        },
        [&](JsonRequestOperation&, const HttpRequest&, const HttpResponse&, const HttpError&,
            const std::optional<nlohmann::json>& json) { check(false, json); },
        queue);
    operation->start();
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::duration<double>(testsupport::kPatienceSeconds)), std::future_status::ready)
        << c.name;
    queue->sync([] {});  // the completion's task has ended
    EXPECT_TRUE(operation->isFinished()) << c.name;
    EXPECT_EQ(succeeded, c.success) << c.name;
    EXPECT_TRUE(whole) << c.name;
    if (c.measured) {
      EXPECT_GT(heldInCompletion - inUse(), treeBytes / 2) << c.name << ": the tree was not freed";
    }
  }
}

TEST(JsonRequestOperationRuleTest, CancelBeforeStartFailsAsCancelledWithoutSending) {
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/x";
  auto operation = JsonRequestOperation::make(request);
  std::promise<int> code;
  operation->setCompletion([&](auto&, auto&, auto&, auto&) { code.set_value(1); },
                           [&](auto&, auto&, auto&, const HttpError& error, auto&) { code.set_value(error.code); },
                           nullptr);
  operation->cancel();
  EXPECT_TRUE(operation->isCancelled());
  operation->start();
  EXPECT_EQ(code.get_future().get(), kHttpErrorCancelled);
}

TEST(NetworkStatusTest, ReachabilityIsSettableAndNotifies) {
  auto& reachability = NetworkReachability::shared();
  {
    testsupport::NotificationRecorder<NetworkReachabilityDidChangeNotification> changes(&reachability);
    reachability.setStatus(NetworkReachabilityStatus::NotReachable);
    EXPECT_FALSE(reachability.isReachable());
    reachability.setStatus(NetworkReachabilityStatus::Reachable);
    reachability.setStatus(NetworkReachabilityStatus::Reachable);
    EXPECT_TRUE(reachability.isReachable());
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.posted[0].status, NetworkReachabilityStatus::NotReachable);
    EXPECT_EQ(changes.posted[1].status, NetworkReachabilityStatus::Reachable);
  }
  reachability.setStatus(NetworkReachabilityStatus::Unknown);

  auto& indicator = NetworkActivityIndicator::shared();
  indicator.setEnabled(true);
  const int before = indicator.activityCount();
  indicator.increment();
  EXPECT_TRUE(indicator.isNetworkActivityIndicatorVisible());
  indicator.decrement();
  EXPECT_EQ(indicator.activityCount(), before);
  indicator.setEnabled(false);
}

}  // namespace
