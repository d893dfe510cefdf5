/*
 * Models one location suggestion and how it is stored. A suggestion is filled from a server reply
 * through fromDictionary, which reads everything into locals and commits only when every field and
 * match range is valid, or from a database row through instanceFromResultSet.
 * locationForCurrentLocation makes the one kind of suggestion whose coordinate a locating attempt
 * fills. Match ranges are kept in two vectors and read back with an index check that yields a
 * not-found range instead of failing. The insert and update SQL fragments must agree on names and
 * on positional order with the parameter and argument builders.
 */
#include "app/toolbox/Location.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "kit/db/DVResultSet.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/json/JsonReader.h"

namespace app {
namespace {

// Reads one decimal number that must fill the whole piece once spaces are trimmed at both ends. "
// 46.95 " gives 46.95. "46.95x", "" and "1e999" give null, the last because overflow sets errno.
// "inf" and "nan" also give null.
std::optional<double> parseNumber(std::string_view piece) {
  while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  if (piece.empty()) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not guarantee.
  const std::string text(piece);
  char* end = nullptr;
  // Cleared first so that only this call's range error is seen.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Match ranges: each an object with a non-negative "Offset" and "Length", both required.
bool readRanges(velmo::JsonReader& reader, const char* key, std::vector<Location::Range>& out) {
  // A missing list is not an error: the result is the reader's own state, so a failure met earlier
  // still gives false.
  const nlohmann::json* ranges = reader.array(key);
  if (!ranges) return reader.ok();
  for (const auto& item : *ranges) {
    velmo::JsonReader range(item);
    const auto offset = range.optionalInt32("Offset");
    const auto length = range.optionalInt32("Length");
    // One bad item fails the whole list and marks the key on the outer reader; ranges already
    // appended to out stay there, which is why the caller passes fresh vectors.
    if (!range.ok() || !offset || !length || *offset < 0 || *length < 0) {
      reader.fail(key);
      return false;
    }
    // Both values were checked to be non-negative, so the casts cannot wrap.
    out.push_back(Location::Range{static_cast<std::size_t>(*offset), static_cast<std::size_t>(*length)});
  }
  return true;
}

// An index below zero or past the end, such as 2 for a list of two, gives {kNotFound, 0} instead
// of reading out of range.
Location::Range rangeAt(const std::vector<Location::Range>& ranges, std::int64_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= ranges.size()) return Location::Range{Location::kNotFound, 0};
  return ranges[static_cast<std::size_t>(index)];
}

// An absent text binds the default DVSqlValue, as a missing id does below.
kit::DVSqlValue textValue(const std::optional<std::string>& text) { return text ? kit::DVSqlValue(*text) : kit::DVSqlValue(); }

}  // namespace

Location::Ptr Location::locationForCurrentLocation() {
  auto location = std::make_shared<Location>();
  // Only this suggestion uses coordinates; its coordinate stays (0, 0), which
  // isValidCurrentLocation rejects, until a locating attempt sets one.
  location->isUsingCoordinates_ = true;
  location->label_ = kit::DVLocalization::sharedLocalization().localizedTextForKey("search.currentlocation");
  return location;
}

// Splits at the first comma. "46.95,7.44" gives the coordinate; "46.95,7.44,5" fails because
// "7.44,5" is not one number; "91,0" fails the range check.
std::optional<Coordinate> Location::parseCoordinate(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto latitude = parseNumber(text.substr(0, comma));
  const auto longitude = parseNumber(text.substr(comma + 1));
  if (!latitude || !longitude) return std::nullopt;
  if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
  return Coordinate{*latitude, *longitude};
}

// The members are set only after the reader and both range lists have succeeded, so a failed reply
// leaves the suggestion as it was.
bool Location::fromDictionary(const nlohmann::json& dictionary) {
  velmo::JsonReader reader(dictionary);
  const std::int32_t id = reader.int32("ID");
  auto label = reader.text("Label");
  auto hint = reader.text("Hint");
  auto type = reader.text("Type");
  std::vector<Range> labelMatches, hintMatches;
  if (!reader.ok() || !readRanges(reader, "LabelMatches", labelMatches) ||
      !readRanges(reader, "HintMatches", hintMatches)) {
    return false;
  }
  setId(id);
  label_ = std::move(label);
  hint_ = std::move(hint);
  type_ = std::move(type);
  // Ranges are appended to those already held, not put in their place.
  labelMatches_.insert(labelMatches_.end(), labelMatches.begin(), labelMatches.end());
  hintMatches_.insert(hintMatches_.end(), hintMatches.begin(), hintMatches.end());
  return true;
}

std::optional<std::string> Location::hint() const { return hint_; }
void Location::setHint(std::optional<std::string> value) { hint_ = std::move(value); }
std::optional<std::string> Location::label() const { return label_; }
void Location::setLabel(std::optional<std::string> value) { label_ = std::move(value); }
std::optional<std::string> Location::type() const { return type_; }
void Location::setType(std::optional<std::string> value) { type_ = std::move(value); }
std::optional<kit::DVDate> Location::lastModifiedDate() const { return lastModifiedDate_; }
void Location::setLastModifiedDate(std::optional<kit::DVDate> value) { lastModifiedDate_ = value; }
Coordinate Location::coordinate() const { return coordinate_; }
void Location::setCoordinate(Coordinate value) { coordinate_ = value; }
bool Location::isUsingCoordinates() const { return isUsingCoordinates_; }

std::size_t Location::labelMatchesCount() const { return labelMatches_.size(); }
std::size_t Location::hintMatchesCount() const { return hintMatches_.size(); }
Location::Range Location::labelMatchAtIndex(std::int64_t index) const { return rangeAt(labelMatches_, index); }
Location::Range Location::hintMatchAtIndex(std::int64_t index) const { return rangeAt(hintMatches_, index); }
void Location::addLabelMatch(Range range) { labelMatches_.push_back(range); }
void Location::addHintMatch(Range range) { hintMatches_.push_back(range); }

// The checks run in order: the flag, finite values, the globe's ranges, then not exactly (0, 0).
// (46.95, 7.44) passes; (0, 0) and (95, 7) do not.
bool Location::isValidCurrentLocation() const {
  const auto [latitude, longitude] = coordinate_;
  if (!isUsingCoordinates_ || !std::isfinite(latitude) || !std::isfinite(longitude)) return false;
  if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) return false;
  return !(latitude == 0 && longitude == 0);
}

