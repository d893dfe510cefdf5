// The commands through a relay that ends every kept-alive connection as the next request arrives on it,
// as a back-end, a load balancer or a NAT does when its idle limit and the program's reuse cross.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/relay/ConnectionRelay.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinStore.h"

namespace keptconnections {

using clitest::CliRun;
using clitest::linesOf;
using clitest::runCli;
using testsupport::ConnectionRelay;

std::string nameOf(ConnectionRelay::Ending ending) { return ending == ConnectionRelay::Ending::Fin ? "FIN" : "RST"; }

class KivanoCliKeptConnections : public ::testing::TestWithParam<ConnectionRelay::Ending> {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    // The stand-in never idles a connection out itself: every ending is the relay's, at a request.
    options.keepAliveTimeout = std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  void TearDown() override {
    relay_.reset();
    if (server_) server_->stop();
  }

  CliRun run(const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url",
                                     relay_->through(server_->baseUrl())};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_.path(), input);
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
  std::unique_ptr<ConnectionRelay> relay_;
};

// Every page of adverts (276 in 14 pages): each request after the search meets the kept-alive connection of
// the one before as its far end closes it, yet every page comes, as without the relay.
TEST_P(KivanoCliKeptConnections, EveryPageOfAdvertsComesWhenEachKeptConnectionEndsAtTheNextRequest) {
  relay_ = std::make_unique<ConnectionRelay>(server_->port(), GetParam());
  auto adverts = run({"adverts", "--pages", "15"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  const auto lines = linesOf(adverts.out);
  std::set<std::string> ids;
  for (const auto& line : lines) ids.insert(line.substr(0, line.find('\t')));
  EXPECT_EQ(ids.size(), lines.size()) << "each advert once";

  // The same pages straight from the stand-in.
  std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl(),
                                   "adverts", "--pages", "15"};
  const auto direct = runCli(args, scratch_.path());
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(lines, linesOf(direct.out));
  EXPECT_GT(lines.size(), 260u) << "fourteen pages";
  EXPECT_GE(relay_->endedConnections(), 14u) << "every page met a connection that ended";
}

// The same pages when each reused connection carries its request and half its reply before it ends: every
// page read again on a new connection comes whole.
TEST_P(KivanoCliKeptConnections, EveryPageOfAdvertsComesWhenEachKeptConnectionEndsMidReply) {
  relay_ = std::make_unique<ConnectionRelay>(server_->port(), GetParam(), ConnectionRelay::Reach::PartReply);
  auto adverts = run({"adverts", "--pages", "15"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl(),
                                   "adverts", "--pages", "15"};
  const auto direct = runCli(args, scratch_.path());
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(linesOf(adverts.out), linesOf(direct.out));
  EXPECT_GE(relay_->endedConnections(), 14u) << "every page met a reply cut mid-way";
}

// Every reused connection carries its request to the stand-in, which acts on it, and ends before any of the
// reply: the log-in, the insert, the photo's upload, the publishing and the reads between them. The insert
// carries its key and is sent again; every other write went out on a new connection: one advert, published,
// and no write without a key reached the stand-in twice.
TEST_P(KivanoCliKeptConnections, APostedAdvertIsMadeOnceAndNoWriteWithoutAKeyArrivesTwice) {
  relay_ = std::make_unique<ConnectionRelay>(server_->port(), GetParam(), ConnectionRelay::Reach::Acted);
  auto login = run({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
  ASSERT_EQ(login.status, 0) << login.err;
  const auto photo = scratch_.path() / "photo.jpg";
  std::ofstream(photo, std::ios::binary) << standin::makeSampleJpeg(5);
  const std::string title = "Wohnung hinter dem Relais " + nameOf(GetParam());
  server_->clearRequests();
  auto posted = run({"post", "--category", "4101", "--type", "6", "--title", title, "--description",
                     "Ruhige Wohnung nahe am See, ab sofort frei.", "--price-type", "15219", "--price", "3300",
                     "--attribute", "28=3.5", "--zip", "8001", "--city", "Zürich", "--photo", photo.string()});
  ASSERT_EQ(posted.status, 0) << posted.err;
  std::vector<int> made;
  for (const int id : server_->store().advertIds())
    if (auto stored = server_->store().advert(id); stored && stored->title == title) made.push_back(id);
  ASSERT_EQ(made.size(), 1u) << "one advert";
  EXPECT_EQ(linesOf(posted.out), std::vector<std::string>{std::to_string(made[0])});
  EXPECT_EQ(server_->store().advert(made[0])->state, 10) << "published";
  ASSERT_EQ(server_->store().advert(made[0])->pictures.size(), 1u);

  std::map<std::tuple<std::string, std::string, std::string>, int> writes;
  std::size_t keyed = 0;
  for (const auto& request : server_->requests()) {
    if (request.method == "GET" || request.path == "/v1/search" || request.path == "/v1/searchcounts" ||
        request.path == "/v1/advertdetails")
      continue;
    if (request.hasHeader("Idempotency-Key")) {
      ++keyed;
      continue;
    }
    ++writes[{request.method, request.path, request.query}];
  }
  EXPECT_GE(keyed, 1u) << "the insert";
  EXPECT_GE(writes.size(), 2u) << "the upload and the publishing";
  for (const auto& [write, count] : writes)
    EXPECT_EQ(count, 1) << std::get<0>(write) << " " << std::get<1>(write) << "?" << std::get<2>(write);
}

INSTANTIATE_TEST_SUITE_P(Endings, KivanoCliKeptConnections,
                         ::testing::Values(ConnectionRelay::Ending::Fin, ConnectionRelay::Ending::Reset),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace keptconnections
