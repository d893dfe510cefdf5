#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tests/tools/standin/StandinTestSupport.h"

namespace standin::testing {
namespace {

// Sends a request that names another host, as a ping routed here by connect-to arrives.
httplib::Result sendAs(int port, const std::string& host, const std::string& method, const std::string& target,
                       const std::string& body = {}) {
  httplib::Client client("127.0.0.1", port);
  bePatient(client);
  const httplib::Headers headers{{"Host", host}, {"User-Agent", "PingTest/1"}};
  if (method == "POST") return client.Post(target, headers, body, "application/json");
  return client.Get(target, headers);
}

ScriptedReply onceWithBody(int status, const std::string& body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  reply.times = 1;
  return reply;
}

TEST_F(StandinTest, RecordsRequestsForOtherHostsAsPingsAndAnswers200) {
  std::atomic<int> printed{0};
  StandinOptions options = testOptions();
  options.onPing = [&printed](const RecordedPing&) { ++printed; };
  startWith(options);

  auto get = sendAs(server().port(), "stats.example.test:80", "GET", "/track?dom=3&qs=vehid%3D123");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  // Even a path of the API is a ping when another host is named: nothing is signed there.
  auto post = sendAs(server().port(), "Crash.Example.Test", "POST", "/v1/search", R"({"r":1})");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);

  const auto pings = server().pings();
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_EQ(pings[0].host, "stats.example.test");
  EXPECT_EQ(pings[0].method, "GET");
  EXPECT_EQ(pings[0].path, "/track");
  EXPECT_EQ(pings[0].query, "dom=3&qs=vehid%3D123");
  EXPECT_EQ(pings[0].header("user-agent"), "PingTest/1");
  EXPECT_EQ(pings[0].line(), "stats.example.test GET /track?dom=3&qs=vehid%3D123 (0 bytes)");
  EXPECT_EQ(pings[1].host, "crash.example.test");
  EXPECT_EQ(pings[1].body, R"({"r":1})");
  EXPECT_EQ(printed.load(), 2);

  // The stand-in's own host is still the API (an unsigned request is refused), and is no ping.
  EXPECT_EQ(client().get("/etc/passwd").status, 404);
  Client unsigned_(server().port());
  unsigned_.setSigned(false);
  EXPECT_EQ(unsigned_.get("/v1/categories").status, 401);
  EXPECT_EQ(server().pings().size(), 2u);
  server().clearPings();
  EXPECT_TRUE(server().pings().empty());
}

TEST_F(StandinTest, ScriptedPingRepliesAnswerTheirCountThenFallBackTo200) {
  server().scriptPing("POST", "/crash", onceWithBody(503, "busy"));
  auto first = sendAs(server().port(), "crash.example.test", "POST", "/crash", "{}");
  auto second = sendAs(server().port(), "crash.example.test", "POST", "/crash", "{}");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->body, "busy");
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(server().pings().size(), 2u);
}

// However many pings arrive, only the latest are kept.
TEST_F(StandinTest, KeepsOnlyTheLatestPings) {
  httplib::Client client("127.0.0.1", server().port());
  bePatient(client);
  const httplib::Headers headers{{"Host", "stats.example.test"}};
  for (int i = 0; i < 1100; ++i) {
    auto hit = client.Get("/track?n=" + std::to_string(i), headers);
    ASSERT_TRUE(hit);
    ASSERT_EQ(hit->status, 200);
  }
  const auto pings = server().pings();
  ASSERT_EQ(pings.size(), 1024u);
  EXPECT_EQ(pings.front().query, "n=76");
  EXPECT_EQ(pings.back().query, "n=1099");
}

// A program that reads few pings or none (the app's embedded stand-in, for a whole session) keeps fewer:
// every ping is still answered and told to onPing.
TEST_F(StandinTest, KeepsAsManyPingsAsItsOptionsSay) {
  for (const std::size_t kept : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(kept);
    auto told = std::make_shared<std::atomic<int>>(0);
    StandinOptions options = testOptions();
    options.maxRecordedPings = kept;
    options.onPing = [told](const RecordedPing&) { ++*told; };
    startWith(options);
    for (int i = 0; i < 10; ++i) {
      auto hit = sendAs(server().port(), "stats.example.test", "GET", "/track?n=" + std::to_string(i));
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->status, 200);
    }
    EXPECT_EQ(told->load(), 10);
    const auto pings = server().pings();
    ASSERT_EQ(pings.size(), kept);
    if (kept > 0) {
      EXPECT_EQ(pings.front().query, "n=7");
      EXPECT_EQ(pings.back().query, "n=9");
    }
  }
}

}  // namespace
}  // namespace standin::testing
