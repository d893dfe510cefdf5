/*
 * Holds one attribute search filter in four optional collections guarded by fieldsMutex():
 * AND-selected entry ids per attribute, OR-selected entry ids per attribute, free texts keyed by
 * an attribute's default select item id, and numeric ranges. The selection setters choose the list
 * by the attribute's type. Deselecting an AND entry also removes selections that hang under it
 * through child attributes. The filter is written to the query keys "aidl", "atxl", "amid" and
 * "aral", read back by fromString(), rendered as a JSON dictionary, and stored as four JSON blobs
 * in one database row. Most methods copy the collections under the lock and do master-data lookups
 * outside it.
 */
#include "velmo/models/search/VLAttributeSearchParameters.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <nlohmann/json.hpp>

#include "kit/url/DVUrlHelper.h"
#include "platform/SafeJson.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/search/VLSearchMasterData.h"
#include "velmo/models/search/VLSearchQueryCoding.h"

namespace velmo {

using nlohmann::json;

namespace {

// Linear search over the (attribute id, ids) pairs. Null when the collection is absent or has no
// list for the key.
std::vector<std::int32_t>* listFor(std::optional<VLAttributeIdLists>& lists, std::int32_t key) {
  if (!lists) return nullptr;
  for (auto& [attributeId, ids] : *lists) {
    if (attributeId == key) return &ids;
  }
  return nullptr;
}

const std::vector<std::int32_t>* listFor(const std::optional<VLAttributeIdLists>& lists, std::int32_t key) {
  if (!lists) return nullptr;
  for (const auto& [attributeId, ids] : *lists) {
    if (attributeId == key) return &ids;
  }
  return nullptr;
}

// Creates the collection and then an empty list at its end as needed. The returned reference stays
// valid only until the next pair is added.
std::vector<std::int32_t>& listCreating(std::optional<VLAttributeIdLists>& lists, std::int32_t key) {
  if (!lists) lists.emplace();
  if (auto* found = listFor(lists, key)) return *found;
  lists->emplace_back(key, std::vector<std::int32_t>{});
  return lists->back().second;
}

// Keeps the selection order and refuses duplicates.
void appendUnique(std::vector<std::int32_t>& ids, std::int32_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void eraseId(std::vector<std::int32_t>& ids, std::int32_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// Flattens in stored order, dropping the attribute grouping. For example, [(7, [1, 2]), (9, [5])]
// gives [1, 2, 5].
std::vector<std::int32_t> allIds(const VLAttributeIdLists& lists) {
  std::vector<std::int32_t> ids;
  for (const auto& [attributeId, list] : lists) ids.insert(ids.end(), list.begin(), list.end());
  return ids;
}

// Ids whose entry is no longer in master data are dropped silently.
std::vector<std::shared_ptr<VLAttributeEntry>> loadEntries(const std::vector<std::int32_t>& ids) {
  std::vector<std::shared_ptr<VLAttributeEntry>> entries;
  for (std::int32_t id : ids) {
    if (auto entry = detail::entryById(id)) entries.push_back(std::move(entry));
  }
  return entries;
}

kit::DVBlob toBlob(const json& value) {
  const std::string text = platform::dumpJson(value);
  return kit::DVBlob(text.begin(), text.end());
}

std::optional<json> fromBlob(const std::optional<kit::DVBlob>& blob) {
  if (!blob) return std::nullopt;
  json parsed =
      platform::parseJson(std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
  // A missing blob, unparsable text, or JSON null each read as "nothing stored".
  if (parsed.is_discarded() || parsed.is_null()) return std::nullopt;
  return parsed;
}

std::optional<std::int32_t> int32Of(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // Rejects non-integers and values outside int32. For example, 3000000000 gives nullopt instead
  // of wrapping.
  const auto wide = value.get<std::int64_t>();
  if (wide < INT32_MIN || wide > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(wide);
}

}  // namespace

// ---- collections ----

std::optional<VLAttributeIdLists> VLAttributeSearchParameters::attributeIds() const {
  // Accessors return and take whole copies under the lock, so a caller never holds a reference
  // into shared state.
  std::lock_guard lock(fieldsMutex());
  return attributeIds_;
}
void VLAttributeSearchParameters::setAttributeIds(std::optional<VLAttributeIdLists> value) {
  std::lock_guard lock(fieldsMutex());
  attributeIds_ = std::move(value);
}
std::optional<VLAttributeIdLists> VLAttributeSearchParameters::attributeOrIds() const {
  std::lock_guard lock(fieldsMutex());
  return attributeOrIds_;
}
void VLAttributeSearchParameters::setAttributeOrIds(std::optional<VLAttributeIdLists> value) {
  std::lock_guard lock(fieldsMutex());
  attributeOrIds_ = std::move(value);
}
std::optional<VLAttributeTexts> VLAttributeSearchParameters::attributeTexts() const {
  std::lock_guard lock(fieldsMutex());
  return attributeTexts_;
}
void VLAttributeSearchParameters::setAttributeTexts(std::optional<VLAttributeTexts> value) {
  std::lock_guard lock(fieldsMutex());
  attributeTexts_ = std::move(value);
}
std::optional<VLAttributeRanges> VLAttributeSearchParameters::attributeRanges() const {
  std::lock_guard lock(fieldsMutex());
  return attributeRanges_;
}
void VLAttributeSearchParameters::setAttributeRanges(std::optional<VLAttributeRanges> value) {
  std::lock_guard lock(fieldsMutex());
  attributeRanges_ = std::move(value);
}

// ---- selections ----

void VLAttributeSearchParameters::setAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry, bool selected) {
  if (!entry) return;
  const auto attribute = detail::attributeOfEntry(entry);
  // Entries with no attribute, and attributes that are not select types, are ignored.
  if (!attribute) return;
  const auto type = detail::attributeInfo(*attribute).type;
  if (!isSelectType(type)) return;
  // Only this type goes to the OR lists, and every other select type to the AND lists.
  // isAttributeEntrySelected() must use the same rule.
  if (type == VLAttributeTypeSelectSingleSearchMulti) {
    setOrAttributeEntry(entry, selected);
  } else {
    setAndAttributeEntry(entry, selected);
  }
}

void VLAttributeSearchParameters::setAndAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry,
                                                       bool selected) {
  if (!entry) return;
  const auto info = detail::entryInfo(*entry);
  if (selected) {
    const auto attribute = detail::attributeOfEntry(entry);
    const bool single = attribute && isSingleSelectionForSearch(detail::attributeInfo(*attribute).type);
    // For example, if attribute 7 holds [11] and 12 is selected, 11 is removed with whatever
    // depends on it, then 12 is appended. Selecting 11 again finds no others, and its dependents
    // stay.
    if (single) {
      // A single choice replaces the others (and what depends on them); choosing the held entry again
      // keeps its dependent selections.
      std::vector<std::int32_t> others;
      {
        std::lock_guard lock(fieldsMutex());
        if (const auto* list = listFor(attributeIds_, info.attributeId)) {
          for (std::int32_t id : *list) {
            if (id != info.id) others.push_back(id);
          }
        }
      }
      // Called after the lock is released, because removeAndEntryIds() takes the lock itself.
      if (!others.empty()) removeAndEntryIds(others);
    }
    std::lock_guard lock(fieldsMutex());
    appendUnique(listCreating(attributeIds_, info.attributeId), info.id);
    return;
  }
  {
    std::lock_guard lock(fieldsMutex());
    // Deselecting in an attribute with no list changes nothing and starts no dependency walk.
    if (!listFor(attributeIds_, info.attributeId)) return;
  }
  removeAndEntryIds({info.id});
}

void VLAttributeSearchParameters::setOrAttributeEntry(const std::shared_ptr<VLAttributeEntry>& entry, bool selected) {
  if (!entry) return;
  const auto info = detail::entryInfo(*entry);
  std::lock_guard lock(fieldsMutex());
  if (selected) {
    appendUnique(listCreating(attributeOrIds_, info.attributeId), info.id);
  } else if (auto* list = listFor(attributeOrIds_, info.attributeId)) {
    // Erasing leaves the list in place even when it is emptied. addToSearchParameters() then
    // writes it as "<attribute>_".
    eraseId(*list, info.id);
  }
}

void VLAttributeSearchParameters::removeAndEntryIds(const std::vector<std::int32_t>& entryIds) {
  std::optional<VLAttributeIdLists> snapshot;
  {
    std::lock_guard lock(fieldsMutex());
    // Works on a copy, so the master-data walk below runs without the lock.
    snapshot = attributeIds_;
  }
  if (!snapshot) return;

  // Walk the entries and, through the dependent attributes, the selections that stand under them.
  // Master data could hold a cycle of parents; each entry is visited once.
  std::vector<std::pair<std::int32_t, std::int32_t>> removals;  // attribute id (0 = unknown), entry id
  std::unordered_set<std::int32_t> visited;
  // Used as a stack and filled in reverse, so the given ids are handled in their own order first.
  std::vector<std::int32_t> pending(entryIds.rbegin(), entryIds.rend());
  while (!pending.empty()) {
    const std::int32_t entryId = pending.back();
    pending.pop_back();
    if (!visited.insert(entryId).second) continue;
    const auto entry = detail::entryById(entryId);
    if (!entry) {
      // The entry's attribute is unknown, so 0 marks it for removal from every list below.
      removals.emplace_back(0, entryId);
      continue;
    }
    const auto info = detail::entryInfo(*entry);
    removals.emplace_back(info.attributeId, entryId);
    // A selected entry of a child attribute falls only when its parentId is this entry. For
    // example, removing make 5 also removes a selected model 50 whose parent is 5, and then that
    // model's own dependents.
    for (std::int32_t childAttributeId : detail::childAttributeIds(info.attributeId)) {
      const auto* selected = listFor(snapshot, childAttributeId);
      if (!selected) continue;
      for (std::int32_t childEntryId : *selected) {
        const auto childEntry = detail::entryById(childEntryId);
        if (childEntry && detail::entryInfo(*childEntry).parentId == entryId) pending.push_back(childEntryId);
      }
    }
  }

  // Removals are applied to the current lists, not to the snapshot.
  std::lock_guard lock(fieldsMutex());
  if (!attributeIds_) return;
  for (const auto& [attributeId, entryId] : removals) {
    if (attributeId != 0) {
      if (auto* list = listFor(attributeIds_, attributeId)) eraseId(*list, entryId);
    } else {
      // Entry ids are unique across attributes: an id without its row can only sit in one list.
      for (auto& [key, list] : *attributeIds_) eraseId(list, entryId);
    }
  }
}

std::optional<std::vector<std::shared_ptr<VLAttributeEntry>>>
VLAttributeSearchParameters::selectedAttributeEntriesForAttribute(const std::shared_ptr<VLAttribute>& attribute) const {
  // nullopt for a null or non-select attribute, which tells a caller apart from "select type,
  // nothing chosen" (an empty vector).
  if (!attribute) return std::nullopt;
  const auto type = detail::attributeInfo(*attribute).type;
  if (!isSelectType(type)) return std::nullopt;
  if (type == VLAttributeTypeSelectSingleSearchMulti) return selectedOrAttributeEntriesForAttribute(attribute);
  return selectedAndAttributeEntriesForAttribute(attribute);
}

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttributeSearchParameters::selectedAndAttributeEntriesForAttribute(
    const std::shared_ptr<VLAttribute>& attribute) const {
  if (!attribute) return {};
  std::vector<std::int32_t> ids;
  {
    std::lock_guard lock(fieldsMutex());
    // Ids are copied under the lock, and the entries are loaded after it is released.
    if (const auto* list = listFor(attributeIds_, detail::attributeInfo(*attribute).id)) ids = *list;
  }
  return loadEntries(ids);
}

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttributeSearchParameters::selectedOrAttributeEntriesForAttribute(
    const std::shared_ptr<VLAttribute>& attribute) const {
  if (!attribute) return {};
  std::vector<std::int32_t> ids;
  {
    std::lock_guard lock(fieldsMutex());
    if (const auto* list = listFor(attributeOrIds_, detail::attributeInfo(*attribute).id)) ids = *list;
  }
  return loadEntries(ids);
}

bool VLAttributeSearchParameters::isAttributeEntrySelected(const std::shared_ptr<VLAttributeEntry>& entry) const {
  if (!entry) return false;
  const auto info = detail::entryInfo(*entry);
  const auto attribute = detail::attributeOfEntry(entry);
  // A missing attribute counts as AND, as it does for the setters.
  const bool orList =
      attribute && detail::attributeInfo(*attribute).type == VLAttributeTypeSelectSingleSearchMulti;
  std::lock_guard lock(fieldsMutex());
  const auto* list = listFor(orList ? attributeOrIds_ : attributeIds_, info.attributeId);
  return list && std::find(list->begin(), list->end(), info.id) != list->end();
}

// ---- texts ----

void VLAttributeSearchParameters::attribute(const std::shared_ptr<VLAttribute>& attribute,
                                            const std::optional<std::string>& text) {
  if (!attribute) return;
  // Texts are keyed by the attribute's default select item id, not by the attribute id.
  setTextById(detail::attributeInfo(*attribute).defaultSelectItemId, text);
}

// An existing slot is updated in place. A null text empties the slot but keeps its position. A new
// key is appended only when it has text, so a null text for an unknown key only creates the empty
// collection.
void VLAttributeSearchParameters::setTextById(std::int32_t key, const std::optional<std::string>& text) {
  std::lock_guard lock(fieldsMutex());
  if (!attributeTexts_) attributeTexts_.emplace();
  for (auto& slot : *attributeTexts_) {
    if (slot && slot->id == key) {
      if (text) {
        slot->text = *text;
      } else {
        slot.reset();  // the emptied slot stays in place
      }
      return;
    }
  }
  if (text) attributeTexts_->push_back(VLAttributeTextFilter{key, *text});
}

std::optional<std::string> VLAttributeSearchParameters::selectedTextForAttribute(
    const std::shared_ptr<VLAttribute>& attribute) const {
  if (!attribute) return std::nullopt;
  const auto key = detail::attributeInfo(*attribute).defaultSelectItemId;
  std::lock_guard lock(fieldsMutex());
  if (!attributeTexts_) return std::nullopt;
  for (const auto& slot : *attributeTexts_) {
    if (slot && slot->id == key) return slot->text;
  }
  return std::nullopt;
}

// ---- ranges ----

void VLAttributeSearchParameters::numericRange(const std::shared_ptr<VLNumericRange>& range, const VLRange& value) {
  if (!range) return;
  // Ranges are keyed by the numeric range's own id.
  setRangeById(detail::numericRangeId(*range), value);
}

void VLAttributeSearchParameters::setRangeById(std::int32_t rangeId, const VLRange& value) {
  std::lock_guard lock(fieldsMutex());
  if (!attributeRanges_) attributeRanges_.emplace();
  auto& ranges = *attributeRanges_;
  auto found = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.id == rangeId; });
  if (found != ranges.end()) {
    // Both bounds 0 clears the range. Any other value, negative included, overwrites it.
    if (value.from == 0 && value.to == 0) {
      ranges.erase(found);
    } else {
      found->from = value.from;
      found->to = value.to;
    }
    return;
  }
  // A new range is stored only with a positive bound. For example, {0, 500} is added and a later
  // {0, 0} removes it.
  if (value.from > 0 || value.to > 0) ranges.push_back(VLAttributeRangeFilter{rangeId, value.from, value.to});
}

VLRange VLAttributeSearchParameters::selectedRangeForAttribute(const std::shared_ptr<VLAttribute>& attribute) const {
  VLRange result;
  if (!attribute) {
    // notFound is set only for a null attribute or an absent collection. An unknown range id
    // returns the VLRange as constructed.
    result.notFound = true;
    return result;
  }
  const auto key = detail::attributeInfo(*attribute).numericRangeId;
  std::lock_guard lock(fieldsMutex());
  if (!attributeRanges_) {
    result.notFound = true;
    return result;
  }
  for (const auto& range : *attributeRanges_) {
    if (range.id == key) {
      result.from = range.from;
      result.to = range.to;
      break;
    }
  }
  return result;
}

// ---- whole filter ----

bool VLAttributeSearchParameters::clearAll() {
  {
    std::lock_guard lock(fieldsMutex());
    // Every collection is reset to absent, and the row is saved at once. The result is that save's
    // result.
    attributeIds_.reset();
    attributeOrIds_.reset();
    attributeTexts_.reset();
    attributeRanges_.reset();
  }
  return insertOrUpdate();
}

bool VLAttributeSearchParameters::hasAttributeFilters() const {
  std::lock_guard lock(fieldsMutex());
  // A text collection with only emptied slots still counts as a filter here.
  return (attributeIds_ && !attributeIds_->empty()) || (attributeOrIds_ && !attributeOrIds_->empty()) ||
         (attributeRanges_ && !attributeRanges_->empty()) || (attributeTexts_ && !attributeTexts_->empty());
}

void VLAttributeSearchParameters::addToSearchParameters(kit::DVUrlHelper& helper) const {
  std::optional<VLAttributeIdLists> ids, orIds;
  std::optional<VLAttributeTexts> texts;
  std::optional<VLAttributeRanges> ranges;
  {
    // One snapshot of all four collections, so the query is built from a consistent state.
    std::lock_guard lock(fieldsMutex());
    ids = attributeIds_;
    orIds = attributeOrIds_;
    texts = attributeTexts_;
    ranges = attributeRanges_;
  }
  if (ids && !ids->empty()) {
    std::vector<std::string> items;
    for (std::int32_t id : allIds(*ids)) items.push_back(std::to_string(id));
    // All AND ids, comma-joined without their attributes, for example "11,12,50".
    helper.setValue(detail::join(items, ","), "aidl");
  }
  if (texts && !texts->empty()) {
    std::vector<std::string> items;
    for (const auto& slot : *texts) {
      // "<default select item>_<percent-encoded text>", with emptied slots skipped. If every slot
      // is empty, "atxl" is still set, with an empty value.
      if (slot) items.push_back(std::to_string(slot->id) + "_" + detail::percentEncode(slot->text));
    }
    helper.setValue(detail::join(items, ","), "atxl");
  }
  if (orIds && !orIds->empty()) {
    std::vector<std::string> items;
    for (const auto& [attributeId, list] : *orIds) {
      std::string item = std::to_string(attributeId);
      if (list.empty()) item += "_";
      // For example, attribute 9 with [4, 6] gives "9_4_6", and an emptied list gives "9_".
      for (std::int32_t id : list) item += "_" + std::to_string(id);
      items.push_back(std::move(item));
    }
    helper.setValue(detail::join(items, ","), "amid");
  }
  if (ranges && !ranges->empty()) {
    std::vector<std::string> items;
    for (const auto& range : *ranges) {
      // A bound that is not positive is left empty. For example, {3, 0, 500} gives "3__500".
      items.push_back(std::to_string(range.id) + "_" +
                      (range.from > 0 ? detail::shortestNumberText(range.from) : "") + "_" +
                      (range.to > 0 ? detail::shortestNumberText(range.to) : ""));
    }
    helper.setValue(detail::join(items, ","), "aral");
  }
}

void VLAttributeSearchParameters::fromString(const std::string& key, const std::string& value) {
  // Other keys are ignored. Items that fail to parse are skipped one by one, and the rest still
  // apply.
  const bool known = key == "aidl" || key == "atxl" || key == "amid" || key == "aral";
  if (!known) return;
  for (const std::string& item : detail::split(value, ',')) {
    if (key == "aidl") {
      const auto entryId = detail::parseStrictInt(item);
      if (!entryId) continue;
      // Goes through setAndAttributeEntry(), so for a single-selection attribute the last id in
      // the string is the one kept.
      if (auto entry = detail::entryById(*entryId)) setAndAttributeEntry(entry, true);
    } else if (key == "atxl") {
      // "<default select item>_<encoded text>". A raw "_" can only come from an older writer that did
      // not escape it: the text is then everything after the first "_".
      const auto pieces = detail::split(item, '_');
      if (pieces.size() < 2) continue;
      const auto entryId = detail::parseStrictInt(pieces[0]);
      if (!entryId) continue;
      const auto entry = detail::entryById(*entryId);
      const auto attribute = entry ? detail::attributeOfEntry(entry) : nullptr;
      if (!attribute) continue;
      // For example, "41_red_car" splits into 41, "red" and "car", and the text becomes the
      // decoded "red_car".
      const std::vector<std::string> rest(pieces.begin() + 1, pieces.end());
      // Query strings come from the server too: a text that is not UTF-8 is a bad item, skipped.
      const std::string text = detail::percentDecode(detail::join(rest, "_"));
      if (!platform::isValidUtf8(text)) continue;
      this->attribute(attribute, text);
    } else if (key == "amid") {
      const auto pieces = detail::split(item, '_');
      // The leading attribute id only has to parse. Each entry goes into the OR list of its own
      // attribute.
      if (pieces.size() < 2 || !detail::parseStrictInt(pieces[0])) continue;
      for (size_t i = 1; i < pieces.size(); ++i) {
        const auto entryId = detail::parseStrictInt(pieces[i]);
        if (!entryId) continue;
        if (auto entry = detail::entryById(*entryId)) setOrAttributeEntry(entry, true);
      }
    } else {  // "aral": "<range>_<from>_<to>", an empty bound is open
      const auto pieces = detail::split(item, '_');
      if (pieces.size() != 3) continue;
      const auto rangeId = detail::parseStrictInt(pieces[0]);
      if (!rangeId || !detail::numericRangeById(*rangeId)) continue;
      // An empty bound reads as 0, so "3__" clears an existing range 3 and adds nothing new.
      const auto from = pieces[1].empty() ? std::optional<double>(0) : detail::parseStrictDouble(pieces[1]);
      const auto to = pieces[2].empty() ? std::optional<double>(0) : detail::parseStrictDouble(pieces[2]);
      if (!from || !to) continue;
      setRangeById(*rangeId, VLRange{*from, *to, false});
    }
  }
}

json VLAttributeSearchParameters::toDictionary() const {
  std::lock_guard lock(fieldsMutex());
  json result = json::object();
  // AttributeIds is present whenever the collection exists, even as an empty List. The other three
  // are null when absent or empty.
  if (attributeIds_) result["AttributeIds"] = json{{"List", allIds(*attributeIds_)}};
  result["AttributeOrIds"] =
      attributeOrIds_ && !attributeOrIds_->empty() ? json{{"List", allIds(*attributeOrIds_)}} : json(nullptr);
  if (attributeTexts_ && !attributeTexts_->empty()) {
    json texts = json::array();
    for (const auto& slot : *attributeTexts_) {
      // Emptied text slots are left out of the dictionary.
      if (slot) texts.push_back(json{{"Id", slot->id}, {"Text", slot->text}});
    }
    result["AttributeTexts"] = std::move(texts);
  } else {
    result["AttributeTexts"] = nullptr;
  }
  if (attributeRanges_ && !attributeRanges_->empty()) {
    json ranges = json::array();
    for (const auto& range : *attributeRanges_) {
      ranges.push_back(json{{"Id", range.id}, {"From", range.from}, {"To", range.to}});
    }
    result["AttributeRanges"] = std::move(ranges);
  } else {
    result["AttributeRanges"] = nullptr;
  }
  return result;
}

std::string VLAttributeSearchParameters::description() const {
  return "\n\nVLAttributeSearchParameters\n\tid: " + std::to_string(id()) + "\n\t" +
         platform::dumpJson(toDictionary());
}

// ---- entity protocol ----

std::string VLAttributeSearchParameters::tableName() { return "VLAttributeSearchParameters"; }

std::string VLAttributeSearchParameters::sqlFormatStringForInsert() {
  return "(id, attributeIds, attributeOrIds, attributeTexts, attributeRanges) VALUES (:id, :attributeIds, "
         ":attributeOrIds, :attributeTexts, :attributeRanges)";
}

// The positional order (four blobs, then id) must match argumentsForUpdate().
std::string VLAttributeSearchParameters::sqlFormatStringForUpdate() {
  return "attributeIds = ?, attributeOrIds = ?, attributeTexts = ?, attributeRanges = ? WHERE id = ?";
}

// Read without the lock, because the new object is not yet shared.
VLAttributeSearchParameters::Ptr VLAttributeSearchParameters::instanceFromResultSet(kit::DVResultSet& row) {
  auto filter = create();
  filter->setId(row.intForColumn("id"));
  // A loaded filter has four collections, empty where nothing was stored.
  filter->attributeIds_ = decodeIdLists(row.dataForColumn("attributeIds")).value_or(VLAttributeIdLists{});
  filter->attributeOrIds_ = decodeIdLists(row.dataForColumn("attributeOrIds")).value_or(VLAttributeIdLists{});
  filter->attributeTexts_ = decodeTexts(row.dataForColumn("attributeTexts")).value_or(VLAttributeTexts{});
  filter->attributeRanges_ = decodeRanges(row.dataForColumn("attributeRanges")).value_or(VLAttributeRanges{});
  return filter;
}

kit::DVSqlParameters VLAttributeSearchParameters::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // The keys must match the named placeholders of sqlFormatStringForInsert().
  return kit::DVSqlParameters{
      {"id", kit::DVSqlValue(id())},
      {"attributeIds", kit::DVSqlValue(encodeIdLists(attributeIds_))},
      {"attributeOrIds", kit::DVSqlValue(encodeIdLists(attributeOrIds_))},
      {"attributeTexts", kit::DVSqlValue(encodeTexts(attributeTexts_))},
      {"attributeRanges", kit::DVSqlValue(encodeRanges(attributeRanges_))},
  };
}

