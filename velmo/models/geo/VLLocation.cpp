#include "velmo/models/geo/VLLocation.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <nlohmann/json.hpp>

namespace velmo {

using nlohmann::json;

namespace {

// Each reader leaves `out` alone and answers false for a value of the wrong type; missing or null
// gives the empty value.
bool readInt(const json& object, const char* key, std::int32_t& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    out = 0;
    return true;
  }
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }
  if (it->is_string()) {
    // The back-end writes some ids as decimal text; the other readers take that too.
    const auto& text = it->get_ref<const std::string&>();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }
  return false;
}

bool readText(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    out.reset();
    return true;
  }
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Coordinates come as text or as a number; both are kept as text without conversion.
bool readCoordinate(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it != object.end() && it->is_number()) {
    out = it->dump();
    return true;
  }
  return readText(object, key, out);
}

// Zip codes come as text or as a whole number (4-digit Swiss codes); both are kept as text.
bool readZip(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it != object.end() && (it->is_number_integer() || it->is_number_unsigned())) {
    out = it->dump();
    return true;
  }
  return readText(object, key, out);
}

bool readBool(const json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    out = false;
    return true;
  }
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

bool VLLocation::deserializeLocationFromDict(const json& element) {
  if (!element.is_object()) return false;
  VLLocation read;
  if (!readInt(element, "Id", read.id) || !readText(element, "CountryCode", read.countryCode) ||
      !readInt(element, "DistrictId", read.districtId) || !readInt(element, "StateId", read.stateId) ||
      !readZip(element, "ZipCode", read.zipCode) || !readCoordinate(element, "Latitude", read.latitude) ||
      !readCoordinate(element, "Longitude", read.longitude) ||
      !readBool(element, "IsPreferred", read.isPreferred) || !readText(element, "Name", read.name))
    return false;
  *this = std::move(read);
  return true;
}

}  // namespace velmo
