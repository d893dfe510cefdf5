/*
 * Holds one attribute value of an advert: its ids, the chosen entry and the typed text, number or
 * date, kept in a Fields struct under the base class's fields mutex. The related attribute and
 * entry records are cached lazily under a separate objectsMutex_. Values arrive through
 * deserialize from the reply JSON and are persisted through the base entity's insert or update
 * with the columns table. Going out, requestValue turns the fields into text by attribute type,
 * requestPair adds master-data checks, and requestAttributes merges the pairs of one advert into
 * the save body. The static database helpers load an advert's rows through the shared cache and
 * delete them.
 */
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"

namespace velmo {

// The fields are set without the mutex because the object is not yet shared with any other thread.
VLAdvertDetailAttribute::Ptr VLAdvertDetailAttribute::initWithAdvertDetailId(std::int32_t advertDetailId,
                                                                            std::int32_t attributeId) {
  auto value = create();
  value->fields_.advertDetailId = advertDetailId;
  value->fields_.attributeId = attributeId;
  return value;
}

VLAdvertDetailAttribute::Ptr VLAdvertDetailAttribute::unreadable(std::int32_t advertDetailId,
                                                                 std::int32_t attributeId) {
  auto value = initWithAdvertDetailId(advertDetailId, attributeId);
  value->fields_.attributeEntryId = kUnreadableEntryId;
  return value;
}

// This returns a copy taken under the lock, so callers work on a consistent snapshot even while
// another thread edits the record.
VLAdvertDetailAttribute::Fields VLAdvertDetailAttribute::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLAdvertDetailAttribute::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

// Every generated setter takes the same fieldsMutex() as fields() and setFields, so a single field
// write never interleaves with a whole-struct copy.
#define VL_VALUE_SETTER(type, setter, name)          \
  void VLAdvertDetailAttribute::setter(type value) { \
    std::lock_guard lock(fieldsMutex());             \
    fields_.name = std::move(value);                 \
  }
VL_VALUE_SETTER(std::int32_t, setAdvertDetailId, advertDetailId)
VL_VALUE_SETTER(std::int32_t, setAttributeId, attributeId)
VL_VALUE_SETTER(std::int32_t, setAttributeEntryId, attributeEntryId)
VL_VALUE_SETTER(std::optional<std::string>, setInputText, inputText)
VL_VALUE_SETTER(std::optional<double>, setInputNumber, inputNumber)
VL_VALUE_SETTER(std::optional<kit::DVDate>, setInputDate, inputDate)
#undef VL_VALUE_SETTER

std::shared_ptr<VLAttribute> VLAdvertDetailAttribute::attribute() {
  {
    // This is only a fast path; the lock is released before the lookup so that getById never runs
    // while objectsMutex_ is held.
    std::lock_guard lock(objectsMutex_);
    if (attribute_) return attribute_;
  }
  // attributeId() takes the fields mutex, and here objectsMutex_ is not held, so the two locks are
  // never nested.
  auto loaded = VLAttribute::getById(attributeId());
  std::lock_guard lock(objectsMutex_);
  // If another thread stored a record while this one was loading, the earlier record wins and the
  // loaded one is dropped.
  if (!attribute_) attribute_ = std::move(loaded);
  return attribute_;
}

void VLAdvertDetailAttribute::setAttribute(std::shared_ptr<VLAttribute> attribute) {
  std::lock_guard lock(objectsMutex_);
  attribute_ = std::move(attribute);
}

std::shared_ptr<VLAttributeEntry> VLAdvertDetailAttribute::attributeEntry() {
  {
    std::lock_guard lock(objectsMutex_);
    if (attributeEntry_) return attributeEntry_;
  }
  const std::int32_t entryId = attributeEntryId();
  // Ids 0 and kUnreadableEntryId (-1) name no entry, so they are not looked up and the cache stays
  // null.
  auto loaded = entryId > 0 ? VLAttributeEntry::getById(entryId) : nullptr;
  std::lock_guard lock(objectsMutex_);
  if (!attributeEntry_) attributeEntry_ = std::move(loaded);
  return attributeEntry_;
}

void VLAdvertDetailAttribute::setAttributeEntry(std::shared_ptr<VLAttributeEntry> entry) {
  std::lock_guard lock(objectsMutex_);
  attributeEntry_ = std::move(entry);
}

std::shared_ptr<VLAttributeEntry> VLAdvertDetailAttribute::ownEntry() {
  const Fields f = fields();
  // This covers both 0 and the unreadable marker.
  if (f.attributeEntryId <= 0) return nullptr;
  auto entry = attributeEntry();
  // The record handed over may be another id's (the ids changed since): the id decides.
  if (!entry || entry->id() != f.attributeEntryId) entry = VLAttributeEntry::getById(f.attributeEntryId);
  // An entry is accepted only when it has the same id and the same attribute. For example, if
  // entry 3201 belongs to attribute 40 but this value's attribute is 41, the result is null.
  return entry && entry->attributeId() == f.attributeId ? entry : nullptr;
}

// Pages seldom carry attribute values: they are read as the library's value, by the one reader of them.
bool VLAdvertDetailAttribute::deserialize(const platform::FlatJsonValue& object) {
  return deserialize(platform::toLibraryJson(object));
}

bool VLAdvertDetailAttribute::deserialize(const nlohmann::json& object) {
  JsonReader reader(object);
  const std::int32_t rowId = reader.int32("Id");
  // Reading starts from the current fields so that advertDetailId, which the object does not
  // carry, survives the read.
  Fields read = fields();
  read.attributeEntryId = reader.int32("AttributeEntryId");
  read.attributeId = reader.int32("AttributeId");
  // A key missing from the reply clears any earlier date instead of keeping it.
  read.inputDate.reset();
  if (reader.has("InputDate")) {
    const auto written = reader.text("InputDate");
    read.inputDate = AdvertRowCoding::parseApiDay(written);
    // An empty text is no day; any other text that names none is a day this client cannot read.
    if (!read.inputDate && written && !written->empty()) reader.fail("InputDate");
  }
  read.inputNumber = reader.optionalNumber("InputNumber");
  read.inputText = reader.text("InputText");
  // Any failed read leaves both the id and the fields untouched, because nothing is committed
  // before this check.
  if (!reader.ok()) return false;
  setId(rowId);
  setFields(std::move(read));
  return true;
}

bool VLAdvertDetailAttribute::deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db) {
  // When the read fails, nothing is written to the database.
  if (!deserialize(object)) return false;
  return insertOrUpdateInDb(db);
}