kit::DVSqlArguments VLAttributeSearchParameters::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return kit::DVSqlArguments{kit::DVSqlValue(encodeIdLists(attributeIds_)), kit::DVSqlValue(encodeIdLists(attributeOrIds_)),
                        kit::DVSqlValue(encodeTexts(attributeTexts_)), kit::DVSqlValue(encodeRanges(attributeRanges_)),
                        kit::DVSqlValue(id())};
}

// ---- blob coding ----

kit::DVBlob VLAttributeSearchParameters::encodeIdLists(const std::optional<VLAttributeIdLists>& lists) {
  // An absent collection is stored as JSON null, which fromBlob() reads back as absent.
  if (!lists) return toBlob(nullptr);
  json pairs = json::array();
  // For example, [(7, [11, 12])] becomes [[7,[11,12]]].
  for (const auto& [attributeId, ids] : *lists) pairs.push_back(json::array({attributeId, ids}));
  return toBlob(pairs);
}

std::optional<VLAttributeIdLists> VLAttributeSearchParameters::decodeIdLists(const std::optional<kit::DVBlob>& blob) {
  const auto parsed = fromBlob(blob);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  VLAttributeIdLists lists;
  for (const auto& pair : *parsed) {
    // All or nothing: one malformed pair or id rejects the whole blob.
    if (!pair.is_array() || pair.size() != 2 || !pair[1].is_array()) return std::nullopt;
    const auto key = int32Of(pair[0]);
    if (!key) return std::nullopt;
    std::vector<std::int32_t> ids;
    for (const auto& id : pair[1]) {
      const auto value = int32Of(id);
      if (!value) return std::nullopt;
      ids.push_back(*value);
    }
    lists.emplace_back(*key, std::move(ids));
  }
  return lists;
}

