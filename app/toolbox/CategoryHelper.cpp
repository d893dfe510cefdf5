#include "app/toolbox/CategoryHelper.h"

#include <set>

#include "velmo/models/masterdata/VLCategory.h"

namespace app {

std::optional<std::string> CategoryHelper::getPathOfCategory(const std::shared_ptr<velmo::VLCategory>& category,
                                                             std::int32_t level) {
  if (!category) return std::nullopt;
  std::string path = category->name().value_or("");
  std::int32_t taken = 1;
  std::set<const velmo::VLCategory*> seen{category.get()};
  std::set<std::int32_t> seenIds{category->id()};
  for (auto current = category->parent(); current; current = current->parent()) {
    if (level > 0 && taken >= level) break;
    // Two objects can stand for one row (one from the cache, one read anew), so ids count as well.
    if (!seen.insert(current.get()).second || !seenIds.insert(current->id()).second) break;
    path = current->name().value_or("") + " > " + path;
    ++taken;
  }
  return path;
}

}  // namespace app
