/*
 * Checks that secrets never reach the two request dumps: the channel text from `HTTPLog` and the
 * console text of an operation. A table of placements plants one value in a header, the URL, the
 * body or the reply, and each placement is checked in both dumps. Further tests check which signed
 * headers count as secret, bound the size of huge or deeply nested bodies, and run real exchanges
 * against loopback servers once `installRequestChannelLogging` has hooked operations into the
 * request channel. A transfer cut off by its deadline or by an untrusted certificate must be
 * logged as such.
 */
#include "kit/logging/requests/DVRequestLogging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "kit/logging/DVLogger.h"
#include "kit/logging/HTTPLog.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/platform/http/TestCertificates.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace {

using platform::http::HttpRequest;
using platform::http::HttpResponse;

// Every place a secret can sit in a request or a reply, and the value that must never be shown.
struct Placement {
  const char* name;
  // Writes the secret into the request, the reply, or both, each time in one spot.
  void (*place)(HttpRequest& request, HttpResponse& response, const std::string& secret);
};

// The table is built once on first use. The reply entries include a key with a capital "Token" and
// a key that only contains "Secret" inside a longer word, and both must still be redacted.
const std::vector<Placement>& placements() {
  static const std::vector<Placement> all = {
      {"Authorization header", [](HttpRequest& r, HttpResponse&,
                                  const std::string& s) { r.headers["Authorization"] = "Basic " + s; }},
      {"X-Token header",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.headers["X-Token"] = s; }},
      {"API key header",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.headers["X-Velmo-Api-Key"] = s; }},
      {"Cookie header",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.headers["Cookie"] = "session=" + s; }},
      {"Set-Cookie header", [](HttpRequest&, HttpResponse& a,
                               const std::string& s) { a.headers["Set-Cookie"] = "id=" + s + "; Path=/"; }},
      {"credentials in the URL",
       [](HttpRequest& r, HttpResponse&, const std::string& s) {
         // The secret sits in the URL's user-info part, before the host.
         r.url = "http://alice:" + s + "@127.0.0.1:9/v1/x";
       }},
      {"token query parameter",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.url += "?a=1&autoLoginToken=" + s; }},
      {"passwd query parameter",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.url += "?passwd=" + s + "&b=2"; }},
      {"apikey query parameter",
       [](HttpRequest& r, HttpResponse&, const std::string& s) { r.url += "?apikey=" + s; }},
      {"password in the body",
       [](HttpRequest& r, HttpResponse&, const std::string& s) {
         r.body = R"({"username":"alice","password":")" + s + R"("})";
       }},
      {"passwd nested in the body",
       [](HttpRequest& r, HttpResponse&, const std::string& s) {
         r.body = R"({"a":[{"passwd":")" + s + R"("}]})";
       }},
      {"secret in the reply", [](HttpRequest&, HttpResponse& a,
                                 const std::string& s) { a.body = R"({"sharedSecret":")" + s + R"("})"; }},
      {"token in the reply",
       [](HttpRequest&, HttpResponse& a, const std::string& s) { a.body = R"({"Token":")" + s + R"("})"; }},
  };
  return all;
}

TEST(RedactionTest, NoSecretPlacementReachesEitherDump) {
  const std::string secret = "Zq7-secret-value-91";
  for (const auto& placement : placements()) {
    SCOPED_TRACE(placement.name);
    HttpRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:9/v1/x";
    HttpResponse response;
    response.status = 200;
    response.headers["Content-Type"] = "application/json";
    placement.place(request, response, secret);

    // The channel dump includes the reply; the console dump is built from an operation that has
    // only the request.
    const std::string channel = kit::HTTPLog::debugRequest(request, &response, std::nullopt);
    kit::DVJsonRequestOperation operation(request);
    const std::string console = kit::DVJsonRequestOperation::debugRequest(operation);
    for (const auto& dump : {channel, console}) {
      EXPECT_EQ(dump.find(secret), std::string::npos) << dump;
    }
    // Only the channel dump has to show the "<redacted>" marker; the console dump just has to omit
    // the secret.
    EXPECT_NE(channel.find("<redacted>"), std::string::npos) << channel;
  }
}

