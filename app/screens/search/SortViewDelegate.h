#pragma once

namespace app {

class SortViewController;

// What the sort screen tells the list that opened it. Both calls are optional.
class SortViewDelegate {
 public:
  virtual ~SortViewDelegate() = default;
  // A new option is in the search parameters: search again.
  virtual void startSearchWithNewSort() {}
  // Declared for openers; the sort screen never calls it.
  virtual void sortControllerCloseSortView(SortViewController& sender) { (void)sender; }
};

}  // namespace app
