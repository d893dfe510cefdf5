#pragma once

// A back-end stand-in on a free loopback port whose ping recorder the services' requests reach through
// connect-to, and a configuration naming made-up service hosts.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/HttpPingSender.h"
#include "app/services/ServiceConfiguration.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "tools/standin/BackendStandin.h"
#include "tests/support/Patience.h"

namespace servicestest {

inline app::ServiceConfiguration testConfiguration() {
  return app::ServiceConfiguration::fromJsonText(R"({
    "tagManager": {"containerId": "GTM-T3ST42", "scheme": "http", "host": "tags.example.test", "dispatchInterval": 12},
    "analytics": {"propertyId": "UA-123456-01", "scheme": "http", "host": "analytics.example.test"},
    "netMetrix": {"domain": "audience.example.test", "testDomain": "audience-test.example.test",
                  "partners": {"4": {"appId": "autoland", "offerId": "al"}, "16": {"appId": "homeland", "offerId": "hl"}}},
    "pixel": {"liveHost": "stats.example.test"},
    "attribution": {"scheme": "http", "host": "attribution.example.test", "appToken": "app-token-1",
                    "eventTokens": {"search": "k7wpzu", "advertDetailView": "p4vh8c"}},
    "ads": {"scheme": "http", "host": "ads.example.test", "networkId": 123, "subNetworkId": 1},
    "crashReporting": {"scheme": "http", "host": "crash.example.test", "key": "crash-key"},
    "abTesting": {"scheme": "http", "host": "abtest.example.test", "key": "Vb3XqLr8NwTz5KcYp1HmSd7GfJa2Ue6P~5580713642"},
    "conversion": {"scheme": "http", "host": "conversion.example.test", "key": "1234567890",
                   "labelPhone": "PhoneLabel123456789", "labelPad": "PadLabel12345678901"},
    "appEvents": {"scheme": "http", "host": "appevents.example.test", "key": "123456789012345"},
    "updateCheck": {"scheme": "http", "host": "updates.example.test", "key": "app-1"},
    "userTest": {"key": "Rk2mTnW8zxCbJq5Ly"},
    "sharing": {"facebook": false, "twitter": true, "mail": true, "sms": true, "whatsapp": true}
  })");
}

// A scripted reply for the next request only.
inline standin::ScriptedReply once(int status) {
  standin::ScriptedReply reply;
  reply.status = status;
  reply.times = 1;
  return reply;
}

// The first ping for the host (and path, when given); transfers run in parallel, so pings are found by
// what they are, not by arrival order. A copy, so it may be taken from a temporary list.
inline std::optional<standin::RecordedPing> findPing(const std::vector<standin::RecordedPing>& pings,
                                                     const std::string& host, const std::string& path = {}) {
  for (const auto& ping : pings) {
    if (ping.host == host && (path.empty() || ping.path == path)) return ping;
  }
  return std::nullopt;
}

// The HTTP sender with "Connection: close" on every request, so the stand-in stops at once instead of
// waiting out kept-alive connections.
class ClosingPingSender final : public app::PingSender {
 public:
  explicit ClosingPingSender(int port)
      : inner_(platform::http::HttpSession::shared(), "127.0.0.1:" + std::to_string(port)) {}
  void send(platform::http::HttpRequest request, Completion completion = {}) override {
    request.headers["Connection"] = "close";
    inner_.send(std::move(request), std::move(completion));
  }

 private:
  app::HttpPingSender inner_;
};

class StandinPingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    options.apiKey = "test-key";
    options.sharedSecret = "test-secret";
    options.advertCount = 10;
    options.threads = 8;
    options.masterDatabase = "/nonexistent/velmo.sqlite";
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    sender_ = std::make_shared<ClosingPingSender>(server_->port());
  }
  void TearDown() override {
    drain();
    server_->stop();
    platform::MainQueue::shared().clear();
  }

  // Waits until `count` pings arrived, then until nothing is in flight.
  std::vector<standin::RecordedPing> waitForPings(std::size_t count) {
    platform::MainQueue::shared().runUntil([&] { return server_->pings().size() >= count; }, testsupport::kPatienceSeconds);
    drain();
    return server_->pings();
  }
  static void drain() {
    platform::MainQueue::shared().runUntil(
        [] { return platform::http::HttpSession::shared().activeCount() == 0; }, 10);
  }

  std::unique_ptr<standin::BackendStandin> server_;
  std::shared_ptr<app::PingSender> sender_;
};

}  // namespace servicestest
