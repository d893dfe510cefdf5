#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVColumns.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

// One picture of an advert in one size: a row of "VLPictures" (the row id is the store's). Written on the
// reply queue, read on the main thread: fields are guarded by the record's mutex.
class VLPicture : public VLBaseUserDataEntity<VLPicture> {
 public:
  using Ptr = std::shared_ptr<VLPicture>;

  // 1 original, 2 large, 3 medium, 4 small, 5 tiny.
  enum Size : std::int32_t { kOriginal = 1, kLarge = 2, kMedium = 3, kSmall = 4, kTiny = 5 };

  struct Fields {
    std::int32_t size = 0;
    std::int32_t pictureId = 0;  // the back-end's id; 0 before the upload
    std::int32_t sortOrder = 0;  // 1-based position in the advert
    std::optional<std::string> filePath;  // back-end address, or the local file of a new picture
    std::int32_t advertDetailId = 0;
    bool operator==(const Fields&) const = default;
  };

  static Ptr create() { return std::make_shared<VLPicture>(); }
  static Ptr create(Fields fields);

  Fields fields() const;
  void setFields(Fields fields);
  std::int32_t size() const { return fields().size; }
  std::int32_t pictureSize() const { return size(); }
  std::int32_t pictureId() const { return fields().pictureId; }
  std::int32_t sortOrder() const { return fields().sortOrder; }
  std::optional<std::string> filePath() const { return fields().filePath; }
  std::int32_t advertDetailId() const { return fields().advertDetailId; }
  void setPictureId(std::int32_t value);
  void setSortOrder(std::int32_t value);
  void setFilePath(std::optional<std::string> value);
  // The last path component of filePath; null without a path.
  std::optional<std::string> fileName() const;

  // The upload's slot form: {"Id": pictureId, "ImageName": the file name for a picture without a row
  // (null when it has no path), null for a stored one, "SortOrder": the number as text}.
  nlohmann::json serialize() const;

  // Every picture row of the advert, all sizes, in row order; cached objects are taken as they are.
  static std::vector<Ptr> picturesWithAdvertDetailId(std::int32_t advertDetailId);
  static std::vector<Ptr> picturesWithAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db);
  // Deletes the advert's picture rows (inside the caller's transaction) and drops them from the cache.
  static bool deleteAllPicturesForAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db);

  std::string description() const;

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLPictures"; }
  static const kit::DVColumns<Fields>& columns();

 private:
  Fields fields_;
};

}  // namespace velmo
