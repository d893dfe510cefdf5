#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVResultSet.h"

namespace velmo {

// One interface text in one language (table "VLTextResources" of the text database). Its id is
// text: the resource id, a dot and the language ("17.fr"). Not kept in an identity cache.
class VLTextResource {
 public:
  using Ptr = std::shared_ptr<VLTextResource>;

  static std::string tableName() { return "VLTextResources"; }
  static std::string sqlFormatStringForInsert();
  static std::string sqlFormatStringForUpdate();
  static Ptr instanceFromResultSet(kit::DVResultSet& row);
  kit::DVSqlParameters parametersForInsertOrUpdate() const;
  kit::DVSqlArguments argumentsForUpdate() const;

  // "<resourceId>.<language>".
  static std::string makeId(std::int32_t resourceId, const std::string& language);
  // The row of that resource and language, marked stored; null when there is none.
  static Ptr getByResourceId(std::int32_t resourceId, const std::string& language, kit::DVDatabase& db);

  // Inserts a new record (then stored) or updates a stored one; an update that matches no row
  // fails. "Last error: ..." is logged on failure.
  bool insertOrUpdateInDb(kit::DVDatabase& db);
  // Deletes the stored row (then new again); false for a new record.
  bool deleteInDb(kit::DVDatabase& db);

  std::optional<std::string> id() const;
  void setId(std::optional<std::string> id);
  std::optional<std::string> text() const;
  void setText(std::optional<std::string> text);
  std::optional<std::string> language() const;
  void setLanguage(std::optional<std::string> language);
  std::int32_t resourceId() const;
  void setResourceId(std::int32_t resourceId);
  bool isHtml() const;
  void setIsHtml(bool isHtml);
  bool isFromDb() const;
  void setIsFromDb(bool fromDb);
  bool isNew() const { return !isFromDb(); }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> id_;
  std::optional<std::string> text_;
  std::optional<std::string> language_;
  std::int32_t resourceId_ = 0;
  bool isHtml_ = false;
  bool isFromDb_ = false;
};

}  // namespace velmo
