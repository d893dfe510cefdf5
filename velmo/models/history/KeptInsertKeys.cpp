/*
 * Keeps one generated key per member and per "what" as VLHistoryEntries rows under the history
 * "insertkeys_<member>", each holding JSON {"for", "key"}. keyFor returns the kept key for "what",
 * or makes a UUID, stores it and trims the member's oldest rows to kMaximumPerMember. isKept only
 * reads. forget deletes every matching row. keyFor and forget hold the data folder's lock and work
 * in one transaction, so all their steps commit or none do.
 */
#include "velmo/models/history/KeptInsertKeys.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/db/DVSqlValue.h"
#include "kit/security/DVGuid.h"
#include "platform/DataFolderLock.h"
#include "platform/Log.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

namespace {

// Member 42 gives the history id "insertkeys_42".
std::string historyOf(MemberId member) { return "insertkeys_" + std::to_string(member.value()); }

struct KeptKey {
  std::int64_t rowId = 0;
  std::string what;
  std::string key;
};

// The member's kept keys, newest first; rows that do not read as one are left out.
std::vector<KeptKey> keptKeys(kit::DVDatabase& db, const std::string& history) {
  std::vector<KeptKey> kept;
  // Highest id first stands for newest first; keyFor's match and its trimming both rely on this
  // order.
  auto rows = db.executeQuery("SELECT id, data FROM VLHistoryEntries WHERE historyId = ? ORDER BY id DESC",
                              kit::DVSqlArguments{kit::DVSqlValue(history)});
  while (rows && rows->next()) {
    const auto blob = rows->dataForColumnIndex(1);
    // Rows without data, with unparsable JSON, or without text "for" and "key" are skipped, so
    // keyFor's trimming neither counts nor deletes them.
    if (!blob) continue;
    // With allow_exceptions false, bad JSON becomes a discarded value, which is not an object and
    // so is skipped below.
    const auto data = nlohmann::json::parse(blob->begin(), blob->end(), nullptr, false);
    if (!data.is_object()) continue;
    const auto what = data.find("for");
    const auto key = data.find("key");
    if (what == data.end() || key == data.end() || !what->is_string() || !key->is_string()) continue;
    kept.push_back({rows->longForColumnIndex(0), what->get<std::string>(), key->get<std::string>()});
  }
  return kept;
}

bool deleteRow(kit::DVDatabase& db, std::int64_t rowId, const std::string& history) {
  // Matching historyId as well stops a row id from deleting a row of another history.
  return db.executeUpdate("DELETE FROM VLHistoryEntries WHERE id = ? AND historyId = ?",
                          kit::DVSqlArguments{kit::DVSqlValue(rowId), kit::DVSqlValue(history)});
}

}  // namespace

std::string KeptInsertKeys::keyFor(MemberId member, const std::string& what) {
  const std::string history = historyOf(member);
  // Under the folder's lock and in one write transaction: two processes asking at once keep one key.
  platform::DataFolderLock folder;
  auto queue = userDataDatabaseQueue();
  std::optional<std::string> key;
  if (queue) {
    queue->inTransaction([&](kit::DVDatabase& db, bool& rollback) {
      const auto kept = keptKeys(db, history);
      for (const auto& k : kept) {
        // The rows come newest first, so when one "what" has duplicate rows, the newest key wins.
        if (k.what == what) {
          key = k.key;
          // Leaving without setting rollback commits a transaction that changed nothing.
          return;
        }
      }
      const std::string made = kit::DVGuid::generateUuidString();
      const nlohmann::json data = {{"for", what}, {"key", made}};
      // The replace handler turns invalid UTF-8 in "what" into replacement characters instead of
      // throwing.
      const std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      // The loop below trims the oldest rows. Were kMaximumPerMember 3 with 5 kept rows, it
      // deletes kept[2] to kept[4], which leaves the new row and the two newest.
      bool written = db.executeUpdate(
          "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
          kit::DVSqlArguments{kit::DVSqlValue(std::vector<std::uint8_t>(text.begin(), text.end())),
                              kit::DVSqlValue(kit::DVDateOf(std::chrono::system_clock::now())),
                              kit::DVSqlValue(history)});
      // The oldest go beyond the bound: an insert nobody sent again for that long is not coming back.
      for (std::size_t i = kMaximumPerMember - 1; written && i < kept.size(); ++i)
        written = deleteRow(db, kept[i].rowId, history);
      // A failed insert or delete rolls back the insert and the deletes together, so key stays
      // unset.
      if (!written) {
        platform::log("KeptInsertKeys: the key could not be kept: " + db.lastErrorMessage());
        rollback = true;
        return;
      }
      key = made;
    });
  }
  // Without a queue, or after a rollback, the caller still gets a key, but a fresh one that is not
  // kept, so the next call returns a different key.
  return key ? *key : kit::DVGuid::generateUuidString();
}

bool KeptInsertKeys::isKept(MemberId member, const std::string& what) {
  const std::string history = historyOf(member);
  auto queue = userDataDatabaseQueue();
  bool kept = false;
  if (queue)
    queue->inDatabase([&](kit::DVDatabase& db) {
      // Read without the folder's lock or a transaction; it only looks.
      for (const auto& k : keptKeys(db, history))
        if (k.what == what) kept = true;
    });
  return kept;
}

void KeptInsertKeys::forget(MemberId member, const std::string& what) {
  const std::string history = historyOf(member);
  platform::DataFolderLock folder;
  auto queue = userDataDatabaseQueue();
  if (!queue) return;
  // Every row for "what" is deleted, duplicates too. A failed delete is logged, the other deletes
  // go on, and the transaction is not rolled back.
  queue->inTransaction([&](kit::DVDatabase& db, bool&) {
    for (const auto& k : keptKeys(db, history))
      if (k.what == what && !deleteRow(db, k.rowId, history))
        platform::log("KeptInsertKeys: a key could not be forgotten: " + db.lastErrorMessage());
  });
}

}  // namespace velmo
