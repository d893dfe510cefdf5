#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

using platform::UserDefaults;

TEST(UserDefaults, RegisteredDefaultIsReadUntilAValueIsSetAndNeverReachesTheFile) {
  testsupport::TempDir dir;
  auto file = dir / "prefs.json";
  {
    UserDefaults defaults(file);
    defaults.registerDefaults({{"showTextKeys", false}, {"preferredBaseUrl", "https://api.example.test/v1/"}});
    EXPECT_EQ(defaults.stringForKey("preferredBaseUrl"), "https://api.example.test/v1/");
    EXPECT_FALSE(defaults.boolForKey("showTextKeys"));
    defaults.setBool("showTextKeys", true);
    EXPECT_TRUE(defaults.boolForKey("showTextKeys"));
    defaults.setData("blob", {0, 1, 2, 255});
    defaults.setNull("nothing");
    defaults.setObject("map", {{"a", 1}, {"b", {1, 2, 3}}});
    ASSERT_TRUE(defaults.synchronize());
  }
  std::string text;
  ASSERT_TRUE(platform::Paths::readFile(file, text));
  EXPECT_EQ(text.find("preferredBaseUrl"), std::string::npos) << "registration values must never be written";

  UserDefaults fresh(file);
  EXPECT_TRUE(fresh.boolForKey("showTextKeys"));
  EXPECT_EQ(fresh.stringForKey("preferredBaseUrl"), "") << "registration domain is per instance";
  EXPECT_EQ(fresh.dataForKey("blob"), (UserDefaults::Data{0, 1, 2, 255}));
  EXPECT_TRUE(fresh.hasAppValue("nothing"));
  EXPECT_TRUE(fresh.objectForKey("nothing").is_null());
  EXPECT_EQ(fresh.objectForKey("map")["b"][2], 3);

  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A synchronize() with nothing changed since the file was read or written leaves the file alone (no
// rewrite, no disk sync); a change, or a file removed meanwhile, is written.
TEST(UserDefaults, UnchangedValuesAreNotWrittenAgain) {
  testsupport::TempDir dir;
  auto file = dir / "prefs.json";
  auto inode = [&] {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  {
    UserDefaults defaults(file);
    defaults.setInteger("count", 1);
    ASSERT_TRUE(defaults.synchronize());
    const auto written = inode();
    ASSERT_NE(written, 0u);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(inode(), written);  // an atomic rewrite would have replaced the file
    defaults.setInteger("count", 2);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_NE(inode(), written);
  }
  UserDefaults reopened(file);
  const auto read = inode();
  ASSERT_TRUE(reopened.synchronize());
  EXPECT_EQ(inode(), read);
  std::filesystem::remove(file);
  ASSERT_TRUE(reopened.synchronize());
  EXPECT_EQ(UserDefaults(file).integerForKey("count"), 2);
}

// Two instances on one file (as two processes on one data folder): each writes only the keys it
// changed into the file as it is now, so neither loses what the other wrote, and each then reads the
// other's keys. Before, each wrote its whole copy and the last writer won.
TEST(UserDefaults, TwoInstancesOnOneFileKeepEachOthersChanges) {
  testsupport::TempDir dir;
  const auto file = dir / "prefs.json";
  UserDefaults app(file), cli(file);
  app.setObject("VLMemberProfile", {{"username", "max"}, {"id", 42}});
  ASSERT_TRUE(app.synchronize());
  cli.setString("preferredBaseUrl", "http://127.0.0.1:9/v1/");
  ASSERT_TRUE(cli.synchronize());

  UserDefaults reader(file);
  EXPECT_EQ(reader.objectForKey("VLMemberProfile")["username"], "max");
  EXPECT_EQ(reader.stringForKey("preferredBaseUrl"), "http://127.0.0.1:9/v1/");
  EXPECT_EQ(cli.objectForKey("VLMemberProfile")["id"], 42) << "the other instance's key is taken on";

  // A removal is merged the same way; a stale copy of the removed key in the other instance does not
  // bring it back.
  cli.removeObject("VLMemberProfile");
  ASSERT_TRUE(cli.synchronize());
  app.setInteger("launches", 3);
  ASSERT_TRUE(app.synchronize());
  UserDefaults after(file);
  EXPECT_FALSE(after.hasAppValue("VLMemberProfile"));
  EXPECT_EQ(after.integerForKey("launches"), 3);
  EXPECT_EQ(after.stringForKey("preferredBaseUrl"), "http://127.0.0.1:9/v1/");
}

// The same from two processes at once, each changing and writing its own keys many times: every key
// of both is in the file at the end.
TEST(UserDefaults, TwoProcessesWritingAtOnceLoseNoKey) {
  testsupport::TempDir dir;
  const auto file = dir / "prefs.json";
  constexpr int kRounds = 40;
  auto writeKeys = [&](const std::string& prefix) {
    UserDefaults defaults(file);
    bool ok = true;
    for (int i = 0; i < kRounds; ++i) {
      defaults.setInteger(prefix + std::to_string(i), i);
      ok = defaults.synchronize() && ok;
    }
    return ok;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(writeKeys("child") ? 0 : 1);
  EXPECT_TRUE(writeKeys("parent"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  UserDefaults result(file);
  for (const char* prefix : {"parent", "child"})
    for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(result.hasAppValue(prefix + std::to_string(i))) << prefix << i;
}

// An instance reads the file once and then only looks whether it is still the file it read or wrote:
// every change another writer makes (a replacement, as synchronize() makes, or an edit in place) is
// still seen, and its own writes are read back.
TEST(UserDefaults, WhatTheFileHoldsNowIsSeenAfterEveryKindOfWrite) {
  testsupport::TempDir dir;
  const auto file = dir / "prefs.json";
  UserDefaults defaults(file);
  defaults.setString("preferredBaseUrl", "http://127.0.0.1:9/v1/");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(defaults.storedObjectForKey("preferredBaseUrl"), "http://127.0.0.1:9/v1/") << "its own write";
  EXPECT_TRUE(defaults.storedObjectForKey("other").is_null());

  {
    UserDefaults otherProcess(file);
    otherProcess.setObject("Profile", {{"username", "max"}});
    ASSERT_TRUE(otherProcess.synchronize());
  }
  EXPECT_EQ(defaults.storedObjectForKey("Profile")["username"], "max") << "a file put in its place";
  EXPECT_FALSE(defaults.hasAppValue("Profile")) << "the app domain changes only at synchronize() or open()";

  // A change not written yet: the stored value is still the file's.
  defaults.setString("Profile", "changed here");
  EXPECT_EQ(defaults.storedObjectForKey("Profile")["username"], "max");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(defaults.storedObjectForKey("Profile"), "changed here");
  EXPECT_EQ(defaults.stringForKey("preferredBaseUrl"), "http://127.0.0.1:9/v1/");

  // Edited in place (same file, another size), then the same file opened again.
  {
    std::ofstream edit(file, std::ios::trunc);
    edit << R"({"preferredBaseUrl": "https://api.example.test/v1/", "launches": 7})";
  }
  EXPECT_EQ(defaults.storedObjectForKey("launches"), 7);
  defaults.registerDefaults({{"registered", true}});
  defaults.open(file);
  EXPECT_EQ(defaults.integerForKey("launches"), 7);
  EXPECT_FALSE(defaults.hasAppValue("Profile"));
  EXPECT_FALSE(defaults.boolForKey("registered")) << "open() drops the registration domain";

  // Removed, then written again by this instance: the whole app domain.
  std::filesystem::remove(file);
  EXPECT_TRUE(defaults.storedObjectForKey("launches").is_null());
  defaults.setInteger("launches", 8);
  ASSERT_TRUE(defaults.synchronize());
  UserDefaults reader(file);
  EXPECT_EQ(reader.integerForKey("launches"), 8);
  EXPECT_EQ(reader.stringForKey("preferredBaseUrl"), "https://api.example.test/v1/");
}

TEST(UserDefaults, ExplicitNullHidesRegistrationAndRemoveRevealsIt) {
  testsupport::TempDir dir;
  UserDefaults defaults(dir / "p.json");
  defaults.registerDefaults({{"k", "registered"}});
  defaults.setNull("k");
  EXPECT_TRUE(defaults.objectForKey("k").is_null());
  defaults.removeObject("k");
  EXPECT_EQ(defaults.stringForKey("k"), "registered");
}

TEST(UserDefaults, UnreadableFileStartsEmpty) {
  testsupport::TempDir dir;
  ASSERT_TRUE(platform::Paths::writeFileAtomically(dir / "p.json", "{not json"));
  UserDefaults defaults(dir / "p.json");
  EXPECT_TRUE(defaults.appDomain().empty());
}

TEST(Platform, PreferredLanguagesAndCapture) {
  platform::DeviceInfo::setPreferredLanguages({"de-CH", "fr"});
  EXPECT_EQ(platform::DeviceInfo::preferredLanguages().front(), "de-CH");
  platform::DeviceInfo::setPreferredLanguages({});
  EXPECT_FALSE(platform::DeviceInfo::machineIdentifier().empty());

  platform::LogCapture capture;
  platform::log("hello capture");
  EXPECT_TRUE(capture.contains("hello capture"));
}

// A dropped log says so, so that text built only for it is skipped; a capture or a sink keeps lines.
TEST(Platform, DiscardedLogIsNotKept) {
  std::vector<std::string> sunk;
  platform::setLogSink([&](std::string_view line) { sunk.emplace_back(line); });
  EXPECT_TRUE(platform::isLogKept());
  platform::discardLog();
  EXPECT_FALSE(platform::isLogKept());
  platform::log("dropped");
  {
    platform::LogCapture capture;
    EXPECT_TRUE(platform::isLogKept());
    platform::log("captured");
    EXPECT_TRUE(capture.contains("captured"));
  }
  EXPECT_FALSE(platform::isLogKept());
  platform::setLogSink([&](std::string_view line) { sunk.emplace_back(line); });
  platform::log("kept");
  platform::setLogSink(nullptr);
  EXPECT_TRUE(platform::isLogKept());
  EXPECT_EQ(sunk, (std::vector<std::string>{"kept"}));
}

// The locale environment decides the languages a request asks for; C and POSIX name none.
TEST(Platform, PreferredLanguagesFromTheLocaleEnvironment) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lang;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", "", "de_CH.UTF-8", {"de-CH"}},
      {"", "", "C.UTF-8", {"en"}},
      {"", "", "C", {"en"}},
      {"", "", "POSIX", {"en"}},
      {"", "C.UTF-8", "fr_CH.UTF-8", {"fr-CH"}},
      {"C:it_CH", "", "", {"it-CH"}},
      {"fr_CH:de", "", "C.UTF-8", {"fr-CH", "de"}},
  };
  auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return std::make_pair(std::string(name), value ? std::optional<std::string>(value) : std::nullopt);
  };
  const std::vector<std::pair<std::string, std::optional<std::string>>> saved = {
      keep("LANGUAGE"), keep("LC_ALL"), keep("LC_MESSAGES"), keep("LANG")};
  platform::DeviceInfo::setPreferredLanguages({});
  for (const auto& c : cases) {
    ::setenv("LANGUAGE", c.language, 1);
    ::setenv("LC_ALL", c.lcAll, 1);
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(platform::DeviceInfo::preferredLanguages(), c.expected)
        << c.language << "|" << c.lcAll << "|" << c.lang;
  }
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

TEST(Paths, ScopedDataDirIsPrivate) {
  testsupport::ScopedDataDir data;
  auto dir = platform::Paths::dataDir();
  EXPECT_EQ(dir, data.path());
  ASSERT_TRUE(platform::Paths::ensurePrivateDirectory(dir / "a" / "b"));
  struct stat st{};
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Synced or not (a cache's files), a write replaces the file whole with the mode asked for and leaves no
// temporary file behind.
TEST(Paths, AnAtomicWriteReplacesTheWholeFileSyncedOrNot) {
  testsupport::TempDir dir;
  for (const bool synced : {true, false}) {
    SCOPED_TRACE(synced);
    const auto file = dir.path() / (synced ? "synced.bin" : "cache.bin");
    ASSERT_TRUE(platform::Paths::writeFileAtomically(file, std::string(100000, 'a'), 0600, synced));
    ASSERT_TRUE(platform::Paths::writeFileAtomically(file, "short", 0640, synced));
    std::string content;
    ASSERT_TRUE(platform::Paths::readFile(file, content));
    EXPECT_EQ(content, "short");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u) << "no temporary file is left";
}

// One spelling for the folder set, whatever spelling it was set with, and the folder set last: a spelling
// worked out for an earlier folder is not given for the next one. The folder is made again when it went.
TEST(Paths, DataDirHasOneSpellingForTheFolderSetLast) {
  testsupport::ScopedDataDir restore;
  testsupport::TempDir first;
  testsupport::TempDir second;
  const auto link = second.path() / "link";
  ASSERT_EQ(::symlink(first.path().c_str(), link.c_str()), 0);
  platform::Paths::setDataDir(link.string() + "/./");
  EXPECT_EQ(platform::Paths::dataDir(), std::filesystem::canonical(first.path()));
  EXPECT_EQ(platform::Paths::dataDir(), std::filesystem::canonical(first.path())) << "asked again";
  const auto other = second.path() / "other";
  platform::Paths::setDataDir(other);
  EXPECT_EQ(platform::Paths::dataDir(), std::filesystem::canonical(second.path()) / "other");
  std::filesystem::remove(other);
  EXPECT_EQ(platform::Paths::dataDir(), std::filesystem::canonical(second.path()) / "other");
  EXPECT_TRUE(std::filesystem::is_directory(other)) << "made again";
}
