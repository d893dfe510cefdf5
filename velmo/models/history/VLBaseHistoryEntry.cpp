/*
 * Implements the stored history row: every field read or write goes through one mutex and copies a
 * whole snapshot, the data column is coded as compact JSON text in a blob, and rows are read
 * through a static column map. Deleting a history collects the row ids first, then deletes by
 * history id, then evicts exactly those ids from the shared identity cache.
 */
#include "velmo/models/history/VLBaseHistoryEntry.h"

#include <nlohmann/json.hpp>

namespace velmo {

using nlohmann::json;

std::string VLBaseHistoryEntry::historyIdentifier(const char* word, std::int32_t memberId) {
  return std::string(word) + "_" + std::to_string(memberId);
}

// Built once on first use; only the data column passes through the blob coder, and the id column
// is not listed here.
const kit::DVColumns<VLBaseHistoryEntry::Fields>& VLBaseHistoryEntry::columns() {
  static const kit::DVColumns<Fields> columns{
      {"data", &Fields::data, &encodeData, &decodeData},
      {"dateModified", &Fields::dateModified},
      {"historyId", &Fields::historyId},
  };
  return columns;
}

VLBaseHistoryEntry::Fields VLBaseHistoryEntry::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}
void VLBaseHistoryEntry::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

json VLBaseHistoryEntry::data() const {
  std::lock_guard lock(fieldsMutex());
  return fields_.data;
}
void VLBaseHistoryEntry::setData(json data) {
  std::lock_guard lock(fieldsMutex());
  fields_.data = std::move(data);
}
std::optional<kit::DVDate> VLBaseHistoryEntry::dateModified() const {
  std::lock_guard lock(fieldsMutex());
  return fields_.dateModified;
}
void VLBaseHistoryEntry::setDateModified(std::optional<kit::DVDate> date) {
  std::lock_guard lock(fieldsMutex());
  fields_.dateModified = date;
}
std::optional<std::string> VLBaseHistoryEntry::historyId() const {
  std::lock_guard lock(fieldsMutex());
  return fields_.historyId;
}
void VLBaseHistoryEntry::setHistoryId(std::optional<std::string> historyId) {
  std::lock_guard lock(fieldsMutex());
  fields_.historyId = std::move(historyId);
}

kit::DVBlob VLBaseHistoryEntry::encodeData(const json& data) {
  // Compact output with no indentation; invalid UTF-8 inside strings is replaced instead of
  // throwing, so the encoder does not throw on malformed string bytes.
  const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
  return kit::DVBlob(text.begin(), text.end());
}

json VLBaseHistoryEntry::decodeData(const std::optional<kit::DVBlob>& blob) {
  if (!blob || blob->empty()) return nullptr;
  // Parsing without exceptions marks bad text as discarded instead of throwing.
  json parsed = json::parse(blob->begin(), blob->end(), nullptr, false);
  if (parsed.is_discarded()) return nullptr;
  return parsed;
}

// Filled off to the side and swapped in under the lock, so a concurrent reader sees either the old
// fields or the new ones.
void VLBaseHistoryEntry::readFromResultSet(kit::DVResultSet& row) {
  Fields read;
  columns().read(read, row);
  setFields(std::move(read));
}

bool VLBaseHistoryEntry::deleteAllForHistoryId(const std::string& historyId) {
  // Without a database queue this fails without logging.
  auto queue = dbQueue();
  if (!queue) return false;
  return queue->withDatabase([&](kit::DVDatabase& db) { return deleteAllForHistoryId(historyId, db); });
}

bool VLBaseHistoryEntry::deleteAllForHistoryId(const std::string& historyId, kit::DVDatabase& db) {
  // The ids first, so the cache forgets exactly the rows that go.
  std::vector<std::int32_t> ids;
  if (auto rows = db.executeQuery("SELECT id FROM VLHistoryEntries WHERE historyId = ?", {kit::DVSqlValue(historyId)})) {
    while (rows->next()) ids.push_back(rows->intForColumnIndex(0));
  } else {
    // The query failed, so nothing was deleted and the cache is untouched.
    logLastError(db);
    return false;
  }
  // If the delete fails after the query, the cache keeps every entry.
  if (!db.executeUpdate("DELETE FROM VLHistoryEntries WHERE historyId = ?", {kit::DVSqlValue(historyId)})) {
    logLastError(db);
    return false;
  }
  auto& cache = sharedCache();
  for (std::int32_t id : ids) {
    // An object still held elsewhere is marked as not from the database before it leaves the
    // cache.
    if (auto cached = cache.objectForKey(id)) cached->setIsFromDb(false);
    cache.removeObjectForKey(id);
  }
  return true;
}

}  // namespace velmo
