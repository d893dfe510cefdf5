#include "velmo/models/history/VLBaseHistoryEntry.h"

namespace velmo {

using nlohmann::json;

std::string VLBaseHistoryEntry::historyIdentifier(const char* word, std::int32_t memberId) {
  return std::string(word) + "_" + std::to_string(memberId);
}

json VLBaseHistoryEntry::data() const {
  std::lock_guard lock(fieldsMutex());
  return data_;
}
void VLBaseHistoryEntry::setData(json data) {
  std::lock_guard lock(fieldsMutex());
  data_ = std::move(data);
}
std::optional<DVDate> VLBaseHistoryEntry::dateModified() const {
  std::lock_guard lock(fieldsMutex());
  return dateModified_;
}
void VLBaseHistoryEntry::setDateModified(std::optional<DVDate> date) {
  std::lock_guard lock(fieldsMutex());
  dateModified_ = date;
}
std::optional<std::string> VLBaseHistoryEntry::historyId() const {
  std::lock_guard lock(fieldsMutex());
  return historyId_;
}
void VLBaseHistoryEntry::setHistoryId(std::optional<std::string> historyId) {
  std::lock_guard lock(fieldsMutex());
  historyId_ = std::move(historyId);
}

DVBlob VLBaseHistoryEntry::encodeData(const json& data) {
  const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
  return DVBlob(text.begin(), text.end());
}

json VLBaseHistoryEntry::decodeData(const std::optional<DVBlob>& blob) {
  if (!blob || blob->empty()) return nullptr;
  json parsed = json::parse(blob->begin(), blob->end(), nullptr, false);
  if (parsed.is_discarded()) return nullptr;
  return parsed;
}

void VLBaseHistoryEntry::readFromResultSet(DVResultSet& row) {
  json data = decodeData(row.dataForColumn("data"));
  auto date = row.dateForColumn("dateModified");
  auto historyId = row.stringForColumn("historyId");
  std::lock_guard lock(fieldsMutex());
  data_ = std::move(data);
  dateModified_ = date;
  historyId_ = std::move(historyId);
}

VLBaseHistoryEntry::Ptr VLBaseHistoryEntry::instanceFromResultSet(DVResultSet& row) {
  auto entry = std::make_shared<VLBaseHistoryEntry>();
  entry->readFromResultSet(row);
  return entry;
}

std::string VLBaseHistoryEntry::sqlFormatStringForInsert() {
  return "(data, dateModified, historyId)  VALUES (:data, :dateModified, :historyId)";
}

std::string VLBaseHistoryEntry::sqlFormatStringForUpdate() {
  return "data = ?, dateModified = ?, historyId = ? WHERE id = ?";
}

DVSqlParameters VLBaseHistoryEntry::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {{"data", DVSqlValue(encodeData(data_))},
          {"dateModified", DVSqlValue(dateModified_)},
          {"historyId", DVSqlValue(historyId_)}};
}

DVSqlArguments VLBaseHistoryEntry::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {DVSqlValue(encodeData(data_)), DVSqlValue(dateModified_), DVSqlValue(historyId_), DVSqlValue(id())};
}

bool VLBaseHistoryEntry::deleteAllForHistoryId(const std::string& historyId) {
  auto queue = dbQueue();
  if (!queue) return false;
  return queue->withDatabase([&](DVDatabase& db) { return deleteAllForHistoryId(historyId, db); });
}

bool VLBaseHistoryEntry::deleteAllForHistoryId(const std::string& historyId, DVDatabase& db) {
  // The ids first, so the cache forgets exactly the rows that go.
  std::vector<std::int32_t> ids;
  if (auto rows = db.executeQuery("SELECT id FROM VLHistoryEntries WHERE historyId = ?", {DVSqlValue(historyId)})) {
    while (rows->next()) ids.push_back(rows->intForColumnIndex(0));
  } else {
    logLastError(db);
    return false;
  }
  if (!db.executeUpdate("DELETE FROM VLHistoryEntries WHERE historyId = ?", {DVSqlValue(historyId)})) {
    logLastError(db);
    return false;
  }
  auto& cache = sharedCache();
  for (std::int32_t id : ids) {
    if (auto cached = cache.objectForKey(id)) cached->setIsFromDb(false);
    cache.removeObjectForKey(id);
  }
  return true;
}

}  // namespace velmo
