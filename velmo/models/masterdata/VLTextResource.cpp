/*
 * Stores one translation of an interface text in the VLTextResources table, keyed by a string id
 * made of the resource number, a dot and the language. The record keeps its own mutex and
 * from-database flag and does its own insert, update and delete. It chooses an insert while the
 * record is new and an update otherwise. Records are not cached: each lookup reads the row and
 * builds a new object.
 */
#include "velmo/models/masterdata/VLTextResource.h"

#include <fmt/format.h>

#include "platform/Log.h"
#include "velmo/models/masterdata/MasterDataSupport.h"

namespace velmo {

std::string VLTextResource::sqlFormatStringForInsert() {
  return "(id, text, language, resourceId, isHtml) VALUES (:id, :text, :language, :resourceId, :isHtml)";
}

std::string VLTextResource::sqlFormatStringForUpdate() {
  return "text = ?, language = ?, resourceId = ?, isHtml = ? WHERE id = ?";
}

VLTextResource::Ptr VLTextResource::instanceFromResultSet(kit::DVResultSet& row) {
  auto text = std::make_shared<VLTextResource>();
  text->id_ = row.stringForColumn("id");
  text->text_ = row.stringForColumn("text");
  text->language_ = row.stringForColumn("language");
  text->resourceId_ = row.intForColumn("resourceId");
  text->isHtml_ = row.boolForColumn("isHtml");
  return text;
}

kit::DVSqlParameters VLTextResource::parametersForInsertOrUpdate() const {
  std::lock_guard lock(mutex_);
  return {{"id", id_}, {"text", text_}, {"language", language_}, {"resourceId", resourceId_}, {"isHtml", isHtml_}};
}

kit::DVSqlArguments VLTextResource::argumentsForUpdate() const {
  std::lock_guard lock(mutex_);
  return {text_, language_, resourceId_, isHtml_, id_};
}

std::string VLTextResource::makeId(std::int32_t resourceId, const std::string& language) {
  // For example, resource 12 in language "de" gives "12.de".
  return fmt::format("{}.{}", resourceId, language);
}

VLTextResource::Ptr VLTextResource::getByResourceId(std::int32_t resourceId, const std::string& language,
                                                    kit::DVDatabase& db) {
  auto rows = db.executeQuery("SELECT * FROM VLTextResources WHERE id = ?", {makeId(resourceId, language)});
  if (!rows) {
    detail::logLastError(db);
    return nullptr;
  }
  // Only the first matching row is read; when no row matches, the result is null.
  if (!rows->next()) return nullptr;
  auto text = instanceFromResultSet(*rows);
  text->setIsFromDb(true);
  return text;
}

bool VLTextResource::insertOrUpdateInDb(kit::DVDatabase& db) {
  if (isNew()) {
    // The insert binds the named values of parametersForInsertOrUpdate, and only a successful
    // insert sets the from-database flag.
    if (!db.executeUpdate("INSERT INTO VLTextResources " + sqlFormatStringForInsert(), parametersForInsertOrUpdate())) {
      detail::logLastError(db);
      return false;
    }
    setIsFromDb(true);
    return true;
  }
  // The update matches on the stored id, so changing resourceId or language does not move the row
  // to a new id.
  if (!db.executeUpdate("UPDATE VLTextResources SET " + sqlFormatStringForUpdate(), argumentsForUpdate())) {
    detail::logLastError(db);
    return false;
  }
  if (db.changes() == 0) {  // the row is gone: the change was not stored
    platform::log("Last error: no row of VLTextResources with id " + id().value_or(""));
    return false;
  }
  return true;
}

bool VLTextResource::deleteInDb(kit::DVDatabase& db) {
  if (isNew()) return false;
  std::string rowId;
  {
    std::lock_guard lock(mutex_);
    // The row key is rebuilt from resourceId and language, not taken from id. It names the stored
    // row only while id was made by makeId from the same values, and an unset language gives a key
    // ending in a dot.
    rowId = makeId(resourceId_, language_.value_or(""));
  }
  if (!db.executeUpdate("DELETE FROM VLTextResources WHERE id = ?", {rowId})) {
    detail::logLastError(db);
    return false;
  }
  // The flag is cleared only when the delete succeeded; a failed delete leaves it set.
  setIsFromDb(false);
  return true;
}

std::optional<std::string> VLTextResource::id() const {
  std::lock_guard lock(mutex_);
  return id_;
}
void VLTextResource::setId(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  id_ = std::move(id);
}
std::optional<std::string> VLTextResource::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}
void VLTextResource::setText(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}
std::optional<std::string> VLTextResource::language() const {
  std::lock_guard lock(mutex_);
  return language_;
}
void VLTextResource::setLanguage(std::optional<std::string> language) {
  std::lock_guard lock(mutex_);
  language_ = std::move(language);
}
std::int32_t VLTextResource::resourceId() const {
  std::lock_guard lock(mutex_);
  return resourceId_;
}
void VLTextResource::setResourceId(std::int32_t resourceId) {
  std::lock_guard lock(mutex_);
  resourceId_ = resourceId;
}
bool VLTextResource::isHtml() const {
  std::lock_guard lock(mutex_);
  return isHtml_;
}
void VLTextResource::setIsHtml(bool isHtml) {
  std::lock_guard lock(mutex_);
  isHtml_ = isHtml;
}
// The from-database flag is guarded by the same mutex as the fields, so it can be read and set
// from other threads while the fields change.
bool VLTextResource::isFromDb() const {
  std::lock_guard lock(mutex_);
  return isFromDb_;
}
void VLTextResource::setIsFromDb(bool fromDb) {
  std::lock_guard lock(mutex_);
  isFromDb_ = fromDb;
}

}  // namespace velmo