// The headers the API client signs with: the key and the signature are secrets, the rest is shown.
TEST(RedactionTest, SignedHeaders) {
  const struct {
    const char* header;
    bool secret;
  } cases[] = {
      {"X-Velmo-Api-Key", true}, {"X-Token", true},         {"Authorization", true},
      {"X-Udid", false},         {"X-Request-Date", false}, {"X-Velmo-Api-Version", false},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = "http://127.0.0.1:9/v1/x";
    request.headers[c.header] = "value-4711";
    kit::DVJsonRequestOperation operation(request);
    for (const auto& dump :
         {kit::HTTPLog::debugRequest(request), kit::DVJsonRequestOperation::debugRequest(operation)}) {
      // The value must be missing from both dumps exactly when the header is secret, and present
      // otherwise.
      EXPECT_EQ(dump.find("value-4711") == std::string::npos, c.secret) << c.header << "\n" << dump;
    }
  }
}

// A reply too large or too deep for a log line is cut, not pretty-printed whole.
TEST(RedactionTest, LargeAndDeepBodiesStayBounded) {
  HttpRequest request;
  request.url = "http://127.0.0.1:9/v1/x";
  HttpResponse response;
  response.status = 500;
  response.headers["Content-Type"] = "application/json";
  // A single string of 5,000,000 characters must still give a dump under 64 KiB.
  response.body = "[\"" + std::string(5'000'000, 'a') + "\"]";
  EXPECT_LT(kit::HTTPLog::debugRequest(request, &response, std::nullopt).size(), 64u * 1024u);

  // 100,000 nested arrays: building the dump must not throw, and its size must stay under the same
  // bound.
  response.body = std::string(100'000, '[') + std::string(100'000, ']');
  std::string dump;
  EXPECT_NO_THROW(dump = kit::HTTPLog::debugRequest(request, &response, std::nullopt));
  EXPECT_LT(dump.size(), 64u * 1024u);
}

// The request channel hears every finished operation once the start-up installed the logger.
TEST(DVRequestLoggingTest, TheInstalledLoggerReportsAFinishedExchangeRedacted) {
  testsupport::ScopedDataDir data;
  testsupport::LoopbackServer server;
  // The reply is a 401 whose body carries a token, so the test checks both that the status is
  // shown and that the token is redacted.
  server.server().Get("/v1/members", [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_content(R"({"Message":"denied","token":"t-998877"})", "application/json");
  });
  server.start();
  auto viewer = std::make_shared<kit::DVMemoryLogViewer>();
  kit::DVLogger::sharedLogger().setDefaultViewer(viewer);
  platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
  // From here on, finished operations report to the request channel.
  kit::installRequestChannelLogging();

  HttpRequest request;
  request.method = "GET";
  // `base()` ends where "members" completes the registered "/v1/members" route.
  request.url = server.base() + "members";
  request.headers["X-Velmo-Api-Key"] = "k-123456";
  std::atomic<int> outcomes{0};
  // The success and failure callbacks both increment `outcomes`, so the wait below ends on
  // whichever of them fires.
  auto operation = kit::DVJsonRequestOperation::requestOperationWithRequest(
      request, [&](auto&&...) { ++outcomes; }, [&](auto&&...) { ++outcomes; });
  operation->start();
  // Runs the main queue until one outcome has arrived, or until the patience time runs out.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcomes.load() == 1; }, testsupport::kPatienceSeconds));
  // Removes the exchange hook and the viewer, so later tests run without this test's logging.
  kit::DVJsonRequestOperation::setExchangeLogger(nullptr);
  kit::DVLogger::sharedLogger().setDefaultViewer(nullptr);

  const auto entries = viewer->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tag, "REQUEST & RESPONSE");
  EXPECT_NE(entries[0].text.find("< 401"), std::string::npos) << entries[0].text;
  // The ordinary field "denied" stays; the API key header and the token in the body must not
  // appear.
  EXPECT_NE(entries[0].text.find("\"denied\""), std::string::npos) << entries[0].text;
  EXPECT_EQ(entries[0].text.find("k-123456"), std::string::npos) << entries[0].text;
  EXPECT_EQ(entries[0].text.find("t-998877"), std::string::npos) << entries[0].text;
}

