#include "velmo/models/adverts/AdvertRowCoding.h"

#include <chrono>
#include <climits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

using nlohmann::json;

namespace {

kit::DVBlob toBlob(const json& value) {
  const std::string text = JsonReader::dump(value);
  return kit::DVBlob(text.begin(), text.end());
}

json parseBlob(const std::optional<kit::DVBlob>& blob) {
  if (!blob) return json();
  json parsed = json::parse(blob->begin(), blob->end(), nullptr, false);
  return parsed.is_discarded() ? json() : parsed;
}

}  // namespace

kit::DVBlob AdvertRowCoding::encodeIntArray(const std::optional<std::vector<std::int32_t>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

kit::DVBlob AdvertRowCoding::encodeTextMap(const std::optional<std::map<std::string, std::string>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

std::optional<std::vector<std::int32_t>> AdvertRowCoding::decodeIntArray(const std::optional<kit::DVBlob>& blob) {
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

std::optional<std::map<std::string, std::string>> AdvertRowCoding::decodeTextMap(const std::optional<kit::DVBlob>& blob) {
  const json parsed = parseBlob(blob);
  if (!parsed.is_object()) return std::nullopt;
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return std::nullopt;
    values.emplace(key, value.get<std::string>());
  }
  return values;
}

namespace {

// The exact form "yyyy-MM-ddTHH:mm:ss" read directly: a page holds a hundred dates, and the formatter
// costs far more per date than the rest of the reader. Anything else goes to the formatter.
std::optional<kit::DVDate> fastApiDate(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  auto number = [&](std::size_t at, std::size_t length) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return kit::DVDate(std::chrono::sys_days(date)) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

}  // namespace

std::optional<kit::DVDate> AdvertRowCoding::parseApiDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (auto fast = fastApiDate(*text)) return fast;
  return VLApiClient::sharedApiDateFormatter().dateFromString(*text);
}

std::string AdvertRowCoding::formatApiDate(kit::DVDate date) { return VLApiClient::sharedApiDateFormatter().stringFromDate(date); }

}  // namespace velmo
