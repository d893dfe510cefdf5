#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmo/models/base/TypedId.h"

namespace velmo {
class VLAdvertDetail;
class VLCategory;
class VLCategoryCount;
}  // namespace velmo

namespace app {

// Class-operation toolbox over the category tree. Every walk up the tree stops at a category met
// before, so a cycle of parent links in the data cannot make it loop.
class CategoryHelper {
 public:
  using CategoryPtr = std::shared_ptr<velmo::VLCategory>;

  static constexpr std::int32_t kVariousCategoryId = 12;

  // The category's path in the current language, top-most ancestor first, names joined by " > ".
  // A level above 0 keeps only that many names (the category and its nearest ancestors); 0 (or
  // below) keeps the whole path. Null for no category. A missing name reads as empty text.
  static std::optional<std::string> getPathOfCategory(const CategoryPtr& category, std::int32_t level);
  // From the root down to the category, both included; empty for no category.
  static std::vector<CategoryPtr> hierarchyOfCategory(const CategoryPtr& category);
  // The ancestor `level` steps up, or the root when the tree is less deep; level 0 (or below) gives the
  // root, and a root gives itself. Null for no category.
  static CategoryPtr getParentOfCategory(const CategoryPtr& category, std::int32_t level);
  // The root's id when it is one of the roots tracking tells apart (4, 11, 14, 16); else 0.
  static std::int32_t getTypeOfRootCategoryOfCategory(const CategoryPtr& category);
  // The partner site an advert of the category comes from, by its root (marketplace, cars, motorbikes,
  // real estate); otherwise the host of the advert's external link (null when it has none). "" for no
  // category.
  static std::optional<std::string> getBaseURLFromCategory(const CategoryPtr& category,
                                                           const std::optional<std::string>& externalUrl);
  static std::optional<std::string> getBaseURLFromAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  // A copy with the category of miscellaneous items (12) moved to the end.
  static std::vector<CategoryPtr> moveVariousCategoryToTheBottomWithinArray(const std::vector<CategoryPtr>& categories);
  // The first element with the id; ArrayExtended::kNotFound / kNoList when none.
  static std::size_t indexOfCategoryId(velmo::CategoryId categoryId, const std::vector<CategoryPtr>& categories);
  static std::size_t indexOfCategoryId(velmo::CategoryId categoryId, const std::vector<velmo::VLCategoryCount>& counts);
};

}  // namespace app