kit::DVBlob VLAttributeSearchParameters::encodeTexts(const std::optional<VLAttributeTexts>& texts) {
  if (!texts) return toBlob(nullptr);
  json slots = json::array();
  for (const auto& slot : *texts) {
    json pairs = json::array();
    // Each slot is an array holding zero or one [id, text] pair, so emptied slots survive storage.
    // For example, a slot {41, "red"} followed by an emptied slot gives [[[41,"red"]],[]].
    if (slot) pairs.push_back(json::array({slot->id, slot->text}));
    slots.push_back(std::move(pairs));
  }
  return toBlob(slots);
}

std::optional<VLAttributeTexts> VLAttributeSearchParameters::decodeTexts(const std::optional<kit::DVBlob>& blob) {
  const auto parsed = fromBlob(blob);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  VLAttributeTexts texts;
  for (const auto& slot : *parsed) {
    // A slot holding more than one pair rejects the whole blob.
    if (!slot.is_array() || slot.size() > 1) return std::nullopt;
    if (slot.empty()) {
      texts.emplace_back(std::nullopt);
      continue;
    }
    const auto& pair = slot[0];
    if (!pair.is_array() || pair.size() != 2 || !pair[1].is_string()) return std::nullopt;
    const auto key = int32Of(pair[0]);
    if (!key) return std::nullopt;
    texts.emplace_back(VLAttributeTextFilter{*key, pair[1].get<std::string>()});
  }
  return texts;
}

