#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/formatters/DVFormatters.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace app {

// A position in degrees.
struct Coordinate {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// A location suggestion (table "Locations" of the user database): a label and hint with the character
// ranges that matched the user's input, or the device's own position. Main thread.
class Location : public VLBaseUserDataEntity<Location> {
 public:
  using Ptr = std::shared_ptr<Location>;

  // A range in UTF-16 code units; a missing range has location kNotFound and length 0.
  struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  static constexpr std::size_t kNotFound = 2147483647;

  Location() = default;
  // The suggestion standing for the current position, labelled with the localized "search.currentlocation".
  static Ptr locationForCurrentLocation();

  // "latitude,longitude": exactly two decimal numbers within the ranges of the globe; null otherwise.
  static std::optional<Coordinate> parseCoordinate(std::string_view text);

  // Fills label, hint, type, id and the match ranges from a suggestion of a server reply. False, with
  // the suggestion unchanged, when the reply is not an object or a value has the wrong type.
  bool fromDictionary(const nlohmann::json& dictionary);

  std::optional<std::string> hint() const;
  void setHint(std::optional<std::string> value);
  std::optional<std::string> label() const;
  void setLabel(std::optional<std::string> value);
  std::optional<std::string> type() const;
  void setType(std::optional<std::string> value);
  std::optional<kit::DVDate> lastModifiedDate() const;
  void setLastModifiedDate(std::optional<kit::DVDate> value);
  Coordinate coordinate() const;
  void setCoordinate(Coordinate value);
  bool isUsingCoordinates() const;

  std::size_t labelMatchesCount() const;
  std::size_t hintMatchesCount() const;
  Range labelMatchAtIndex(std::int64_t index) const;
  Range hintMatchAtIndex(std::int64_t index) const;
  void addLabelMatch(Range range);
  void addHintMatch(Range range);

  // The current-position suggestion holds a real fix: coordinates on the globe, anywhere, other than the
  // (0, 0) that stands for "no fix".
  bool isValidCurrentLocation() const;

  // Entity protocol.
  static std::string tableName() { return "Locations"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const override;
  kit::DVSqlArguments argumentsForUpdate() const override;

 private:
  std::optional<std::string> hint_, label_, type_;
  std::optional<kit::DVDate> lastModifiedDate_;
  Coordinate coordinate_;
  bool isUsingCoordinates_ = false;
  std::vector<Range> labelMatches_, hintMatches_;
};

}  // namespace app
