#include "StandinTestSupport.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "tools/standin/StandinCrypto.h"

namespace standin::testing {
namespace {

// These helpers are static, so no server is needed. The token's inputs are the same UDID, key,
// secret and date the fixture's Client signs with, and the date string is exactly what httpDate
// makes of fixedNow.
TEST(StandinSigningTest, TokenMatchesKnownVector) {
  EXPECT_EQ(BackendStandin::token("6F9619FF-8B86-D011-B42D-00C04FC964FF", "test-key", "test-secret",
                                  "Sun, 01 Mar 2015 09:05:00 GMT"),
            "sPZQiFS3B5S4KiexyVeetw==");
  EXPECT_EQ(BackendStandin::httpDate(fixedNow()), "Sun, 01 Mar 2015 09:05:00 GMT");
  // By HTTP Basic, the header carries the base64 of user and password joined by a colon, the same
  // text base64Decode gives back in the base64 test below.
  EXPECT_EQ(BackendStandin::basicAuthorization("alice", "s3cret"), "Basic YWxpY2U6czNjcmV0");
}

TEST(StandinSigningTest, HmacMd5MatchesTheStandardVectors) {
  // Turns the raw digest into lowercase hex, high nibble first, so it can be compared with the
  // expected strings.
  auto hex = [](const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
    return out;
  };
  struct Case {
    std::string key, message, mac;
  };
  // The cases cover a short binary key and a short text key. They also cover an 80-byte key,
  // longer than the MD5 block, which must be hashed before use, and an empty key with an empty
  // message.
  const Case cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {"", "", "74e6f7298a9c2d168935f58c001bad88"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(detail::hmacMd5(c.key, c.message)), c.mac) << c.message;
}

TEST(StandinSigningTest, HttpDateParsingIsStrict) {
  EXPECT_EQ(detail::parseHttpDate("Sun, 01 Mar 2015 09:05:00 GMT"), fixedNow());
  // Each rejected form breaks one rule: empty input, no zone, no comma after the weekday, an
  // unknown month, day 32, hour 25, text after GMT, and an ISO form.
  for (const char* bad : {"", "Sun, 01 Mar 2015 09:05:00", "Sun 01 Mar 2015 09:05:00 GMT", "Sun, 01 Foo 2015 09:05:00 GMT",
                          "Sun, 32 Mar 2015 09:05:00 GMT", "Sun, 01 Mar 2015 25:05:00 GMT", "Sun, 01 Mar 2015 09:05:00 GMTX",
                          "2015-03-01T09:05:00"}) {
    EXPECT_FALSE(detail::parseHttpDate(bad).has_value()) << bad;
  }
}

TEST(StandinSigningTest, Base64RoundTripAndStrictDecoding) {
  EXPECT_EQ(detail::base64Encode("abc"), "YWJj");
  // Two input bytes fill only three output characters, so one padding character closes the group.
  EXPECT_EQ(detail::base64Encode("ab"), "YWI=");
  EXPECT_EQ(detail::base64Decode("YWxpY2U6czNjcmV0"), std::optional<std::string>("alice:s3cret"));
  // Decoding refuses a character outside the alphabet, and also refuses padding that is followed
  // by more data.
  EXPECT_FALSE(detail::base64Decode("YW*j").has_value());
  EXPECT_FALSE(detail::base64Decode("YW=j").has_value());
}

TEST_F(StandinTest, CorrectSignaturePasses) {
  const Reply reply = client().get("/v1/categories?language=de");
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.json().is_array());
}

struct BadSignatureCase {
  const char* name;
  std::function<void(Client&, httplib::Headers&)> spoil;
};

TEST_F(StandinTest, BadSignaturesGet401WithJsonBody) {
  // The stale date is 301 s old, one second past the 300 s skew of testOptions; the future date is
  // an hour ahead.
  const BadSignatureCase cases[] = {
      {"wrong secret", [](Client& c, httplib::Headers&) { c.setSecret("other-secret"); }},
      {"stale date", [](Client& c, httplib::Headers&) { c.setDate(fixedNow() - std::chrono::seconds(301)); }},
      {"future date", [](Client& c, httplib::Headers&) { c.setDate(fixedNow() + std::chrono::hours(1)); }},
      {"no X-Token", [](Client&, httplib::Headers& h) { h.erase("X-Token"); }},
      {"no X-Udid", [](Client&, httplib::Headers& h) { h.erase("X-Udid"); }},
      {"no X-Request-Date", [](Client&, httplib::Headers& h) { h.erase("X-Request-Date"); }},
      {"no X-Velmo-Api-Key", [](Client&, httplib::Headers& h) { h.erase("X-Velmo-Api-Key"); }},
      {"no X-Velmo-Api-Version", [](Client&, httplib::Headers& h) { h.erase("X-Velmo-Api-Version"); }},
      {"wrong API key", [](Client&, httplib::Headers& h) {
         h.erase("X-Velmo-Api-Key");
         h.emplace("X-Velmo-Api-Key", "other-key");
       }},
      {"wrong version", [](Client&, httplib::Headers& h) {
         h.erase("X-Velmo-Api-Version");
         h.emplace("X-Velmo-Api-Version", "2.0");
       }},
      {"token of another device", [](Client&, httplib::Headers& h) {
         h.erase("X-Udid");
         h.emplace("X-Udid", "00000000-0000-0000-0000-000000000000");
       }},
      {"unreadable date", [](Client&, httplib::Headers& h) {
         h.erase("X-Request-Date");
         h.emplace("X-Request-Date", "yesterday");
       }},
  };
  for (const auto& c : cases) {
    Client spoiled(server().port());
    httplib::Headers headers;
    // The first call lets cases that change the client, such as its secret or date, act before
    // headers() builds the signed set. The second call edits that set for cases that change
    // headers. Each case touches only one of the two, and the first call's header edits are
    // overwritten by the rebuilt set.
    c.spoil(spoiled, headers);
    headers = spoiled.headers();
    c.spoil(spoiled, headers);
    // raw() sends the edited headers as they stand; send would rebuild them from the client's
    // settings.
    auto result = spoiled.raw().Get("/v1/categories?language=de", headers);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, 401) << c.name;
    EXPECT_NE(result->get_header_value("Content-Type").find("application/json"), std::string::npos) << c.name;
    // Parsing without exceptions turns a non-JSON body into a discarded value, so the object check
    // below fails the case instead of throwing.
    const Json body = Json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.name;
    EXPECT_EQ(body.value("Message", ""), "Unauthorized") << c.name;
  }
}

