#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {
class VLContext;
}

namespace app {

struct StartUpOptions {
  std::optional<std::string> dataDir;     // the data folder; the platform's default when unset
  std::optional<std::string> baseUrl;     // stored as "preferredBaseUrl" after validation
  std::optional<std::string> language;    // de, fr, it or en
  std::optional<std::string> configFile;  // the configuration; resources/config.json when unset
  // The models' console log goes to this file in the data folder (the program's own output stays
  // clean), kept within a size with one older file beside it (LogFile); unset keeps the log where it is.
  std::optional<std::string> logFileName;
  // Tells the user of something the start-up repaired on its own (one line, no prefix).
  std::function<void(const std::string&)> notice;
  // For a process that may print no interface text (a command printing data only): the text database is
  // checked, and replaced by the shipped copy when unusable, at the first text asked for rather than at
  // the start, so a run that asks for none neither opens nor checks it.
  bool textsAtFirstUse = false;
};

// Deletes the device copies of the prebuilt text and master databases ("textresources.sqlite", then
// "velmo.sqlite" in the data folder) when a build number is stored under "AppResourceFilesVersion" and
// differs from this build's, so that the client set-up installs the new build's copies; then stores this
// build's number (with `writeNow` false only set, for the caller's next synchronize() to write). The first
// launch deletes nothing.
void deleteOldAppResourceFilesIfNeeded(bool writeNow = true);

// The context of the process, made and installed as current (VLContext::setCurrent) unless one is
// installed already; its database manager and localization are the ones every model and kit's accessors
// use from then on. Made right after the data folder, so the settings steps reach its localization.
std::shared_ptr<velmo::VLContext> installContext();

// The phases of the start-up, for a program that runs them in its own order with its own steps between
// them (the app's launch). Each gives false with a one-line message on failure.
// The data folder (made private) and the user defaults in it; the models' log file when asked for.
bool prepareDataFolder(const StartUpOptions& options, std::string& error);
// The configuration file named in the options, or the default one; it must hold the key and the secret.
bool loadConfiguration(const StartUpOptions& options, std::string& error);
// Settings-bundle defaults, application info, the text-key switch, the logger and the request channel.
void registerSettingsInfo();
// The options' base URL, stored as "preferredBaseUrl" once it is checked. With `writeNow` false it is only
// set, for the caller's own next synchronize() to write.
bool applyBaseUrl(const StartUpOptions& options, std::string& error, bool writeNow = true);
// The back-end chosen for the data folder before: its stored "preferredBaseUrl" when that is a usable URL
// of another machine. A loopback address there was an embedded stand-in's of an earlier run (its port is
// gone), so it counts as no choice; nothing stored is no choice either. Reads the preferences file only.
std::optional<std::string> chosenBaseUrl(const std::filesystem::path& dataDir);
// Into the installed context (installContext): the three databases installed into its manager, the
// back-end client with the app's paging, then a usable text database (at the first text asked for with
// `textsAtFirstUse`), then a usable user database at the current schema (one shown to be damaged, or
// whose shape the migration cannot take, is rebuilt once from the shipped copy, the old file kept beside
// it, and migrated again, never used half-migrated; a full or unwritable disk or a lock leaves every file
// as it is and fails), then the client given to the context, which makes the member. Null with a message
// on failure. A context that has its client already is returned as it is.
std::shared_ptr<velmo::VLContext> setUpClientAndDatabase(const StartUpOptions& options, std::string& error);

// The app's data initialisation, in the app's order: data folder and user defaults, the context, the
// resource-version check above, configuration,
// settings defaults and application info, text-key and logger steps, the request-channel logging, the
// databases and the back-end client with its paging, the user-database migration to the current schema
// (a damaged or unmigratable user database is rebuilt once from the shipped copy, the old one kept, and
// the user told so; a disk that cannot be written fails the start instead), the client given to the context, the language. The context, installed as current.
// Null with a one-line message on failure.
std::shared_ptr<velmo::VLContext> startUp(const StartUpOptions& options, std::string& error);

}  // namespace app
