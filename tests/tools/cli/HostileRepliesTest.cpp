#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/resource.h>

#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/backend/HostileServer.h"
#include "tests/tools/cli/CliProcess.h"

// Every command that asks the back-end, against every kind of hostile reply: each run ends by itself with
// exit status 1 and one line naming what went wrong, and a command that only reads leaves the user
// database as it was.
namespace {

namespace fs = std::filesystem;
using clienttest::HostileServer;
using Connection = HostileServer::Connection;
using namespace std::chrono_literals;

// The requests' idle time-out (KIVANO_REQUEST_TIMEOUT) of the runs; a command gives up after two of them
// plus a second. A reply that ends by itself gets one far above what a loaded machine takes, so its run
// can only fail by what the reply is (a time-out shows in the message and fails the check); the trickle,
// which never ends, gets a short one, and its run fails by that deadline, whatever the machine's speed.
constexpr int kLongTimeout = 60;
constexpr int kShortTimeout = 2;
// A run still going this long after its own deadline did not give up by itself: it is stopped and fails
// the test. A guard against a hang, far above a loaded machine's time; passing runs never wait for it.
constexpr int stopAfterSeconds(int timeout) { return 2 * timeout + 1 + static_cast<int>(testsupport::kPatienceSeconds); }
constexpr int kStopAfterSeconds = stopAfterSeconds(kLongTimeout);

// The rows of every table of a database, in a fixed order: "unchanged" means the same text.
std::string databaseContent(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "<unreadable>";
  }
  std::vector<std::string> tables;
  sqlite3_exec(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
        return 0;
      },
      &tables, nullptr);
  std::string content;
  for (const auto& table : tables) {
    content += "[" + table + "]\n";
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int columns, char** values, char**) {
          auto& text = *static_cast<std::string*>(out);
          for (int i = 0; i < columns; ++i) text += (values[i] ? values[i] : "NULL") + std::string("|");
          text += "\n";
          return 0;
        },
        &content, nullptr);
  }
  sqlite3_close(db);
  return content;
}

struct Command {
  std::vector<std::string> words;
  std::string input;
  bool onlyReads;
};

struct Hostile {
  const char* name;
  HostileServer::Reply reply;
  const char* message;  // in the error line of every command
  int timeout = kLongTimeout;  // the runs' KIVANO_REQUEST_TIMEOUT
};

