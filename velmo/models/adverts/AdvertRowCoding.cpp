#include "velmo/models/adverts/AdvertRowCoding.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

// The stored forms read directly: every advert read from the store decodes both columns, and building a
// JSON value first cost more than the rest of the row. A reader answers false for any text it does not
// know for sure (an escape, a byte outside printable ASCII, a fraction, another shape), which then goes
// to the JSON parser, so both read the same texts alike.
class PlainJson {
 public:
  explicit PlainJson(const kit::DVBlob& blob)
      : at_(reinterpret_cast<const char*>(blob.data())), end_(at_ + blob.size()) {}

  bool isNull() {
    space();
    if (end_ - at_ < 4 || std::string_view(at_, 4) != "null") return false;
    at_ += 4;
    return atEnd();
  }

  bool textMap(std::map<std::string, std::string>& out) {
    if (!take('{')) return false;
    if (take('}')) return atEnd();
    for (;;) {
      std::string key, value;
      if (!text(key) || !take(':') || !text(value)) return false;
      out.insert_or_assign(std::move(key), std::move(value));  // a repeated key: the last one, as the parser
      if (take(',')) continue;
      return take('}') && atEnd();
    }
  }

  bool intArray(std::vector<std::int32_t>& out) {
    if (!take('[')) return false;
    if (take(']')) return atEnd();
    for (;;) {
      std::int32_t value = 0;
      if (!integer(value)) return false;
      out.push_back(value);
      if (take(',')) continue;
      return take(']') && atEnd();
    }
  }

 private:
  void space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }
  bool take(char c) {
    space();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    space();
    return at_ == end_;
  }
  bool text(std::string& out) {
    if (!take('"')) return false;
    const char* start = at_;
    while (at_ != end_ && *at_ != '"') {
      if (*at_ < 0x20 || *at_ > 0x7e || *at_ == '\\') return false;
      ++at_;
    }
    if (at_ == end_) return false;
    out.assign(start, at_);
    ++at_;
    return true;
  }
  bool integer(std::int32_t& out) {
    space();
    const bool negative = at_ != end_ && *at_ == '-';
    if (negative) ++at_;
    const char* start = at_;
    std::int64_t value = 0;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - start < 11) value = value * 10 + (*at_++ - '0');
    const auto digits = at_ - start;
    // No digits, a leading zero, or more digits than an int holds: the parser's business.
    if (digits == 0 || digits > 10 || (digits > 1 && *start == '0') || (negative && value == 0)) return false;
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E' || (*at_ >= '0' && *at_ <= '9')))
      return false;
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

kit::DVBlob AdvertRowCoding::encodeIntArray(const std::optional<std::vector<std::int32_t>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

kit::DVBlob AdvertRowCoding::encodeTextMap(const std::optional<std::map<std::string, std::string>>& values) {
  return toBlob(values ? json(*values) : json(nullptr));
}

std::optional<std::vector<std::int32_t>> AdvertRowCoding::decodeIntArray(const std::optional<kit::DVBlob>& blob) {
  if (!blob) return std::nullopt;
  if (PlainJson(*blob).isNull()) return std::nullopt;
  if (std::vector<std::int32_t> plain; PlainJson(*blob).intArray(plain)) return plain;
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
  if (!blob) return std::nullopt;
  if (PlainJson(*blob).isNull()) return std::nullopt;
  if (std::map<std::string, std::string> plain; PlainJson(*blob).textMap(plain)) return plain;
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

// A date of the API as written: its day, its time of day, and the offset from GMT its writer named.
struct WrittenDate {
  std::chrono::sys_days day;
  std::chrono::seconds time;
  std::chrono::minutes offset;  // east of GMT; 0 for none and for "Z"
};

// "yyyy-MM-ddTHH:mm:ss" (years 0001 to 9999), also as a day alone ("yyyy-MM-dd", its midnight) and with
// "Z" or an offset "+HH:MM" / "-HH:MM" after the time. Read by hand: a page holds a hundred dates, and a
// formatter costs far more per date than the rest of the reader; a calendar library would also count the
// days before 1582 in another calendar. Null for any other text.
std::optional<WrittenDate> readWritten(std::string_view text) {
  auto number = [&](std::size_t at, std::size_t length) -> int {
    if (at + length > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  WrittenDate written{std::chrono::sys_days(date), std::chrono::seconds(0), std::chrono::minutes(0)};
  if (text.size() == 10) return written;
  if (text.size() < 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  written.time = std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
  const std::string_view zone = text.substr(19);
  if (zone.empty() || zone == "Z") return written;
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  const int offsetHours = number(20, 2), offsetMinutes = number(23, 2);
  if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) return std::nullopt;
  written.offset = std::chrono::hours(offsetHours) + std::chrono::minutes(offsetMinutes);
  if (zone[0] == '-') written.offset = -written.offset;
  return written;
}

}  // namespace

std::optional<kit::DVDate> AdvertRowCoding::parseApiDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto written = readWritten(*text);
  if (!written) return std::nullopt;
  return kit::DVDate(written->day) + written->time - written->offset;
}

std::optional<kit::DVDate> AdvertRowCoding::parseApiDay(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto written = readWritten(*text);
  if (!written) return std::nullopt;
  return kit::DVDate(written->day) + written->time;
}

bool AdvertRowCoding::isApiDate(kit::DVDate date) {
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(date)};
  return day.year() >= std::chrono::year(1) && day.year() <= std::chrono::year(9999);
}

std::string AdvertRowCoding::formatApiDate(kit::DVDate date) {
  const auto midnight = std::chrono::floor<std::chrono::days>(date);
  const std::chrono::year_month_day day{midnight};
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(date - midnight)};
  const int year = static_cast<int>(day.year());
  // A year the form cannot carry keeps its sign and every digit, so that the back-end refuses it instead of
  // reading another year.
  const std::string yearText =
      year >= 1 && year <= 9999 ? fmt::format("{:04}", year) : fmt::format("{:+05}", year);
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}", yearText, static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()), time.hours().count(), time.minutes().count(),
                     time.seconds().count());
}

}  // namespace velmo