kit::DVBlob VLAttributeSearchParameters::encodeRanges(const std::optional<VLAttributeRanges>& ranges) {
  if (!ranges) return toBlob(nullptr);
  json slots = json::array();
  for (const auto& range : *ranges) {
    // Each range is stored as [[id,[from,to]]], one pair per slot.
    slots.push_back(json::array({json::array({range.id, json::array({range.from, range.to})})}));
  }
  return toBlob(slots);
}

std::optional<VLAttributeRanges> VLAttributeSearchParameters::decodeRanges(const std::optional<kit::DVBlob>& blob) {
  const auto parsed = fromBlob(blob);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  VLAttributeRanges ranges;
  for (const auto& slot : *parsed) {
    if (!slot.is_array() || slot.size() != 1) return std::nullopt;
    const auto& pair = slot[0];
    if (!pair.is_array() || pair.size() != 2 || !pair[1].is_array() || pair[1].size() != 2 ||
        !pair[1][0].is_number() || !pair[1][1].is_number()) {
      return std::nullopt;
    }
    const auto key = int32Of(pair[0]);
    if (!key) return std::nullopt;
    ranges.push_back(VLAttributeRangeFilter{*key, pair[1][0].get<double>(), pair[1][1].get<double>()});
  }
  return ranges;
}

}  // namespace velmo
