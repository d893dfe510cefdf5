#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Paths.h"
#include "tests/velmo/models/member/MemberTestSupport.h"

extern char** environ;

namespace membertest {
namespace {

namespace fs = std::filesystem;
using velmo::VLMember;

constexpr const char* kChildFolder = "KIVANO_MEMBER_CHILD_FOLDER";
constexpr const char* kChildUser = "KIVANO_MEMBER_CHILD_USER";
constexpr const char* kChildPassword = "KIVANO_MEMBER_CHILD_PASSWORD";
constexpr const char* kChildLine = "member-child: ";

// One process of the pair below: logs in on the shared folder, says how it went, waits until told to
// end, then saves the member as the app does at its termination.
class MemberChildProcess : public MemberTest {};

TEST_F(MemberChildProcess, LogsInThenSavesAtItsEnd) {
  const char* folder = std::getenv(kChildFolder);
  if (!folder) GTEST_SKIP() << "started by TwoProcessesLoggingInAtOnce as a process of its own";
  platform::Paths::setDataDir(folder);
  platform::UserDefaults::standard().open(fs::path(folder) / "preferences.json");
  kit::DVKeyChainUtils::setStore(std::make_shared<kit::DVFileKeyChainStore>(fs::path(folder) / "keychain.json"));
  auto member = makeMember();
  // Both processes are up before either logs in, so that the log-ins meet.
  std::cout << kChildLine << "ready" << std::endl;
  std::string go;
  std::getline(std::cin, go);
  // The app offers the log-in only to a logged-out member.
  const bool won = !member->isLoggedIn() && logIn(member, std::getenv(kChildUser), std::getenv(kChildPassword))->succeeded();
  std::cout << kChildLine << (won ? "won" : "lost") << std::endl;
  std::getline(std::cin, go);
  member->save();
}

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;  // its standard output
  int in = -1;          // its standard input
  std::string said;
};

Child startChild(const fs::path& folder, const standin::StandinMemberLogin& login) {
  int toChild[2], fromChild[2];
  Child child;
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildFolder) + "=" + folder.string());
  env.push_back(std::string(kChildUser) + "=" + login.username);
  env.push_back(std::string(kChildPassword) + "=" + login.password);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=MemberChildProcess.LogsInThenSavesAtItsEnd";
  char* argv[] = {self.data(), filter.data(), nullptr};
  if (posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  child.in = toChild[1];
  child.out = ::fdopen(fromChild[0], "r");
  return child;
}

// Reads the child's output until its next line for the parent (or its end).
void readOutcome(Child& child) {
  char* line = nullptr;
  std::size_t size = 0;
  child.said.clear();
  while (child.said.empty() && ::getline(&line, &size, child.out) > 0) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.rfind(kChildLine, 0) == 0) child.said = text.substr(std::string(kChildLine).size());
  }
  std::free(line);
}

void tell(Child& child) { [[maybe_unused]] auto written = ::write(child.in, "\n", 1); }

int endChild(Child& child) {
  if (child.in >= 0) {
    tell(child);
    ::close(child.in);
  }
  int status = -1;
  if (child.pid > 0) ::waitpid(child.pid, &status, 0);
  if (child.out) std::fclose(child.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two processes on one data folder log in at once, as max and as anna, and both end (saving their
// member as the app does at termination). The folder is then logged in as the winner, with the
// winner's password the only one kept: the loser never writes its older profile over the winner's.
TEST_F(MemberTest, TwoProcessesLoggingInAtOnceLeaveTheWinnerLoggedInWithOnlyItsPassword) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::TempDir shared;
    Child max = startChild(shared.path(), standin::kMemberMax);
    Child anna = startChild(shared.path(), standin::kMemberAnna);
    ASSERT_GT(max.pid, 0);
    ASSERT_GT(anna.pid, 0);
    readOutcome(max);
    readOutcome(anna);
    ASSERT_EQ(max.said, "ready");
    ASSERT_EQ(anna.said, "ready");
    tell(max);
    tell(anna);
    readOutcome(max);
    readOutcome(anna);
    // Both have logged in (or lost) before either ends.
    EXPECT_EQ(endChild(max), 0);
    EXPECT_EQ(endChild(anna), 0);
    if ((max.said == "won") == (anna.said == "won")) {
      ADD_FAILURE() << "one log-in wins; max: " << max.said << ", anna: " << anna.said;
      continue;
    }
    const auto& winner = max.said == "won" ? standin::kMemberMax : standin::kMemberAnna;

    // The folder as the next start reads it.
    kit::DVFileKeyChainStore keychain(shared.path() / "keychain.json");
    const auto stored = platform::UserDefaults(shared.path() / "preferences.json").storedObjectForKey("Profile");
    const VLMember::Profile profile = VLMember::profileFromDictionary(stored);
    EXPECT_EQ(profile.username, std::string(winner.username)) << stored.dump();
    EXPECT_EQ(profile.id, winner.id) << stored.dump();
    EXPECT_TRUE(profile.lastLogin) << stored.dump();
    std::optional<std::string> password;
    EXPECT_EQ(keychain.copyData("Velmo", winner.username, password), kit::kDVKeyChainStatusSuccess);
    EXPECT_EQ(password, std::string(winner.password));
    const auto& loser = max.said == "won" ? standin::kMemberAnna : standin::kMemberMax;
    EXPECT_EQ(keychain.findItem("Velmo", loser.username), kit::kDVKeyChainStatusItemNotFound);
  }
}

// The folder after a lost race before this was mended: the profile reads logged out, yet a member
// password is kept. The next start removes it.
TEST_F(MemberTest, AStartOnALoggedOutFolderRemovesEveryMemberPassword) {
  VLMember::Profile typed;
  typed.username = "anna";
  platform::UserDefaults::standard().setObject("Profile", VLMember::profileToDictionary(typed));
  platform::UserDefaults::standard().synchronize();
  ASSERT_TRUE(kit::DVKeyChainUtils::storeUsername(std::string("max"), std::string("max-secret"), std::string("Velmo"), true));
  ASSERT_TRUE(kit::DVKeyChainUtils::storeUDID(std::string("device"), std::string("Device")));
  auto member = makeMember();
  EXPECT_FALSE(member->isLoggedIn());
  EXPECT_FALSE(keychainPassword("max"));
  EXPECT_EQ(kit::DVKeyChainUtils::getUDIDForServiceName(std::string("Device")), "device") << "other services stay";
}

}  // namespace
}  // namespace membertest
