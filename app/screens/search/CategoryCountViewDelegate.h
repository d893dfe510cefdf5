#pragma once

namespace app {

// What the hit-counts screen tells the results list that opened it. Both calls are optional.
class CategoryCountViewDelegate {
 public:
  virtual ~CategoryCountViewDelegate() = default;
  // The category is in the search parameters (always true).
  virtual void startNewSearchFromCategoryCountView(bool startSearch) { (void)startSearch; }
  // Declared for openers; the counts screen never calls it.
  virtual void closeCategoryCountView() {}
};

}  // namespace app
