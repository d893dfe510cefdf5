#include "StandinTestSupport.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <nlohmann/json.hpp>

namespace standin::testing {
namespace {

TEST_F(StandinTest, RecordsEveryRequestAsSent) {
  Client max = memberClient(kMemberMax);
  max.get("/v1/favorites?language=de");
  max.post("/v1/search", Json{{"CategoryId", 16}, {"ResultRows", "20"}});
  client().send("GET", "/v1/unknown/route?x=1");
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/v1/favorites");
  EXPECT_EQ(requests[0].query, "language=de");
  EXPECT_EQ(requests[0].header("authorization"), BackendStandin::basicAuthorization("max", "max-secret"));
  EXPECT_EQ(requests[0].header("X-Udid"), kUdid);
  EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
  EXPECT_TRUE(requests[0].body.empty());
  EXPECT_EQ(requests[1].query, "");
  EXPECT_EQ(Json::parse(requests[1].body)["ResultRows"], "20");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(requests[2].path, "/v1/unknown/route");
  server().clearRequests();
  EXPECT_EQ(server().requestCount(), 0u);
}

// A long-running stand-in keeps only the latest requests; the count still covers every one.
TEST(StandinRecordingTest, KeepsARingOfTheLatestRequests) {
  StandinOptions options = testOptions();
  options.maxRecordedRequests = 3;
  BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  Client client(server.port());
  for (int i = 1; i <= 5; ++i) client.send("GET", "/v1/unknown/" + std::to_string(i));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/v1/unknown/3");
  EXPECT_EQ(requests[2].path, "/v1/unknown/5");
  EXPECT_EQ(server.requestCount(), 5u);
  // Entries written over keep nothing of the request they held before.
  client.send("POST", "/v1/search?page=2", R"({"CategoryId":16})");
  client.send("GET", "/v1/unknown/7");
  const auto later = server.requests();
  ASSERT_EQ(later.size(), 3u);
  EXPECT_EQ(later[0].path, "/v1/unknown/5");
  EXPECT_EQ(later[1].method, "POST");
  EXPECT_EQ(later[1].query, "page=2");
  EXPECT_EQ(later[1].body, R"({"CategoryId":16})");
  EXPECT_EQ(later[2].method, "GET");
  EXPECT_EQ(later[2].path, "/v1/unknown/7");
  EXPECT_EQ(later[2].query, "");
  EXPECT_EQ(later[2].body, "");
  EXPECT_EQ(later[2].header("Content-Length").value_or("0"), "0");
  EXPECT_EQ(server.requestCount(), 7u);
  // Bodies of every size, larger and smaller than the entry each writes over holds, come back whole.
  const std::size_t sizes[] = {10, 600, 3000, 70000, 5, 1200, 0, 40};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    client.send("POST", "/v1/unknown/" + std::to_string(i), std::string(sizes[i], static_cast<char>('a' + i)));
    if (i < 2) continue;
    const auto kept = server.requests();
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t sent = i - 2 + k;
      EXPECT_EQ(kept[k].path, "/v1/unknown/" + std::to_string(sent));
      EXPECT_EQ(kept[k].body, std::string(sizes[sent], static_cast<char>('a' + sent))) << "request " << sent;
    }
  }
  server.clearRequests();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(server.requestCount(), 0u);
  server.stop();
}

TEST_F(StandinTest, ScriptedRepliesReplaceTheRoute) {
  server().script("GET", "favorites", {.status = 401, .body = R"({"Message":"Authorization has been denied"})"});
  server().script("GET", "categories", {.status = 500, .body = ""});
  server().script("POST", "search", {.status = 200, .body = R"({"ObjectIds":null,"TotalCount":0})", .times = 1});
  Client unsigned_(server().port());
  unsigned_.setSigned(false);  // scripted replies do not need a signature unless asked to
  Reply r = unsigned_.get("/v1/favorites?language=de");
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json()["Message"], "Authorization has been denied");
  r = client().get("/v1/categories");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.empty());  // exactly as scripted
  EXPECT_TRUE(client().post("/v1/search", Json::object()).json()["ObjectIds"].is_null());
  EXPECT_TRUE(client().post("/v1/search", Json::object()).json()["ObjectIds"].is_array());  // used up
  server().script("GET", "categories", {.status = 200, .body = "[]", .requireSignature = true});
  EXPECT_EQ(unsigned_.get("/v1/categories").status, 401);
  server().clearScripts();
  EXPECT_EQ(client().get("/v1/categories").status, 200);
}

