// The app through a relay that ends every kept-alive connection as the next request arrives on it, as a
// back-end, a load balancer or a NAT does when its idle limit and the app's reuse cross.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/relay/ConnectionRelay.h"
#include "tests/tools/kivano/KivanoProgram.h"
#include "tools/standin/BackendStandin.h"

namespace keptconnections {

using testsupport::ConnectionRelay;

class KivanoKeptConnections : public ::testing::TestWithParam<ConnectionRelay::Ending> {};

// Ten keyword searches from the home screen, each with its counts and its first page of results: every
// request after the first meets the connection of the one before as its far end closes (or resets) it. No
// search fails, and every one reaches the back-end.
TEST_P(KivanoKeptConnections, TenSearchesInARowNeverFail) {
  standin::StandinOptions options;
  // The stand-in never idles a connection out itself: every ending is the relay's, at a request.
  options.keepAliveTimeout = std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
  standin::BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  ConnectionRelay relay(server.port(), GetParam());

  const std::vector<std::string> keywords = {"Wohnung", "gut", "Golf", "Haus", "Wohnung",
                                             "Garten", "gut", "Zimmer", "Golf", "Wohnung"};
  const std::string failed = "expect-not \"Die Suche ist fehlgeschlagen.\"\n"
                             "expect-not \"Es ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.\"\n";
  std::string script = "wait\ntap @apps.searchkeyword\n";
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) script += "tap txtKeyword\ntap btnClearKeyword\n";
    script += "type " + keywords[i] + "\nkey return\nwait\n" + failed + "back\nwait\n";
  }
  testsupport::TempDir scratch;
  const int status = kivanotest::run(
      KIVANO_APP_PATH,
      {"--device", "phone", "--data-dir", (scratch.path() / "data").string(), "--language", "de", "--no-animations",
       "--base-url", relay.through(server.baseUrl()), "--script-timeout",
       std::to_string(static_cast<int>(testsupport::kPatienceSeconds)), "--script", "-"},
      script, scratch.path(), "run");
  const std::string err = kivanotest::readAll(scratch.path() / "run.err");
  EXPECT_EQ(status, 0) << err;

  std::size_t searches = 0, pages = 0, requests = 0;
  for (const auto& request : server.requests()) {
    ++requests;
    searches += request.method == "POST" && request.path == "/v1/search";
    pages += request.method == "POST" && request.path == "/v1/advertdetails";
  }
  EXPECT_GE(searches, keywords.size());
  EXPECT_GE(pages, keywords.size()) << "each search showed its first page";
  EXPECT_GE(requests, 20u);
  EXPECT_GE(relay.endedConnections(), keywords.size()) << "the requests met connections that ended";
  server.stop();
}

INSTANTIATE_TEST_SUITE_P(Endings, KivanoKeptConnections,
                         ::testing::Values(ConnectionRelay::Ending::Fin, ConnectionRelay::Ending::Reset),
                         [](const auto& info) { return info.param == ConnectionRelay::Ending::Fin ? "FIN" : "RST"; });

}  // namespace keptconnections
