#include "velmo/json/JsonReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"

namespace velmo {

using nlohmann::json;

namespace {

std::optional<std::int64_t> integerFromText(std::string_view text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

std::optional<double> numberFromText(std::string_view view) {
  if (view.empty() || view.size() > 64) return std::nullopt;
  const std::string text(view);
  // strtod honours the C locale only, which is what a JSON number text needs.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  // Hexadecimal, "inf" and "nan" forms are not numbers the back-end writes.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  return value;
}

// A key looked up in an object's map, ordered as the map orders its keys (byte by byte as unsigned
// characters, then a prefix first). The map's comparison is transparent, so a lookup with this type uses
// these inline comparisons: keys are short and mostly differ in their first bytes, where a library call to
// compare each pair cost more than the comparison itself.
struct Key {
  std::string_view text;
};

bool less(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool operator<(const std::string& a, const Key& b) { return less(a, b.text); }
bool operator<(const Key& a, const std::string& b) { return less(a.text, b); }

// The member of an object under a key, or null. The object's own map is searched directly: the library's
// `find` builds and compares its generic iterators around the same search, a good part of a reply's read.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto& members = object.get_ref<const json::object_t&>();
  static_assert(std::is_same_v<json::object_comparator_t, std::less<>>, "lookups rely on a transparent order");
  const auto it = members.find(Key{key});
  return it == members.end() ? nullptr : &it->second;
}

// A flat object's member: the last of a repeated key, as the library keeps it.
const platform::FlatJsonValue* member(const platform::FlatJsonValue& object, std::string_view key) {
  return object.find(key);
}

// A string value's text.
const std::string& textOf(const json& value) { return value.get_ref<const std::string&>(); }
std::string_view textOf(const platform::FlatJsonValue& value) { return value.text(); }

// A number's text as the library writes it.
std::string numberText(const json& value) { return value.dump(); }
std::string numberText(const platform::FlatJsonValue& value) { return platform::toLibraryJson(value).dump(); }

json asLibraryJson(const platform::FlatJsonValue& value) { return platform::toLibraryJson(value); }
const json& asLibraryJson(const json& value) { return value; }

}  // namespace

template <class Json>
BasicJsonReader<Json>::BasicJsonReader(const Json& object) : object_(object) {
  if (!object_.is_object()) fail("");
}

template <class Json>
void BasicJsonReader<Json>::fail(std::string_view key) {
  if (ok_) failedKey_ = std::string(key);
  ok_ = false;
}

template <class Json>
bool BasicJsonReader<Json>::contains(std::string_view key) const {
  return member(object_, key) != nullptr;
}

template <class Json>
bool BasicJsonReader<Json>::has(std::string_view key) const {
  return value(key) != nullptr;
}

template <class Json>
const Json* BasicJsonReader<Json>::value(std::string_view key) const {
  const Json* found = member(object_, key);
  return found && !found->is_null() ? found : nullptr;
}

template <class Json>
std::optional<std::int64_t> BasicJsonReader<Json>::toInt64(const Json& value, unsigned variant) {
  if (value.is_number_unsigned()) {
    const auto number = value.template get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.template get<std::int64_t>();
  if ((variant & kNumericText) && value.is_string()) return integerFromText(textOf(value));
  return std::nullopt;
}

template <class Json>
std::optional<std::int32_t> BasicJsonReader<Json>::toInt32(const Json& value, unsigned variant) {
  auto wide = toInt64(value, variant);
  if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*wide);
}

template <class Json>
std::optional<double> BasicJsonReader<Json>::toNumber(const Json& value, unsigned variant) {
  if (value.is_number()) return value.template get<double>();
  if ((variant & kNumericText) && value.is_string()) return numberFromText(textOf(value));
  return std::nullopt;
}

template <class Json>
std::optional<bool> BasicJsonReader<Json>::toBoolean(const Json& value) {
  if (value.is_boolean()) return value.template get<bool>();
  if (value.is_number_integer()) {
    auto number = toInt64(value, kStrict);
    if (number && (*number == 0 || *number == 1)) return *number == 1;
  }
  return std::nullopt;
}

template <class Json>
std::optional<std::string> BasicJsonReader<Json>::toText(const Json& value, unsigned variant) {
  if (value.is_string()) return std::string(textOf(value));
  if (variant & kNumericText) {
    if (value.is_number_integer()) return numberText(value);
    if (value.is_number_float()) {
      const double number = value.template get<double>();
      if (!std::isfinite(number)) return std::nullopt;
      return numberText(value);
    }
  }
  return std::nullopt;
}

template <class Json>
std::int32_t BasicJsonReader<Json>::int32(std::string_view key, unsigned variant) {
  return optionalInt32(key, variant).value_or(0);
}

template <class Json>
std::optional<std::int32_t> BasicJsonReader<Json>::optionalInt32(std::string_view key, unsigned variant) {
  const Json* found = value(key);
  if (!found) return std::nullopt;
  auto result = toInt32(*found, variant);
  if (!result) fail(key);
  return result;
}

template <class Json>
std::int64_t BasicJsonReader<Json>::int64(std::string_view key, unsigned variant) {
  const Json* found = value(key);
  if (!found) return 0;
  auto result = toInt64(*found, variant);
  if (!result) fail(key);
  return result.value_or(0);
}

template <class Json>
double BasicJsonReader<Json>::number(std::string_view key, unsigned variant) {
  return optionalNumber(key, variant).value_or(0);
}

template <class Json>
std::optional<double> BasicJsonReader<Json>::optionalNumber(std::string_view key, unsigned variant) {
  const Json* found = value(key);
  if (!found) return std::nullopt;
  auto result = toNumber(*found, variant);
  if (!result) fail(key);
  return result;
}

template <class Json>
bool BasicJsonReader<Json>::boolean(std::string_view key) {
  const Json* found = value(key);
  if (!found) return false;
  auto result = toBoolean(*found);
  if (!result) fail(key);
  return result.value_or(false);
}

template <class Json>
std::optional<std::string> BasicJsonReader<Json>::text(std::string_view key, unsigned variant) {
  const Json* found = value(key);
  if (!found) return std::nullopt;
  auto result = toText(*found, variant);
  if (!result) fail(key);
  return result;
}

template <class Json>
const Json* BasicJsonReader<Json>::array(std::string_view key) {
  const Json* found = value(key);
  if (found && !found->is_array()) {
    fail(key);
    return nullptr;
  }
  return found;
}

template <class Json>
const Json* BasicJsonReader<Json>::object(std::string_view key) {
  const Json* found = value(key);
  if (found && !found->is_object()) {
    fail(key);
    return nullptr;
  }
  return found;
}

template <class Json>
std::string BasicJsonReader<Json>::dump(const Json& value, int indent) {
  return asLibraryJson(value).dump(indent, ' ', false, json::error_handler_t::replace);
}

template class BasicJsonReader<json>;
template class BasicJsonReader<platform::FlatJsonValue>;

}  // namespace velmo
