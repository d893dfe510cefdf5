#pragma once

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
  // clean); unset keeps the log where it is.
  std::optional<std::string> logFileName;
  // Tells the user of something the start-up repaired on its own (one line, no prefix).
  std::function<void(const std::string&)> notice;
};

// Deletes the device copies of the prebuilt text and master databases ("textresources.sqlite", then
// "velmo.sqlite" in the data folder) when a build number is stored under "AppResourceFilesVersion" and
// differs from this build's, so that the client set-up installs the new build's copies; then stores this
// build's number. The first launch deletes nothing.
void deleteOldAppResourceFilesIfNeeded();

// The app's data initialisation, in the app's order: data folder and user defaults, the resource-version
// check above, configuration,
// settings defaults and application info, text-key and logger steps, the request-channel logging, the
// back-end client (which installs the databases), the paging settings, the user-database migration to
// the current schema (an unusable or unmigratable user database is rebuilt once from the shipped copy,
// and the user told so), the language; then the context that owns the models, installed as current.
// Null with a one-line message on failure.
std::shared_ptr<velmo::VLContext> startUp(const StartUpOptions& options, std::string& error);

}  // namespace app
