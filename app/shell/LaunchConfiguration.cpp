/*
 * Reads the launch configuration from a JSON file into a LaunchConfiguration that starts from its
 * member defaults. The "app" block is read first and the "services" block after it, so a file
 * without services still returns the app facts. Each key is taken only when it has the expected
 * JSON type, and any other value keeps the default.
 */
#include "app/shell/LaunchConfiguration.h"

#include <nlohmann/json.hpp>

#include "kit/settings/DVConfiguration.h"
#include "platform/Paths.h"

namespace app {

namespace {

// Returns the string at `key`, or `fallback` when the key is absent or holds a non-string: {"key":
// 5} reads as the fallback.
std::string text(const nlohmann::json& block, const char* key, std::string fallback = {}) {
  auto it = block.find(key);
  return it != block.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

// Splits at the last tilde: "abc~123" gives "123", "a~b~7" gives "7", "abc~" gives "", and "abc"
// gives "".
std::string LaunchConfiguration::abTestingProjectId() const {
  const auto tilde = abTestingToken.rfind('~');
  return tilde == std::string::npos ? std::string() : abTestingToken.substr(tilde + 1);
}

std::optional<LaunchConfiguration> LaunchConfiguration::load(const std::filesystem::path& file) {
  std::string content;
  // A regular file of a configuration's size only: a FIFO named here must not hold the start for good.
  if (!platform::Paths::readFile(file, content, kit::DVConfiguration::kMaxConfigurationBytes)) return std::nullopt;
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // the next check rejects it.
  const auto root = nlohmann::json::parse(content, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  LaunchConfiguration c;
  if (const auto a = root.find("app"); a != root.end() && a->is_object()) {
    c.ownMailDomain = text(*a, "ownMailDomain");
    // Passing the member's current value as the fallback keeps its default when the key is
    // missing.
    c.bundleIdentifier = text(*a, "bundleIdentifier", c.bundleIdentifier);
    c.systemVersion = text(*a, "systemVersion", c.systemVersion);
    if (const auto m = a->find("deviceModel"); m != a->end() && m->is_object()) {
      c.deviceModelPhone = text(*m, "phone", c.deviceModelPhone);
      c.deviceModelPad = text(*m, "pad", c.deviceModelPad);
    }
  }
  const auto it = root.find("services");
  if (it == root.end() || !it->is_object()) return c;
  const auto& s = *it;
  // Absent or non-object blocks resolve to one static empty object, so the returned reference
  // never dangles and every lookup in it simply falls back.
  const auto block = [&s](const char* name) -> const nlohmann::json& {
    static const nlohmann::json empty = nlohmann::json::object();
    auto b = s.find(name);
    return b != s.end() && b->is_object() ? *b : empty;
  };
  const auto& attribution = block("attribution");
  const auto& conversion = block("conversion");
  c.abTestingToken = text(block("abTesting"), "key");
  c.attributionAppToken = text(attribution, "appToken");
  c.attributionEnvironment = text(attribution, "environment", c.attributionEnvironment);
  // Only a JSON integer is taken: 3.5 or "4" leave the default level 3.
  if (auto level = attribution.find("logLevel"); level != attribution.end() && level->is_number_integer())
    c.attributionLogLevel = level->get<int>();
  c.appStoreId = text(block("rating"), "appStoreId");
  c.userTestRecorderToken = text(block("userTest"), "key");
  c.conversionId = text(conversion, "key");
  c.conversionLabelPad = text(conversion, "labelPad");
  c.conversionLabelPhone = text(conversion, "labelPhone");
  c.updateCheckAppId = text(block("updateCheck"), "key");
  c.crashReporterApiKey = text(block("crashReporting"), "key");
  c.facebookAppId = text(block("appEvents"), "key");
  return c;
}

}  // namespace app
