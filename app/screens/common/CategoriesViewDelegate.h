#pragma once

#include <memory>

namespace velmo {
class VLCategory;
}

namespace app {

// What a category browser in pick mode reports to the screen that opened it. Both calls are optional.
class CategoriesViewDelegate {
 public:
  virtual ~CategoriesViewDelegate() = default;
  // The user picked this category.
  virtual void selectedCategory(const std::shared_ptr<velmo::VLCategory>& category) { (void)category; }
  // The user picked the All row of the level below this category: it stays chosen, choices below it go.
  virtual void categoriesHierarchyRemoveChildrenOfCategory(const std::shared_ptr<velmo::VLCategory>& category) {
    (void)category;
  }
};

}  // namespace app
