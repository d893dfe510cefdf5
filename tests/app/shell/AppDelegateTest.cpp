/*
 * Drives the app delegate's launch and life cycle through ShellTest: launch() starts a delegate on
 * a device, every outside service call and launch step it makes is logged as a string in calls(),
 * and indexOf gives a call's position in that log or −1. The tests check the order of those calls,
 * what the launch writes to preferences and databases, the language choice and its alerts,
 * background dispatch and fetch through the recorder's tracker and background tasks, URL routing,
 * orientations and the root tabs. UserDatabaseDiskFull wraps SQLite's default file system so that
 * writes to the user database can be made to fail.
 */
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/HttpPingSender.h"
#include "app/services/LocalTagManager.h"
#include "app/services/Services.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/TabBarViewController.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/security/DVGuid.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBar.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/Patience.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/migration/VLDatabaseMigrationHelper.h"

namespace {

using shelltest::ShellTest;
using ::testing::ElementsAreArray;

class AppDelegateLaunch : public ShellTest {};

// The launch configures every outside service in its order, then settles the language and runs the data
// initialisation inside the language step, before the overlay and the status bar are styled.
TEST_F(AppDelegateLaunch, CallsTheServicesAndStepsInTheLaunchOrder) {
  auto& delegate = launch();
  // Entries are "step:<name>" for a launch step and "<service>.<method> <arguments>" for a call;
  // the whole list is compared in order.
  const std::vector<std::string> expected = {
      "step:abTesting",
      std::string("abTesting.start ") + kAbTestingToken + " nil",
      "step:setupAdjust",
      "attribution.appDidLaunch m8wz2hrt5vbe production 3",
      "step:deviceFamily",
      "ratePrompt.setAppStoreID 100000001",
      "step:configureCacheLimits",
      "urlCache.configure 4194304 33554432",
      "step:registerSettingsInfo",
      "step:setupLookback",
      "userTestRecorder.setup Rk2mTnW8zxCbJq5Ly",
      "userTestRecorder.setShakeToRecord YES",
      "conversionPing.report 1000000001 PhoneLabel000000000 0 NO",
      "adBanner.setLoggingLevel 4",
      "step:configToSendCrashReport",
      "updateCheck.configure 8d1e4b7a02f95c3e6a1d0b8f47c2e95a",
      "updateCheck.setUpdateManagerDisabled NO",
      "updateCheck.setCrashManagerStatus 0",
      "updateCheck.startManager",
      "crashReporter.start 5e0b7d19a4c38f62e07b1d94c5a28f3e6b0d7c41",
      "step:deleteOldAppResourceFiles",
      "step:launchApplication",
      "step:languageSelection",
      "step:initData",
      "step:apiClient",
      "step:language",
      "step:appStartTracking",
      "tracker.googleTagManagerEnable YES nil",
      "tracker.trackGoogleEvent app_Interaction_PI-Static Startup_Screen englishScreenName=startup_screen "
      "screenCategory=Standard screenType=Standard",
      "step:showRootView",
      "step:homeInitAllData",
      "step:configStatusOverlay",
      "step:statusBarStyle",
      "ratePrompt.setDebug NO",
      "ratePrompt.appLaunched",
  };
  // The screens' own data-layer pushes come and go with their views; the launch's steps are what counts.
  std::vector<std::string> launchCalls;
  // rfind(prefix, 0) != 0 is a starts-with test: calls that begin with either prefix are left out.
  for (const auto& call : calls())
    if (call.rfind("tracker.dataLayer", 0) != 0 && call.rfind("tracker.trackScreenView", 0) != 0)
      launchCalls.push_back(call);
  // ElementsAreArray needs the same count and the same order, so a step that is added or moved
  // fails here.
  EXPECT_THAT(launchCalls, ElementsAreArray(expected));

  ASSERT_NE(delegate.context(), nullptr);
  auto& client = *delegate.context()->apiClient();
  EXPECT_EQ(client.advertDetailIdsToPrefetch(), 1000);
  EXPECT_EQ(client.advertListPageSize(), 20);
  auto& databases = kit::DVDatabaseManager::sharedDatabaseManager();
  // The launch brings the user database file to the current schema version.
  EXPECT_EQ(databases.detectNewVersion(databases.userDataDatabasePath()),
            velmo::VLDatabaseMigrationHelper::kCurrentUserDatabaseVersion);
  EXPECT_TRUE(delegate.state().isSelectedLanguage());
  EXPECT_FALSE(delegate.splitViewController()->view()->isHidden());
  // The status bar style is set by the launch's last steps.
  EXPECT_EQ(window_->statusBarStyle(), ui::StatusBarStyle::LightContent);
}

TEST_F(AppDelegateLaunch, TheTabletSendsItsOwnConversionLabelAndHasADetailPane) {
  auto& delegate = launch(ui::Device::pad());
  EXPECT_TRUE(delegate.isiPad());
  // The tablet's report carries its own label in place of the phone's.
  EXPECT_TRUE(std::count(calls().begin(), calls().end(), "conversionPing.report 1000000001 PadLabel0000000000A 0 NO"));
  auto& split = *delegate.splitViewController();
  EXPECT_NE(split.detailViewController(), nullptr);
  EXPECT_FALSE(split.isCollapsed());
  // The split view keeps both panes side by side, with a primary pane 320 wide.
  EXPECT_EQ(split.primaryViewController()->view()->frame().width(), 320);
}

// The attribution service's environment and log level come from the configuration, not the source.
TEST_F(AppDelegateLaunch, TheAttributionEnvironmentAndLogLevelComeFromTheConfiguration) {
  auto config = configuration();
  config["services"]["attribution"]["environment"] = "sandbox";
  config["services"]["attribution"]["logLevel"] = 1;
  // Written before launch() reads the configuration file; indexOf ≥ 0 means the call with these
  // values was made.
  std::ofstream(configFile_) << config.dump();
  launch();
  EXPECT_GE(indexOf("attribution.appDidLaunch m8wz2hrt5vbe sandbox 1"), 0);
}

// The screens read the app's facts and the own mail domain from the launch's configuration; a file
// without the "app" block leaves the defaults.
TEST_F(AppDelegateLaunch, TheScreensGetTheAppFactsOfTheConfiguration) {
  auto config = configuration();
  config["app"] = {{"ownMailDomain", "kivano.test"},
                   {"bundleIdentifier", "test.bundle"},
                   {"deviceModel", {{"phone", "Phone X"}, {"pad", "Pad Y"}}},
                   {"systemVersion", "9.9"}};
  std::ofstream(configFile_) << config.dump();
  const auto& facts = launch().screenEnvironment()->configuration();
  EXPECT_EQ(facts.ownMailDomain, "kivano.test");
  EXPECT_EQ(facts.bundleIdentifier, "test.bundle");
  EXPECT_EQ(facts.deviceModelPhone, "Phone X");
  EXPECT_EQ(facts.deviceModelPad, "Pad Y");
  EXPECT_EQ(facts.systemVersion, "9.9");

  // Without the "app" block, LaunchConfiguration::load leaves an empty mail domain and the default
  // bundle identifier and device model.
  std::ofstream(configFile_) << configuration().dump();
  const auto plain = app::LaunchConfiguration::load(configFile_);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->ownMailDomain, "");
  EXPECT_EQ(plain->bundleIdentifier, "ch.kivano.Kivano");
  EXPECT_EQ(plain->deviceModelPad, "iPad");
}

