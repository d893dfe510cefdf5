// A start of the app syncs nothing on its main thread: from the process's start through its first settled
// home screen to its end, every disk sync (whichever library makes it) is counted on the main thread by a
// shim the program is run under, as a user's start with its data in place. What the start writes is still
// written: the rate prompt's use count goes up by one a start and is in the preferences file at the end.

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"
#include "tools/standin/BackendStandin.h"

namespace {

namespace fs = std::filesystem;

struct Mode {
  const char* name;
  bool embedded;  // the app's own stand-in (its address new at every start) or one beside it
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class KivanoStartSyncs : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime must be the first library loaded; the shim would come before it";
#endif
    if (!GetParam().embedded) {
      standin_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
      std::string error;
      ASSERT_TRUE(standin_->start(&error)) << error;
    }
  }

  // One start to the settled home screen and the program's end; the main thread's syncs when `counted`.
  int start(const std::string& name, bool counted) {
    std::vector<std::string> args = {"--data-dir",  data_.path().string(), "--language", "de",
                                     "--screenshot", (scratch_.path() / (name + ".png")).string(),
                                     "--script-timeout", std::to_string(static_cast<int>(testsupport::kPatienceSeconds))};
    if (standin_) {
      args.push_back("--base-url");
      args.push_back(standin_->baseUrl());
    }
    // The data folder's own keychain file, not a desktop keychain.
    std::string environment = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus";
    if (counted)
      environment += " LD_PRELOAD=" + kivanotest::quote(KIVANO_MAIN_THREAD_SYNC_SHIM) +
                     " KIVANO_MAIN_THREAD_SYNCS=" + kivanotest::quote(syncs(name).string());
    return kivanotest::run(KIVANO_APP_PATH, args, "", scratch_.path(), name, environment);
  }

  fs::path syncs(const std::string& name) const { return scratch_.path() / (name + ".syncs"); }
  std::string err(const std::string& name) const { return kivanotest::readAll(scratch_.path() / (name + ".err")); }

  long useCount() const {
    const auto preferences = nlohmann::json::parse(kivanotest::readAll(data_.path() / "preferences.json"), nullptr, false);
    if (!preferences.is_object() || !preferences.contains("kRateUseCount")) return -1;
    return preferences["kRateUseCount"].is_number_integer() ? preferences["kRateUseCount"].get<long>() : -1;
  }

  testsupport::TempDir data_, scratch_;
  std::unique_ptr<standin::BackendStandin> standin_;
};

TEST_P(KivanoStartSyncs, NothingIsSyncedOnTheMainThreadAndTheLaunchCountIsKept) {
  // The first start installs the databases and the device's id.
  ASSERT_EQ(start("install", false), 0) << err("install");
  ASSERT_EQ(useCount(), 1);
  for (const std::string name : {"second", "third"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(start(name, true), 0) << err(name);
    EXPECT_TRUE(fs::exists(scratch_.path() / (name + ".png")));
    EXPECT_EQ(kivanotest::readAll(syncs(name)), "") << "disk syncs on the main thread (call and file)";
  }
  EXPECT_EQ(useCount(), 3) << "each start counts one use, written by the end of the program";
}

INSTANTIATE_TEST_SUITE_P(Modes, KivanoStartSyncs,
                         ::testing::Values(Mode{"embedded", true}, Mode{"separate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
