#pragma once

// Shared by the master-data records: language columns, the row-to-record rule with the identity cache,
// and the clean-up of caches after a rolled-back reply. Replies are read with velmo::JsonReader.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVResultSet.h"
#include "kit/localization/LocalizedText.h"

namespace velmo::detail {

// The current language of the localization: 1 de, 2 en, 3 fr, 4 it; anything else is unsupported.
std::int32_t currentLanguage();

inline constexpr std::string_view kUnsupportedLanguage = "unsupported language";

// The text of the current language; no fallback to another language.
std::optional<std::string> textForLanguage(std::int32_t language, const kit::LocalizedText& texts);

// The name column that orders siblings: "nameEn" (2), "nameFr" (3), "nameIt" (4), else "nameDe".
// Always one of these constants, so it may be written into a statement.
const char* nameColumnForLanguage(std::int32_t language);

// The one of the four texts a reply element's "Language" ("de", "en", "fr", "it") names; null for none.
std::optional<std::string>* textForLanguageCode(kit::LocalizedText& texts, const std::optional<std::string>& code);

// A database value for an optional parent id: 0 (none) is stored as NULL, so that the "no parent"
// queries, which look for NULL, find records written by the app itself.
inline kit::DVSqlValue parentIdValue(std::int32_t parentId) {
  return parentId == 0 ? kit::DVSqlValue() : kit::DVSqlValue(parentId);
}

// JSON text for a log line; never throws (invalid UTF-8 is replaced).
std::string dumpJson(const nlohmann::json& value);

// "Last error: <message>" for a statement that failed on the connection.
void logLastError(const kit::DVDatabase& db);

// The record of a row: the cached object for its id when there is one; otherwise a record built
// from the row and marked stored, put into the cache only when `cacheNew` is set.
template <class T>
std::shared_ptr<T> recordFromRow(kit::DVResultSet& row, bool cacheNew) {
  const std::int32_t id = row.intForColumn("id");
  auto& cache = T::sharedCache();
  if (auto cached = cache.objectForKey(id)) return cached;
  std::shared_ptr<T> record = T::instanceFromResultSet(row);
  if (!record) return nullptr;
  record->setId(id);
  record->setIsFromDb(true);
  if (cacheNew) return cache.addIfAbsent(id, std::move(record));
  return record;
}

// All records of a query with bound arguments; empty when the statement fails.
template <class T>
std::vector<std::shared_ptr<T>> recordsForQuery(kit::DVDatabase& db, std::string_view sql, const kit::DVSqlArguments& args,
                                                bool cacheNew) {
  std::vector<std::shared_ptr<T>> result;
  auto rows = db.executeQuery(sql, args);
  if (!rows) {
    logLastError(db);
    return result;
  }
  while (rows->next()) {
    if (auto record = recordFromRow<T>(*rows, cacheNew)) result.push_back(std::move(record));
  }
  return result;
}

// Ids a reply reader has written or loaded inside its transaction. When the transaction is rolled
// back, the cached objects of these ids no longer match any row, so they are dropped.
template <class T>
class TouchedIds {
 public:
  void add(std::int32_t id) { ids_.insert(id); }
  void evict() const {
    for (std::int32_t id : ids_) T::sharedCache().removeObjectForKey(id);
  }

 private:
  std::set<std::int32_t> ids_;
};

// The percentage step of a reader: the integer part of done * 100 / total, reported when it changes.
class ProgressReporter {
 public:
  ProgressReporter(std::size_t total, const std::function<void(std::int32_t)>& block) : total_(total), block_(block) {}
  void done() {
    ++done_;
    if (total_ == 0) return;
    const auto percent = static_cast<std::int32_t>(done_ * 100 / total_);
    if (percent != last_) {
      last_ = percent;
      if (block_) block_(percent);
    }
  }

 private:
  std::size_t total_;
  std::size_t done_ = 0;
  std::int32_t last_ = -1;
  const std::function<void(std::int32_t)>& block_;
};

// A related record kept by the record that points at it: loaded by id on first use (outside the lock,
// since loading takes a database connection) and kept from then on.
template <class T, class Load>
std::shared_ptr<T> keptRelated(std::mutex& mutex, std::shared_ptr<T>& kept, const std::int32_t& id, Load load) {
  std::int32_t wanted = 0;
  {
    std::lock_guard lock(mutex);
    if (kept) return kept;
    wanted = id;
  }
  auto loaded = load(wanted);
  std::lock_guard lock(mutex);
  if (!kept) kept = loaded;
  return kept;
}

// The same for a link back up the tree, held weakly so that parent and child never keep each other
// alive: read again by id once the object is gone; id 0 means none.
template <class T, class Load>
std::shared_ptr<T> weakRelated(std::mutex& mutex, std::weak_ptr<T>& kept, const std::int32_t& id, Load load) {
  std::int32_t wanted = 0;
  {
    std::lock_guard lock(mutex);
    if (auto object = kept.lock()) return object;
    wanted = id;
  }
  if (wanted == 0) return nullptr;
  auto loaded = load(wanted);
  if (loaded) {
    std::lock_guard lock(mutex);
    kept = loaded;
  }
  return loaded;
}

}  // namespace velmo::detail
