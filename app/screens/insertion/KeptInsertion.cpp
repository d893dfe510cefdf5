/*
 * Keeps each member's insertion form as JSON text in a blob row of VLHistoryEntries under
 * kHistoryId. contentOf captures the live form from an advert manager and its search parameters,
 * and restore goes the other way, building a new manager and refilling the search. keep replaces
 * the member's earlier rows inside one transaction. rows() reads every row newest first and parses
 * it, and read, readAll, keptPictures, forget and releaseAdvert all work on that list. Nothing is
 * cached: each call reads the table again through queue_.
 */
#include "app/screens/insertion/KeptInsertion.h"

#include <sqlite3.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/db/DVSqlValue.h"
#include "platform/Log.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/pictures/VLPictureList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

// Gives no value when the key is missing or holds another JSON type, so a number is not turned
// into text.
std::optional<std::string> keptText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Gives 0 for a missing key and for a non-integer value, e.g. "advertId": "5" reads as 0, so a
// record written without a field reads with its default.
std::int32_t keptInt(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int32_t>() : 0;
}

// False unless the key holds the JSON boolean true; 1 or "true" read as false.
bool keptBool(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// The advert text is parsed so the record nests it as an object, not as an escaped string. Text
// that does not parse becomes an empty object, so contentFromJson still accepts the record.
nlohmann::json KeptInsertion::contentToJson(const Content& content) {
  auto advert = nlohmann::json::parse(content.advert, nullptr, false);
  if (!advert.is_object()) advert = nlohmann::json::object();
  return {{"memberId", content.memberId},   {"advertId", content.advertId},
          {"advert", std::move(advert)},    {"search", content.search},
          {"pictures", content.pictures},   {"leftAtLogout", content.leftAtLogout},
          {"insertKey", content.insertKey}, {"storedValues", content.storedValues}};
}

// Only a record whose "advert" is an object is returned; a corrupt or empty blob gives no value
// and rows() skips it. Every other field falls back to its default, and pictures keeps only its
// string entries, in order.
std::optional<KeptInsertion::Content> KeptInsertion::contentFromJson(const std::string& text) {
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (!data.is_object() || !data.contains("advert") || !data["advert"].is_object()) return std::nullopt;
  Content content;
  content.memberId = keptInt(data, "memberId");
  content.advertId = keptInt(data, "advertId");
  content.advert = data["advert"].dump();
  content.search = keptText(data, "search").value_or("");
  if (auto it = data.find("pictures"); it != data.end() && it->is_array())
    for (const auto& path : *it)
      if (path.is_string()) content.pictures.push_back(path.get<std::string>());
  content.leftAtLogout = keptBool(data, "leftAtLogout");
  content.insertKey = keptText(data, "insertKey").value_or("");
  content.storedValues = keptText(data, "storedValues").value_or("");
  return content;
}

// The manager must hold a current advert, because it is dereferenced without a check. "State" is
// added to the field dictionary so that restore can set it back. Only changed pictures with id 0
// and a local file path are listed.
KeptInsertion::Content KeptInsertion::contentOf(velmo::VLAdvertManager& manager, velmo::VLSearchParameters& search,
                                                std::int32_t memberId) {
  auto advert = manager.getCurrentAdvert();
  nlohmann::json fields = advert->advertDetailToDictionary();
  fields["State"] = advert->state();
  Content content;
  content.memberId = memberId;
  content.advertId = advert->id();
  // Kept before the first insert is sent: the key must be the one that insert carries.
  if (advert->id() <= 0) content.insertKey = advert->ensureInsertKey();
  // The replace handler turns invalid UTF-8 in a field into a replacement character instead of
  // throwing, so the form is still kept.
  content.advert = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  content.search = search.toString();
  if (auto list = manager.pictureList())
    for (const auto& [slot, picture] : list->changedPictures())
      if (picture && picture->id() == 0 && picture->filePath()) content.pictures.push_back(*picture->filePath());
  return content;
}

// The ids to delete are gathered through rows() before the transaction. Example: member 7 has rows
// 3 and 9, so both are deleted and one new row is inserted, while member 8's rows stay.
KeptInsertion::Result KeptInsertion::keep(const Content& content) {
  if (!queue_) return Result::Failed;
  const std::string text =
      contentToJson(content).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The member's earlier form goes; another member's stays.
  std::vector<std::int64_t> replaced;
  for (const auto& row : rows())
    if (row.content.memberId == content.memberId) replaced.push_back(row.rowId);
  int failure = 0;
  // The write and its commit in one place: on a full disk a write-ahead log refuses the commit, not the
  // statements, and the reason must be read before anything else runs on the connection.
  const bool committed = queue_->withDatabase([&](kit::DVDatabase& db) {
    // The error code is read at once, before anything else runs on the connection.
    if (!db.beginTransaction()) {
      failure = db.lastErrorCode();
      return false;
    }
    // The && chain stops at the first failed statement, and commit runs only when every delete and
    // the insert succeeded.
    bool written = true;
    for (const auto rowId : replaced)
      written = written && db.executeUpdate("DELETE FROM VLHistoryEntries WHERE id = ? AND historyId = ?",
                                            kit::DVSqlArguments{kit::DVSqlValue(rowId), kit::DVSqlValue(kHistoryId)});
    // The JSON text is stored as a byte blob, with the current time as dateModified.
    written =
        written &&
        db.executeUpdate("INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
                         {kit::DVSqlValue(std::vector<std::uint8_t>(text.begin(), text.end())),
                          kit::DVSqlValue(kit::DVDateOf(std::chrono::system_clock::now())),
                          kit::DVSqlValue(kHistoryId)}) &&
        db.commit();
    if (written) return true;
    // The code is taken before rollback, which would otherwise be the last call on the connection;
    // rollback runs only while a transaction is still open.
    failure = db.lastErrorCode();
    if (db.isInTransaction()) db.rollback();
    return false;
  });
  if (committed) return Result::Kept;
  platform::log("KeptInsertion: the advert could not be kept (" + std::to_string(failure) + ")");
  // SQLITE_FULL maps to DiskFull; every other code maps to Failed.
  return failure == SQLITE_FULL ? Result::DiskFull : Result::Failed;
}

// A row whose text does not parse is left out, and so is never matched by the deletes in keep and
// forget either.
std::vector<KeptInsertion::Row> KeptInsertion::rows() const {
  if (!queue_) return {};
  // Newest first: of two rows of one member (written before forms were kept per member) the newer counts.
  auto stored = queue_->withDatabase([](kit::DVDatabase& db) {
    std::vector<std::pair<std::int64_t, std::string>> found;
    auto rows = db.executeQuery("SELECT id, data FROM VLHistoryEntries WHERE historyId = ? ORDER BY id DESC",
                                {kit::DVSqlValue(kHistoryId)});
    while (rows && rows->next()) {
      auto blob = rows->dataForColumnIndex(1);
      // A NULL blob gives empty text, which contentFromJson rejects.
      found.emplace_back(rows->longForColumnIndex(0), blob ? std::string(blob->begin(), blob->end()) : std::string());
    }
    return found;
  });
  std::vector<Row> result;
  for (auto& [rowId, text] : stored)
    if (auto content = contentFromJson(text)) result.push_back({rowId, std::move(*content)});
  return result;
}

// The first match in newest-first order wins when one member has several rows.
std::optional<KeptInsertion::Content> KeptInsertion::read(std::int32_t memberId) const {
  for (auto& row : rows())
    if (row.content.memberId == memberId) return std::move(row.content);
  return std::nullopt;
}

std::vector<KeptInsertion::Content> KeptInsertion::readAll() const {
  std::vector<Content> all;
  for (auto& row : rows()) all.push_back(std::move(row.content));
  return all;
}

// The set merges a file named by more than one row or member.
std::set<std::string> KeptInsertion::keptPictures() const {
  std::set<std::string> files;
  for (const auto& row : rows()) files.insert(row.content.pictures.begin(), row.content.pictures.end());
  return files;
}

// The delete results are not checked. When the member has no row, the database is not touched.
void KeptInsertion::forget(std::int32_t memberId) {
  if (!queue_) return;
  std::vector<std::int64_t> rowIds;
  for (const auto& row : rows())
    if (row.content.memberId == memberId) rowIds.push_back(row.rowId);
  if (rowIds.empty()) return;
  queue_->inDatabase([&](kit::DVDatabase& db) {
    for (const auto rowId : rowIds)
      db.executeUpdate("DELETE FROM VLHistoryEntries WHERE id = ? AND historyId = ?",
                       kit::DVSqlArguments{kit::DVSqlValue(rowId), kit::DVSqlValue(kHistoryId)});
  });
}

// Each matching row is rewritten through keep, which replaces that member's rows, so it gets a new
// row id. keep is evaluated before || so every match is tried. Example: rows of members 7 and 8
// both name advert 42; if member 8's keep fails, the result is still true.
bool KeptInsertion::releaseAdvert(std::int32_t advertId) {
  if (advertId <= 0) return false;
  bool released = false;
  for (auto& row : rows()) {
    if (row.content.advertId != advertId) continue;
    row.content.advertId = 0;
    row.content.insertKey.clear();  // a new advert: inserted under a key of its own
    released = keep(row.content) == Result::Kept || released;
  }
  return released;
}

// A field that is missing, of the wrong type, or in advert text that does not parse reads as empty
// or 0.
std::shared_ptr<velmo::VLAdvertManager> KeptInsertion::restore(const Content& content,
                                                              velmo::VLSearchParameters& search) {
  const auto fields = nlohmann::json::parse(content.advert, nullptr, false);
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(content.advertId);
  advert->setInsertKey(content.insertKey);
  advert->setTitle(keptText(fields, "Title"));
  advert->setDescription(keptText(fields, "Description"));
  advert->setLanguage(keptText(fields, "Language"));
  advert->setContactType(keptInt(fields, "ContactType"));
  advert->setCategoryId(keptInt(fields, "CategoryId"));
  advert->setState(keptInt(fields, "State"));
  if (auto it = fields.find("ContactAddress"); it != fields.end() && it->is_object()) {
    auto address = velmo::VLAddress::create();
    // The address is set only when it deserializes; otherwise the advert has none.
    if (address->deserialize(*it)) advert->setAddress(address);
  }
  auto manager = velmo::VLAdvertManager::initWithAdvert(advert);
  for (const auto& path : content.pictures) manager->addPictureByFilePath(path);
  // The search is cleared first so values of the previous form do not mix in; an empty text leaves
  // it cleared, and it is stored either way.
  search.clear();
  if (!content.search.empty()) search.fromString(content.search);
  search.insertOrUpdate();
  return manager;
}

}  // namespace app
