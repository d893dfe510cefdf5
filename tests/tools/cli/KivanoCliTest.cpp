#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tools/standin/BackendStandin.h"

namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Runs kivano-cli in a child process with the arguments, capturing both streams.
CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string command = quote(KIVANO_CLI_PATH);
  for (const auto& a : args) command += " " + quote(a);
  const auto outFile = scratch / "out.txt";
  const auto errFile = scratch / "err.txt";
  command += " >" + quote(outFile.string()) + " 2>" + quote(errFile.string()) + " </dev/null";
  CliRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readAll(outFile);
  run.err = readAll(errFile);
  return run;
}

class KivanoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  std::vector<std::string> base(std::vector<std::string> command) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }

  CliRun command(std::vector<std::string> command) {
    return runCli(base(std::move(command)), scratch_.path());
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

TEST_F(KivanoCli, InitInstallsTheDatabasesOnceAndASecondRunCopiesNothing) {
  auto first = command({"init"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("velmo.sqlite"), std::string::npos);
  EXPECT_NE(first.out.find("userdata.sqlite"), std::string::npos);
  EXPECT_NE(first.out.find("user version 4"), std::string::npos) << first.out;

  struct stat before[3]{};
  const char* names[] = {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::stat((data_.path() / names[i]).c_str(), &before[i]), 0) << names[i];

  auto second = command({"init"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.out, second.out);
  for (int i = 0; i < 3; ++i) {
    struct stat after {};
    ASSERT_EQ(::stat((data_.path() / names[i]).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before[i].st_ino) << names[i] << " was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << names[i] << " was written";
    EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << names[i] << " was written";
  }
}

TEST_F(KivanoCli, CountsListCategoriesInTheChosenLanguageMostHitsFirst) {
  auto run = command({"--language", "fr", "counts", "16"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Real estate children in French: "Louer" and "Acheter".
  EXPECT_NE(run.out.find("Louer"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Acheter"), std::string::npos) << run.out;
  std::istringstream lines(run.out);
  std::string line;
  long previous = LONG_MAX;
  while (std::getline(lines, line)) {
    if (line.rfind("total:", 0) == 0) break;
    long count = std::stol(line.substr(line.find_last_of(' ') + 1));
    EXPECT_LE(count, previous) << run.out;
    previous = count;
  }
}

TEST_F(KivanoCli, SearchPrintsTotalAndIdsAndLandsInTheHistory) {
  auto run = command({"search", "--category", "16", "--sort", "pri", "--asc"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.rfind("total: ", 0), 0u) << run.out;
  std::istringstream lines(run.out);
  std::string first;
  std::getline(lines, first);
  const long total = std::stol(first.substr(7));
  long ids = 0;
  std::string line;
  while (std::getline(lines, line)) ++ids;
  EXPECT_GT(total, 0);
  EXPECT_EQ(ids, std::min<long>(total, 1000));

  auto text = command({"search", "--text", "Haus & Garten"});
  ASSERT_EQ(text.status, 0) << text.err;

  auto history = command({"history"});
  ASSERT_EQ(history.status, 0) << history.err;
  std::istringstream entries(history.out);
  std::string newest, older;
  std::getline(entries, newest);
  std::getline(entries, older);
  EXPECT_NE(newest.find("Haus%20%26%20Garten"), std::string::npos) << history.out;
  EXPECT_NE(older.find("cid=16"), std::string::npos) << history.out;
}

TEST_F(KivanoCli, PlacesAndDemo) {
  auto places = command({"--language", "it", "places", "6900"});
  ASSERT_EQ(places.status, 0) << places.err;
  EXPECT_NE(places.out.find("6900"), std::string::npos) << places.out;

  auto demo = runCli({"--data-dir", data_.path().string(), "demo"}, scratch_.path());
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_FALSE(demo.out.empty());
}

TEST_F(KivanoCli, FailuresExitNonZeroWithOneClearLine) {
  // A port nobody listens on: no reply at all.
  server_->stop();
  auto dead = command({"counts"});
  EXPECT_NE(dead.status, 0);
  EXPECT_NE(dead.err.find("no reply"), std::string::npos) << dead.err;
  EXPECT_NE(dead.err.find("status 0"), std::string::npos) << dead.err;

  auto usage = runCli({"--data-dir", data_.path().string(), "frobnicate"}, scratch_.path());
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("unknown command"), std::string::npos);
}

TEST_F(KivanoCli, BackEndErrorsNameTheStatusAndMessage) {
  standin::ScriptedReply reply;
  reply.status = 401;
  reply.body = R"({"Message":"Authorization has been denied"})";
  server_->script("POST", "searchcounts", reply);
  auto run = command({"counts"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("401"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Authorization has been denied"), std::string::npos) << run.err;

  standin::ScriptedReply refused;
  refused.body = "[1,2,3]";
  server_->script("POST", "searchcounts", refused);
  auto bad = command({"counts"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("1000"), std::string::npos) << bad.err;
}

}  // namespace
