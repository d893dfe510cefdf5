#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmo {
class VLCategory;
}

namespace app {

// Class-operation toolbox over the category tree.
class CategoryHelper {
 public:
  // The category's path in the current language, top-most ancestor first, names joined by " > ".
  // A level above 0 keeps only that many names (the category and its nearest ancestors); 0 (or
  // below) keeps the whole path. Null for no category. The walk stops at a category met before, so
  // a cycle of parent links in the data cannot make it loop. A missing name reads as empty text.
  static std::optional<std::string> getPathOfCategory(const std::shared_ptr<velmo::VLCategory>& category,
                                                      std::int32_t level);
};

}  // namespace app
