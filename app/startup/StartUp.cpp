#include "app/startup/StartUp.h"

#include <sys/stat.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/startup/LogFile.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/db/DVDatabaseManager.h"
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

// The user database's own tables; a file without them (random bytes, an empty file left by a failed
// install, another program's database) cannot be used.
bool userDatabaseUsable() {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  if (!queue) return false;
  return queue->withDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('VLSearchParameters', "
        "'VLAttributeSearchParameters', 'VLHistoryEntries')");
    return rows && rows->next() && rows->intForColumnIndex(0) == 3;
  });
}

// Replaces the user database with the shipped copy: it holds server mirrors and device histories only.
bool rebuildUserDatabase() {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto source = platform::Paths::resourcesDir() / manager.userDatabaseName();
  return manager.createAndCheckDatabaseFromPath(source, manager.userDataDatabasePath(), true, false);
}

// A usable, migrated user database, rebuilt once from the shipped copy when it is not (and the user
// told so). False with a message when even the rebuilt one cannot be used.
bool prepareUserDatabase(const StartUpOptions& options, std::string& error) {
  auto& migration = velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper();
  if (userDatabaseUsable() && migration.updateDatabaseSchemasIfNeeded()) return true;
  const auto path = kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath();
  if (!rebuildUserDatabase()) {
    error = "the user database " + path.string() + " is unusable and could not be rebuilt (read-only or full disk?)";
    return false;
  }
  if (!userDatabaseUsable() || !migration.updateDatabaseSchemasIfNeeded()) {
    error = "the user database " + path.string() + " is unusable even after rebuilding it from the shipped copy";
    return false;
  }
  if (options.notice)
    options.notice(
        "the user database was unusable or could not be migrated; it was rebuilt from the shipped copy (cached "
        "adverts and search history are gone)");
  platform::log("User database rebuilt from the shipped copy: " + path.string());
  return true;
}

// The shipped texts' tables; a file without them (a folder in its place, random bytes, a cut-off copy)
// would make every screen show keys instead of texts.
bool textDatabaseUsable() {
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  // Opening a missing file would leave an empty one under the real name.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(manager.textResourcesDatabasePath(), ec)) return false;
  auto queue = manager.textResourcesDatabaseQueue();
  if (!queue) return false;
  return queue->withDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('VLResources', 'VLTextResources')");
    return rows && rows->next() && rows->intForColumnIndex(0) == 2;
  });
}

// A usable text database, copied again from the shipped one when it is not (it holds nothing of the
// user's). False with a message, as for the user database, when even that cannot be done.
bool prepareTextDatabase(std::string& error) {
  if (textDatabaseUsable()) return true;
  auto& manager = kit::DVDatabaseManager::sharedDatabaseManager();
  const auto path = manager.textResourcesDatabasePath();
  const auto source = platform::Paths::resourcesDir() / manager.textResourcesDatabaseName();
  if (!manager.createAndCheckDatabaseFromPath(source, path, true, false) || !textDatabaseUsable()) {
    error = "the text database " + path.string() +
            " is unusable and could not be replaced by the shipped copy (something else in its place, read-only "
            "or full disk?)";
    return false;
  }
  platform::log("Text database replaced by the shipped copy: " + path.string());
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