// What the launch stores (the back-end's address given at the start, the build whose resource copies are
// installed) is in the preferences file once the launch returns, written with its other preferences.
TEST_F(AppDelegateLaunch, TheBackEndsAddressAndTheResourceBuildAreWrittenByTheLaunch) {
  launch();
  // A separate UserDefaults over the file reads what the launch left on disk, not what the process
  // holds in memory.
  const platform::UserDefaults file(data_.path() / "preferences.json");
  EXPECT_EQ(file.stringForKey("preferredBaseUrl"), "http://127.0.0.1:9/v1/");
  EXPECT_EQ(file.stringForKey("AppResourceFilesVersion"), platform::BundleInfo::buildNumber());
}

// stored is the build number saved before the launch (nullopt: no key at all); deletes says
// whether the database copies should already be gone when the client is set up.
struct ResourceCase {
  const char* name;
  std::optional<std::string> stored;
  bool deletes;
};

class ResourceVersionLaunch : public ShellTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceVersionLaunch, DeletesTheDeviceCopiesOnlyForAnotherBuildAndBeforeTheClientSetUp) {
  const auto& c = GetParam();
  for (const char* name : {"velmo.sqlite", "textresources.sqlite"})
    std::filesystem::copy_file(testsupport::builtResourcesDir() / name, data_.path() / name);
  if (c.stored) platform::UserDefaults::standard().setString("AppResourceFilesVersion", *c.stored);
  // Synchronised, so the launch reads the stored build number from the file.
  platform::UserDefaults::standard().synchronize();
  std::vector<bool> presentAtClientSetUp;
  // The hook runs at each launch step and records, at "apiClient" only, whether each copy still
  // exists.
  onStep = [&](const std::string& step) {
    if (step != "apiClient") return;
    for (const char* name : {"velmo.sqlite", "textresources.sqlite"})
      presentAtClientSetUp.push_back(std::filesystem::exists(data_.path() / name));
  };
  auto& delegate = launch();
  // Both copies are present for the first launch and for the same build, and both are gone for
  // another build.
  EXPECT_THAT(presentAtClientSetUp, ElementsAreArray({!c.deletes, !c.deletes}));
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("AppResourceFilesVersion"),
            platform::BundleInfo::buildNumber());
  // The client set-up installed fresh copies where they were deleted.
  EXPECT_NE(delegate.context(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(data_.path() / "velmo.sqlite"));
}

