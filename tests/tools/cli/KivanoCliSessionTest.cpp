// The session commands end to end: the program in a child process against the in-process stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"

namespace {

using clitest::CliRun;
using clitest::runCli;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string firstField(const std::string& line) { return line.substr(0, line.find('\t')); }

class KivanoCliSession : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  CliRun run(const std::filesystem::path& data, const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data.string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_, input);
  }
  CliRun run(const std::vector<std::string>& words, const std::string& input = {}) { return run(data_.path(), words, input); }
  void login() {
    auto r = run({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratchDir_;
  const std::filesystem::path scratch_ = scratchDir_.path();
  std::unique_ptr<standin::BackendStandin> server_;
};

TEST_F(KivanoCliSession, TwoPagesGiveFortyDistinctIdsInResultOrder) {
  auto ids = run({"search", "--text", "Wohnung"});
  ASSERT_EQ(ids.status, 0) << ids.err;
  auto adverts = run({"adverts", "--text", "Wohnung", "--pages", "2"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  const auto lines = linesOf(adverts.out);
  ASSERT_EQ(lines.size(), 40u) << adverts.out;
  std::set<std::string> distinct;
  for (const auto& line : lines) distinct.insert(firstField(line));
  EXPECT_EQ(distinct.size(), 40u);
  // The same order as the search's result ids (after its "total" line).
  const auto searchLines = linesOf(ids.out);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(firstField(lines[i]), searchLines[i + 1]) << i;
}

TEST_F(KivanoCliSession, ShowPrintsTheAdvertAndAddsItToTheViewingHistory) {
  auto adverts = run({"adverts", "--text", "Wohnung"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  const auto lines = linesOf(adverts.out);
  ASSERT_GE(lines.size(), 2u);
  const auto id = firstField(lines[1]);
  const auto title = lines[1].substr(id.size() + 1, lines[1].find('\t', id.size() + 1) - id.size() - 1);
  auto shown = run({"show", id});
  ASSERT_EQ(shown.status, 0) << shown.err;
  ASSERT_FALSE(linesOf(shown.out).empty());
  EXPECT_EQ(linesOf(shown.out).front(), title);
  auto viewed = run({"viewed"});
  ASSERT_EQ(viewed.status, 0) << viewed.err;
  ASSERT_FALSE(linesOf(viewed.out).empty());
  EXPECT_EQ(firstField(linesOf(viewed.out).front()), id);
}

TEST_F(KivanoCliSession, AWrongPasswordExitsOneAndStoresNothing) {
  auto wrong = run({"login", standin::kMemberMax.username}, "not-the-password\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("401"), std::string::npos) << wrong.err;
  const auto keychain = clitest::readAll(data_.path() / "Keychain" / "keychain.json");
  EXPECT_EQ(keychain.find("not-the-password"), std::string::npos);
  auto member = run({"member"});
  EXPECT_EQ(member.out, "not logged in\n");
  // The password never comes from the command line.
  EXPECT_EQ(run({"login"}).status, 2);
}

TEST_F(KivanoCliSession, FavouritesAddedHereAreFoundBySyncInAFreshFolder) {
  login();
  auto add = run({"favourites", "add", "5010"});
  ASSERT_EQ(add.status, 0) << add.err;
  ASSERT_FALSE(linesOf(add.out).empty());
  EXPECT_EQ(firstField(linesOf(add.out).front()), "5010");

  testsupport::TempDir fresh;
  auto again = run(fresh.path(), {"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
  ASSERT_EQ(again.status, 0) << again.err;
  auto synced = run(fresh.path(), {"favourites", "sync"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  std::set<std::string> ids;
  for (const auto& line : linesOf(synced.out)) ids.insert(firstField(line));
  EXPECT_TRUE(ids.count("5010")) << synced.out;
}

TEST_F(KivanoCliSession, ASavedSearchIsListedAndLoggingOutForgetsIt) {
  login();
  auto add = run({"jobs", "add", "Golf", "--text", "Golf", "--category", "113"});
  ASSERT_EQ(add.status, 0) << add.err;
  auto listed = run({"jobs"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Golf"), std::string::npos) << listed.out;
  // The criteria summary: the category path of 113 and the term.
  EXPECT_NE(listed.out.find(": Golf"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(" > "), std::string::npos) << listed.out;
  ASSERT_EQ(run({"logout"}).status, 0);
  EXPECT_EQ(run({"jobs"}).status, 1);
}

TEST_F(KivanoCliSession, MailAndFeedbackReachTheBackEnd) {
  auto mail = run({"mail", "us", "--name", "Eva", "--email", "eva@example.invalid", "--message", "Hallo"});
  ASSERT_EQ(mail.status, 0) << mail.err;
  auto feedback = run({"feedback", "--rating", "4", "--message", "Gut"});
  ASSERT_EQ(feedback.status, 0) << feedback.err;
  EXPECT_EQ(run({"feedback", "--rating", "9", "--message", "x"}).status, 2);
  EXPECT_EQ(run({"mail", "owner", "--message", "x"}).status, 2);  // an owner mail needs the advert
}

}  // namespace