ScriptedReply faultReply(Fault fault, std::string body = {}) {
  ScriptedReply reply;
  reply.fault = fault;
  reply.body = std::move(body);
  reply.chunkInterval = std::chrono::milliseconds(2);
  return reply;
}

struct FaultCase {
  const char* name;
  ScriptedReply reply;
  std::function<void(const httplib::Result&)> check;
};

TEST_F(StandinTest, ScriptedFaults) {
  const FaultCase cases[] = {
      {"malformed JSON", faultReply(Fault::MalformedJson),
       [](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_NE(r->get_header_value("Content-Type").find("json"), std::string::npos);
         EXPECT_TRUE(Json::parse(r->body, nullptr, false).is_discarded());
       }},
      {"wrong content type", faultReply(Fault::WrongContentType, "<html/>"),
       [](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
         EXPECT_EQ(r->body, "<html/>");
       }},
      {"truncated body", faultReply(Fault::TruncatedBody),
       [](const httplib::Result& r) { EXPECT_FALSE(r); }},
      {"slow body", faultReply(Fault::SlowBody, R"({"ObjectIds":[1,2,3],"TotalCount":3})"),
       [](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(Json::parse(r->body)["TotalCount"], 3);
       }},
      {"closed connection", faultReply(Fault::CloseConnection),
       [](const httplib::Result& r) { EXPECT_FALSE(r); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server().script("GET", "favorites", c.reply);
    httplib::Client plain("127.0.0.1", server().port());
    plain.set_tcp_nodelay(true);
    bePatient(plain);
    c.check(plain.Get("/v1/favorites?language=de"));
  }
  // The server keeps serving after every fault.
  server().clearScripts();
  EXPECT_EQ(client().get("/v1/categories").status, 200);
}

TEST_F(StandinTest, ScriptedDelayOutlastsAShortClientTimeout) {
  server().script("GET", "geo/locations", {.status = 200, .body = "[]", .delay = std::chrono::milliseconds(150)});
  httplib::Client impatient("127.0.0.1", server().port());
  impatient.set_read_timeout(std::chrono::milliseconds(30));
  EXPECT_FALSE(impatient.Get("/v1/geo/locations?countryCode=ch&zip=6900"));
  httplib::Client patient("127.0.0.1", server().port());
  bePatient(patient);
  auto r = patient.Get("/v1/geo/locations?countryCode=ch&zip=6900");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "[]");
}

// Sends raw bytes and returns what came back (the status line or nothing).
std::string rawExchange(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    (void)!write(fd, bytes.data(), bytes.size());
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);  // the status line comes in the first segment
    if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

TEST_F(StandinTest, BadInputGetsClear4xxWithJsonBodies) {
  Client max = memberClient(kMemberMax);
  struct Case { const char* name; const char* method; const char* path; std::string body; std::string type; int status; };
  const Case cases[] = {
      {"malformed search", "POST", "/v1/search", "{oops", "application/json", 400},
      {"search as a list", "POST", "/v1/search", "[1,2]", "application/json", 400},
      {"category as text", "POST", "/v1/search", R"({"CategoryId":"16"})", "application/json", 400},
      {"rows not a count", "POST", "/v1/search", R"({"ResultRows":"-5"})", "application/json", 400},
      {"filter list of texts", "POST", "/v1/search", R"({"AttributeFilter":{"AttributeIds":{"List":["a"]}}})", "application/json", 400},
      {"range item not object", "POST", "/v1/search", R"({"AttributeFilter":{"AttributeRanges":[5]}})", "application/json", 400},
      {"huge id", "POST", "/v1/search", R"({"CategoryId":99999999999})", "application/json", 400},
      {"text body", "POST", "/v1/search", "CategoryId=16", "text/plain", 415},
      {"counts with bad id", "POST", "/v1/searchcounts", R"({"CategoryId":"x"})", "application/json", 400},
      {"page without list", "POST", "/v1/advertdetails", R"({"Ids":[1]})", "application/json", 400},
      {"page list of texts", "POST", "/v1/advertdetails", R"({"List":["1"]})", "application/json", 400},
      {"advert id not a number", "GET", "/v1/advertdetails/abc", "", "", 400},
      {"negative advert id", "GET", "/v1/advertdetails/-5", "", "", 400},
      {"insert with wrong types", "POST", "/v1/advertdetails/insert", R"({"Title":5})", "application/json", 400},
      {"insert with attribute key text", "POST", "/v1/advertdetails/insert", R"({"Attributes":{"x":"1"}})", "application/json", 400},
      {"activate without id", "POST", "/v1/advertdetails/activate", "", "", 400},
      {"mail without message", "POST", "/v1/mails/contactus", R"({"Sendername":"x"})", "application/json", 400},
      {"mail with number name", "POST", "/v1/mails/contactus", R"({"Sendername":1,"Message":"x"})", "application/json", 400},
      {"feedback as text", "POST", "/v1/feedback", R"("nice")", "application/json", 400},
      {"feedback rating as text", "POST", "/v1/feedback", R"({"Rating":"five"})", "application/json", 400},
      {"job not object", "POST", "/v1/searchjobs", "[]", "application/json", 400},
      {"favourite id text", "PUT", "/v1/favorites/abc", "", "", 400},
      {"unknown route", "GET", "/v1/does/not/exist", "", "", 404},
      {"outside the API", "GET", "/etc/passwd", "", "", 404},
  };
  for (const auto& c : cases) {
    const Reply r = max.send(c.method, c.path, c.body, c.type.empty() ? "application/json" : c.type);
    EXPECT_EQ(r.status, c.status) << c.name << " " << r.body;
    EXPECT_TRUE(r.json().is_object() && r.json().contains("Message")) << c.name << " " << r.body;
  }
  // A body above the limit is refused before it reaches a handler, with a JSON body as well.
  StandinOptions small = testOptions();
  small.maxBodyBytes = 1024;
  startWith(small);
  const Reply tooLarge = client().send("POST", "/v1/feedback", std::string(4096, ' '));
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_TRUE(tooLarge.json().contains("Message"));
  // Same again on a kept-alive connection right after an empty success reply (same worker thread).
  Client keptAlive = memberClient(kMemberMax);
  keptAlive.raw().set_keep_alive(true);
  ASSERT_EQ(keptAlive.send("PUT", "/v1/favorites/" + std::to_string(store().advertIds().front())).status, 200);
  const Reply afterEmpty = keptAlive.send("POST", "/v1/feedback", std::string(4096, ' '));
  EXPECT_EQ(afterEmpty.status, 413);
  EXPECT_TRUE(afterEmpty.json().contains("Message")) << afterEmpty.body;
  // Garbage instead of HTTP gets an error status line (or a closed socket), and the server lives on.
  const std::string garbage = rawExchange(server().port(), "\x01\x02 NOT HTTP\r\n\r\n");
  EXPECT_TRUE(garbage.empty() || garbage.compare(0, 12, "HTTP/1.1 400") == 0) << garbage;
  EXPECT_EQ(client().get("/v1/categories").status, 200);
  EXPECT_TRUE(store().mails().empty());
  EXPECT_TRUE(store().feedback().empty());
}

// Bodies nested far too deep are refused at parse time (they would overflow the stack when stored).
TEST_F(StandinTest, DeepBodiesAreRefusedAndTheServerKeepsServing) {
  Client max = memberClient(kMemberMax);
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deepObject = R"({"Message":)" + deep + "}";
  for (const char* path : {"/v1/feedback", "/v1/mails/contactus", "/v1/search"}) {
    const Reply r = max.send("POST", path, path == std::string("/v1/mails/contactus") ? deepObject : deep,
                             "application/json");
    EXPECT_EQ(r.status, 400) << path << " " << r.body;
  }
  EXPECT_EQ(client().get("/v1/categories").status, 200);
}

// A connection opened from `source` (another loopback address than the normal client's) that sends
// `first` (by default the first byte of a request head) and then nothing more.
int slowConnection(int port, const char* source, const std::string& first = "G") {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source, &local.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  send(fd, first.data(), first.size(), MSG_NOSIGNAL);
  return fd;
}

// Slow connections (a request head that never completes) neither starve the stand-in nor stay open.
TEST_F(StandinTest, SlowConnectionsDoNotStarveOthersAndAreCut) {
  auto openSlow = [&] {
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
      const int fd = slowConnection(server().port(), "127.0.0.2");
      if (fd < 0) break;
      slow.push_back(fd);
    }
    return slow;
  };
  StandinOptions options = testOptions();
  options.threads = 8;
  {
    // They outnumber the workers, yet a normal client is answered: with the head deadline beyond the
    // client's patience, only the workers' sharing between clients can let the answer through.
    options.requestHeadDeadline = std::chrono::seconds(static_cast<int>(3 * testsupport::kPatienceSeconds));
    startWith(options);
    const std::vector<int> slow = openSlow();
    ASSERT_EQ(slow.size(), 12u);
    Client normal(server().port());
    const Reply r = normal.get("/v1/categories");
    EXPECT_EQ(r.status, 200);
    for (int fd : slow) close(fd);
  }
  options.requestHeadDeadline = std::chrono::milliseconds(1500);
  startWith(options);
  const std::vector<int> slow = openSlow();
  ASSERT_EQ(slow.size(), 12u);

  // Every slow connection ends at the head deadline, well before the 5 s read time-out would end it.
  for (int fd : slow) {
    timeval timeout{4, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[256];
    ssize_t n = 0;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(n, 0) << "still open";
    close(fd);
  }
}

// Connections that send a whole request head and then trickle its body (one byte every half second,
// which passes any per-read time-out) neither starve the stand-in nor stay open: the deadline covers
// the whole request.
TEST_F(StandinTest, TrickledBodiesDoNotStarveOthersAndAreCut) {
  StandinOptions options = testOptions();
  options.threads = 8;
  const std::string head = "POST /v1/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 1000\r\n\r\n{";
  auto openSlow = [&] {
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
      const int fd = slowConnection(server().port(), "127.0.0.2", head);
      if (fd < 0) break;
      slow.push_back(fd);
    }
    return slow;
  };
  // One byte of each body every half second until the test ends: no read time-out ever ends them.
  auto trickleUntil = [](const std::vector<int>& slow, const std::atomic<bool>& stop) {
    return std::thread([&slow, &stop] {
      while (!stop) {
        for (int fd : slow) send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int tick = 0; tick < 50 && !stop; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  };
  {
    // They outnumber the workers, yet a normal client is answered: with the deadline beyond the client's
    // patience, only the workers' sharing between clients can let the answer through.
    options.requestHeadDeadline = std::chrono::seconds(static_cast<int>(3 * testsupport::kPatienceSeconds));
    startWith(options);
    const std::vector<int> slow = openSlow();
    ASSERT_EQ(slow.size(), 12u);
    std::atomic<bool> stop{false};
    std::thread trickle = trickleUntil(slow, stop);
    Client normal(server().port());
    const Reply r = normal.get("/v1/categories");
    EXPECT_EQ(r.status, 200);
    stop = true;
    trickle.join();
    for (int fd : slow) close(fd);
  }
  options.requestHeadDeadline = std::chrono::milliseconds(1500);
  startWith(options);
  const std::vector<int> slow = openSlow();
  ASSERT_EQ(slow.size(), 12u);
  std::atomic<bool> stop{false};
  std::thread trickle = trickleUntil(slow, stop);

  // Every trickling connection ends before its body is complete: the deadline covers the whole request,
  // as nothing else ends a body that keeps coming (the guard only keeps a broken build from hanging).
  for (int fd : slow) {
    timeval timeout{static_cast<int>(testsupport::kPatienceSeconds), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[256];
    ssize_t n = 0;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(n, 0) << "still open";
  }
  stop = true;
  trickle.join();
  for (int fd : slow) close(fd);
  EXPECT_TRUE(store().feedback().empty());
}

TEST(StandinHttpsTest, ServesTlsWithTheGivenCertificate) {
  // A throw-away self-signed certificate for 127.0.0.1, made with OpenSSL.
  const auto dir = std::filesystem::temp_directory_path() / ("standin-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                              " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  StandinOptions options = testOptions();
  options.certFile = cert;
  options.keyFile = key;
  BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  EXPECT_TRUE(server.isHttps());
  EXPECT_EQ(server.baseUrl().compare(0, 8, "https://"), 0);
  httplib::SSLClient client("127.0.0.1", server.port());
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  httplib::Headers headers;
  for (const auto& [name, value] : server.signedHeaders(kUdid, fixedNow())) headers.emplace(name, value);
  auto r = client.Get("/v1/categories", headers);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  httplib::SSLClient untrusting("127.0.0.1", server.port());
  untrusting.enable_server_certificate_verification(true);
  untrusting.set_ca_cert_path("/nonexistent.pem");
  EXPECT_FALSE(untrusting.Get("/v1/categories", headers));
  server.stop();
  std::filesystem::remove_all(dir);
}

TEST(StandinHttpsTest, RefusesAMissingCertificate) {
  StandinOptions options = testOptions();
  options.certFile = "/nonexistent/cert.pem";
  options.keyFile = "/nonexistent/key.pem";
  BackendStandin server(options);
  EXPECT_FALSE(server.start());
}

}  // namespace
}  // namespace standin::testing
