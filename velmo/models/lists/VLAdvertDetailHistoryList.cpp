/*
 * Keeps one member's viewing history in memory, newest first, mirroring the rows loaded at
 * construction. Each change writes to the database first and touches the in-memory vector only
 * when that write succeeds; a failed re-save also restores the entry's previous date. Read helpers
 * turn the vector's order into ids, a comma-separated string, a set, or advert objects. An entry's
 * advert id is read from its JSON data, with 0 standing for anything unreadable.
 */
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"

#include <algorithm>
#include <chrono>

#include "platform/ThreadCheck.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

// Any data that does not convert to a 32-bit integer yields 0.
std::int32_t VLAdvertDetailHistoryEntry::advertDetailId() const { return JsonReader::toInt32(data()).value_or(0); }

VLAdvertDetailHistoryList::VLAdvertDetailHistoryList(std::int32_t memberId)
    : memberId_(memberId),
      identifier_(VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kDetailHistoryWord, memberId)),
      historyEntries_(VLAdvertDetailHistoryEntry::getAllForHistoryId(identifier_)) {}

std::set<std::int32_t> VLAdvertDetailHistoryList::allHistorizedAdvertIdsAsSet() {
  std::set<std::int32_t> ids;
  // The bare word as prefix matches every member's history, e.g. both "advertdetailhistory_7" and
  // "advertdetailhistory_42".
  for (const auto& entry : VLAdvertDetailHistoryEntry::getAllForHistory(VLBaseHistoryEntry::kDetailHistoryWord)) {
    // Zero marks unreadable data and is left out.
    if (entry->advertDetailId() != 0) ids.insert(entry->advertDetailId());
  }
  return ids;
}

VLAdvertDetailHistoryEntry::Ptr VLAdvertDetailHistoryList::find(std::int32_t advertId) const {
  // Linear scan; the first match is the newest one, since the vector is kept newest first.
  for (const auto& entry : historyEntries_)
    if (entry->advertDetailId() == advertId) return entry;
  return nullptr;
}

bool VLAdvertDetailHistoryList::contains(AdvertId advertId) const { return find(advertId.value()) != nullptr; }

bool VLAdvertDetailHistoryList::addToHistory(AdvertId advertId) {
  KIVANO_ASSERT_MAIN_THREAD();
  const auto now = kit::DVDateOf(std::chrono::system_clock::now());
  if (auto entry = find(advertId.value())) {
    // The date before the touch, put back if the save fails so memory and database agree.
    const auto previous = entry->dateModified();
    entry->setDateModified(now);
    if (!entry->save()) {
      entry->setDateModified(previous);
      return false;
    }
    auto it = std::find(historyEntries_.begin(), historyEntries_.end(), entry);
    // Moves the entry to the front and keeps the rest in order: [A, B, C] with C touched becomes
    // [C, A, B].
    std::rotate(historyEntries_.begin(), it, it + 1);
    return true;
  }
  auto entry = VLAdvertDetailHistoryEntry::initWithAdvertDetailId(advertId.value());
  entry->setDateModified(now);
  entry->setHistoryId(identifier_);
  if (!entry->insertOrUpdate()) return false;
  historyEntries_.insert(historyEntries_.begin(), entry);
  // With 30 held, the 31st insert deletes the last (oldest) row; if a delete fails, the new entry
  // stays at the front and the list stays over the limit.
  while (historyEntries_.size() > static_cast<std::size_t>(kMaximumEntries)) {
    if (!historyEntries_.back()->deleteEntity()) return false;
    historyEntries_.pop_back();
  }
  return true;
}

bool VLAdvertDetailHistoryList::removeFromHistory(AdvertId advertId) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto entry = find(advertId.value());
  if (!entry) return true;
  if (!entry->deleteEntity()) return false;
  historyEntries_.erase(std::find(historyEntries_.begin(), historyEntries_.end(), entry));
  return true;
}

bool VLAdvertDetailHistoryList::clearHistory() {
  KIVANO_ASSERT_MAIN_THREAD();
  // Deletes by history id and evicts the cached rows before the vector is emptied.
  if (!VLBaseHistoryEntry::deleteAllForHistoryId(identifier_)) return false;
  historyEntries_.clear();
  return true;
}

std::vector<std::int32_t> VLAdvertDetailHistoryList::advertDetailIdSortedByHistoryDateDesc() const {
  std::vector<std::int32_t> ids;
  ids.reserve(historyEntries_.size());
  // Zero ids from unreadable entries are kept here, so positions match the entries.
  for (const auto& entry : historyEntries_) ids.push_back(entry->advertDetailId());
  return ids;
}

std::vector<VLAdvertDetail::Ptr> VLAdvertDetailHistoryList::advertDetailsSortedByHistoryDateDesc() const {
  return VLAdvertDetail::advertsByAdvertIds(advertDetailIdSortedByHistoryDateDesc());
}

std::string VLAdvertDetailHistoryList::historizedDetailIdsAsString() const {
  std::string text;
  for (auto advertId : advertDetailIdSortedByHistoryDateDesc()) {
    // Ids 7 then 3 give "7,3"; an empty history gives "".
    if (!text.empty()) text += ",";
    text += std::to_string(advertId);
  }
  return text;
}

std::set<std::int32_t> VLAdvertDetailHistoryList::historizedDetailIdsAsSet() const {
  const auto ids = advertDetailIdSortedByHistoryDateDesc();
  // The set keeps neither order nor duplicates.
  return {ids.begin(), ids.end()};
}

}  // namespace velmo