std::optional<std::string> VLAdvertDetailAttribute::requestValue(std::int32_t attributeType, const Fields& f) {
  if (f.attributeEntryId == kUnreadableEntryId) return std::nullopt;
  switch (attributeType) {
    case VLAttributeTypeSelectSingle:
    case VLAttributeTypeSelectMulti:
    case VLAttributeTypeSelectMultiSearchSingle:
    case VLAttributeTypeCheckmark:
    case VLAttributeTypeSelectSingleExt:
    case VLAttributeTypeSelectSingleSearchMulti:
      // Without its entry there is nothing to send: an id 0 would be a value the advert never held.
      if (f.attributeEntryId <= 0) return std::nullopt;
      return std::to_string(f.attributeEntryId);
    case VLAttributeTypeText:
      return f.inputText;
    case 5:
      // Chosen from the attribute's entries, the text is the entry's id; a value that came back with its
      // entry alone, or beside an empty text, still names that entry.
      if (f.inputText && (!f.inputText->empty() || f.attributeEntryId == 0)) return f.inputText;
      if (f.attributeEntryId != 0) return std::to_string(f.attributeEntryId);
      return std::nullopt;
    case VLAttributeTypeInteger: {
      // No number is no value: 0 would be one the advert never held.
      if (!f.inputNumber) return std::nullopt;
      // Truncation is toward zero, so 12.9 becomes "12" and -3.7 becomes "-3".
      const double truncated = std::trunc(*f.inputNumber);
      if (!std::isfinite(truncated)) return std::nullopt;
      constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
      const double clamped = std::max(-kMax, std::min(kMax, truncated));
      return std::to_string(static_cast<std::int64_t>(clamped));
    }
    case VLAttributeTypeDecimal:
      // fmt writes "." whatever the process locale, unlike printf's "%f".
      if (!f.inputNumber || !std::isfinite(*f.inputNumber)) return std::nullopt;
      // For example, 2.5 becomes "2.500000".
      return fmt::format("{:.6f}", *f.inputNumber);
    case VLAttributeTypeDate:
      if (!f.inputDate) return std::nullopt;
      return AdvertRowCoding::formatApiDate(*f.inputDate);
    default:
      return std::nullopt;
  }
}

