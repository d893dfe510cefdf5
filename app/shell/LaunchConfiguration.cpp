#include "app/shell/LaunchConfiguration.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace app {

namespace {

std::string text(const nlohmann::json& block, const char* key, std::string fallback = {}) {
  auto it = block.find(key);
  return it != block.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

std::string LaunchConfiguration::abTestingProjectId() const {
  const auto tilde = abTestingToken.rfind('~');
  return tilde == std::string::npos ? std::string() : abTestingToken.substr(tilde + 1);
}

std::optional<LaunchConfiguration> LaunchConfiguration::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  const auto root = nlohmann::json::parse(in, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  LaunchConfiguration c;
  const auto it = root.find("launch");
  if (it == root.end() || !it->is_object()) return c;
  const auto& s = *it;
  c.abTestingToken = text(s, "abTestingToken");
  c.attributionAppToken = text(s, "attributionAppToken");
  c.attributionEnvironment = text(s, "attributionEnvironment", c.attributionEnvironment);
  if (auto level = s.find("attributionLogLevel"); level != s.end() && level->is_number_integer())
    c.attributionLogLevel = level->get<int>();
  c.appStoreId = text(s, "appStoreId");
  c.userTestRecorderToken = text(s, "userTestRecorderToken");
  c.conversionId = text(s, "conversionId");
  c.conversionLabelPad = text(s, "conversionLabelPad");
  c.conversionLabelPhone = text(s, "conversionLabelPhone");
  c.updateCheckAppId = text(s, "updateCheckAppId");
  c.crashReporterApiKey = text(s, "crashReporterApiKey");
  c.facebookAppId = text(s, "facebookAppId");
  return c;
}

}  // namespace app
