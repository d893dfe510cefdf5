// Writes whose connection ends at a chosen moment: before the request reached the back-end, after it did and
// before any reply, or in the middle of the reply. What the command says, and how often the request reached
// the back-end. A write whose reply was lost is said as one the back-end may have done, never as one that
// was not; where a read can tell what the back-end holds, the command reads it and says that.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/http/TestCertificates.h"
#include "tests/support/TestSupport.h"
#include "tests/support/relay/ConnectionRelay.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace lostreplies {

using clitest::CliRun;
using clitest::runCli;
using testsupport::ConnectionRelay;

std::string nameOf(ConnectionRelay::Reach reach) {
  switch (reach) {
    case ConnectionRelay::Reach::Unseen: return "before the request";
    case ConnectionRelay::Reach::Acted: return "after the request";
    case ConnectionRelay::Reach::PartReply: return "mid-reply";
  }
  return "";
}

class KivanoCliLostReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

 public:
  // Straight to the stand-in, or through `relay`.
  CliRun run(const std::filesystem::path& data, const std::vector<std::string>& words,
             const ConnectionRelay* relay = nullptr, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data.string(), "--base-url",
                                     relay ? relay->through(server_->baseUrl()) : server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_.path(), input);
  }
  std::size_t arrivals(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : server_->requests()) n += request.method == method && request.path == path;
    return n;
  }

  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

// One write of the table: what is set up first (straight to the stand-in), the command, the request line the
// relay cuts, the request's path, and what the stand-in holds afterwards.
struct Write {
  const char* name;
  std::function<std::vector<std::string>(KivanoCliLostReplies&, const std::filesystem::path& data)> setUp;
  std::string method;
  std::function<std::string(const std::vector<std::string>& command)> path;  // "/v1/..." of the cut request
  // Whether the stand-in holds the write's result (a favourite, a mail, a saved search, a price, a state).
  std::function<bool(standin::BackendStandin&, const std::vector<std::string>& command)> done;
};