// Three cases: no stored build, the current build and another build; only the last one deletes.
INSTANTIATE_TEST_SUITE_P(Builds, ResourceVersionLaunch,
                         ::testing::Values(ResourceCase{"FirstLaunch", std::nullopt, false},
                                           ResourceCase{"SameBuild", platform::BundleInfo::buildNumber(), false},
                                           ResourceCase{"OtherBuild", "0-older", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user database left half-migrated is never used: it is rebuilt from the shipped copy and migrated.
TEST_F(AppDelegateLaunch, AHalfMigratedUserDatabaseIsRebuiltNotUsed) {
  const auto user = data_.path() / "userdata.sqlite";
  std::filesystem::copy_file(testsupport::builtResourcesDir() / "userdata.sqlite", user);
  {
    kit::DVDatabase db(user);
    ASSERT_TRUE(db.open());
    // Drops a table and reports version 3, so the file claims an old schema that the migration
    // cannot complete.
    ASSERT_TRUE(db.executeUpdate("DROP TABLE VLAddresses"));
    ASSERT_TRUE(db.executeUpdate("PRAGMA user_version = 3"));
    db.close();
  }
  auto& delegate = launch();
  ASSERT_NE(delegate.context(), nullptr) << delegate.failure();
  auto& databases = kit::DVDatabaseManager::sharedDatabaseManager();
  EXPECT_EQ(databases.detectNewVersion(user), velmo::VLDatabaseMigrationHelper::kCurrentUserDatabaseVersion);
  auto queue = databases.userDataDataDatabaseQueue();
  // The rebuilt database has the table again: exactly one sqlite_master row with that name.
  const bool hasAddresses = queue->withDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT count(*) FROM sqlite_master WHERE name = 'VLAddresses'");
    return rows && rows->next() && rows->intForColumnIndex(0) == 1;
  });
  EXPECT_TRUE(hasAddresses);
}

// A disk without room for the user database: while `full` is set, SQLite's writes to files named
// "userdata..." fail with SQLITE_FULL. Installed once as the default file system: a pass-through
// otherwise (each file keeps the base file system's methods, with only xWrite wrapped; the base uses one
// table for databases and another for their logs).
class UserDatabaseDiskFull {
 public:
  // The static initialiser runs once per process: it copies the default VFS, renames it, wraps
  // xOpen and registers the copy as the default, so every later test's opens go through it.
  static void install() {
    static const bool installed = [] {
      auto& s = state();
      s.base = sqlite3_vfs_find(nullptr);
      s.vfs = *s.base;
      s.vfs.zName = "kivano-shell-fulldisk";
      s.vfs.pNext = nullptr;
      s.vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto& st = state();
        const int rc = st.base->xOpen(st.base, name, file, flags, outFlags);
        // Failed opens, files without methods and files whose name lacks "userdata" are returned
        // untouched.
        if (rc != SQLITE_OK || !file->pMethods || !name || !std::strstr(name, "userdata")) return rc;
        // Opens can come from several threads, and the slots are filled lazily.
        std::lock_guard lock(st.mutex);
        // The first free slot takes this file's methods table; a file whose table matches a slot's
        // base gets that slot's copy, in which only xWrite is replaced. A third distinct table
        // would find no slot and stay unwrapped.
        for (auto& slot : st.slots) {
          if (!slot.base) {
            slot.base = file->pMethods;
            slot.wrapped = *file->pMethods;
            slot.wrapped.xWrite = slot.write;
          }
          if (slot.base == file->pMethods) {
            file->pMethods = &slot.wrapped;
            break;
          }
        }
        return rc;
      };
      // The second argument of sqlite3_vfs_register makes the copy the default VFS.
      return sqlite3_vfs_register(&s.vfs, 1) == SQLITE_OK;
    }();
    // Each call checks the result computed on the first one.
    ASSERT_TRUE(installed);
  }
  static void setFull(bool full) { state().full.store(full); }

 private:
  // C callbacks carry no slot index, so each slot gets its own write<N>, which knows its slot
  // through the template argument.
  struct Slot {
    const sqlite3_io_methods* base = nullptr;
    sqlite3_io_methods wrapped{};
    int (*write)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
  };
  struct State {
    std::atomic<bool> full{false};
    sqlite3_vfs* base = nullptr;
    sqlite3_vfs vfs{};
    std::mutex mutex;
    Slot slots[2] = {{.write = &write<0>}, {.write = &write<1>}};
  };
  template <int N>
  static int write(sqlite3_file* file, const void* data, int n, sqlite3_int64 offset) {
    // While full is set, every write fails with SQLITE_FULL without touching the file; otherwise
    // it goes through the base table's xWrite.
    if (state().full.load()) return SQLITE_FULL;
    return state().slots[N].base->xWrite(file, data, n, offset);
  }
  static State& state() {
    // A function-local static exists before the first open and lives for the rest of the process.
    static State s;
    return s;
  }
};

