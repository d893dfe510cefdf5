/*
 * Loads the deployment's JSON configuration and keeps one process-wide copy of it behind a mutex.
 * load reads a size-bounded file, parses it, copies the text keys it knows and keeps the
 * "services" object as JSON text. current() loads from defaultPath() on its first call,
 * setCurrent() replaces the copy and resetCurrent() clears it, so the next current() reads the
 * file again. liveHost() cuts the host out of liveBaseUrl.
 */
#include "kit/settings/DVConfiguration.h"

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"

namespace kit {

namespace {

std::mutex& configurationMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<DVConfiguration>& sharedConfiguration() {
  static std::optional<DVConfiguration> configuration;
  return configuration;
}

// A missing key or a value that is not a string reads as "", so a number under "apiKey" gives an
// empty key instead of throwing.
std::string textOf(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::filesystem::path DVConfiguration::defaultPath() {
  if (const char* env = std::getenv("KIVANO_CONFIG"); env != nullptr && *env != '\0') return env;
  return platform::Paths::resourcesDir() / "config.json";
}

std::optional<DVConfiguration> DVConfiguration::load(const std::filesystem::path& file) {
  std::string content;
  // A configuration is a few hundred bytes; a path to something endless must not hang the start.
  if (!platform::Paths::readFile(file, content, kMaxConfigurationBytes)) return std::nullopt;
  // The project's one-pass reader: the library's parser took most of a start's reading of this file.
  const nlohmann::json json = platform::parseJson(content);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  DVConfiguration configuration;
  configuration.apiKey = textOf(json, "apiKey");
  configuration.sharedSecret = textOf(json, "sharedSecret");
  configuration.liveBaseUrl = textOf(json, "liveBaseUrl");
  configuration.testBaseUrl = textOf(json, "testBaseUrl");
  // apiVersion keeps its default "1.0" when the key is missing, empty or not text.
  if (auto version = textOf(json, "apiVersion"); !version.empty()) configuration.apiVersion = std::move(version);
  if (const auto services = json.find("services"); services != json.end() && services->is_object()) {
    // dump() without an indent gives compact text; when "services" is absent or not an object, the
    // default "{}" stays.
    configuration.services = services->dump();
  }
  return configuration;
}

DVConfiguration DVConfiguration::current() {
  std::lock_guard lock(configurationMutex());
  auto& shared = sharedConfiguration();
  if (!shared) {
    const auto path = defaultPath();
    shared = load(path);
    // A failed load is remembered as an empty configuration, so later calls neither read the file
    // again nor log again until resetCurrent().
    if (!shared) {
      platform::log("Configuration not readable: " + path.string());
      shared = DVConfiguration();
    }
  }
  return *shared;
}

void DVConfiguration::setCurrent(DVConfiguration configuration) {
  std::lock_guard lock(configurationMutex());
  sharedConfiguration() = std::move(configuration);
}

void DVConfiguration::resetCurrent() {
  std::lock_guard lock(configurationMutex());
  sharedConfiguration().reset();
}

std::string DVConfiguration::liveHost() const {
  const auto scheme = liveBaseUrl.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = scheme + 3;
  const auto end = liveBaseUrl.find_first_of("/?#", start);
  std::string authority = liveBaseUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // When the authority holds a ']', no ':' is cut from it, because the colons there belong to a
  // bracketed address.
  if (const auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']') == std::string::npos) {
    authority.erase(colon);
  }
  return authority;
}

}  // namespace kit
