#include "velmo/models/adverts/VLPicture.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "velmo/models/adverts/AdvertRowCoding.h"

namespace velmo {

using advertrows::textValue;

VLPicture::Ptr VLPicture::create(Fields fields) {
  auto picture = create();
  picture->fields_ = std::move(fields);
  return picture;
}

VLPicture::Fields VLPicture::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLPicture::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

void VLPicture::setPictureId(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  fields_.pictureId = value;
}

void VLPicture::setSortOrder(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  fields_.sortOrder = value;
}

void VLPicture::setFilePath(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  fields_.filePath = std::move(value);
}

std::optional<std::string> VLPicture::fileName() const {
  auto path = filePath();
  if (!path) return std::nullopt;
  std::string_view view = *path;
  while (view.size() > 1 && view.back() == '/') view.remove_suffix(1);
  const auto slash = view.rfind('/');
  return std::string(slash == std::string_view::npos ? view : view.substr(slash + 1));
}

nlohmann::json VLPicture::serialize() const {
  const Fields f = fields();
  nlohmann::json imageName = nullptr;
  if (id() == 0) {
    if (auto name = fileName()) imageName = *name;
  }
  return nlohmann::json{{"Id", f.pictureId}, {"ImageName", imageName}, {"SortOrder", std::to_string(f.sortOrder)}};
}

std::vector<VLPicture::Ptr> VLPicture::picturesWithAdvertDetailId(std::int32_t advertDetailId) {
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase([advertDetailId](kit::DVDatabase& db) { return picturesWithAdvertDetailId(advertDetailId, db); });
}

std::vector<VLPicture::Ptr> VLPicture::picturesWithAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db) {
  std::vector<Ptr> pictures;
  auto rows = db.executeQuery("SELECT * FROM VLPictures WHERE advertDetailId = ? ORDER BY id", {kit::DVSqlValue(advertDetailId)});
  if (!rows) {
    platform::log("Last error: " + db.lastErrorMessage());
    return pictures;
  }
  auto& cache = sharedCache();
  while (rows->next()) {
    const std::int32_t rowId = rows->intForColumn("id");
    Ptr picture = cache.objectForKey(rowId);
    if (!picture) {
      picture = instanceFromResultSet(*rows);
      picture->setIsFromDb(true);
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

bool VLPicture::deleteAllPicturesForAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db) {
  std::vector<std::int32_t> rowIds;
  if (auto rows = db.executeQuery("SELECT id FROM VLPictures WHERE advertDetailId = ?", {kit::DVSqlValue(advertDetailId)})) {
    while (rows->next()) rowIds.push_back(rows->intForColumnIndex(0));
  }
  if (!db.executeUpdate("DELETE FROM VLPictures WHERE advertDetailId = ?", {kit::DVSqlValue(advertDetailId)})) {
    platform::log("Last error: " + db.lastErrorMessage());
    return false;
  }
  auto& cache = sharedCache();
  for (auto rowId : rowIds) {
    if (auto cached = cache.objectForKey(rowId)) cached->setIsFromDb(false);
    cache.removeObjectForKey(rowId);
  }
  return true;
}

std::string VLPicture::description() const {
  const Fields f = fields();
  return "\n\nVLPicture\n\tid: " + std::to_string(id()) + "\n\tsize: " + std::to_string(f.size) +
         "\n\tpictureId: " + std::to_string(f.pictureId) + "\n\tsortOrder: " + std::to_string(f.sortOrder) +
         "\n\tfilePath: " + f.filePath.value_or("(null)") + "\n\tadvertDetailId: " + std::to_string(f.advertDetailId);
}

std::string VLPicture::sqlFormatStringForInsert() {
  return "(size, filePath, advertDetailId, sortOrder, pictureId)  VALUES (:size, :filePath, :advertDetailId, "
         ":sortOrder, :pictureId)";
}

std::string VLPicture::sqlFormatStringForUpdate() {
  return "pictureId = ?, size = ?, filePath = ?, advertDetailId = ?, sortOrder = ? WHERE id = ?";
}

VLPicture::Ptr VLPicture::instanceFromResultSet(kit::DVResultSet& row) {
  auto picture = create();
  picture->setId(row.intForColumn("id"));
  Fields& f = picture->fields_;
  f.size = row.intForColumn("size");
  f.filePath = row.stringForColumn("filePath");
  f.advertDetailId = row.intForColumn("advertDetailId");
  f.sortOrder = row.intForColumn("sortOrder");
  f.pictureId = row.intForColumn("pictureId");
  return picture;
}

kit::DVSqlParameters VLPicture::parametersForInsertOrUpdate() const {
  const Fields f = fields();
  return kit::DVSqlParameters{
      {"size", kit::DVSqlValue(f.size)},
      {"filePath", textValue(f.filePath)},
      {"advertDetailId", kit::DVSqlValue(f.advertDetailId)},
      {"sortOrder", kit::DVSqlValue(f.sortOrder)},
      {"pictureId", kit::DVSqlValue(f.pictureId)},
  };
}

kit::DVSqlArguments VLPicture::argumentsForUpdate() const {
  const Fields f = fields();
  return kit::DVSqlArguments{kit::DVSqlValue(f.pictureId), kit::DVSqlValue(f.size), textValue(f.filePath),
                        kit::DVSqlValue(f.advertDetailId), kit::DVSqlValue(f.sortOrder), kit::DVSqlValue(id())};
}

}  // namespace velmo