// A launch whose user database cannot be written (the disk is full when the start has to bring it to the
// current schema) says so and keeps the file with the member's rows: never the shipped copy in its place.
TEST_F(AppDelegateLaunch, AUserDatabaseTheDiskRefusesIsKeptAndTheLaunchSaysWhy) {
  const auto user = data_.path() / "userdata.sqlite";
  std::filesystem::copy_file(testsupport::builtResourcesDir() / "userdata.sqlite", user);
  {
    kit::DVDatabase db(user);
    ASSERT_TRUE(db.open());
    // In WAL mode the writes go to the "-wal" file, whose name also holds "userdata", so they are
    // refused as well.
    ASSERT_TRUE(db.executeUpdate("PRAGMA journal_mode = WAL"));
    // Rows of the member's that must still be there after the failed launch.
    ASSERT_TRUE(db.executeUpdate(
        "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (X'35303133', 1, 'advertdetailfavorites_42')"));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO VLSearchJobs (id, name, isEnabled, userId) VALUES (7, 'Audijob', 1, 42)"));
    // The start has one step of the migration to write.
    ASSERT_TRUE(db.executeUpdate("PRAGMA user_version = 7"));
    db.close();
  }
  struct stat before {};
  // The inode read before the launch shows later whether the file was replaced rather than kept.
  ASSERT_EQ(::stat(user.c_str(), &before), 0);
  UserDatabaseDiskFull::install();
  // The disk is full only for the launch; clearing it afterwards lets the checks below read the
  // file.
  UserDatabaseDiskFull::setFull(true);
  auto& delegate = launch();
  UserDatabaseDiskFull::setFull(false);

  EXPECT_EQ(delegate.context(), nullptr);
  EXPECT_THAT(delegate.failure(), ::testing::HasSubstr("the device's storage is full")) << delegate.failure();
  // The failure must name the full storage and must not say that the database was rebuilt.
  EXPECT_THAT(delegate.failure(), ::testing::Not(::testing::HasSubstr("rebuilt"))) << delegate.failure();
  struct stat after {};
  ASSERT_EQ(::stat(user.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  kit::DVDatabase db(user);
  // Opened read-only, so the check itself writes nothing to the file.
  ASSERT_TRUE(db.openReadOnly());
  for (const char* sql : {"SELECT count(*) FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_42'",
                          "SELECT count(*) FROM VLSearchJobs WHERE userId = 42 AND name = 'Audijob'"}) {
    auto rows = db.executeQuery(sql);
    ASSERT_TRUE(rows && rows->next()) << sql;
    EXPECT_EQ(rows->intForColumnIndex(0), 1) << sql;
  }
}

class LanguageChoice : public ShellTest {};

TEST_F(LanguageChoice, ASupportedDeviceLanguageIsStoredWithoutAskingAndInitialisesBeforeTheOverlay) {
  // A supported device language (here "fr-CH") is stored as "fr" without any alert.
  platform::DeviceInfo::setPreferredLanguages({"fr-CH"});
  auto& delegate = launch();
  EXPECT_EQ(window_->visibleAlertView(), nullptr);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(app::LocalizationHelper::kPreferredLanguageCodeKey), "fr");
  EXPECT_EQ(kit::DVLocalization::sharedLocalization().currentLanguage(), 3);
  EXPECT_TRUE(delegate.isDataInitialised());
  // With the language known at launch, the data is initialised before the status overlay is
  // configured.
  EXPECT_LT(indexOf("step:homeInitAllData"), indexOf("step:configStatusOverlay"));
}

TEST_F(LanguageChoice, AnotherDeviceLanguageAsksAndWaitsForTheTap) {
  // Spanish is not offered, so the launch asks with an alert and stops there.
  platform::DeviceInfo::setPreferredLanguages({"es-ES"});
  auto& delegate = launch();
  auto* alert = window_->visibleAlertView();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Choose Language");
  EXPECT_EQ(alert->message(),
            "Unfortunately this app is not available in your device language. Please choose from following options. "
            "Your choice will be saved.");
  ASSERT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Deutsch");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Français");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Italiano");
  // Nothing is initialised while the alert waits; the root stays hidden.
  EXPECT_EQ(indexOf("step:initData"), -1);
  EXPECT_EQ(delegate.context(), nullptr);
  EXPECT_TRUE(delegate.splitViewController()->view()->isHidden());
  EXPECT_FALSE(app::LocalizationHelper::isLanguageSelectionCompleted());
  driver_->snapshot("shell-language-alert-phone");

  // Button 1 is "Français", so "fr" is stored and the launch goes on from the data initialisation.
  ASSERT_TRUE(driver_->tapAlertButton(1));
  driver_->runUntilIdle();
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(app::LocalizationHelper::kPreferredLanguageCodeKey), "fr");
  EXPECT_EQ(recorder_.log->countOf("step:initData"), 1);
  EXPECT_NE(delegate.context(), nullptr);
  // After a tap the order turns around: the overlay was configured before the data initialisation,
  // which waited for the answer.
  EXPECT_GT(indexOf("step:homeInitAllData"), indexOf("step:configStatusOverlay"));
  EXPECT_FALSE(delegate.splitViewController()->view()->isHidden());
  // Once per process.
  delegate.initData();
  EXPECT_EQ(recorder_.log->countOf("step:initData"), 1);
}

