// The app and the command-line program quit at many points of their start (before, during and after the
// launch requests, with a search in flight, with pictures being fetched and decoded), against a dead port,
// a peer that keeps its replies coming slowly and the embedded stand-in, a few rounds each. Every run ends
// by its own exit with the status it means, never by a signal: the workers are stopped before what they
// use goes. Runs under the sanitizers too (the concurrency label).

#include <gmock/gmock.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/backend/HostileServer.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each point of each peer is met in every round; a sanitizer, whose runs cost seconds each, checks one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRounds = 1;
#else
constexpr int kRounds = 3;
#endif

// A port on 127.0.0.1 where nothing listens: bound once to learn a free one, then closed.
int deadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// A peer that answers every request slowly: a byte every 100 ms, so each request is still in flight when
// the program quits.
struct SlowPeer {
  clienttest::HostileServer server;
  SlowPeer() {
    server.setReply([](clienttest::HostileServer::Connection& c) {
      // A byte every 100 ms for ten minutes: no run outlasts it, however loaded the machine.
      c.trickle(clienttest::HostileServer::response(200, "application/json", std::string(6000, ' ') + "{}"), 100ms,
                600s);
    });
  }
};

enum class Peer { Dead, Slow, Standin };

struct Quit {
  const char* when;
  std::string script;
  std::vector<Peer> peers;  // where this point can be reached
};

// The points of the start where the script ends, so the app quits. "wait" needs replies that end; the
// search's hits need the stand-in.
const std::vector<Quit>& quitPoints() {
  static const std::vector<Quit> points = {
      {"at once, the launch requests just sent", "# nothing but a comment\n", {Peer::Dead, Peer::Slow, Peer::Standin}},
      {"with a search in flight", "tap Stichwort\ntype Testinserat\nkey return\n",
       {Peer::Dead, Peer::Slow, Peer::Standin}},
      {"after the launch requests", "wait\n", {Peer::Dead, Peer::Standin}},
      {"with the hits' pictures being fetched and decoded",
       "tap Stichwort\ntype Testinserat\nkey return\nwait-for \"6 Treffer\" 120\n", {Peer::Standin}},
  };
  return points;
}

class QuickQuit : public ::testing::TestWithParam<Peer> {};

TEST_P(QuickQuit, TheAppEndsByItsOwnExitAtEveryPointOfItsStart) {
  SlowPeer slow;
  const Peer peer = GetParam();
  std::vector<std::string> backEnd;
  if (peer == Peer::Dead) backEnd = {"--base-url", "http://127.0.0.1:" + std::to_string(deadPort()) + "/v1/"};
  if (peer == Peer::Slow) backEnd = {"--base-url", slow.server.baseUrl()};
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& quit : quitPoints()) {
      if (std::find(quit.peers.begin(), quit.peers.end(), peer) == quit.peers.end()) continue;
      testsupport::TempDir scratch;
      std::vector<std::string> args = {"--data-dir", (scratch / "data").string(), "--language", "de",
                                        "--script-timeout", "120", "--script", "-"};
      args.insert(args.end(), backEnd.begin(), backEnd.end());
      const int status = kivanotest::run(KIVANO_APP_PATH, args, quit.script, scratch.path(), "app");
      EXPECT_EQ(status, 0) << "round " << round << ", quit " << quit.when << ":\n"
                           << kivanotest::readAll(scratch / "app.err");
    }
  }
}

// Before any request: the language choice of a first start on a device language the app does not offer,
// which sends nothing until it is answered.
TEST(QuickQuitBeforeTheLaunchRequests, TheAppEndsByItsOwnExitOnTheLanguageChoice) {
  for (int round = 0; round < kRounds; ++round) {
    testsupport::TempDir scratch;
    const int status = kivanotest::run(KIVANO_APP_PATH,
                                       {"--data-dir", (scratch / "data").string(), "--language", "en", "--base-url",
                                        "http://127.0.0.1:" + std::to_string(deadPort()) + "/v1/", "--script", "-"},
                                       "# nothing\n", scratch.path(), "app");
    EXPECT_EQ(status, 0) << kivanotest::readAll(scratch / "app.err");
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, QuickQuit, ::testing::Values(Peer::Dead, Peer::Slow, Peer::Standin),
                         [](const auto& info) {
                           switch (info.param) {
                             case Peer::Dead: return std::string("DeadPort");
                             case Peer::Slow: return std::string("SlowPeer");
                             case Peer::Standin: return std::string("EmbeddedStandin");
                           }
                           return std::string();
                         });

// The command-line program ends its run (its command done, failed or given up on) with workers still
// busy: a request in flight to the slow peer, the reply queue, the database thread, the stand-in child.
struct CliCase {
  const char* name;
  Peer peer;
  std::vector<std::string> command;
  int status;
};

TEST(QuickQuitCli, EveryRunEndsByItsOwnExitWithTheCommandsStatus) {
  SlowPeer slow;
  const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort()) + "/v1/";
  const std::vector<CliCase> cases = {
      {"init, nothing sent", Peer::Standin, {"init"}, 0},
      {"counts on the stand-in", Peer::Standin, {"counts"}, 0},
      {"a search on the stand-in", Peer::Standin, {"search", "--text", "Testinserat"}, 0},
      {"counts against a dead port", Peer::Dead, {"counts"}, 1},
      {"counts given up on while the slow peer still answers", Peer::Slow, {"counts"}, 1},
  };
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& c : cases) {
      testsupport::TempDir scratch;
      std::vector<std::string> args = {"--data-dir", (scratch / "data").string(), "--language", "de"};
      if (c.peer == Peer::Dead) args.insert(args.end(), {"--base-url", dead});
      if (c.peer == Peer::Slow) args.insert(args.end(), {"--base-url", slow.server.baseUrl()});
      args.insert(args.end(), c.command.begin(), c.command.end());
      // The command waits twice the request time-out for a reply that trickles, then gives up: a short one
      // for the slow peer only; the stand-in's replies get the default, which no loaded machine runs into.
      const int status = kivanotest::run(KIVANO_CLI_PATH, args, "", scratch.path(), "cli",
                                         c.peer == Peer::Slow ? "KIVANO_REQUEST_TIMEOUT=0.3" : "");
      EXPECT_EQ(status, c.status) << "round " << round << ", " << c.name << ":\n"
                                  << kivanotest::readAll(scratch / "cli.err");
    }
  }
}

}  // namespace