// A transfer that ends on its deadline or on a refused certificate is logged as what ended it, in the
// request channel and on the console, not as a reply that came ("200 no error"); the certificate's refusal
// with libcurl's reason.
TEST(DVRequestLoggingTest, ATransferEndedByItsDeadlineOrAnUntrustedPeerIsLoggedAsSuch) {
  testsupport::ScopedDataDir data;
  testsupport::TempDir folder;
  testsupport::TestCertificates certificates(folder.path());
  ASSERT_TRUE(certificates.ok());
  testsupport::LoopbackServer server;
  // A space every 20 ms, far within the idle time-out, for longer than the request's deadline.
  server.server().Get("/v1/trickle", [](const httplib::Request&, httplib::Response& res) {
    // One byte every 20 ms up to 100,000 bytes would take about 2000 s. The 0.3 s deadline ends
    // the transfer long before that, even though data keeps arriving.
    res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= 100000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return sink.write(" ", 1);
    });
  });
  server.start();
  // A TLS server with a self-signed certificate, which the client is expected to refuse.
  httplib::SSLServer selfSigned(certificates.selfSignedPem().c_str(), certificates.selfSignedKeyPem().c_str());
  ASSERT_TRUE(selfSigned.is_valid());
  selfSigned.set_tcp_nodelay(true);
  selfSigned.Get("/v1/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  // Binds an ephemeral port on the loopback address and serves it on its own thread. The thread is
  // stopped and joined at the end of the test.
  const int tlsPort = selfSigned.bind_to_any_port("127.0.0.1");
  std::thread tlsThread([&] { selfSigned.listen_after_bind(); });

  platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
  kit::installRequestChannelLogging();
  // The deadline case expects "< 200 timed out": the status had arrived, but the deadline ended
  // the transfer. The certificate case, with a deadline of 0, only needs "certificate" in the
  // text.
  struct Case {
    const char* name;
    std::string url;
    double deadline;
    std::vector<std::string> logged;  // in the channel's entry and on the console
  } cases[] = {
      {"deadline", server.base() + "trickle", 0.3, {"< 200 timed out"}},
      {"self-signed", "https://127.0.0.1:" + std::to_string(tlsPort) + "/v1/json", 0, {"certificate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh viewer for each case, so the single expected entry belongs to that case alone.
    auto viewer = std::make_shared<kit::DVMemoryLogViewer>();
    kit::DVLogger::sharedLogger().setDefaultViewer(viewer);
    HttpRequest request;
    request.url = c.url;
    // `timeoutInterval` is set to the full patience time, so only `deadline` ends the trickling
    // transfer.
    request.timeoutInterval = testsupport::kPatienceSeconds;
    request.deadline = c.deadline;
    std::atomic<int> outcomes{0};
    auto operation = kit::DVJsonRequestOperation::requestOperationWithRequest(
        request, [&](auto&&...) { ++outcomes; }, [&](auto&&...) { ++outcomes; });
    operation->start();
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return outcomes.load() == 1; }, testsupport::kPatienceSeconds));
    const auto entries = viewer->entries();
    ASSERT_EQ(entries.size(), 1u);
    // `debugResponse` gives the console form, which must name the same cause as the channel entry.
    const std::string dump = kit::DVJsonRequestOperation::debugResponse(*operation);
    for (const auto& fragment : c.logged) {
      EXPECT_NE(entries[0].text.find(fragment), std::string::npos) << entries[0].text;
      EXPECT_NE(dump.find(fragment), std::string::npos) << dump;
    }
    // Neither text may claim the reply came back with no error.
    EXPECT_EQ(entries[0].text.find("no error"), std::string::npos) << entries[0].text;
    EXPECT_EQ(dump.find("no error"), std::string::npos) << dump;
  }
  // Removes the hook and viewer, then stops the TLS server before joining its thread.
  kit::DVJsonRequestOperation::setExchangeLogger(nullptr);
  kit::DVLogger::sharedLogger().setDefaultViewer(nullptr);
  selfSigned.stop();
  tlsThread.join();
}

}  // namespace