// The alert says the choice will be saved: one that cannot be written (a folder where the preferences
// file was) is said once the app starts in that language.
TEST_F(LanguageChoice, AChoiceThatCannotBeSavedIsSaidAndAskedAgainAtTheNextStart) {
  platform::DeviceInfo::setPreferredLanguages({"es-ES"});
  auto& delegate = launch();
  ASSERT_NE(window_->visibleAlertView(), nullptr);
  const std::filesystem::path preferences = platform::UserDefaults::standard().file();
  std::filesystem::remove(preferences);
  // A directory where the preferences file was makes the save of the choice fail.
  std::filesystem::create_directory(preferences);
  ASSERT_TRUE(driver_->tapAlertButton(0));
  driver_->runUntilIdle();
  EXPECT_NE(delegate.context(), nullptr) << "the app starts in the chosen language all the same";
  auto* alert = window_->visibleAlertView();
  ASSERT_NE(alert, nullptr) << "the failed write is said";
  ASSERT_NE(delegate.screenEnvironment(), nullptr);
  EXPECT_EQ(alert->message(), delegate.screenEnvironment()->text("apps.language.notsaved"));
  // The message is in German, the language chosen by tapping button 0.
  EXPECT_NE(alert->message().find("Speicher"), std::string::npos) << alert->message();
  driver_->snapshot("shell-language-not-saved-phone");
  // Removes the directory again, so the data folder holds no leftover.
  std::filesystem::remove_all(preferences);
}

TEST_F(LanguageChoice, AStoredChoiceNeverAsksAgain) {
  // A saved choice wins over the device language, so no alert is shown.
  app::LocalizationHelper::saveSelectedLanguage("it");
  platform::DeviceInfo::setPreferredLanguages({"en-US"});
  launch();
  EXPECT_EQ(window_->visibleAlertView(), nullptr);
  EXPECT_EQ(kit::DVLocalization::sharedLocalization().currentLanguage(), 4);
}

class LifeCycle : public ShellTest {};

TEST_F(LifeCycle, BackgroundDispatchRepeatsWhileHitsAreSentAndEndsTheTaskOnce) {
  auto& delegate = launch();
  // Each dispatch returns the next value: results 1 and 1 make it dispatch again, 0 stops it, so
  // three dispatches and one end of task 1.
  recorder_.tracker->dispatchResults = {1, 1, 0};
  std::optional<bool> sent;
  delegate.sendHitsInBackground([&](bool s) { sent = s; });
  EXPECT_EQ(recorder_.log->countOf("tracker.dispatch"), 3);
  EXPECT_EQ(recorder_.backgroundTasks->ended, std::vector<app::BackgroundTasks::TaskId>{1});
  EXPECT_EQ(sent, true);
}

// With the app's own tag-manager client, whose dispatch sends one batch within the collector's limit: a
// queue of several batches goes batch after batch until it is empty, then the task ends once.
TEST_F(LifeCycle, BackgroundDispatchSendsAQueueOfSeveralBatchesWhole) {
  standin::StandinOptions options;
  options.apiKey = "test-key";
  options.sharedSecret = "test-secret";
  options.advertCount = 10;
  options.threads = 8;
  options.masterDatabase = "/nonexistent/velmo.sqlite";
  standin::BackendStandin collector(options);
  ASSERT_TRUE(collector.start());
  const auto configuration = app::ServiceConfiguration::fromJsonText(
      R"({"tagManager": {"containerId": "GTM-T3ST42", "scheme": "http", "host": "tags.example.test"}})");
  auto sender = std::make_shared<app::HttpPingSender>(platform::http::HttpSession::shared(),
                                                      "127.0.0.1:" + std::to_string(collector.port()));
  // A real LocalTagManager, whose queue is written to a file in the data folder and whose hits go
  // to the local collector.
  auto tags = app::LocalTagManager::create(configuration.tagManager, sender, data_.path() / "TagManagerHits.json");
  app::Services::Options serviceOptions;
  serviceOptions.configuration = configuration;
  serviceOptions.pingSender = sender;
  serviceOptions.tagManager = tags;
  auto services = std::make_shared<app::Services>(serviceOptions);
  // The delegate dispatches through these services' tracker, so its background dispatch reaches
  // the real tag manager.
  recorder_.services.tracker = services->tracker();
  auto& delegate = launch();
  // 120 hits of 24 keys each make a queue too large for one batch of at most kMaxBatchBytes.
  for (int n = 0; n < 120; ++n) {
    nlohmann::json hit = {{"event", "app_Interaction_PI-Home-View_Home"}, {"n", n}};
    for (int key = 0; key < 24; ++key) hit["key" + std::to_string(key)] = "value of the data layer's key";
    tags->push(hit);
  }

  std::optional<bool> sent;
  delegate.sendHitsInBackground([&](bool s) { sent = s; });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return sent.has_value(); }, testsupport::kPatienceSeconds));
  EXPECT_EQ(sent, true);
  EXPECT_EQ(tags->queuedHitCount(), 0u);
  EXPECT_EQ(recorder_.backgroundTasks->ended, std::vector<app::BackgroundTasks::TaskId>{1});
  std::size_t batches = 0, hits = 0;
  for (const auto& ping : collector.pings()) {
    if (ping.path != "/gtm/collect") continue;
    ++batches;
    // Every batch stays within the collector's limit.
    EXPECT_LE(ping.body.size(), app::LocalTagManager::kMaxBatchBytes);
    const auto body = nlohmann::json::parse(ping.body);
    // Adding the bool counts only hits that carry "n", which leaves out the launch's own hits.
    for (const auto& hit : body["hits"]) hits += hit["push"].contains("n");
  }
  EXPECT_GE(batches, 4u);
  EXPECT_EQ(hits, 120u) << "besides the launch's own";
  // The delegate goes and the HTTP session drains before the collector at the end of this scope
  // stops.
  delegate_.reset();
  platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                                         testsupport::kPatienceSeconds);
}

