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

  // The API's JSON date ("yyyy-MM-ddTHH:mm:ss", GMT); null for text that does not parse.
  static std::optional<kit::DVDate> parseApiDate(const std::optional<std::string>& text);
  static std::string formatApiDate(kit::DVDate date);
};

}  // namespace velmo
