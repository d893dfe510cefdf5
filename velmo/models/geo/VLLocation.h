#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmo {

// One place of the place lookup's reply (a plain value).
struct VLLocation {
  std::int32_t id = 0;
  std::optional<std::string> countryCode;
  std::int32_t districtId = 0;
  std::int32_t stateId = 0;  // the canton
  std::optional<std::string> zipCode;
  // As the reply has them, unconverted: a text stays the text, a number is kept as its JSON text.
  std::optional<std::string> latitude;
  std::optional<std::string> longitude;
  bool isPreferred = false;
  std::optional<std::string> name;

  // Fills every field from one reply element ("Id", "CountryCode", "DistrictId", "StateId", "ZipCode",
  // "Latitude", "Longitude", "IsPreferred", "Name") by JsonReader's rules; a missing key or JSON null
  // gives 0, false or null. False, with the record unchanged, when the element is not an object or a
  // value has the wrong type.
  bool deserializeLocationFromDict(const nlohmann::json& element);
};

}  // namespace velmo