// Expiry ends the task at once; the dispatch that returns later neither dispatches again nor ends twice.
TEST_F(LifeCycle, ExpiryEndsTheTaskOnceAndStopsTheDispatches) {
  auto& delegate = launch();
  auto& tracker = *recorder_.tracker;
  // Held dispatches keep their completion handlers in pendingDispatches until the test calls them.
  tracker.holdDispatches = true;
  delegate.sendHitsInBackground();
  ASSERT_EQ(tracker.pendingDispatches.size(), 1u);
  // Expiry ends task 1 at once, before the dispatch has answered.
  recorder_.backgroundTasks->expire(1);
  EXPECT_EQ(recorder_.backgroundTasks->ended, std::vector<app::BackgroundTasks::TaskId>{1});
  auto handler = tracker.pendingDispatches.front();
  tracker.pendingDispatches.clear();
  // A result of 1 would normally lead to another dispatch; after expiry none is queued and the
  // task is not ended a second time.
  handler(1);
  EXPECT_TRUE(tracker.pendingDispatches.empty());
  EXPECT_EQ(recorder_.backgroundTasks->ended.size(), 1u);
}

// Two background requests each keep their own handler and task.
TEST_F(LifeCycle, OverlappingBackgroundRequestsEachEndTheirOwnTask) {
  auto& delegate = launch();
  auto& tracker = *recorder_.tracker;
  tracker.holdDispatches = true;
  delegate.sendHitsInBackground();
  delegate.sendHitsInBackground();
  ASSERT_EQ(tracker.pendingDispatches.size(), 2u);
  auto first = tracker.pendingDispatches[0], second = tracker.pendingDispatches[1];
  tracker.pendingDispatches.clear();
  first(0);
  second(0);
  // Each request has its own task: the first completion ends task 1, the second one task 2.
  EXPECT_THAT(recorder_.backgroundTasks->ended, ElementsAreArray({1, 2}));
}

struct FetchCase {
  const char* name;
  bool tagManager;
  bool refuse;
  int dispatchResult;
  app::BackgroundFetchResult expected;
};

class BackgroundFetch : public ShellTest, public ::testing::WithParamInterface<FetchCase> {};

// The fetch reports after the dispatch, by its outcome.
TEST_P(BackgroundFetch, ReportsAfterTheDispatchByItsOutcome) {
  const auto& c = GetParam();
  auto& delegate = launch();
  recorder_.tracker->tagManager = c.tagManager;
  recorder_.tracker->holdDispatches = true;
  recorder_.backgroundTasks->refuse = c.refuse;
  std::optional<app::BackgroundFetchResult> result;
  delegate.performFetchWithCompletionHandler([&](app::BackgroundFetchResult r) { result = r; });
  // When no dispatch is pending, the fetch has already reported; otherwise it must wait for the
  // dispatch's answer.
  if (!recorder_.tracker->pendingDispatches.empty()) {
    EXPECT_FALSE(result) << "reported before anything was dispatched";
    auto handler = recorder_.tracker->pendingDispatches.front();
    recorder_.tracker->pendingDispatches.clear();
    handler(c.dispatchResult);
    // A result of 1 leads to one more dispatch, answered with 0 to end the repeats.
    if (c.dispatchResult == 1) {
      ASSERT_EQ(recorder_.tracker->pendingDispatches.size(), 1u);
      auto next = recorder_.tracker->pendingDispatches.front();
      recorder_.tracker->pendingDispatches.clear();
      next(0);
    }
  }
  EXPECT_EQ(result, c.expected);
}

// Only a dispatch that sent hits gives NewData; a dispatch that sent none, a tracker without tag
// manager and a refused task each give NoData.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BackgroundFetch,
    ::testing::Values(FetchCase{"HitsSent", true, false, 1, app::BackgroundFetchResult::NewData},
                      FetchCase{"NothingSent", true, false, 0, app::BackgroundFetchResult::NoData},
                      FetchCase{"NoTagManager", false, false, 0, app::BackgroundFetchResult::NoData},
                      FetchCase{"TaskRefused", true, true, 0, app::BackgroundFetchResult::NoData}),
    [](const auto& info) { return std::string(info.param.name); });