TEST_F(KivanoCliLostReplies, AWriteWhoseConnectionEndsIsSaidAsWhatItMayHaveDone) {
  const int advert = server_->store().advertIds().front();
  const std::string advertId = std::to_string(advert);
  auto login = [](KivanoCliLostReplies& self, const std::filesystem::path& data) {
    auto r = self.run(data, {"login", standin::kMemberMax.username}, nullptr,
                      std::string(standin::kMemberMax.password) + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
  };
  auto isFavourite = [advert](standin::BackendStandin& s, const std::vector<std::string>&) {
    const auto ids = s.store().favoriteIds(standin::kMemberMax.id);
    return std::find(ids.begin(), ids.end(), advert) != ids.end();
  };
  auto postOwn = [login](KivanoCliLostReplies& self, const std::filesystem::path& data, bool draft) {
    login(self, data);
    std::vector<std::string> words = {"post", "--category", "4101", "--type", "6", "--title", "Wohnung am Relais",
                                      "--description", "Ruhige Wohnung nahe am See, ab sofort frei.",
                                      "--price-type", "15219", "--price", "3300", "--attribute", "28=3.5", "--zip",
                                      "8001", "--city", "Zürich"};
    if (draft) words.push_back("--draft");
    return words;
  };
  const std::vector<Write> writes = {
      {"mail",
       [&](KivanoCliLostReplies&, const std::filesystem::path&) {
         return std::vector<std::string>{"mail", "owner", "--advert", advertId, "--name", "Eva", "--email",
                                         "eva@example.ch", "--message", "Ist die Wohnung noch frei?"};
       },
       "POST", [](const auto&) { return std::string("/v1/mails/contactowner"); },
       [](standin::BackendStandin& s, const auto&) { return !s.store().mails().empty(); }},
      {"favourite add",
       [&](KivanoCliLostReplies& self, const std::filesystem::path& data) {
         login(self, data);
         return std::vector<std::string>{"favourites", "add", advertId};
       },
       "PUT", [&](const auto&) { return "/v1/favorites/" + advertId; }, isFavourite},
      {"favourite remove",
       [&](KivanoCliLostReplies& self, const std::filesystem::path& data) {
         login(self, data);
         auto added = self.run(data, {"favourites", "add", advertId});
         EXPECT_EQ(added.status, 0) << added.err;
         return std::vector<std::string>{"favourites", "remove", advertId};
       },
       "DELETE", [&](const auto&) { return "/v1/favorites/" + advertId; },
       [&](standin::BackendStandin& s, const auto& command) { return !isFavourite(s, command); }},
      {"saved search",
       [&](KivanoCliLostReplies& self, const std::filesystem::path& data) {
         login(self, data);
         return std::vector<std::string>{"jobs", "add", "Wohnungen am See"};
       },
       "POST", [](const auto&) { return std::string("/v1/searchjobs"); },
       [](standin::BackendStandin& s, const auto&) {
         for (const auto& job : s.store().searchJobsJson(standin::kMemberMax.id))
           if (job.value("Name", "") == "Wohnungen am See") return true;
         return false;
       }},
      {"edit",
       [&](KivanoCliLostReplies& self, const std::filesystem::path& data) {
         auto posted = self.run(data, postOwn(self, data, false));
         EXPECT_EQ(posted.status, 0) << posted.err;
         return std::vector<std::string>{"edit", std::to_string(std::atoi(posted.out.c_str())), "--price", "3150"};
       },
       "POST", [](const auto&) { return std::string("/v1/advertdetails/update"); },
       [](standin::BackendStandin& s, const auto& command) {
         const auto stored = s.store().advert(std::atoi(command[1].c_str()));
         return stored && stored->price == 3150;
       }},
      {"post",
       [&](KivanoCliLostReplies& self, const std::filesystem::path& data) { return postOwn(self, data, false); },
       "POST", [](const auto&) { return std::string("/v1/advertdetails/activate"); },
       [](standin::BackendStandin& s, const auto&) {
         for (const int id : s.store().advertIds())
           if (auto stored = s.store().advert(id); stored && stored->title == "Wohnung am Relais" && stored->state == 10)
             return true;
         return false;
       }},
  };
  // The words each write says when its reply was lost, and when the back-end was read again.
  struct Said {
    const char* lost;
    const char* wrong;  // never said
  };
  const std::map<std::string, Said> said = {
      {"mail", {"the mail may have been sent, its reply was lost", "the mail was not sent"}},
      {"favourite add", {"the reply to adding favourite", "adding the favourite failed"}},
      {"favourite remove", {"the reply to removing favourite", "removing the favourite failed"}},
      {"saved search", {"the reply to saving the search job was lost", "saving the search job failed"}},
      {"edit", {"the reply to the save was lost", "could not be saved"}},
      {"post", {"but the reply to its publishing was lost", "could not be published"}},
  };
  for (const auto& write : writes) {
    for (const auto reach :
         {ConnectionRelay::Reach::Unseen, ConnectionRelay::Reach::Acted, ConnectionRelay::Reach::PartReply}) {
      SCOPED_TRACE(std::string(write.name) + ", cut " + nameOf(reach));
      // A stand-in of its own: nothing of another row is held.
      server_->stop();
      server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
      std::string error;
      ASSERT_TRUE(server_->start(&error)) << error;
      testsupport::TempDir data;
      const auto command = write.setUp(*this, data.path());
      const std::string path = write.path(command);
      const std::size_t before = arrivals(write.method, path);
      ConnectionRelay relay(server_->port(), ConnectionRelay::Ending::Fin, reach, write.method + " " + path);
      const auto result = run(data.path(), command, &relay);
      const std::size_t reached = arrivals(write.method, path) - before;
      const bool done = write.done(*server_, command);

      EXPECT_GE(relay.endedConnections(), 1u) << "the relay cut the request";
      const Said& words = said.at(write.name);
      EXPECT_NE(result.err.find(words.lost), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find(words.wrong), std::string::npos) << result.err;
      if (reach == ConnectionRelay::Reach::Unseen) {
        EXPECT_EQ(reached, 0u);
        EXPECT_FALSE(done);
      } else {
        // A write without a key reaches the back-end once; a saved search carries one and may go again.
        if (std::string(write.name) == "saved search") {
          EXPECT_GE(reached, 1u);
          std::size_t saved = 0;
          for (const auto& job : server_->store().searchJobsJson(standin::kMemberMax.id))
            saved += job.value("Name", "") == "Wohnungen am See";
          EXPECT_EQ(saved, 1u) << "saved once";
        } else {
          EXPECT_EQ(reached, 1u);
        }
        EXPECT_TRUE(done);
      }
      // The favourites read again tell what the back-end holds: the command succeeds when that is what it
      // asked for.
      if (std::string(write.name).starts_with("favourite")) {
        const bool held = std::string(write.name) == "favourite add" ? done : !done;
        EXPECT_NE(result.err.find(held ? "the back-end holds it among the favourites"
                                       : "the back-end does not hold it among the favourites"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.status, done ? 0 : 1) << result.err;
      } else {
        EXPECT_EQ(result.status, 1) << result.err;
      }
    }
  }
}

// A back-end whose certificate cannot be verified (a self-signed one on 127.0.0.1) is refused, and said as
// such: not as one that did not answer.
TEST_F(KivanoCliLostReplies, ABackEndWhoseCertificateCannotBeVerifiedIsSaidAsSuch) {
  testsupport::TempDir folder;
  testsupport::TestCertificates certificates(folder.path());
  ASSERT_TRUE(certificates.ok());
  server_->stop();
  standin::StandinOptions options;
  options.certFile = certificates.selfSignedPem();
  options.keyFile = certificates.selfSignedKeyPem();
  server_ = std::make_unique<standin::BackendStandin>(options);
  std::string error;
  ASSERT_TRUE(server_->start(&error)) << error;
  ASSERT_EQ(server_->baseUrl().rfind("https://", 0), 0u) << server_->baseUrl();
  testsupport::TempDir data;
  const auto result = run(data.path(), {"search", "--text", "Wohnung"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("the back-end's identity could not be verified"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("certificate"), std::string::npos) << "libcurl's reason: " << result.err;
  EXPECT_EQ(result.err.find("no reply from the back-end"), std::string::npos) << result.err;
  EXPECT_TRUE(server_->requests().empty()) << "nothing reached it";
}

}  // namespace lostreplies