// 299 s on either side of fixedNow is just inside the 300 s skew, checked in both directions.
TEST_F(StandinTest, DateWithinTheAllowedSkewPasses) {
  client().setDate(fixedNow() - std::chrono::seconds(299));
  EXPECT_EQ(client().get("/v1/categories").status, 200);
  client().setDate(fixedNow() + std::chrono::seconds(299));
  EXPECT_EQ(client().get("/v1/categories").status, 200);
}

// A signature accepted once is not taken on trust: the same headers are refused once the clock has moved
// their date out of the allowed skew.
TEST_F(StandinTest, AnAcceptedSignatureIsRefusedOnceItsDateIsTooOld) {
  auto later = std::make_shared<std::atomic<int>>(0);
  StandinOptions options = testOptions();
  options.clock = [later] { return fixedNow() + std::chrono::seconds(later->load()); };
  startWith(options);
  EXPECT_EQ(client().get("/v1/categories").status, 200);
  EXPECT_EQ(client().get("/v1/categories").status, 200);
  // Moving the clock 301 s on puts the unchanged fixedNow date just outside the skew. Moving the
  // clock back makes the same headers pass again.
  later->store(301);
  EXPECT_EQ(client().get("/v1/categories").status, 401);
  later->store(0);
  EXPECT_EQ(client().get("/v1/categories").status, 200);
  Client other(server().port());
  other.setSecret("other-secret");
  EXPECT_EQ(other.get("/v1/categories").status, 401) << "the same date and device with another token";
}