// The system's own notifications, which nothing here posts.
struct DidBecomeActive {
  // NotificationRecorder uses kName to know which notification to count.
  static constexpr const char* kName = "UIApplicationDidBecomeActiveNotification";
};
struct DidReceiveMemoryWarning {
  static constexpr const char* kName = "UIApplicationDidReceiveMemoryWarningNotification";
};

// The system posts its own notifications; the delegate must not post them a second time.
TEST_F(LifeCycle, BecomingActiveAndMemoryWarningsPostNoSystemNotificationAgain) {
  auto& delegate = launch();
  testsupport::NotificationRecorder<DidBecomeActive> active;
  testsupport::NotificationRecorder<DidReceiveMemoryWarning> warnings;
  delegate.applicationDidBecomeActive();
  delegate.applicationDidReceiveMemoryWarning();
  // Neither system notification is posted by the delegate, yet it still activates the app events
  // and empties the URL cache.
  EXPECT_EQ(active.count(), 0);
  EXPECT_EQ(warnings.count(), 0);
  EXPECT_GE(indexOf(std::string("appEvents.setDefaultAppID ") + kFacebookAppId), 0);
  EXPECT_GE(indexOf("appEvents.activateApp"), 0);
  EXPECT_GE(indexOf("urlCache.removeAllCachedResponses"), 0);
}

// Nothing on this platform posts these two for the app: the delegate does, once each, for the screens
// that save on the way out (the insertion form's draft).
TEST_F(LifeCycle, ResigningActiveAndTerminatingPostTheirNotificationsOnce) {
  auto& delegate = launch();
  std::vector<std::string> heard;
  auto& center = platform::NotificationCenter::shared();
  using ResignActive = ui::Application::WillResignActiveNotification;
  using Terminate = ui::Application::WillTerminateNotification;
  // Each subscription is kept in a local for the whole test.
  auto a = center.subscribe<ResignActive>([&](const ResignActive&) { heard.push_back(ResignActive::kName); });
  auto b = center.subscribe<Terminate>([&](const Terminate&) { heard.push_back(Terminate::kName); });
  delegate.applicationWillResignActive();
  delegate.applicationWillTerminate();
  // One post of each, in the order of the two calls.
  EXPECT_EQ(heard, (std::vector<std::string>{"UIApplicationWillResignActiveNotification",
                                             "UIApplicationWillTerminateNotification"}));
}

TEST_F(LifeCycle, EnteringTheForegroundCountsAUseForTheRatePrompt) {
  auto& delegate = launch();
  delegate.applicationWillEnterForeground();
  EXPECT_EQ(recorder_.log->countOf("ratePrompt.appEnteredForeground"), 1);
}

TEST_F(LifeCycle, NoDeviceIdentifierIsHandedToTheUpdateCheck) {
  launch();
  // No logged call's arguments contain the device's unique identifier.
  for (const auto& call : calls()) EXPECT_EQ(call.find(kit::DVGuid::uniqueDeviceIdentifier()), std::string::npos) << call;
}

// abTakes makes the A/B testing client claim the URL; campaign, previewAsked and answer are what
// the routing should then do and return.
struct UrlCase {
  const char* name;
  std::string url;
  bool abTakes;
  bool campaign;
  bool previewAsked;
  bool answer;
};

class UrlRouting : public ShellTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlRouting, EveryUrlReachesAttributionAndMarkedOnesSkipTheCampaign) {
  const auto& c = GetParam();
  auto& delegate = launch();
  recorder_.tracker->previewTakes = true;
  *recorder_.abTestingMarker = c.abTakes ? "optly" : "";
  // Clearing the log makes front() the first call made by openURL.
  recorder_.log->calls.clear();
  EXPECT_EQ(delegate.openURL(c.url), c.answer);
  // Every URL goes to attribution first, and A/B testing is always asked.
  EXPECT_EQ(calls().front(), "attribution.appWillOpenUrl " + c.url);
  EXPECT_EQ(indexOf("tracker.setupGoogleCampaign") >= 0, c.campaign);
  EXPECT_GE(indexOf("abTesting.handleOpenURL " + c.url), 0);
  EXPECT_EQ(indexOf("tracker.handlePreviewURL") >= 0, c.previewAsked);
}

