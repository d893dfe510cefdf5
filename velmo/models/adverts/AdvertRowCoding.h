#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/DVSqlValue.h"

namespace velmo {

// Codings shared by the advert records: the object-valued columns hold UTF-8 JSON in the BLOB (JSON
// null for nothing, never SQL NULL), and the API's dates.
class AdvertRowCoding {
 public:
  AdvertRowCoding() = delete;

  static kit::DVBlob encodeIntArray(const std::optional<std::vector<std::int32_t>>& values);
  static kit::DVBlob encodeTextMap(const std::optional<std::map<std::string, std::string>>& values);
  // Null for a NULL column, JSON null, or a blob of another shape.
  static std::optional<std::vector<std::int32_t>> decodeIntArray(const std::optional<kit::DVBlob>& blob);
  static std::optional<std::map<std::string, std::string>> decodeTextMap(const std::optional<kit::DVBlob>& blob);

  // The API's JSON date, "yyyy-MM-ddTHH:mm:ss" in GMT, years 0001 to 9999; also a day alone
  // ("2027-03-01", its midnight GMT) and a time followed by "Z" or an offset ("+01:00"), which names the
  // instant: "2027-03-01T00:30:00+01:00" is 2027-02-28T23:30:00 GMT. Null for any other text.
  static std::optional<kit::DVDate> parseApiDate(const std::optional<std::string>& text);
  // A date attribute's value ("Verfügbar ab"), read in the same forms as the day and time written: an
  // offset names the writer's clock, whose calendar day is the one the value names, and is not applied
  // ("2027-03-01T00:00:00+01:00" is the first of March at midnight, never 28 February).
  static std::optional<kit::DVDate> parseApiDay(const std::optional<std::string>& text);
  // "yyyy-MM-ddTHH:mm:ss" of the date in GMT, the Gregorian calendar for every year. A year the form
  // cannot carry (isApiDate) is written with its sign and all its digits ("+10000-01-01T00:00:00"),
  // which a reader refuses rather than taking another day.
  static std::string formatApiDate(kit::DVDate date);
  // Whether the API's form carries the date: a day of the years 1 to 9999.
  static bool isApiDate(kit::DVDate date);
};

}  // namespace velmo