TEST(HostileReplies, EveryCommandFailsCleanlyAndQuickly) {
  HostileServer server;
  HostileServer elsewhere;  // another host (port) that a redirect names: it must never be asked
  elsewhere.setReply([](Connection& c) { c.write(HostileServer::response(200, "application/json", "{}")); });

  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string bomb = HostileServer::gzip(std::string(64u << 20, ' '));
  const std::string gzipped = HostileServer::gzip(R"({"Counts":[],"Total":5})");
  auto send = [](std::string bytes) { return [bytes](Connection& c) { c.write(bytes); }; };
  auto json = [&](int status, const std::string& body) {
    return send(HostileServer::response(status, "application/json; charset=utf-8", body));
  };
  const std::string redirectToOther = elsewhere.baseUrl() + "steal";

  const Hostile hostiles[] = {
      {"truncated body",
       send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"Total\":1,\"Cou"),
       "the reply could not be read (HTTP 200): Transferred a partial file"},
      {"a text where an object belongs", json(200, R"("just a text")"), "the reply could not be read (HTTP 200)"},
      {"wrong types",
       json(200, R"([{"ObjectIds":"none","TotalCount":"many","Id":"x","ZipCode":[],"Name":{}}, 7, null, "z"])"),
       "the reply was refused (status 1000)"},
      {"null", json(200, "null"), "the reply could not be read (HTTP 200)"},
      {"HTML 503", send(HostileServer::response(503, "text/html", "<html><body><h1>Service Unavailable</h1></body></html>")),
       "the back-end answered HTTP 503"},
      {"no reply", [](Connection&) {}, "no reply from the back-end (status 0)"},
      {"invalid UTF-8", json(200, "{\"Message\":\"\xff\xfe\xc3\"}"), "the reply could not be read (HTTP 200)"},
      {"bad gzip",
       send(HostileServer::response(200, "application/json", gzipped.substr(0, 10) + "garbage!" + gzipped.substr(18),
                                    "Content-Encoding: gzip\r\n")),
       "the reply could not be read (HTTP 200): Unrecognized or bad HTTP Content"},
      {"file:// redirect", send(HostileServer::response(302, "text/plain", "", "Location: file:///etc/passwd\r\n")),
       "the back-end answered HTTP 302"},
      {"redirect loop",
       [&server](Connection& c) {
         c.write(HostileServer::response(302, "text/plain", "", "Location: " + server.baseUrl() + "loop\r\n"));
       },
       "the back-end answered HTTP 302"},
      {"redirect to another host",
       send(HostileServer::response(307, "text/plain", "", "Location: " + redirectToOther + "\r\n")),
       "the back-end answered HTTP 307"},
      {"deep JSON in a 500", json(500, deep), "the back-end answered HTTP 500"},
      {"gzip bomb",
       send(HostileServer::response(200, "application/json", bomb, "Content-Encoding: gzip\r\n")),
       "the reply could not be read (HTTP 200): The reply is larger than 33554432 bytes"},
      {"endless reply",
       [](Connection& c) {
         if (c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"))
           c.endless(256u << 20);
       },
       "the reply could not be read (HTTP 200): The reply is larger than 33554432 bytes"},
      {"slow trickle",
       [](Connection& c) {
         const std::string body = std::string(2000, ' ') + "{}";
         if (c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n"))
           c.trickle(body, 100ms, 600s);  // far beyond the command's deadline: it hangs up first
       },
       "time-out", kShortTimeout},
  };

  const Command commands[] = {
      {{"counts"}, "", true},
      {{"places", "6900"}, "", true},
      {{"show", "1001"}, "", false},  // keeps a row for the advert it was asked for
      {{"search", "--text", "Velo"}, "", false},
      {{"login", "max"}, "max-secret\n", false},
  };

  // One initialised data folder per command (the start-up asks no back-end).
  testsupport::TempDir root;
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    folders.push_back(root.path() / ("data" + std::to_string(i)));
    fs::create_directories(root.path() / ("scratch" + std::to_string(i)));
    auto init = clitest::runCli({"--data-dir", folders.back().string(), "--base-url", server.baseUrl(), "init"},
                                root.path() / ("scratch" + std::to_string(i)));
    ASSERT_EQ(init.status, 0) << init.err;
  }
  ASSERT_EQ(server.requestCount(), 0u);

  for (const auto& hostile : hostiles) {
    SCOPED_TRACE(hostile.name);
    server.setReply(hostile.reply);
    // The commands run side by side, each on its own folder.
    std::vector<std::future<clitest::CliRun>> runs;
    std::vector<std::string> before;
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      before.push_back(databaseContent(folders[i] / "userdata.sqlite"));
      std::vector<std::string> args = {"--data-dir", folders[i].string(), "--base-url", server.baseUrl()};
      args.insert(args.end(), commands[i].words.begin(), commands[i].words.end());
      const fs::path scratch = root.path() / ("scratch" + std::to_string(i));
      runs.push_back(std::async(std::launch::async, [args, scratch, input = commands[i].input, &hostile] {
        return clitest::runCli(args, scratch, input, {"KIVANO_REQUEST_TIMEOUT=" + std::to_string(hostile.timeout)},
                               stopAfterSeconds(hostile.timeout));
      }));
    }
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      const auto run = runs[i].get();
      const std::string what = commands[i].words[0];
      EXPECT_NE(run.status, clitest::kStoppedStatus)
          << what << " did not give up by itself within " << stopAfterSeconds(hostile.timeout) << " s: " << run.err;
      EXPECT_EQ(run.status, 1) << what << ": " << run.out << run.err;
      EXPECT_NE(run.err.find(hostile.message), std::string::npos) << what << ": " << run.err;
      EXPECT_EQ(run.err.find("kivano-cli"), 0u) << what << ": " << run.err;
      EXPECT_LT(run.err.size(), 400u) << what;
      if (commands[i].onlyReads) {
        EXPECT_EQ(databaseContent(folders[i] / "userdata.sqlite"), before[i]) << what << " changed the user database";
      }
    }
  }
  EXPECT_EQ(elsewhere.requestCount(), 0u);
  // The largest any run grew to (the gzip bomb and the endless reply stop at the 32 MB cap).
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory (and AddressSanitizer's quarantine of freed blocks) comes on top of the
  // program's own; the plain build holds the bound.
  constexpr long kMaxKiB = 1024L * 1024;
#else
  constexpr long kMaxKiB = 400L * 1024;
#endif
  EXPECT_LT(usage.ru_maxrss, kMaxKiB) << "KiB";
  EXPECT_GE(server.requestCount(), std::size(hostiles) * std::size(commands));

  // No member was stored by a log-in that failed.
  auto member = clitest::runCli({"--data-dir", folders[4].string(), "--base-url", server.baseUrl(), "member"},
                                root.path() / "scratch4");
  EXPECT_EQ(member.status, 0) << member.err;
  EXPECT_EQ(member.out.find("max"), std::string::npos) << member.out;
  EXPECT_FALSE(fs::exists(folders[4] / "Keychain" / "keychain.json") &&
               clitest::readAll(folders[4] / "Keychain" / "keychain.json").find("\"max\"") != std::string::npos);
}

// A search answered by a 200 that carries nothing (no ids, no count) has no result: it is a failure,
// asked once, not "total: -1" and success.
TEST(HostileReplies, ASearchAnsweredWithoutResultsDataFails) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case cases[] = {
      {"empty body", HostileServer::response(200, "application/json; charset=utf-8", "")},
      {"empty object", HostileServer::response(200, "application/json; charset=utf-8", "{}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostileServer server;
    server.setReply([reply = c.reply](Connection& connection) { connection.write(reply); });
    testsupport::TempDir root;
    const auto data = (root.path() / "data").string();
    auto run = clitest::runCliWithin(kStopAfterSeconds, {"--data-dir", data, "--base-url", server.baseUrl(), "search"},
                                     root.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("total:"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("kivano-cli: the search failed: the reply was refused (status 1000)"), std::string::npos)
        << run.err;
    EXPECT_EQ(server.requestCount(), 1u);
  }
}

}  // namespace
