#include "velmo/models/adverts/AdvertCachePurge.h"

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabase.h"
#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"

namespace velmo {

using nlohmann::json;

namespace {

// ?1 is the JSON array of the ids kept. The adverts not kept go with their values and pictures; then the
// addresses and sellers no advert refers to any more (rows left behind by earlier reads included), which,
// once the adverts not kept are gone, are the ones no kept advert refers to. Each delete runs only when
// its query found rows: a list paged again mostly keeps every advert it held.
struct Statement {
  const char* collect;  // the row ids the delete removes, for the identity caches
  const char* remove;
};
constexpr Statement kAdverts = {"SELECT id FROM VLAdvertDetails WHERE id NOT IN (SELECT value FROM json_each(?1))",
                                "DELETE FROM VLAdvertDetails WHERE id NOT IN (SELECT value FROM json_each(?1))"};
constexpr Statement kAdvertRows[] = {
    {"SELECT id FROM VLAdvertDetailAttributes WHERE advertDetailId IN (SELECT id FROM VLAdvertDetails WHERE id NOT IN "
     "(SELECT value FROM json_each(?1)))",
     "DELETE FROM VLAdvertDetailAttributes WHERE advertDetailId IN (SELECT id FROM VLAdvertDetails WHERE id NOT IN "
     "(SELECT value FROM json_each(?1)))"},
    {"SELECT id FROM VLPictures WHERE advertDetailId IN (SELECT id FROM VLAdvertDetails WHERE id NOT IN "
     "(SELECT value FROM json_each(?1)))",
     "DELETE FROM VLPictures WHERE advertDetailId IN (SELECT id FROM VLAdvertDetails WHERE id NOT IN "
     "(SELECT value FROM json_each(?1)))"},
};
constexpr Statement kUnreferenced[] = {
    {"SELECT id FROM VLAddresses WHERE id NOT IN (SELECT addressId FROM VLAdvertDetails WHERE addressId IS NOT NULL)",
     "DELETE FROM VLAddresses WHERE id NOT IN (SELECT addressId FROM VLAdvertDetails WHERE addressId IS NOT NULL)"},
    {"SELECT id FROM VLUsers WHERE id NOT IN (SELECT userId FROM VLAdvertDetails WHERE userId IS NOT NULL)",
     "DELETE FROM VLUsers WHERE id NOT IN (SELECT userId FROM VLAdvertDetails WHERE userId IS NOT NULL)"},
};

// Collects the rows the statement removes and removes them; nothing is deleted when none were found.
bool purge(kit::DVDatabase& db, const Statement& statement, const kit::DVSqlArguments& arguments,
           std::vector<std::int32_t>& removed) {
  if (auto rows = db.executeQuery(statement.collect, arguments)) {
    while (rows->next()) removed.push_back(rows->intForColumnIndex(0));
  }
  if (removed.empty()) return true;
  if (db.executeUpdate(statement.remove, arguments)) return true;
  platform::log("Error: " + db.lastErrorMessage());
  removed.clear();
  return false;
}

// A list paged again mostly finds every stored advert among the ids it keeps itself: then none can go,
// and what the other lists, favourites and histories keep need not be read. False when unsure.
bool allStoredAdvertsAmong(kit::DVDatabase& db, const std::set<std::int32_t>& ids) {
  auto rows = db.executeQuery("SELECT id FROM VLAdvertDetails");
  if (!rows) return false;
  while (rows->next()) {
    if (!ids.contains(rows->intForColumnIndex(0))) return false;
  }
  return !rows->failed();
}

template <class T>
void forgetRows(const std::vector<std::int32_t>& rowIds) {
  auto& cache = T::sharedCache();
  for (auto rowId : rowIds) {
    if (auto cached = cache.objectForKey(rowId)) cached->setIsFromDb(false);
    cache.removeObjectForKey(rowId);
  }
}

}  // namespace

std::set<std::int32_t> AdvertCachePurge::idsToKeep(std::int32_t listId, kit::DVDatabase& db) {
  std::set<std::int32_t> keep;
  if (auto rows = db.executeQuery("SELECT resultAdvertIds FROM VLSearchParameters INNER JOIN VLAdvertDetailLists ON "
                                  "searchParameterId = VLSearchParameters.id WHERE VLAdvertDetailLists.id <> ?",
                                  {kit::DVSqlValue(listId)})) {
    while (rows->next()) {
      if (auto ids = AdvertRowCoding::decodeIntArray(rows->dataForColumnIndex(0))) keep.insert(ids->begin(), ids->end());
    }
  } else {
    platform::log("Error: " + db.lastErrorMessage());
  }
  // Pages of result ids that replies appended after the search row was last written: a list shows them as
  // much as the row's own ids.
  if (db.tableExists("SearchResultIdPages")) {
    if (auto rows = db.executeQuery("SELECT ids FROM SearchResultIdPages INNER JOIN VLAdvertDetailLists ON "
                                    "searchParameterId = searchId WHERE VLAdvertDetailLists.id <> ?",
                                    {kit::DVSqlValue(listId)})) {
      while (rows->next()) {
        if (auto ids = AdvertRowCoding::decodeIntArray(rows->dataForColumnIndex(0))) keep.insert(ids->begin(), ids->end());
      }
    } else {
      platform::log("Error: " + db.lastErrorMessage());
    }
  }
  // Viewing histories and favourites of every member: their rows hold the advert id as a JSON number.
  if (auto rows = db.executeQuery("SELECT data FROM VLHistoryEntries WHERE substr(historyId, 1, length(?1)) = ?1 OR "
                                  "substr(historyId, 1, length(?2)) = ?2",
                                  kit::DVSqlArguments{kit::DVSqlValue("advertdetailhistory"), kit::DVSqlValue("advertdetailfavorites")})) {
    while (rows->next()) {
      const auto blob = rows->dataForColumnIndex(0);
      if (!blob) continue;
      const json data = json::parse(blob->begin(), blob->end(), nullptr, false);
      if (auto advertId = JsonReader::toInt32(data)) keep.insert(*advertId);
    }
  } else {
    platform::log("Error: " + db.lastErrorMessage());
  }
  return keep;
}

bool AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(std::int32_t listId, const std::set<std::int32_t>& alsoKeep) {
  auto queue = VLAdvertDetail::dbQueue();
  if (!queue) return false;
  std::vector<std::int32_t> attributes, pictures, adverts, addresses, users;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool&) {
    if (!allStoredAdvertsAmong(db, alsoKeep)) {
      auto keep = idsToKeep(listId, db);
      keep.insert(alsoKeep.begin(), alsoKeep.end());
      const kit::DVSqlArguments arguments{kit::DVSqlValue(json(keep).dump())};
      std::vector<std::int32_t> going;
      if (auto rows = db.executeQuery(kAdverts.collect, arguments)) {
        while (rows->next()) going.push_back(rows->intForColumnIndex(0));
      }
      if (!going.empty()) {
        // The advert rows go last: the statements before find their rows through them.
        purge(db, kAdvertRows[0], arguments, attributes);
        purge(db, kAdvertRows[1], arguments, pictures);
        if (db.executeUpdate(kAdverts.remove, arguments)) adverts = std::move(going);
        else platform::log("Error: " + db.lastErrorMessage());
      }
    }
    purge(db, kUnreferenced[0], {}, addresses);
    purge(db, kUnreferenced[1], {}, users);
  });
  if (!committed) return false;
  forgetRows<VLAdvertDetailAttribute>(attributes);
  forgetRows<VLPicture>(pictures);
  forgetRows<VLAddress>(addresses);
  forgetRows<VLUser>(users);
  forgetRows<VLAdvertDetail>(adverts);
  return true;
}

}  // namespace velmo
