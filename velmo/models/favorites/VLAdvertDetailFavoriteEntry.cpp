/*
 * Turns the entry's stored JSON data back into an advert id using JsonReader's 32-bit integer
 * conversion.
 */
#include "velmo/models/favorites/VLAdvertDetailFavoriteEntry.h"

#include "velmo/json/JsonReader.h"

namespace velmo {

AdvertId VLAdvertDetailFavoriteEntry::advertDetailId() const {
  return AdvertId(JsonReader::toInt32(data()).value_or(0));
}

}  // namespace velmo
