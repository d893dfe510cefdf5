#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"

namespace clitest {

// kivano-cli against a fresh stand-in, with its own data folder, Max logged in before each test.
class LoggedInCli : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    // The login goes through run, so it is kept in the same data folder that later commands read;
    // the password goes to stdin, ended by a newline.
    const auto login = run({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(login.status, 0) << login.err;
  }

  CliRun run(const std::vector<std::string>& words, const std::string& input = {}) {
    // The folder and URL options come before the command words, so every run in one test reuses
    // this data folder and working directory.
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_.path(), input);
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

}  // namespace clitest
