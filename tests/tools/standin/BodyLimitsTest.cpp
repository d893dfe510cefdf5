// What the stand-in reads and keeps of a body: its port is open to any local process, so a body that a
// request without a signature (or a ping for another host) brings is refused past a small limit while it
// is being read, and kept nowhere; a signed upload still comes whole. What the recorded requests and the
// request log keep of each request is bounded too.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "StandinTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/StandinMedia.h"

namespace standin::testing {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Sent {
  std::size_t bodyBytes = 0;  // what the connection took of the body before it stopped taking more
  std::string reply;          // what came back before the connection closed (its status line first)
};

// Sends the head, then up to `total` bytes of body (in 1 MiB chunks when `chunked`) for as long as the
// connection takes them, then reads what the stand-in answered.
Sent sendBody(int port, const std::string& head, std::size_t total, bool chunked) {
  Sent sent;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval patience{static_cast<time_t>(testsupport::kPatienceSeconds), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return sent;
  }
  const auto sendAll = [fd](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  const std::string block(kMiB, 'x');
  bool open = sendAll(head.data(), head.size());
  while (open && sent.bodyBytes < total) {
    const std::size_t n = std::min(block.size(), total - sent.bodyBytes);
    char size[32];
    const int sizeLength = chunked ? std::snprintf(size, sizeof size, "%zx\r\n", n) : 0;
    open = sendAll(size, static_cast<std::size_t>(sizeLength)) && sendAll(block.data(), n) &&
           (!chunked || sendAll("\r\n", 2));
    if (open) sent.bodyBytes += n;
  }
  if (open && chunked) sendAll("0\r\n\r\n", 5);
  // The first reply, whole: its head, then as many bytes as it announces.
  char buffer[4096];
  for (;;) {
    const auto end = sent.reply.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto length = sent.reply.find("Content-Length: ");
      const std::size_t body = length != std::string::npos && length < end ? std::stoul(sent.reply.substr(length + 16)) : 0;
      if (sent.reply.size() >= end + 4 + body) break;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    sent.reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return sent;
}

std::string statusOf(const std::string& reply) { return reply.substr(0, std::min<std::size_t>(12, reply.size())); }

std::vector<Json> logLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line, nullptr, false));
  return lines;
}

class StandinBodyLimits : public StandinTest {
 protected:
  void SetUp() override {
    auto options = testOptions();
    options.requestLog = dir_.path() / "requests.jsonl";
    startWith(options);
  }
  std::vector<Json> log() {
    server().stop();
    return logLines(dir_.path() / "requests.jsonl");
  }
  testsupport::TempDir dir_;
};

struct StrangerCase {
  const char* name;
  std::string head;  // without the body's framing headers
  bool chunked;
  const char* status;  // what a reply, if one comes before the connection ends, says
};

// 40 MB offered each time: the stand-in stops reading a little past its limit, and the connection takes
// no more than the two sockets' buffers beyond that (a few megabytes). Before, it read every byte.
TEST_F(StandinBodyLimits, AStrangersLargeBodyIsRefusedWhileItIsReadAndKeptNowhere) {
  const std::string ping = "POST /collect HTTP/1.1\r\nHost: stats.example.test\r\nContent-Type: text/plain\r\n";
  const std::string api = "POST /v1/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  const std::string outside = "POST /img/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string get = "GET /track HTTP/1.1\r\nHost: stats.example.test\r\n";
  const StrangerCase cases[] = {
      {"unsigned, its length announced", api, false, "HTTP/1.1 401"},
      {"unsigned, in chunks", api, true, "HTTP/1.1 401"},
      {"a ping, its length announced", ping, false, "HTTP/1.1 413"},
      {"a ping in chunks", ping, true, "HTTP/1.1 413"},
      {"outside the API, in chunks", outside, true, "HTTP/1.1 413"},
      {"a ping's GET with a body", get, false, "HTTP/1.1 413"},
  };
  const std::size_t offered = 40 * kMiB;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string framing =
        c.chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(offered) + "\r\n\r\n";
    const Sent sent = sendBody(server().port(), c.head + framing, offered, c.chunked);
    EXPECT_LT(sent.bodyBytes, 16 * kMiB);
    if (!sent.reply.empty()) {
      EXPECT_EQ(statusOf(sent.reply), c.status) << sent.reply.substr(0, 300);
    }
  }
  EXPECT_TRUE(server().pings().empty());
  for (const auto& request : server().requests()) EXPECT_TRUE(request.body.empty()) << request.path;
  // The stand-in serves on.
  EXPECT_EQ(client().get("/v1/categories").status, 200);

  const auto lines = log();
  std::size_t refused = 0;
  for (const auto& line : lines) {
    ASSERT_TRUE(line.is_object());
    EXPECT_FALSE(line.contains("body")) << line.dump();
    refused += line.contains("refusedBodyBytes");
  }
  EXPECT_EQ(refused, std::size(cases));
}