// The named placeholders must match the keys of parametersForInsertOrUpdate.
std::string Location::sqlFormatStringForInsert() { return "(id, hint, label, type) VALUES (:id, :hint, :label, :type)"; }

// The four placeholders take argumentsForUpdate's values in this order.
std::string Location::sqlFormatStringForUpdate() { return "hint = ?, label = ?, type = ? WHERE id = ?"; }

// Only id, hint, label and type are stored, so a loaded suggestion has no match ranges, a (0, 0)
// coordinate and isUsingCoordinates false.
Location::Ptr Location::instanceFromResultSet(kit::DVResultSet& row) {
  auto location = std::make_shared<Location>();
  location->setId(row.intForColumn("id"));
  location->setIsFromDb(true);
  location->hint_ = row.stringForColumn("hint");
  location->label_ = row.stringForColumn("label");
  location->type_ = row.stringForColumn("type");
  return location;
}

kit::DVSqlParameters Location::parametersForInsertOrUpdate() const {
  // A new suggestion without an id gets one from the database.
  return {{"id", id() == 0 ? kit::DVSqlValue() : kit::DVSqlValue(id())}, {"hint", textValue(hint_)}, {"label", textValue(label_)}, {"type", textValue(type_)}};
}

// Same order as sqlFormatStringForUpdate: the three texts, then the id for the WHERE clause.
kit::DVSqlArguments Location::argumentsForUpdate() const {
  return {textValue(hint_), textValue(label_), textValue(type_), kit::DVSqlValue(id())};
}

}  // namespace app
