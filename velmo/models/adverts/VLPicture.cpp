/*
 * Keeps one advert picture's row values behind the record's mutex and moves them between the
 * "VLPictures" table, the shared object cache and the upload JSON. Readers take a whole copy of
 * the fields through fields(), so serialize and description each work on one consistent snapshot.
 * The static queries go through a user-database connection. The loading query reuses cached
 * objects and flags fresh ones as stored, and the deleting query clears that flag and evicts each
 * deleted id from the cache.
 */
#include "velmo/models/adverts/VLPicture.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace velmo {

// The new object is not yet shared with anyone, so its fields are assigned directly.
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

// Trailing slashes are stripped first, always leaving at least one character, and then the text
// after the last slash is taken. For example, "a/b/c.jpg" gives "c.jpg", "a/b/" gives "b", and a
// path without a slash comes back whole.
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
  // A row id of 0 marks a picture that has no row yet. Only such a picture names its file; a
  // stored one sends ImageName as JSON null.
  if (id() == 0) {
    if (auto name = fileName()) imageName = *name;
  }
  return nlohmann::json{{"Id", f.pictureId}, {"ImageName", imageName}, {"SortOrder", std::to_string(f.sortOrder)}};
}

// Without a user-database queue, which is the case before the set-up, the answer is an empty list.
// Otherwise the connection overload runs inside the queue.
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
  // A row whose id is already cached yields the cached object unchanged, so the row's values are
  // not re-read into it. Only objects not found in the cache are built from the row and flagged as
  // stored.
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
  // The ids are collected before the delete because the rows are gone afterwards. If this query
  // fails, the delete still runs but no cache entry is touched.
  std::vector<std::int32_t> rowIds;
  if (auto rows = db.executeQuery("SELECT id FROM VLPictures WHERE advertDetailId = ?", {kit::DVSqlValue(advertDetailId)})) {
    while (rows->next()) rowIds.push_back(rows->intForColumnIndex(0));
  }
  if (!db.executeUpdate("DELETE FROM VLPictures WHERE advertDetailId = ?", {kit::DVSqlValue(advertDetailId)})) {
    platform::log("Last error: " + db.lastErrorMessage());
    return false;
  }
  // Each deleted id's cached object, if any, loses its stored flag before eviction, so anyone
  // still holding it sees it as having no row.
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

// Maps column names to Fields members. Unlike VLUser's list, this one carries no IdColumn option.
const kit::DVColumns<VLPicture::Fields>& VLPicture::columns() {
  static const kit::DVColumns<Fields> columns{
      {"size", &Fields::size},
      {"filePath", &Fields::filePath},
      {"advertDetailId", &Fields::advertDetailId},
      {"sortOrder", &Fields::sortOrder},
      {"pictureId", &Fields::pictureId},
  };
  return columns;
}

}  // namespace velmo