// A body a little over its limit is read to its end and dropped, so its client hears why on a connection
// that stays in step for its next request.
TEST_F(StandinBodyLimits, ABodyALittleOverItsLimitIsAnsweredOnAConnectionThatCarriesOn) {
  httplib::Client ping("127.0.0.1", server().port());
  bePatient(ping);
  ping.set_keep_alive(true);
  const httplib::Headers headers{{"Host", "stats.example.test"}};
  auto over = ping.Post("/collect", headers, std::string(200 * 1024, 'x'), "text/plain");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_TRUE(Json::parse(over->body, nullptr, false).contains("Message")) << over->body;
  auto next = ping.Post("/collect", headers, std::string(60 * 1024, 'y'), "text/plain");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200) << "a batch of hits within the limit";
  ASSERT_EQ(server().pings().size(), 1u);
  EXPECT_EQ(server().pings()[0].body.size(), 60u * 1024u);
}

// A client that asks before sending its body (Expect: 100-continue) is refused before it sends it.
TEST_F(StandinBodyLimits, AClientThatAsksFirstIsRefusedBeforeItSendsItsBody) {
  const std::string head = "POST /v1/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 30000000\r\nExpect: 100-continue\r\n\r\n";
  const Sent sent = sendBody(server().port(), head, 0, false);
  EXPECT_EQ(statusOf(sent.reply), "HTTP/1.1 401") << sent.reply.substr(0, 300);
}

// A signed upload still brings its whole body, announced or in chunks; what the recorded requests keep of
// it is cut (its whole size told), and the log writes only its parts' sizes.
TEST_F(StandinBodyLimits, ASignedUploadComesWholeAndIsKeptCutInTheRecord) {
  Client max = memberClient(kMemberMax);
  Json advert = {{"Id", 0}, {"Title", "Helle Wohnung am See"}, {"Description", "Schöne Wohnung mit Balkon und Seesicht"},
                 {"Price", 1850.0}, {"ContactType", 3}, {"CategoryId", 4101}, {"Language", "de"},
                 {"Attributes", {{"208", "6"}, {"207", "15219"}, {"1", "1850.000000"}, {"28", "3.5"}}},
                 {"UserId", 42},
                 {"ContactAddress", {{"FirstName", "Max"}, {"LastName", "Muster"}, {"Street", "Seestrasse 1"},
                                     {"ZIP", "8001"}, {"City", "Zürich"}, {"PhonePrivate", "044 123 45 67"},
                                     {"CountryCode", "ch"}, {"Gender", 1}}}};
  const Reply inserted = max.post("/v1/advertdetails/insert", advert);
  ASSERT_EQ(inserted.status / 100, 2) << inserted.body;
  const int id = inserted.json()["Id"];
  std::string jpeg = makeSampleJpeg(7);
  jpeg.resize(3 * kMiB, '\0');  // zeros after the picture's end: still the same picture
  const Json model = Json::array({{{"Id", 0}, {"ImageName", "a.jpg"}, {"SortOrder", "1"}}});
  const std::string path = "/v1/pictures?advertid=" + std::to_string(id);
  auto announced = max.raw().Post(path.c_str(), max.headers(),
                                  httplib::MultipartFormDataItems{{"a.jpg", jpeg, "a.jpg", "image/jpeg"},
                                                                  {"model", model.dump(), "", ""}});
  ASSERT_TRUE(announced);
  ASSERT_EQ(announced->status, 200) << announced->body;
  const int picture = Json::parse(announced->body)[0][0]["Id"];
  ASSERT_TRUE(store().picture(picture, 1));
  EXPECT_EQ(store().picture(picture, 1)->second, jpeg);

  const auto recorded = server().requests().back();
  ASSERT_EQ(recorded.parts.size(), 2u);
  for (const auto& part : recorded.parts) {
    if (part.name != "a.jpg") continue;
    EXPECT_EQ(part.content.size(), 1 * kMiB) << "the first MiB of it";
    EXPECT_EQ(part.bytes, jpeg.size());
    EXPECT_EQ(part.content, jpeg.substr(0, 1 * kMiB));
  }

  // In chunks, which httplib's own reader took without any limit.
  const std::string boundary = "kivanoboundary";
  const Json modelB = Json::array({{{"Id", 0}, {"ImageName", "b.jpg"}, {"SortOrder", "1"}}});
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"b.jpg\"; filename=\"b.jpg\"\r\n" +
                           "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\n" + modelB.dump() + "\r\n--" +
                           boundary + "--\r\n";
  auto chunked = max.raw().Post(
      path.c_str(), max.headers(),
      [&body](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body.size()) return sink.write(body.data() + offset, std::min<std::size_t>(64 * 1024, body.size() - offset));
        sink.done();
        return true;
      },
      ("multipart/form-data; boundary=" + boundary).c_str());
  ASSERT_TRUE(chunked);
  ASSERT_EQ(chunked->status, 200) << chunked->body;
  const int again = Json::parse(chunked->body)[0][0]["Id"];
  ASSERT_TRUE(store().picture(again, 1));
  EXPECT_EQ(store().picture(again, 1)->second, jpeg);

  for (const auto& line : log()) {
    if (line.value("path", "") != "pictures") continue;
    EXPECT_FALSE(line.contains("body"));
    ASSERT_TRUE(line["parts"].is_array()) << line.dump();
    EXPECT_EQ(line["parts"][0]["bytes"], jpeg.size());
  }
}

