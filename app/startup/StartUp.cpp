#include "app/startup/StartUp.h"

#include <sys/stat.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/startup/LogFile.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/db/DatabaseFailure.h"
#include "kit/localization/DVLocalization.h"
#include "kit/logging/requests/DVRequestLogging.h"
#include "kit/settings/DVConfiguration.h"
#include "kit/settings/DVSettings.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/migration/VLDatabaseMigrationHelper.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

namespace {

void routeLogToFile(const std::filesystem::path& file) {
  auto log = std::make_shared<LogFile>(file);
  if (!log->ok()) return;
  platform::setLogSink([log](std::string_view line) { log->write(line); });
}

// What a check of a database found: nothing wrong, or why it cannot be used, with SQLite's words.
struct DatabaseCheck {
  kit::DatabaseFailure failure = kit::DatabaseFailure::None;
  std::string detail;
};

DatabaseCheck failedCheck(int code, const std::string& message) {
  auto failure = kit::databaseFailureOf(code);
  if (failure == kit::DatabaseFailure::None) failure = kit::DatabaseFailure::Other;
  return {failure, message};
}

// Why the file at `path` cannot be opened as a database (a connection on it was not made).
DatabaseCheck whyNotOpened(const std::filesystem::path& path) {
  kit::DVDatabase probe(path);
  probe.setLogsErrors(false);
  if (probe.openReadWriteExisting()) return {kit::DatabaseFailure::Other, "the database could not be opened"};
  return failedCheck(probe.lastErrorCode(), probe.lastErrorMessage());
}

// Whether the database behind `queue` holds all of `tables`. A file without them (random bytes, an
// empty file left by a failed install, another program's database) is damaged or of another shape; a
// read the device refuses or a lock is not: it says nothing about the file.
DatabaseCheck checkTables(const std::shared_ptr<kit::DVDatabaseQueue>& queue, const std::filesystem::path& path,
                          const std::string& query, int expected) {
  if (!queue) return whyNotOpened(path);
  return queue->withDatabase([&](kit::DVDatabase& db) -> DatabaseCheck {
    auto rows = db.executeQuery(query);
    if (!rows || !rows->next()) return failedCheck(db.lastErrorCode(), db.lastErrorMessage());
    if (rows->intForColumnIndex(0) != expected) return {kit::DatabaseFailure::Unfit, "its tables are missing"};
    return {};
  });
}

DatabaseCheck checkUserDatabase() {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto path = manager.userDataDatabasePath();
  const auto shipped = platform::Paths::resourcesDir() / manager.userDatabaseName();
  std::error_code ec;
  // Opening a missing file would make an empty one under the real name: the set-up's copy did not
  // come about, most likely for want of room.
  if (!std::filesystem::exists(path, ec)) {
    if (!std::filesystem::exists(shipped, ec))
      return {kit::DatabaseFailure::Other, "there is no shipped copy at " + shipped.string()};
    if (!manager.createAndCheckDatabaseFromPath(shipped, path, false, false))
      return {kit::DatabaseFailure::StorageUnwritable, "the shipped copy could not be installed"};
  }
  if (!std::filesystem::is_regular_file(path, ec)) return {kit::DatabaseFailure::Other, "something else is in its place"};
  DatabaseCheck check = checkTables(manager.userDataDataDatabaseQueue(), path,
                                    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                    "('VLSearchParameters', 'VLAttributeSearchParameters', 'VLHistoryEntries')",
                                    3);
  if (check.failure != kit::DatabaseFailure::None) return check;
  int code = 0;
  if (velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper().updateDatabaseSchemasIfNeeded(&code))
    return {};
  if (code == 0) return whyNotOpened(path);
  return failedCheck(code, "the migration to the current schema failed");
}

std::string describe(const DatabaseCheck& check) {
  return std::string(kit::describeDatabaseFailure(check.failure)) + " (" + check.detail + ")";
}

// A usable, migrated user database. Only a file shown to be damaged (not a database, corrupt, or without
// the user tables or a shape the migration can take) is rebuilt from the shipped copy, the old one kept
// beside it, and the user told. A full or unwritable disk or a lock leaves the file, its log and the rows
// in them as they are: false with the reason, as also when the rebuild cannot be made.
bool prepareUserDatabase(const StartUpOptions& options, std::string& error) {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto path = manager.userDataDatabasePath();
  const DatabaseCheck check = checkUserDatabase();
  if (check.failure == kit::DatabaseFailure::None) return true;
  if (!kit::isDamage(check.failure)) {
    error = "the user database " + path.string() + " cannot be used now: " + describe(check) +
            "; it was left as it is";
    platform::log("Error: " + error);
    return false;
  }
  const auto rebuilt = manager.rebuildDamagedDatabase(platform::Paths::resourcesDir() / manager.userDatabaseName(), path);
  if (rebuilt.failure != kit::DatabaseFailure::None) {
    error = "the user database " + path.string() + " is unusable (" + describe(check) +
            ") and could not be rebuilt: " + std::string(kit::describeDatabaseFailure(rebuilt.failure)) + " (" +
            rebuilt.message + "); it was left as it is";
    platform::log("Error: " + error);
    return false;
  }
  const DatabaseCheck again = checkUserDatabase();
  if (again.failure != kit::DatabaseFailure::None) {
    error = "the user database " + path.string() + " is unusable even after rebuilding it from the shipped copy: " +
            describe(again);
    platform::log("Error: " + error);
    return false;
  }
  const std::string kept = rebuilt.keptAs.empty() ? std::string() : "; the old file is kept as " + rebuilt.keptAs.string();
  if (options.notice)
    options.notice("the user database was unusable or could not be migrated (" + describe(check) +
                   "); it was rebuilt from the shipped copy (cached adverts and search history are gone)" + kept);
  platform::log("User database rebuilt from the shipped copy: " + path.string() + " (" + describe(check) + ")" + kept);
  return true;
}

// The shipped texts' tables. A regular file without them (random bytes, a cut-off copy) would make every
// screen show keys instead of texts: it is replaced by the shipped copy, kept beside it as for the user
// database. Something else in its place, a full or unwritable disk or a lock is reported instead.
DatabaseCheck checkTextDatabase() {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto path = manager.textResourcesDatabasePath();
  // Opening a missing file would leave an empty one under the real name.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {kit::DatabaseFailure::Unfit, "the file is missing"};
  if (!std::filesystem::is_regular_file(path, ec))
    return {kit::DatabaseFailure::Other, "something else is in its place"};
  return checkTables(manager.textResourcesDatabaseQueue(), path,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('VLResources', "
                     "'VLTextResources')",
                     2);
}

// A usable text database, copied again from the shipped one when it is damaged or missing (it holds
// nothing of the user's). False with a message, as for the user database, when it cannot be used.
bool prepareTextDatabase(std::string& error) {
  const DatabaseCheck check = checkTextDatabase();
  if (check.failure == kit::DatabaseFailure::None) return true;
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto path = manager.textResourcesDatabasePath();
  if (!kit::isDamage(check.failure)) {
    error = "the text database " + path.string() + " is unusable: " + describe(check) + "; it was left as it is";
    return false;
  }
  const auto rebuilt =
      manager.rebuildDamagedDatabase(platform::Paths::resourcesDir() / manager.textResourcesDatabaseName(), path);
  if (rebuilt.failure != kit::DatabaseFailure::None) {
    error = "the text database " + path.string() + " is unusable (" + describe(check) +
            ") and could not be replaced by the shipped copy: " +
            std::string(kit::describeDatabaseFailure(rebuilt.failure)) + " (" + rebuilt.message + ")";
    return false;
  }
  const DatabaseCheck again = checkTextDatabase();
  if (again.failure != kit::DatabaseFailure::None) {
    error = "the text database " + path.string() + " is unusable even after replacing it by the shipped copy: " +
            describe(again);
    return false;
  }
  platform::log("Text database replaced by the shipped copy: " + path.string() +
                (rebuilt.keptAs.empty() ? std::string() : "; the old file is kept as " + rebuilt.keptAs.string()));
  return true;
}

// The localization's texts come from the text database once it was checked (and replaced when unusable);
// the check runs once, at the first text asked for. A database that stays unusable gives no texts: the
// keys show, and the log says why.
void checkTextDatabaseAtFirstUse(kit::DVLocalization& localization) {
  struct Check {
    std::once_flag once;
    bool usable = false;
  };
  localization.setTextDatabaseProvider([check = std::make_shared<Check>()]() -> std::shared_ptr<kit::DVDatabaseQueue> {
    std::call_once(check->once, [&] {
      std::string error;
      check->usable = prepareTextDatabase(error);
      if (!check->usable) platform::log("Error: " + error);
    });
    if (!check->usable) return nullptr;
    return kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue();
  });
}

}  // namespace

void deleteOldAppResourceFilesIfNeeded(bool writeNow) {
  constexpr const char* kKey = "AppResourceFilesVersion";
  auto& defaults = platform::UserDefaults::standard();
  const auto build = platform::BundleInfo::buildNumber();
  const auto stored = defaults.objectForKey(kKey);
  const bool differs = !stored.is_null() && (stored.is_string() ? stored.get<std::string>() : stored.dump()) != build;
  if (differs) {
    const auto folder = platform::Paths::dataDir();
    for (const char* name : {"textresources.sqlite", "velmo.sqlite"}) {
      std::error_code ignored;
      if (std::filesystem::remove(folder / name, ignored))
        platform::log(std::string("Removed the previous build's ") + name);
    }
  }
  defaults.setString(kKey, build);
  if (writeNow) defaults.synchronize();
}

bool prepareDataFolder(const StartUpOptions& options, std::string& error) {
  // Everything the program writes (databases, log, preferences, keychain) is the user's alone.
  ::umask(077);
  if (options.dataDir) {
    platform::Paths::setDataDir(*options.dataDir);
    if (!platform::Paths::ensurePrivateDirectory(*options.dataDir)) {
      error = "cannot create the data folder " + *options.dataDir;
      return false;
    }
  }
  const auto dataDir = platform::Paths::dataDir();
  // A folder that existed before may be open to others: it holds the member's keychain and caches.
  // Only the others' rights go; a folder its owner made read-only stays so, and is reported below.
  struct stat folder {};
  if (::stat(dataDir.c_str(), &folder) != 0 || ::chmod(dataDir.c_str(), folder.st_mode & 0700) != 0) {
    error = "cannot make the data folder private: " + dataDir.string();
    return false;
  }
  platform::UserDefaults::standard().open(dataDir / "preferences.json");
  if (options.logFileName) routeLogToFile(dataDir / *options.logFileName);
  return true;
}

bool loadConfiguration(const StartUpOptions& options, std::string& error) {
  if (options.configFile) {
    auto configuration = kit::DVConfiguration::load(*options.configFile);
    if (!configuration) {
      error = "cannot read the configuration " + *options.configFile;
      return false;
    }
    kit::DVConfiguration::setCurrent(*configuration);
  }
  const auto configuration = kit::DVConfiguration::current();
  if (configuration.apiKey.empty() || configuration.sharedSecret.empty()) {
    error = "the configuration has no API key or shared secret (see resources/config.json or --config)";
    return false;
  }
  return true;
}

void registerSettingsInfo() {
  auto& settings = kit::DVSettings::sharedDebugSettings();
  settings.registerDefaultsFromSettingsBundle();
  settings.updateApplicationInfomation();
  settings.showTextkeysWithClass(kit::DVLocalization::sharedLocalization(), true);
  settings.configLoggerIfNeeded();
  // Every finished exchange goes to the request channel (which logs only when request logging is on).
  kit::installRequestChannelLogging();
}

bool applyBaseUrl(const StartUpOptions& options, std::string& error, bool writeNow) {
  if (!options.baseUrl) return true;
  if (!kit::DVSettings::isValidBaseUrl(*options.baseUrl)) {
    error = "not a usable base URL (absolute http or https, path ending in \"/\"): " + *options.baseUrl;
    return false;
  }
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("preferredBaseUrl", *options.baseUrl);
  if (writeNow) defaults.synchronize();
  return true;
}

std::optional<std::string> chosenBaseUrl(const std::filesystem::path& dataDir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dataDir / "preferences.json", ec)) return std::nullopt;
  const platform::UserDefaults preferences(dataDir / "preferences.json");
  const auto stored = preferences.optionalStringForKey("preferredBaseUrl");
  if (!stored || !kit::DVSettings::isValidBaseUrl(*stored)) return std::nullopt;
  const auto start = stored->find("://") + 3;
  const std::string authority = stored->substr(start, stored->find('/', start) - start);
  for (const char* loopback : {"127.", "localhost", "[::1]"})
    if (authority.rfind(loopback, 0) == 0) return std::nullopt;
  return stored;
}

