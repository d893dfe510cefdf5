#include "velmo/models/geo/VLLocation.h"

#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"

namespace velmo {

bool VLLocation::deserializeLocationFromDict(const nlohmann::json& element) {
  // The place lookup writes ids as numbers or as decimal text, and coordinates and zip codes as text or
  // as numbers; the texts are kept as they came.
  JsonReader reader(element);
  VLLocation read;
  read.id = reader.int32("Id", JsonReader::kNumericText);
  read.countryCode = reader.text("CountryCode");
  read.districtId = reader.int32("DistrictId", JsonReader::kNumericText);
  read.stateId = reader.int32("StateId", JsonReader::kNumericText);
  read.zipCode = reader.text("ZipCode", JsonReader::kNumericText);
  // A zip code is a whole number: 69.5 is none.
  if (const auto* zip = reader.value("ZipCode"); zip && zip->is_number_float()) reader.fail("ZipCode");
  read.latitude = reader.text("Latitude", JsonReader::kNumericText);
  read.longitude = reader.text("Longitude", JsonReader::kNumericText);
  read.isPreferred = reader.boolean("IsPreferred");
  read.name = reader.text("Name");
  if (!reader.ok()) return false;
  *this = std::move(read);
  return true;
}

}  // namespace velmo
