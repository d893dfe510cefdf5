/*
 * Stores the bounds of a numeric attribute in the VLNumericRanges table and reads them from
 * database rows and from the back end's JSON. The two SQL fragments pair with
 * parametersForInsertOrUpdate, which gives named values, and argumentsForUpdate, which gives
 * positional values with the id last. The serializers, description and every accessor take the
 * fields mutex, so a row is built from one consistent set of values. deserializeNumericRange
 * reuses the record already known for the id when there is one, otherwise makes a new one, and
 * then saves it.
 */
#include "velmo/models/masterdata/VLNumericRange.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"

namespace velmo {

std::string VLNumericRange::sqlFormatStringForInsert() {
  return "(id, isDescending, isDynamic, isInteger, maxValue, minValue, stepValue, stringFormat) VALUES (:id, "
         ":isDescending, :isDynamic, :isInteger, :maxValue, :minValue, :stepValue, :stringFormat)";
}

std::string VLNumericRange::sqlFormatStringForUpdate() {
  return "isDescending = ?, isDynamic = ?, isInteger = ?, maxValue = ?, minValue = ?, stepValue = ?, stringFormat = ? "
         "WHERE id = ?";
}

// The new object is not yet shared with anyone, so its fields are written without taking the
// mutex.
VLNumericRange::Ptr VLNumericRange::instanceFromResultSet(kit::DVResultSet& row) {
  auto range = std::make_shared<VLNumericRange>();
  range->setId(row.intForColumn("id"));
  range->isDescending_ = row.boolForColumn("isDescending");
  range->isDynamic_ = row.boolForColumn("isDynamic");
  range->isInteger_ = row.boolForColumn("isInteger");
  range->maxValue_ = row.doubleForColumn("maxValue");
  range->minValue_ = row.doubleForColumn("minValue");
  range->stepValue_ = row.doubleForColumn("stepValue");
  range->stringFormat_ = row.stringForColumn("stringFormat");
  return range;
}

kit::DVSqlParameters VLNumericRange::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {{"id", id()},
          {"isDescending", isDescending_},
          {"isDynamic", isDynamic_},
          {"isInteger", isInteger_},
          {"maxValue", maxValue_},
          {"minValue", minValue_},
          {"stepValue", stepValue_},
          {"stringFormat", stringFormat_}};
}

kit::DVSqlArguments VLNumericRange::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // The order must follow the placeholders of sqlFormatStringForUpdate, with the id last for its
  // WHERE clause.
  return {isDescending_, isDynamic_, isInteger_, maxValue_, minValue_, stepValue_, stringFormat_, id()};
}

std::string VLNumericRange::description() const {
  std::lock_guard lock(fieldsMutex());
  // Flags print as 0 or 1 and numbers in fixed notation with six decimals, so a minValue of 2.5
  // prints as 2.500000; a missing format prints as (null).
  return fmt::format(
      "\n\nVLNumericRange\n\tid: {}\n\tisDescending: {}\n\tisDynamic: {}\n\tisInteger: {}\n\tminValue: "
      "{:f}\n\tmaxValue: {:f}\n\tstepValue: {:f}\n\tstringFormat: {}",
      id(), int(isDescending_), int(isDynamic_), int(isInteger_), minValue_, maxValue_, stepValue_,
      stringFormat_ ? *stringFormat_ : "(null)");
}

bool VLNumericRange::deserializeNumericRange(std::int32_t /*status*/, kit::DVDatabase& db, const nlohmann::json& data,
                                             std::vector<std::int32_t>* touchedIds) {
  JsonReader reader(data);
  const std::int32_t id = reader.int32("Id");
  const bool descending = reader.boolean("IsDescending");
  const bool dynamic = reader.boolean("IsDynamic");
  const bool integer = reader.boolean("IsInteger");
  const double maxValue = reader.number("MaxValue");
  const double minValue = reader.number("MinValue");
  const double stepValue = reader.number("StepValue");
  auto format = reader.text("StringFormat");
  // Every field is read before this single check, so a value of the wrong type in any field leaves
  // the stored range untouched and returns false.
  if (!reader.ok()) return false;
  // A record found for the id is changed in place, so anyone holding that object sees the new
  // values; only when none is found is a fresh object made.
  Ptr range = getById(id, db);
  if (!range) range = std::make_shared<VLNumericRange>();
  range->setId(id);
  // The id is recorded before the save, so it is listed even when the save below fails.
  if (touchedIds) touchedIds->push_back(id);
  {
    // All seven fields change under one lock, so the serializers and description, which copy under
    // the same lock, see either all old values or all new ones.
    std::lock_guard lock(range->fieldsMutex());
    range->isDescending_ = descending;
    range->isDynamic_ = dynamic;
    range->isInteger_ = integer;
    range->maxValue_ = maxValue;
    range->minValue_ = minValue;
    range->stepValue_ = stepValue;
    range->stringFormat_ = std::move(format);
  }
  // A range that cannot be stored must not pass for a stored one: the attribute reader rolls back.
  return range->insertOrUpdateInDb(db);
}

// Each accessor below holds the fields mutex only for its single read or write.
bool VLNumericRange::isDescending() const {
  std::lock_guard lock(fieldsMutex());
  return isDescending_;
}
void VLNumericRange::setIsDescending(bool value) {
  std::lock_guard lock(fieldsMutex());
  isDescending_ = value;
}
bool VLNumericRange::isDynamic() const {
  std::lock_guard lock(fieldsMutex());
  return isDynamic_;
}
void VLNumericRange::setIsDynamic(bool value) {
  std::lock_guard lock(fieldsMutex());
  isDynamic_ = value;
}
bool VLNumericRange::isInteger() const {
  std::lock_guard lock(fieldsMutex());
  return isInteger_;
}
void VLNumericRange::setIsInteger(bool value) {
  std::lock_guard lock(fieldsMutex());
  isInteger_ = value;
}
double VLNumericRange::maxValue() const {
  std::lock_guard lock(fieldsMutex());
  return maxValue_;
}
void VLNumericRange::setMaxValue(double value) {
  std::lock_guard lock(fieldsMutex());
  maxValue_ = value;
}
double VLNumericRange::minValue() const {
  std::lock_guard lock(fieldsMutex());
  return minValue_;
}
void VLNumericRange::setMinValue(double value) {
  std::lock_guard lock(fieldsMutex());
  minValue_ = value;
}
double VLNumericRange::stepValue() const {
  std::lock_guard lock(fieldsMutex());
  return stepValue_;
}
void VLNumericRange::setStepValue(double value) {
  std::lock_guard lock(fieldsMutex());
  stepValue_ = value;
}
std::optional<std::string> VLNumericRange::stringFormat() const {
  std::lock_guard lock(fieldsMutex());
  return stringFormat_;
}
void VLNumericRange::setStringFormat(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  stringFormat_ = std::move(value);
}

}  // namespace velmo
