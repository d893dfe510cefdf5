#include "tools/cli/CliSession.h"

#include <fstream>
#include <iostream>
#include <mutex>

#include "app/toolbox/LocalizationHelper.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/settings/DVConfiguration.h"
#include "kit/settings/DVSettings.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"
#include "platform/UserDefaults.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/migration/VLDatabaseMigrationHelper.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace cli {

namespace {

// The console log of the models goes to a file in the data folder, so that the program's output stays
// what the user asked for.
void routeLogToFile(const std::filesystem::path& file) {
  auto stream = std::make_shared<std::ofstream>(file, std::ios::app);
  auto mutex = std::make_shared<std::mutex>();
  if (!*stream) return;
  platform::setLogSink([stream, mutex](std::string_view line) {
    std::lock_guard lock(*mutex);
    *stream << line << '\n';
    stream->flush();
  });
}

// The user database's own tables; a file without them (random bytes, an empty file left by a failed
// install, another program's database) cannot be used.
bool userDatabaseUsable() {
  auto queue = DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  if (!queue) return false;
  return queue->withDatabase([](DVDatabase& db) {
    auto rows = db.executeQuery(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('VLSearchParameters', "
        "'VLAttributeSearchParameters', 'VLHistoryEntries')");
    return rows && rows->next() && rows->intForColumnIndex(0) == 3;
  });
}

// Replaces the user database with the shipped copy: it holds server mirrors and device histories only.
bool rebuildUserDatabase() {
  auto& manager = DVDatabaseManager::sharedDatabaseManager();
  const auto source = platform::paths::resourcesDir() / manager.userDatabaseName();
  return manager.createAndCheckDatabaseFromPath(source, manager.userDataDatabasePath(), true, false);
}

// A usable, migrated user database, rebuilt once from the shipped copy when it is not (and the user
// told so). False with a message when even the rebuilt one cannot be used.
bool prepareUserDatabase(std::string& error) {
  auto& migration = VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper();
  if (userDatabaseUsable() && migration.updateDatabaseSchemasIfNeeded()) return true;
  const auto path = DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath();
  if (!rebuildUserDatabase()) {
    error = "the user database " + path.string() +
            " is unusable and could not be rebuilt (read-only or full disk?)";
    return false;
  }
  if (!userDatabaseUsable() || !migration.updateDatabaseSchemasIfNeeded()) {
    error =
        "the user database " + path.string() + " is unusable even after rebuilding it from the shipped copy";
    return false;
  }
  std::cerr << "kivano-cli: the user database was unusable or could not be migrated; it was rebuilt from the "
               "shipped copy (cached adverts and search history are gone)\n";
  platform::log("User database rebuilt from the shipped copy: " + path.string());
  return true;
}

}  // namespace

bool startUp(const GlobalOptions& options, std::string& error) {
  if (options.dataDir) {
    platform::paths::setDataDir(*options.dataDir);
    if (!platform::paths::ensurePrivateDirectory(*options.dataDir)) {
      error = "cannot create the data folder " + *options.dataDir;
      return false;
    }
  }
  const auto dataDir = platform::paths::dataDir();
  auto& defaults = platform::UserDefaults::standard();
  defaults.open(dataDir / "preferences.json");
  routeLogToFile(dataDir / "kivano-cli.log");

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

  auto& settings = kit::DVSettings::sharedDebugSettings();
  settings.registerDefaultsFromSettingsBundle();
  settings.updateApplicationInfomation();
  settings.showTextkeysWithClass(kit::DVLocalization::sharedLocalization(), true);
  settings.configLoggerIfNeeded();

  if (options.baseUrl) {
    if (!kit::DVSettings::isValidBaseUrl(*options.baseUrl)) {
      error = "not a usable base URL (absolute http or https, path ending in \"/\"): " + *options.baseUrl;
      return false;
    }
    defaults.setString("preferredBaseUrl", *options.baseUrl);
    defaults.synchronize();
  }

  if (options.language) {
    const auto& code = *options.language;
    if (code != "de" && code != "fr" && code != "it" && code != "en") {
      error = "unknown language " + code + " (de, fr, it or en)";
      return false;
    }
    LocalizationHelper::saveSelectedLanguage(code);
  } else if (!LocalizationHelper::isLanguageSelectionCompleted()) {
    // There is no alert to ask with: a supported device language is stored, anything else means French.
    LocalizationHelper::shouldShowLanguageSelector();
  }

  auto client = velmo::VLApiClient::setupWithConfiguration(configuration);
  if (!client) {
    error = "the back-end client could not be set up";
    return false;
  }
  // The client's category seeding stores what it reads in the category tree.
  velmo::VLCategory::installSeedingReader();
  // The search reads its page of result ids from its own setting; the client's paging is the source.
  velmo::VLSearchParameters::setAdvertDetailIdsToPrefetch(client->advertDetailIdsToPrefetch());
  if (!prepareUserDatabase(error)) return false;
  // English is a language of the texts, not of the app's language choice: only the command line sets it.
  const auto stored = defaults.stringForKey(LocalizationHelper::kPreferredLanguageCodeKey);
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(
      stored == "en" ? 2 : LocalizationHelper::currentSettingsLanguage());
  return true;
}

DVOperationObserverAdapterPtr recordingAdapter(Outcome& outcome) {
  return DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr,
      [&outcome](const std::shared_ptr<DVOperationTarget>&, std::int32_t status) {
        outcome.finished = true;
        outcome.succeeded = true;
        outcome.status = status;
      },
      [&outcome](const std::shared_ptr<DVOperationTarget>&, std::int32_t status,
                 const DVOptionalError& error) {
        outcome.finished = true;
        outcome.status = status;
        outcome.error = error;
      },
      [&outcome] {
        outcome.finished = true;
        outcome.cancelled = true;
      });
}

bool waitFor(const Outcome& outcome) {
  const double limit = DVJsonRequestOperation::timeoutInterval() + 10;
  return platform::MainQueue::shared().runUntil([&] { return outcome.finished; }, limit);
}

std::string describeFailure(const Outcome& outcome) {
  if (!outcome.finished) return "no outcome before the time-out";
  if (outcome.cancelled) return "the request was cancelled";
  switch (outcome.status) {
    case 0:
      return "no reply from the back-end (status 0)";
    case 504:
      return "the request timed out (status 504)";
    case 1000:
      return "the reply was refused (status 1000)";
    default:
      break;
  }
  std::string line = "the back-end answered HTTP " + std::to_string(outcome.status);
  if (outcome.error) {
    const auto& info = outcome.error->userInfo;
    if (info.is_object() && info.contains(kDVJsonBodyKey)) {
      const auto& body = info[kDVJsonBodyKey];
      for (const char* key : {"Message", "message", "Error", "error"}) {
        if (body.is_object() && body.contains(key) && body[key].is_string()) {
          line += ": " + body[key].get<std::string>();
          return line;
        }
      }
      if (!body.is_null()) line += ": " + platform::dumpJson(body);
    }
  }
  return line;
}

}  // namespace cli
