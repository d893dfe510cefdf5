#pragma once

namespace ui {
class ViewController;
}

namespace app {

// A screen that can open the search form for a screen deeper in its stack: a request to open the search
// travels back along the openers' delegates to it.
class SearchBarOpenSearchDelegate {
 public:
  virtual ~SearchBarOpenSearchDelegate() = default;
  virtual void searchBarOpenSearch(ui::ViewController* sender) = 0;
};

}  // namespace app