std::shared_ptr<velmo::VLContext> installContext() {
  if (auto installed = velmo::VLContext::current()) return installed;
  auto context = velmo::VLContext::create();
  velmo::VLContext::setCurrent(context);
  return context;
}

std::shared_ptr<velmo::VLContext> setUpClientAndDatabase(const StartUpOptions& options, std::string& error) {
  auto context = installContext();
  if (context->apiClient()) return context;
  context->databaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  auto client = velmo::VLApiClient::clientWithConfiguration(kit::DVConfiguration::current());
  // The client's category seeding stores what it reads in the category tree.
  velmo::VLCategory::installSeedingReader();
  if (options.textsAtFirstUse) {
    checkTextDatabaseAtFirstUse(context->localization());
  } else if (!prepareTextDatabase(error)) {
    return nullptr;
  }
  if (!prepareUserDatabase(options, error)) return nullptr;
  // Given after the migration: the member it makes reads its lists from the user database.
  context->setApiClient(client);
  return context;
}

std::shared_ptr<velmo::VLContext> startUp(const StartUpOptions& options, std::string& error) {
  if (!prepareDataFolder(options, error)) return nullptr;
  installContext();
  deleteOldAppResourceFilesIfNeeded();
  if (!loadConfiguration(options, error)) return nullptr;
  registerSettingsInfo();
  if (!applyBaseUrl(options, error)) return nullptr;

  auto& defaults = platform::UserDefaults::standard();
  if (options.language) {
    const auto& code = *options.language;
    if (code != "de" && code != "fr" && code != "it" && code != "en") {
      error = "unknown language " + code + " (de, fr, it or en)";
      return nullptr;
    }
    LocalizationHelper::saveSelectedLanguage(code);
  } else if (!LocalizationHelper::isLanguageSelectionCompleted()) {
    // Without a person to ask, a supported device language is stored and anything else means French.
    LocalizationHelper::shouldShowLanguageSelector();
  }

  auto context = setUpClientAndDatabase(options, error);
  if (!context) return nullptr;
  // English is a language of the texts, not of the app's language choice: only an explicit option sets it.
  const auto stored = defaults.stringForKey(LocalizationHelper::kPreferredLanguageCodeKey);
  auto& localization = context->localization();
  if (stored == "en")
    localization.setCurrentLanguage(kit::Language::English);
  else
    localization.setCurrentLanguage(LocalizationHelper::currentSettingsLanguage());
  return context;
}

}  // namespace app
