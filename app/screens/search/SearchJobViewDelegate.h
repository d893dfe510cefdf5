#pragma once

namespace app {

class SearchJobViewController;

// Told by the save-search form that it is to close (after a save, or its close button).
class SearchJobViewDelegate {
 public:
  virtual ~SearchJobViewDelegate() = default;
  virtual void searchJobControllerCloseSearchJobView(SearchJobViewController& controller) { (void)controller; }
};

}  // namespace app