// A plain app URL is routed everywhere; the second case skips only the campaign, and a URL that
// A/B testing claims skips both the campaign and the preview.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlRouting,
    ::testing::Values(UrlCase{"Plain", "kivano://advert/5", false, true, true, true},
                      UrlCase{"Facebook", "fb100000000000001://authorize", false, false, true, true},
                      UrlCase{"ABTesting", "optly5580713642://preview", true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycle, OrientationsAreLandscapeOnTheTabletPortraitOnThePhoneAndOneQueryMayRotate) {
  auto& pad = launch(ui::Device::pad());
  EXPECT_EQ(pad.supportedInterfaceOrientations(), app::OrientationMaskLandscape);
  pad.state().setShouldRotate(true);
  // Allowing a rotation lets the next query alone return all orientations; the one after falls
  // back to landscape.
  EXPECT_EQ(pad.supportedInterfaceOrientations(), app::OrientationMaskAll);
  EXPECT_EQ(pad.supportedInterfaceOrientations(), app::OrientationMaskLandscape);
}

class RootInterface : public ShellTest {
 protected:
  void tapTab(size_t index) {
    auto& bar = delegate_->tabBarViewController()->tabBar();
    // The item's rectangle is converted to window coordinates before the tap, and a second is
    // advanced for the tab change.
    const auto rect = bar.convertRect(bar.rectForItem(index), nullptr);
    driver_->tapAt(rect.center());
    driver_->advance(1);
  }
};

TEST_F(RootInterface, OnTheTabletATabChangeClearsTheDetailPane) {
  auto& delegate = launch(ui::Device::pad());
  auto pane = std::dynamic_pointer_cast<app::EmptyDetailViewController>(delegate.state().advertDetailViewController());
  // The empty detail pane registers itself with the app state once its view loads.
  ASSERT_NE(pane, nullptr) << "the pane registers itself when its view loads";
  tapTab(1);
  EXPECT_EQ(delegate.tabBarViewController()->selectedIndex(), 1u);
  // A tab change on the tablet clears the detail pane exactly once.
  EXPECT_EQ(pane->clearCount(), 1);
  driver_->snapshot("shell-insertion-tab-pad");
}

TEST_F(RootInterface, OnThePhoneATabChangeTouchesNoPane) {
  auto& delegate = launch();
  // The phone has no detail pane registered at all.
  EXPECT_EQ(delegate.state().advertDetailViewController(), nullptr);
  tapTab(2);
  EXPECT_EQ(delegate.tabBarViewController()->selectedIndex(), 2u);
}

TEST_F(RootInterface, TheTabsHaveTheirTitlesAndImagesOnceTheDataIsInitialised) {
  auto& delegate = launch();
  auto& tabs = *delegate.tabBarViewController();
  ASSERT_EQ(tabs.viewControllers().size(), 3u);
  auto& texts = kit::DVLocalization::sharedLocalization();
  const char* keys[] = {"apps.search", "apps.insertion", "apps.account"};
  for (size_t i = 0; i < 3; ++i) {
    const auto& item = tabs.viewControllers()[i]->tabBarItem();
    // Each tab's title is the localized text of its key, here read after the data has been
    // initialised.
    EXPECT_EQ(item.title, texts.localizedTextForKey(keys[i]));
    EXPECT_NE(item.image, nullptr) << i;
    EXPECT_NE(item.selectedImage, nullptr) << i;
  }
}

// The home screen is the root of the first tab's stack, whatever else that stack holds.
TEST_F(RootInterface, TheHomeScreenIsTheRootOfTheFirstStack) {
  std::shared_ptr<app::EmptyHomeViewController> home;
  app::RootScreens screens;
  // The factory keeps the home screen it makes, so the test can check what the launch did with it.
  screens.home = [&home](const app::ScreenEnvironmentPtr& env) {
    home = std::make_shared<app::EmptyHomeViewController>(env);
    return home;
  };
  auto& delegate = makeDelegate(ui::Device::phone(), screens);
  ASSERT_TRUE(delegate.didFinishLaunchingWithOptions({}));
  // The launch initialises the home screen's data once.
  EXPECT_EQ(home->initAllDataCount(), 1);
  // A home screen of the area's own gets the hook that titles the tabs as well.
  EXPECT_TRUE(home->setupTabs);
  EXPECT_EQ(delegate.tabBarViewController()->viewControllers()[0]->tabBarItem().title,
            kit::DVLocalization::sharedLocalization().localizedTextForKey("apps.search"));
  auto* stack = dynamic_cast<ui::NavigationController*>(delegate.tabBarViewController()->viewControllers()[0].get());
  ASSERT_NE(stack, nullptr);
  stack->pushViewController(std::make_shared<app::EmptyScreenViewController>(delegate.screenEnvironment(), "apps.about"), false);
  // homeScreen() is still the stack's root after another screen has been pushed on top of it.
  EXPECT_EQ(delegate.homeScreen(), home.get());
}

class ShellSnapshots : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellSnapshots, TheShellAfterStartUp) {
  // named() looks the device up by the test's parameter, "phone" or "pad".
  auto device = *ui::Device::named(GetParam());
  auto& delegate = launch(device);
  driver_->advance(1);
  EXPECT_TRUE(delegate.isDataInitialised());
  const auto path = driver_->snapshot(std::string("shell-start-") + GetParam());
  EXPECT_TRUE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Devices, ShellSnapshots, ::testing::Values("phone", "pad"));

}  // namespace
