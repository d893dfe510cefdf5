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

std::optional<std::string> keptText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::int32_t keptInt(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int32_t>() : 0;
}

}  // namespace

KeptInsertion::Result KeptInsertion::keep(velmo::VLAdvertManager& manager, velmo::VLSearchParameters& search,
                                          std::int32_t memberId) {
  if (!queue_) return Result::Failed;
  auto advert = manager.getCurrentAdvert();
  nlohmann::json fields = advert->advertDetailToDictionary();
  fields["State"] = advert->state();
  nlohmann::json pictures = nlohmann::json::array();
  if (auto list = manager.pictureList())
    for (const auto& [slot, picture] : list->changedPictures())
      if (picture && picture->id() == 0 && picture->filePath()) pictures.push_back(*picture->filePath());
  const nlohmann::json data = {{"memberId", memberId},
                               {"advertId", advert->id()},
                               {"advert", std::move(fields)},
                               {"search", search.toString()},
                               {"pictures", std::move(pictures)}};
  const std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  int failure = 0;
  // The write and its commit in one place: on a full disk a write-ahead log refuses the commit, not the
  // statements, and the reason must be read before anything else runs on the connection.
  const bool committed = queue_->withDatabase([&](kit::DVDatabase& db) {
    if (!db.beginTransaction()) {
      failure = db.lastErrorCode();
      return false;
    }
    const bool written =
        db.executeUpdate("DELETE FROM VLHistoryEntries WHERE historyId = ?", {kit::DVSqlValue(kHistoryId)}) &&
        db.executeUpdate("INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
                         {kit::DVSqlValue(std::vector<std::uint8_t>(text.begin(), text.end())),
                          kit::DVSqlValue(kit::DVDate(std::chrono::system_clock::now())), kit::DVSqlValue(kHistoryId)}) &&
        db.commit();
    if (written) return true;
    failure = db.lastErrorCode();
    if (db.isInTransaction()) db.rollback();
    return false;
  });
  if (committed) return Result::Kept;
  platform::log("KeptInsertion: the advert could not be kept (" + std::to_string(failure) + ")");
  return failure == SQLITE_FULL ? Result::DiskFull : Result::Failed;
}

std::optional<KeptInsertion::Content> KeptInsertion::read() const {
  if (!queue_) return std::nullopt;
  std::optional<std::string> text = queue_->withDatabase([](kit::DVDatabase& db) -> std::optional<std::string> {
    auto rows = db.executeQuery("SELECT data FROM VLHistoryEntries WHERE historyId = ? ORDER BY id DESC LIMIT 1",
                                {kit::DVSqlValue(kHistoryId)});
    if (!rows || !rows->next()) return std::nullopt;
    auto blob = rows->dataForColumnIndex(0);
    if (!blob) return std::nullopt;
    return std::string(blob->begin(), blob->end());
  });
  if (!text) return std::nullopt;
  const auto data = nlohmann::json::parse(*text, nullptr, false);
  if (!data.is_object() || !data.contains("advert") || !data["advert"].is_object()) return std::nullopt;
  Content content;
  content.memberId = keptInt(data, "memberId");
  content.advertId = keptInt(data, "advertId");
  content.advert = data["advert"].dump();
  content.search = keptText(data, "search").value_or("");
  if (auto it = data.find("pictures"); it != data.end() && it->is_array())
    for (const auto& path : *it)
      if (path.is_string()) content.pictures.push_back(path.get<std::string>());
  return content;
}

void KeptInsertion::forget() {
  if (!queue_) return;
  queue_->inDatabase([](kit::DVDatabase& db) {
    db.executeUpdate("DELETE FROM VLHistoryEntries WHERE historyId = ?", {kit::DVSqlValue(kHistoryId)});
  });
}

std::shared_ptr<velmo::VLAdvertManager> KeptInsertion::restore(const Content& content,
                                                              velmo::VLSearchParameters& search) {
  const auto fields = nlohmann::json::parse(content.advert, nullptr, false);
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(content.advertId);
  advert->setTitle(keptText(fields, "Title"));
  advert->setDescription(keptText(fields, "Description"));
  advert->setLanguage(keptText(fields, "Language"));
  advert->setContactType(keptInt(fields, "ContactType"));
  advert->setCategoryId(keptInt(fields, "CategoryId"));
  advert->setState(keptInt(fields, "State"));
  if (auto it = fields.find("ContactAddress"); it != fields.end() && it->is_object()) {
    auto address = velmo::VLAddress::create();
    if (address->deserialize(*it)) advert->setAddress(address);
  }
  auto manager = velmo::VLAdvertManager::initWithAdvert(advert);
  for (const auto& path : content.pictures) manager->addPictureByFilePath(path);
  search.clear();
  if (!content.search.empty()) search.fromString(content.search);
  search.insertOrUpdate();
  return manager;
}

}  // namespace app
