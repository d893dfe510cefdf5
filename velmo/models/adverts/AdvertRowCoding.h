#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/DVSqlValue.h"

// Column coding shared by the advert records: optional texts and dates bind as NULL when unset, and the
// object-valued columns hold UTF-8 JSON in the BLOB (JSON null for nothing, never SQL NULL).
namespace velmo::advertrows {

inline kit::DVSqlValue textValue(const std::optional<std::string>& text) { return text ? kit::DVSqlValue(*text) : kit::DVSqlValue(); }
inline kit::DVSqlValue dateValue(const std::optional<kit::DVDate>& date) { return date ? kit::DVSqlValue(*date) : kit::DVSqlValue(); }

kit::DVBlob encodeIntArray(const std::optional<std::vector<std::int32_t>>& values);
kit::DVBlob encodeTextMap(const std::optional<std::map<std::string, std::string>>& values);
// Null for a NULL column, JSON null, or a blob of another shape.
std::optional<std::vector<std::int32_t>> decodeIntArray(const std::optional<kit::DVBlob>& blob);
std::optional<std::map<std::string, std::string>> decodeTextMap(const std::optional<kit::DVBlob>& blob);

// The API's JSON date ("yyyy-MM-ddTHH:mm:ss", GMT); null for text that does not parse.
std::optional<kit::DVDate> parseApiDate(const std::optional<std::string>& text);
std::string formatApiDate(kit::DVDate date);

}  // namespace velmo::advertrows
