#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVColumns.h"
#include "kit/db/DVSqlValue.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

// One row of a member's device-side list (search history, viewing history, favourites), table
// "VLHistoryEntries": the remembered item, when it was last touched, and the history it belongs to.
// Subclasses (search history, favourites, viewing history) share this class's identity cache; their
// loaders make objects of their own kind (see loadForHistoryId below).
//
// Thread-safe fields: the favourites write entries on the reply queue while screens read them.
class VLBaseHistoryEntry : public VLBaseUserDataEntity<VLBaseHistoryEntry> {
 public:
  using Ptr = std::shared_ptr<VLBaseHistoryEntry>;

  static constexpr const char* kSearchHistoryWord = "advertsearchhistory";
  static constexpr const char* kDetailHistoryWord = "advertdetailhistory";
  static constexpr const char* kFavoritesWord = "advertdetailfavorites";
  // "<word>_<memberId>", e.g. "advertsearchhistory_42".
  static std::string historyIdentifier(const char* word, std::int32_t memberId);

  VLBaseHistoryEntry() = default;

  // The item: a query string (JSON string) or an advert id (JSON number); null when unset.
  nlohmann::json data() const;
  void setData(nlohmann::json data);
  std::optional<kit::DVDate> dateModified() const;
  void setDateModified(std::optional<kit::DVDate> date);
  std::optional<std::string> historyId() const;
  void setHistoryId(std::optional<std::string> historyId);

  // The entries of one history, newest dateModified first (equal dates: last inserted first).
  static std::vector<Ptr> getAllForHistoryId(const std::string& historyId) {
    return loadForHistoryId<VLBaseHistoryEntry>(historyId);
  }
  // The entries of every history whose id begins with the prefix (compared exactly, character for
  // character; "_" and "%" have no special meaning), in table order.
  static std::vector<Ptr> getAllForHistory(const std::string& prefix) {
    return loadForHistoryPrefix<VLBaseHistoryEntry>(prefix);
  }
  // Deletes the rows of one history and drops them from the identity cache. False on failure
  // (logged "Last error: ...").
  static bool deleteAllForHistoryId(const std::string& historyId);
  // The same on a connection the caller holds (e.g. inside its transaction).
  static bool deleteAllForHistoryId(const std::string& historyId, kit::DVDatabase& db);

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLHistoryEntries"; }

  // Blob coding of data: UTF-8 JSON text ("null" for null). An unreadable blob or NULL reads as null.
  static kit::DVBlob encodeData(const nlohmann::json& data);
  static nlohmann::json decodeData(const std::optional<kit::DVBlob>& blob);

 protected:
  // Fills data, date and history id from a row (not the id).
  void readFromResultSet(kit::DVResultSet& row);

  // The loaders behind getAllForHistoryId/getAllForHistory for a kind T (VLBaseHistoryEntry or a
  // subclass that is default-constructible). A cached object of kind T is taken as it is; other rows
  // give new, uncached objects of kind T marked as stored.
  template <class T>
  static std::vector<std::shared_ptr<T>> loadForHistoryId(const std::string& historyId) {
    std::vector<std::shared_ptr<T>> result;
    if (auto queue = dbQueue()) {
      queue->inDatabase(
          [&](kit::DVDatabase& db) { result = load<T>(db, kHistorySql, {kit::DVSqlValue(historyId)}, false); });
    }
    return result;
  }
  // The same on a connection the caller holds (inside its transaction, the rows as they are now). A cached
  // object takes the date its row has: another process sharing the data folder may have touched it.
  template <class T>
  static std::vector<std::shared_ptr<T>> loadForHistoryId(const std::string& historyId, kit::DVDatabase& db) {
    return load<T>(db, kHistorySql, {kit::DVSqlValue(historyId)}, true);
  }
  template <class T>
  static std::vector<std::shared_ptr<T>> loadForHistoryPrefix(const std::string& prefix) {
    std::vector<std::shared_ptr<T>> result;
    auto queue = dbQueue();
    if (!queue) return result;
    // substr/length instead of LIKE: an exact, bound prefix without wildcards.
    queue->inDatabase([&](kit::DVDatabase& db) {
      result = load<T>(db, "SELECT * FROM VLHistoryEntries WHERE substr(historyId, 1, length(?1)) = ?1 ORDER BY id",
                       {kit::DVSqlValue(prefix)}, false);
    });
    return result;
  }

 private:
  static constexpr const char* kHistorySql =
      "SELECT * FROM VLHistoryEntries WHERE historyId = ? ORDER BY dateModified DESC, id DESC";
  // `refreshCached`: a cached object of a row takes the row's fields too (it is not taken as it is).
  template <class T>
  static std::vector<std::shared_ptr<T>> load(kit::DVDatabase& db, const char* sql, kit::DVSqlArguments arguments,
                                              bool refreshCached) {
    std::vector<std::shared_ptr<T>> result;
    auto rows = db.executeQuery(sql, arguments);
    if (!rows) {
      logLastError(db);
      return result;
    }
    auto& cache = sharedCache();
    while (rows->next()) {
      const std::int32_t id = rows->intForColumn("id");
      if (auto cached = std::dynamic_pointer_cast<T>(cache.objectForKey(id))) {
        if (refreshCached) cached->readFromResultSet(*rows);
        result.push_back(std::move(cached));
        continue;
      }
      auto object = std::make_shared<T>();
      object->readFromResultSet(*rows);
      object->setId(id);
      object->setIsFromDb(true);
      result.push_back(std::move(object));
    }
    return result;
  }

  struct Fields {
    nlohmann::json data;
    std::optional<kit::DVDate> dateModified;
    std::optional<std::string> historyId;
  };
  friend class kit::DVEntity<VLBaseHistoryEntry>;
  static const kit::DVColumns<Fields>& columns();
  Fields fields() const;
  void setFields(Fields fields);

  Fields fields_;
};

}  // namespace velmo
