#include "velmo/models/adverts/AdvertRowCoding.h"

#include <climits>

#include <nlohmann/json.hpp>

#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"

namespace velmo::advertrows {

using nlohmann::json;

namespace {

DVBlob toBlob(const json& value) {
  const std::string text = JsonReader::dump(value);
  return DVBlob(text.begin(), text.end());
}

json parseBlob(const std::optional<DVBlob>& blob) {
  if (!blob) return json();
  json parsed = json::parse(blob->begin(), blob->end(), nullptr, false);
  return parsed.is_discarded() ? json() : parsed;
}

}  // namespace

DVBlob encodeIntArray(const std::optional<std::vector<std::int32_t>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

DVBlob encodeTextMap(const std::optional<std::map<std::string, std::string>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

std::optional<std::vector<std::int32_t>> decodeIntArray(const std::optional<DVBlob>& blob) {
  const json parsed = parseBlob(blob);
  if (!parsed.is_array()) return std::nullopt;
  std::vector<std::int32_t> values;
  values.reserve(parsed.size());
  for (const auto& value : parsed) {
    const auto number = JsonReader::toInt32(value);
    if (!number) return std::nullopt;
    values.push_back(*number);
  }
  return values;
}

std::optional<std::map<std::string, std::string>> decodeTextMap(const std::optional<DVBlob>& blob) {
  const json parsed = parseBlob(blob);
  if (!parsed.is_object()) return std::nullopt;
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return std::nullopt;
    values.emplace(key, value.get<std::string>());
  }
  return values;
}

std::optional<DVDate> parseApiDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return VLApiClient::sharedApiDateFormatter().dateFromString(*text);
}

std::string formatApiDate(DVDate date) { return VLApiClient::sharedApiDateFormatter().stringFromDate(date); }

}  // namespace velmo::advertrows