// Every reply, refused or not, tells the stand-in's time to the second as its clock moves, forwards
// and back, over one kept-alive connection.
TEST_F(StandinTest, EveryReplyIsDatedByTheStandinsClockAsItMoves) {
  // The offset is in milliseconds so the steps can check how fractions of a second are shown.
  auto later = std::make_shared<std::atomic<long>>(0);  // milliseconds
  StandinOptions options = testOptions();
  options.clock = [later] { return fixedNow() + std::chrono::milliseconds(later->load()); };
  startWith(options);
  Client stranger(server().port());
  // This client is unsigned, so every reply it gets is a 401, and each must still carry a Date.
  stranger.setSigned(false);
  // 999 ms stays in fixedNow's second and 1000 ms reaches the next, so fractions are dropped.
  // 61500 ms shows 61 s later. −1 ms shows the second before, so the time is floored rather than
  // cut toward zero.
  const struct {
    long ms;
    const char* date;
  } steps[] = {
      {0, "Sun, 01 Mar 2015 09:05:00 GMT"},   {999, "Sun, 01 Mar 2015 09:05:00 GMT"},
      {1000, "Sun, 01 Mar 2015 09:05:01 GMT"}, {61500, "Sun, 01 Mar 2015 09:06:01 GMT"},
      {-1, "Sun, 01 Mar 2015 09:04:59 GMT"},  {0, "Sun, 01 Mar 2015 09:05:00 GMT"},
  };
  for (const auto& step : steps) {
    later->store(step.ms);
    for (Client* c : {&client(), &stranger}) {
      const auto result = c->raw().Get("/v1/categories", c->headers());
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, c == &client() ? 200 : 401);
      EXPECT_EQ(result->get_header_value("Date"), step.date) << step.ms << " ms";
    }
  }
}

// Member endpoints need Basic credentials on top of the signature. No header, a wrong password, an
// unknown user and a value that is not base64 each get 401, and a known member gets its own
// record.
TEST_F(StandinTest, BasicAuthorizationIsCheckedOnMemberEndpoints) {
  Client anonymous(server().port());
  EXPECT_EQ(anonymous.get("/v1/members?language=de").status, 401);
  Client wrong(server().port());
  wrong.setCredentials(Credentials{"max", "not-the-password"});
  const Reply refused = wrong.get("/v1/members?language=de");
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(refused.json().contains("Message"));
  Client unknown(server().port());
  unknown.setCredentials(Credentials{"nobody", "x"});
  EXPECT_EQ(unknown.get("/v1/favorites").status, 401);
  Client garbage(server().port());
  // The headers are built in a lambda called at once, so the signed set gets an extra
  // Authorization holding characters outside the base64 alphabet.
  auto result = garbage.raw().Get("/v1/members", [&] {
    auto h = garbage.headers();
    h.emplace("Authorization", "Basic !!!notbase64");
    return h;
  }());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 401);
  Client max = memberClient(kMemberMax);
  const Reply ok = max.get("/v1/members?language=de");
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json()["Id"], 42);
}

// With both keys cleared and a configuration file that does not exist, start must fail and say why
// through the error string.
TEST(StandinStartTest, RefusesToStartWithoutKeys) {
  StandinOptions options = testOptions();
  options.apiKey.clear();
  options.sharedSecret.clear();
  options.configFile = "/nonexistent/config.json";
  BackendStandin server(options);
  std::string error;
  EXPECT_FALSE(server.start(&error));
  EXPECT_FALSE(error.empty());
}

TEST(StandinStartTest, TakesKeysFromTheConfigurationFile) {
  // The process id keeps this folder apart from other test processes running at the same time.
  const auto dir = std::filesystem::temp_directory_path() / ("standin-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "config.json") << R"({"apiKey":"file-key","sharedSecret":"file-secret"})";
  }
  StandinOptions options = testOptions();
  options.apiKey.clear();
  options.sharedSecret.clear();
  options.configFile = dir / "config.json";
  BackendStandin server(options);
  ASSERT_TRUE(server.start());
  EXPECT_EQ(server.apiKey(), "file-key");
  httplib::Client client("127.0.0.1", server.port());
  bePatient(client);
  httplib::Headers headers;
  for (const auto& [name, value] : server.signedHeaders(kUdid, fixedNow())) headers.emplace(name, value);
  auto result = client.Get("/v1/categories", headers);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  server.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace standin::testing
