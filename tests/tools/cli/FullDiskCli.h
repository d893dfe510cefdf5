#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"

namespace clitest {

// kivano-cli on a data folder some of whose files cannot be written, as on a full disk: the
// write-failing shim (tests/support/fulldisk) fails every write to the files named.
class FullDiskCli : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime must be the first library loaded; the shim would come before it";
#endif
    standin::StandinOptions options;
    options.advertCount = 20;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  // `fullFiles`: the files that cannot be written (':'-separated parts of their paths); none when empty.
  CliRun cli(std::vector<std::string> words, const std::string& fullFiles = {}, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    // The folder's own keychain file, not a desktop keychain.
    std::vector<std::string> environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    if (!fullFiles.empty()) {
      environment.push_back(std::string("LD_PRELOAD=") + KIVANO_FULL_DISK_SHIM);
      environment.push_back("KIVANO_FULL_DISK_FILES=" + fullFiles);
    }
    return runCli(args, scratch_.path(), input, environment);
  }

  std::vector<std::string> memberItems() const {
    std::vector<std::string> accounts;
    const auto doc =
        nlohmann::json::parse(clitest::readAll(data_.path() / "Keychain" / "keychain.json"), nullptr, false);
    if (!doc.is_object() || !doc.contains("items")) return accounts;
    for (const auto& item : doc["items"])
      if (item.value("service", "") == "Velmo") accounts.push_back(item.value("account", ""));
    return accounts;
  }

  void logIn() {
    const CliRun login = cli({"login", standin::kMemberMax.username}, {}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(login.status, 0) << login.err;
  }

  // The number of rows `sql` counts in the data folder's user database, read as the next process would
  // (through its log); -1 when it cannot be read.
  int count(const std::string& sql) const {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2((data_.path() / "userdata.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
  }
  int favouriteRows() const {
    return count("SELECT count(*) FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_" +
                 std::to_string(standin::kMemberMax.id) + "'");
  }
  int jobRows() const {
    return count("SELECT count(*) FROM VLSearchJobs WHERE userId = " + std::to_string(standin::kMemberMax.id));
  }
  // Files in the data folder whose name holds `part`.
  std::vector<std::string> filesNamed(const std::string& part) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data_.path()))
      if (entry.path().filename().string().find(part) != std::string::npos) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A logged-in member with a favourite, a search job and a search in the history, all still in the
  // user database's log (a command leaves a short log for the next one to read).
  void memberWithRows(const std::string& favourite = "5013") {
    logIn();
    ASSERT_EQ(cli({"favourites", "add", favourite}).status, 0);
    ASSERT_EQ(cli({"jobs", "add", "Audijob", "--text", "Audi"}).status, 0);
    ASSERT_EQ(cli({"search", "--text", "Audi"}).status, 0);
    ASSERT_EQ(favouriteRows(), 1);
    ASSERT_EQ(jobRows(), 1);
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

}  // namespace clitest
