#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "StandinTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/StandinRequestLog.h"

namespace standin::testing {
namespace {

std::vector<Json> readLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line, nullptr, false));
  return lines;
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StandinRequestLogTest : public StandinTest {
 protected:
  void SetUp() override {
    auto options = testOptions();
    options.requestLog = dir_.path() / "requests.jsonl";
    startWith(options);
  }
  std::filesystem::path logFile() const { return dir_.path() / "requests.jsonl"; }
  testsupport::TempDir dir_;
};

// A service ping is a small hit: a larger body is answered 413 and kept nowhere (neither among the
// pings nor the recorded requests), whether it announces its length or comes in chunks; the log has a
// line for it with the size it refused instead of the body.
TEST_F(StandinRequestLogTest, APingLargerThanAHitIsRefusedAndLoggedByItsSize) {
  const std::string large(200 * 1024, 'x');
  httplib::Client ping("127.0.0.1", server().port());
  bePatient(ping);
  const httplib::Headers headers{{"Host", "stats.example.test"}};
  auto announced = ping.Post("/collect", headers, large, "text/plain");
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->status, 413);
  httplib::Client chunks("127.0.0.1", server().port());
  bePatient(chunks);
  auto chunked = chunks.Post(
      "/collect", headers,
      [&large](std::size_t offset, httplib::DataSink& sink) {
        if (offset < large.size()) return sink.write(large.data() + offset, std::min<std::size_t>(8192, large.size() - offset));
        sink.done();
        return true;
      },
      "text/plain");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  httplib::Client small("127.0.0.1", server().port());
  bePatient(small);
  auto hit = small.Post("/collect", headers, std::string(1000, 'y'), "text/plain");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->status, 200);

  ASSERT_EQ(server().pings().size(), 1u);
  EXPECT_EQ(server().pings()[0].body.size(), 1000u);
  for (const auto& request : server().requests()) EXPECT_LE(request.body.size(), 1000u);
  server().stop();
  const auto lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 3u);
  int refused = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.value("host", ""), "stats.example.test");
    if (line.value("status", 0) != 413) continue;
    ++refused;
    EXPECT_FALSE(line.contains("body")) << line.dump();
    EXPECT_GE(line.value("refusedBodyBytes", std::size_t{0}), std::size_t{16 * 1024}) << line.dump();
  }
  EXPECT_EQ(refused, 2);
}

// What outside checks read: one line per request with what it asked and what it was answered, the
// member it authorized as, and nothing that would let a reader sign or log in.
TEST_F(StandinRequestLogTest, EachRequestIsOneLineWithItsAnswerAndMemberAndNoSecret) {
  Client max = memberClient(kMemberMax);
  ASSERT_EQ(max.post("/v1/members", Json{{"DeviceToken", "push-token-1"}, {"Name", "Max"}}).status / 100, 2);
  ASSERT_EQ(client()
                .post("/v1/search?language=de&token=abc", Json{{"CategoryId", 113}, {"SearchText", "Audi"}})
                .status,
            200);
  ASSERT_EQ(client().send("POST", "/v1/feedback", "Password=hunter2&x=1", "text/plain").status / 100, 4);
  const int id = max.post("/v1/advertdetails/insert", Json::object()).json().value("Id", 0);
  (void)id;
  auto upload =
      max.raw().Post("/v1/pictures?advertid=1", max.headers(),
                     httplib::MultipartFormDataItems{{"a.jpg", std::string(1234, 'x'), "a.jpg", "image/jpeg"},
                                                     {"model", "[]", "", ""}});
  ASSERT_TRUE(upload);
  Client wrong(server().port());
  wrong.setCredentials(Credentials{"max", "wrong-password"});
  EXPECT_EQ(wrong.get("/v1/members").status, 401);
  server().stop();

  const auto lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 6u) << readText(logFile());
  for (const auto& line : lines) ASSERT_TRUE(line.is_object()) << readText(logFile());
  // Lines are written as replies go out, so requests on different connections may swap places.
  auto find = [&](const std::string& method, const std::string& path, int status = -1) {
    for (const auto& line : lines)
      if (line["method"] == method && line["path"] == path && (status < 0 || line["status"] == status))
        return line;
    ADD_FAILURE() << method << " " << path << " not logged:\n" << readText(logFile());
    return Json::object();
  };

  const Json member = find("POST", "members");
  EXPECT_EQ(member["member"], 42);
  EXPECT_EQ(member["body"]["Name"], "Max");
  EXPECT_EQ(member["body"]["DeviceToken"], "<redacted>");

  const Json search = find("POST", "search");
  EXPECT_EQ(search["status"], 200);
  EXPECT_TRUE(search["member"].is_null());
  EXPECT_EQ(search["query"], "language=de&token=<redacted>");
  EXPECT_EQ(search["body"]["CategoryId"], 113);

  EXPECT_EQ(find("POST", "feedback")["body"], "<redacted>") << "a text body naming a password is not written";

  const Json pictures = find("POST", "pictures");
  ASSERT_TRUE(pictures["parts"].is_array());
  ASSERT_EQ(pictures["parts"].size(), 2u);
  EXPECT_EQ(pictures["parts"][0]["name"], "a.jpg");
  EXPECT_EQ(pictures["parts"][0]["filename"], "a.jpg");
  EXPECT_EQ(pictures["parts"][0]["type"], "image/jpeg");
  EXPECT_EQ(pictures["parts"][0]["bytes"], 1234);
  EXPECT_FALSE(pictures.contains("body"));

  const Json refused = find("GET", "members", 401);
  EXPECT_TRUE(refused["member"].is_null()) << "a refused log-in authorizes nobody";

  const std::string text = readText(logFile());
  for (const std::string& secret :
       {kApiKey, kSecret, std::string("max-secret"), std::string("wrong-password"), std::string("hunter2"),
        std::string("push-token-1"), std::string("X-Token"), std::string("Authorization"),
        std::string("Basic ")})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST(StandinRequestLog, AnUnwritableFileStopsTheStart) {
  auto options = testOptions();
  options.requestLog = "/nonexistent-folder/requests.jsonl";
  BackendStandin server(options);
  std::string error;
  EXPECT_FALSE(server.start(&error));
  EXPECT_NE(error.find("/nonexistent-folder/requests.jsonl"), std::string::npos) << error;
}

// A client's kept-alive connection that waits for its next request must not hold the stop: with an hour
// of keep-alive time (and no guard cutting idle connections meanwhile), a stop that waited for it would
// not end within the test's time-out.
TEST(StandinStop, ClosesIdleKeptAliveConnectionsAtOnce) {
  auto options = testOptions();
  options.keepAliveTimeout = std::chrono::seconds(3600);
  options.requestHeadDeadline = std::chrono::hours(1);
  BackendStandin server(options);
  ASSERT_TRUE(server.start());
  Client client(server.port());
  client.raw().set_keep_alive(true);
  ASSERT_EQ(client.get("/v1/categories").status / 100, 2);
  ASSERT_EQ(client.get("/v1/categories").status / 100, 2);  // the same connection, kept
  server.stop();
  EXPECT_FALSE(server.isRunning());
  // The next request finds the server gone rather than a connection that still answers.
  EXPECT_EQ(client.get("/v1/categories").status, 0);
}

}  // namespace
}  // namespace standin::testing