std::optional<std::pair<std::string, std::string>> VLAdvertDetailAttribute::requestPair() {
  auto definition = attribute();
  if (!definition) return std::nullopt;
  const Fields f = fields();
  auto value = requestValue(definition->type(), f);
  if (!value) return std::nullopt;
  // A value sent as an entry id names one of the attribute's own entries, or it is not sent.
  const bool sentAsText = definition->type() == 5 && f.inputText && (!f.inputText->empty() || f.attributeEntryId == 0);
  const bool sentAsEntry = definition->isSelectType() && !sentAsText;
  if (sentAsEntry && !ownEntry()) return std::nullopt;
  // The key is this value's own attributeId, not the master-data record's id.
  return std::make_pair(std::to_string(f.attributeId), std::move(*value));
}

bool VLAdvertDetailAttribute::holdsNothing(std::int32_t attributeType, const Fields& f) {
  if (f.attributeEntryId == kUnreadableEntryId) return false;
  // An unreadable value never counts as empty, so isLostBySave reports it as lost.
  const bool takesNumber = attributeType == VLAttributeTypeInteger || attributeType == VLAttributeTypeDecimal;
  // A text made on the form carries its attribute's default item as its entry: that alone is no value.
  if (attributeType != VLAttributeTypeText && f.attributeEntryId != 0) return false;
  // A yes/no of older data says yes by a number other than 0; its 0 says no more than a switch left off.
  if (f.inputNumber && (takesNumber || *f.inputNumber != 0)) return false;
  if (f.inputText && !f.inputText->empty()) return false;
  // Traced: a checkmark with entry 0, number 0 and no text or date holds nothing. An integer with
  // number 0 holds a value, because takesNumber is true.
  return !f.inputDate;
}

bool VLAdvertDetailAttribute::holdsNothing() {
  auto definition = attribute();
  // Without the master data every field counts.
  return holdsNothing(definition ? definition->type() : 0, fields());
}

nlohmann::json VLAdvertDetailAttribute::serialize() {
  nlohmann::json object = nlohmann::json::object();
  // When there is no pair, the result is an empty object rather than null.
  if (auto pair = requestPair()) object[pair->first] = pair->second;
  return object;
}

nlohmann::json VLAdvertDetailAttribute::requestAttributes(const std::vector<Ptr>& values) {
  nlohmann::json body = nlohmann::json::object();
  for (const auto& value : values) {
    if (!value) continue;
    auto pair = value->requestPair();
    if (!pair) continue;
    auto definition = value->attribute();
    auto held = body.find(pair->first);
    // For any other type, or when the attribute is not cached or loadable, a later value simply
    // overwrites the earlier one under the same key.
    if (held == body.end() || !definition || definition->type() != VLAttributeTypeSelectMulti) {
      body[pair->first] = std::move(pair->second);
      continue;
    }
    // The entries of a multiple choice travel as one text, their ids joined by "," as a search lists
    // them, so that every entry reaches the back-end; an entry named twice goes once.
    std::string joined = held->get<std::string>();
    bool named = false;
    // The loop walks the comma-separated ids. For "3202,3201" and a new "3202", the first segment
    // runs from 0 to 4, matches, and stops the scan. For "3203", both segments miss and the text
    // becomes "3202,3201,3203".
    for (std::size_t start = 0; start <= joined.size() && !named;) {
      const std::size_t end = std::min(joined.find(',', start), joined.size());
      named = joined.compare(start, end - start, pair->second) == 0;
      start = end + 1;
    }
    if (!named) *held = joined + "," + pair->second;
  }
  return body;
}