// A refused request's body is in neither the recorded requests nor the log; an accepted body past what a
// log line holds is written by its size; a long-running stand-in's record stays within its bytes.
TEST_F(StandinBodyLimits, RefusedBodiesAreKeptNowhereAndLargeOnesOnlyByTheirSize) {
  Client stranger(server().port());
  stranger.setSigned(false);
  const std::string secretish = R"({"Message":"a stranger's words","Rating":5})";
  EXPECT_EQ(stranger.send("POST", "/v1/feedback", secretish).status, 401);
  ASSERT_FALSE(server().requests().empty());
  EXPECT_TRUE(server().requests().back().body.empty());
  EXPECT_EQ(server().requests().back().bodyBytes, 0u);

  Client max = memberClient(kMemberMax);
  const std::string long_(100 * 1024, 'w');
  EXPECT_EQ(max.post("/v1/feedback", Json{{"Message", long_}, {"Rating", 4}}).status, 200);
  EXPECT_GT(server().requests().back().body.size(), 100u * 1024u) << "a signed body within the record's MiB";

  const auto lines = log();
  bool refusedSeen = false, longSeen = false;
  for (const auto& line : lines) {
    if (line.value("path", "") != "feedback") continue;
    EXPECT_FALSE(line.contains("body")) << line.dump().substr(0, 200);
    if (line.value("status", 0) == 401) {
      refusedSeen = true;
      EXPECT_EQ(line.value("refusedBodyBytes", std::size_t{0}), secretish.size());
    } else {
      longSeen = true;
      EXPECT_GT(line.value("bodyBytes", std::size_t{0}), 100u * 1024u);
    }
  }
  EXPECT_TRUE(refusedSeen && longSeen);
}

TEST(StandinRecord, KeepsTheLatestRequestsWithinItsBytes) {
  auto options = testOptions();
  options.maxRecordedBodyBytes = 256 * 1024;
  options.maxRecordedBytes = 1 * kMiB;
  BackendStandin server(options);
  ASSERT_TRUE(server.start());
  Client max(server.port());
  max.setCredentials(Credentials{kMemberMax.username, kMemberMax.password});
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(max.post("/v1/feedback", Json{{"Message", std::string(200 * 1024, 'a' + i)}}).status, 200);
  const auto kept = server.requests();
  ASSERT_GE(kept.size(), 4u);
  ASSERT_LE(kept.size(), 5u) << "five of some 200 KiB each in 1 MiB";
  EXPECT_EQ(server.requestCount(), 12u);
  EXPECT_EQ(kept.back().body.find(std::string(100, 'a' + 11)) != std::string::npos, true) << "the newest is kept";
}

}  // namespace
}  // namespace standin::testing