std::vector<VLAdvertDetailAttribute::Ptr> VLAdvertDetailAttribute::attributesWithAdvertDetailId(std::int32_t advertDetailId) {
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase(
      [advertDetailId](kit::DVDatabase& db) { return attributesWithAdvertDetailId(advertDetailId, db); });
}

std::vector<VLAdvertDetailAttribute::Ptr> VLAdvertDetailAttribute::attributesWithAdvertDetailId(std::int32_t advertDetailId,
                                                                                              kit::DVDatabase& db) {
  std::vector<Ptr> values;
  auto rows = db.executeQuery("SELECT * FROM VLAdvertDetailAttributes WHERE advertDetailId = ? ORDER BY id",
                              {kit::DVSqlValue(advertDetailId)});
  // A failed query is logged and yields an empty list, the same as an advert with no values.
  if (!rows) {
    platform::log("Last error: " + db.lastErrorMessage());
    return values;
  }
  auto& cache = sharedCache();
  while (rows->next()) {
    // A cached object is returned in preference to the row, so any unsaved in-memory edits win
    // over what the row holds.
    Ptr value = cache.objectForKey(rows->intForColumn("id"));
    if (!value) {
      value = instanceFromResultSet(*rows);
      value->setIsFromDb(true);
    }
    values.push_back(std::move(value));
  }
  return values;
}

bool VLAdvertDetailAttribute::deleteAttributesWithAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db) {
  // The ids are collected before the delete, because afterwards the rows can no longer be found to
  // clear their cache entries. If this select fails, the delete still runs but the cache is left
  // as it was.
  std::vector<std::int32_t> rowIds;
  if (auto rows = db.executeQuery("SELECT id FROM VLAdvertDetailAttributes WHERE advertDetailId = ?",
                                  {kit::DVSqlValue(advertDetailId)})) {
    while (rows->next()) rowIds.push_back(rows->intForColumnIndex(0));
  }
  if (!db.executeUpdate("DELETE FROM VLAdvertDetailAttributes WHERE advertDetailId = ?", {kit::DVSqlValue(advertDetailId)})) {
    platform::log("Last error: " + db.lastErrorMessage());
    return false;
  }
  auto& cache = sharedCache();
  for (auto rowId : rowIds) {
    // Cached objects held elsewhere are marked as no longer from the database before they leave
    // the cache.
    if (auto cached = cache.objectForKey(rowId)) cached->setIsFromDb(false);
    cache.removeObjectForKey(rowId);
  }
  return true;
}

std::string VLAdvertDetailAttribute::description() const {
  const Fields f = fields();
  // Missing optional values print as "(null)", and the date uses the same API format as the
  // request body.
  return "\n\nVLAdvertDetailAttribute\n\tid: " + std::to_string(id()) +
         "\n\tadvertDetailId: " + std::to_string(f.advertDetailId) + "\n\tattributeId: " + std::to_string(f.attributeId) +
         "\n\tattributeEntryId: " + std::to_string(f.attributeEntryId) +
         "\n\tinputText: " + f.inputText.value_or("(null)") +
         "\n\tinputNumber: " + (f.inputNumber ? fmt::format("{}", *f.inputNumber) : std::string("(null)")) +
         "\n\tinputDate: " + (f.inputDate ? AdvertRowCoding::formatApiDate(*f.inputDate) : std::string("(null)"));
}

const kit::DVColumns<VLAdvertDetailAttribute::Fields>& VLAdvertDetailAttribute::columns() {
  // The table is built once on first call; C++ initialises function-local statics exactly once,
  // even across threads.
  static const kit::DVColumns<Fields> columns{
      {"advertDetailId", &Fields::advertDetailId},
      {"attributeEntryId", &Fields::attributeEntryId},
      {"attributeId", &Fields::attributeId},
      {"inputDate", &Fields::inputDate},
      {"inputNumber", &Fields::inputNumber},
      {"inputText", &Fields::inputText},
  };
  return columns;
}

}  // namespace velmo
